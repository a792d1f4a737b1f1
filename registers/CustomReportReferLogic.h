#pragma once
// The refer report: the discharges of a range grouped by diagnosis code, written as a
// two-sheet workbook. Sheet 1 counts the admissions of visit type "04"; sheet 2 counts
// every admission with each HN once per diagnosis. Per diagnosis: the men and women, the
// total and average length of stay and the average charge of the group; the doctor, ward
// and specialty columns are filled when the whole group shares one.
#include "platform/data/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;
struct XlsxColumn;

class CustomReportReferLogic {
public:
    struct Criteria {
        QDate first, last;                                                              // discharge dates
        QString codeFrom = QStringLiteral("A00"), codeTo = QStringLiteral("Z9999999");  // text, both ends in
        QString doctorName, wardName;                                                   // empty = any
    };
    static const QString& sheet1Name();
    static const QString& sheet2Name();
    static QList<XlsxColumn> columns();
    // "วันที่จำหน่าย : <first>  ถึง <last>" with short era dates.
    static QString dateLine(const QDate& first, const QDate& last);

    explicit CustomReportReferLogic(Connection& connection);

    QStringList doctorNames();
    QStringList wardNames();
    DataPacket sheet1(const Criteria& c);
    DataPacket sheet2(const Criteria& c);
    // Writes both sheets to `path` (.xlsx). XlsxError / DataError on failure.
    void writeWorkbook(const QString& path, const Criteria& c);

    // The statements run so far, each followed by a line with its values, for the "SQL" tab.
    const QStringList& executedSql() const { return m_executed; }

private:
    DataPacket query(const Criteria& c, bool distinctHn);
    QStringList names(const QString& sql);
    Connection& m_db;
    QStringList m_executed;
};
