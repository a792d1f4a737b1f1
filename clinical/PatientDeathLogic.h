#pragma once
// The death register: deaths by the patients' date of death, and the death record of one
// patient (its row in `death`, the death flags of the patient row and the copy in the
// community register's `person_death`).
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QDate>
#include <QString>
#include <QStringList>

class PatientDeathListLogic {
public:
    void load(const QDate& from, const QDate& to);
    ClientDataSet& rows() { return m_rows; }

private:
    ClientDataSet m_rows;
};

class PatientDeathEditLogic {
public:
    // The place and source lists: a death row keeps the place as its position (text) and
    // the source as its position + 1.
    static QStringList places();
    static QStringList sources();
    QStringList causeGroups() const;    // rpt_504_name by id
    QStringList newbornCauses() const;  // newborn_death_cuase by name

    // The patient's data and death row (a new row with the date of death and the next
    // register number when there is none).
    void load(const QString& hn, const QDate& today);
    ClientDataSet& death() { return m_death; }
    bool found() const { return m_found; }

    struct Patient {
        QString name, cid, sex, sexName, occupation, nationality, marry, father, fatherLast, mother, motherLast;
    } patient;
    bool pregnancyAllowed() const { return patient.sex != QLatin1String("1"); }
    // What the window's choice boxes show for the loaded row.
    QString causeGroup, placeText, sourceText, newbornCause;

    // The date of death an admission gives: its discharge date when the admission belongs to
    // the patient and has one; invalid otherwise.
    QDate admissionDischarge(const QString& an) const;

    // Names and texts the window shows.
    QString icd10Name(const QString& code) const;
    QString ageTextAt(const QDate& date) const;
    bool anExists(const QString& an) const;

    // The weeks of pregnancy as typed: a number, rounded to whole weeks ("12.6" is 13);
    // empty clears it. A text that is no number is refused.
    std::optional<ValidationProblem> setWeeks(const QString& typed);
    QString weeksText() const;

    // The first problem, in the order the register checks them; a register number another
    // death holds is refused.
    std::optional<ValidationProblem> validate() const;
    // The patient's death flags and the death row in one transaction, with the copy in the
    // community register when the patient's citizen number (card type "01") is valid.
    // Returns the death_id; `warnings` gets what the user must be told. A death is recorded
    // for anyone (foreigners, unidentified bodies, newborns); only the copy needs the number.
    int save(QStringList* warnings = nullptr);
    // Whether the last save found a valid citizen number (and so made the person copy).
    bool cidValid() const { return m_cidValid; }
    // The patient's death rows, the copies the saves made and the patient's death flags.
    void remove();

private:
    QString citizenNumber() const;

    QString m_hn;
    ClientDataSet m_death;
    bool m_found = false;
    bool m_cidValid = false;
};
