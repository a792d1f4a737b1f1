#pragma once
// The rows the surveillance export puts into the outside program's Access database: its
// patient register (KeyPatient), the chronic-disease enrolments (Patient) and one visit per
// patient (Visit), read from the hospital database and keyed as that program keys them.
//
// The export empties the three tables before it writes, so what they hold afterwards is
// exactly what build() returns:
// - KeyPatient: one row per patient in HN order, `idKey` numbered from 1 (the automatic
//   numbers of a freshly emptied and compacted table).
// - Patient: one row per (IdKey, Chornic, Code), Code being the code stored in the row, so
//   an enrolment read twice updates its row rather than adding another.
// - Visit: one row per patient (`ID` = idKey) holding the patient's last visit by date and
//   visit number; each visit starts from an empty row, so nothing of an earlier visit (a
//   drug, a laboratory result) stays behind.
// Laboratory results go into the Visit column a lab item names, only when the Visit table
// really has that column (compared in any case); other names are reported and skipped.
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class Connection;
class DataPacket;

// The first cell of a result; null when it has no row.
QVariant FirstValue(const DataPacket& packet);

struct SurveillanceOptions {
    QString hn;              // only this HN when not empty
    bool visitOnly = false;  // only patients with a visit in clinic_visit
    int recnum = 0;          // when above 0, each step reads at most this many rows
};

struct SurveillanceRows {
    QList<QVariantMap> keyPatients;
    QList<QVariantMap> patients;
    QList<QVariantMap> visits;
};

class SurveillanceExportRows {
public:
    // `visitColumns`: the columns of the Access Visit table; `chronicNames`: DBchronic of the
    // code database (idchronic -> Dchronic).
    SurveillanceExportRows(Connection& db, QStringList visitColumns, QMap<int, QString> chronicNames);

    std::function<void(const QString&)> log;    // step and warning lines
    std::function<void(int, int)> progress;    // (row, count) within a step
    // Each step's source rows as read ("KeyPatient", "Patient", "Visit"), for the monitor.
    std::function<void(const QString& step, const DataPacket& rows)> sourceRows;

    SurveillanceRows build(const SurveillanceOptions& options, const QDate& today);

    // The code of an enrolment: the co-morbidity's code when above 1, else the chronic
    // disease's default code (1 -> 1, 2 -> 9, 3 -> 15, 4 -> 19, 5 -> 24); null otherwise.
    static QVariant enrolmentCode(int idcode, int chornic);
    // The three source statements (values bound: the HN when given).
    static QString keyPatientSql(const SurveillanceOptions& options);
    static QString patientSql(const SurveillanceOptions& options);
    static QString visitSql(const SurveillanceOptions& options);

private:
    void keyPatients(const SurveillanceOptions& options, const QDate& today, SurveillanceRows& rows);
    void enrolments(const SurveillanceOptions& options, SurveillanceRows& rows);
    void visits(const SurveillanceOptions& options, SurveillanceRows& rows);
    QVariantList hnParams(const SurveillanceOptions& options, int times) const;

    Connection& m_db;
    QStringList m_visitColumns;
    QMap<int, QString> m_chronicNames;
    QString m_hospitalCode;
    QMap<QString, int> m_idKeys;  // HN -> idKey
};
