#pragma once
// The health-check questionnaire of one visit: its record, filled from the visit, the
// family's chronic-clinic membership and the laboratory results; answers are read and
// written through the field list (HealthCheckFields).
#include "clinical/HealthCheckFields.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QStringList>

class THealthCheckPersonLogic {
public:
    ClientDataSet& record() { return m_record; }
    ClientDataSet& visit() { return m_visit; }
    ClientDataSet& siblings() { return m_siblings; }

    QString VN;
    // Loads or starts the visit's record, then runs the four fill-ins below.
    void open(const QString& vn);
    bool hadRecord() const { return m_hadRecord; }
    QString patientName() const;
    QString entitlement() const;  // the visit's right name, a blank and its number

    void loadGeneralData();     // the visit's data and the siblings
    void fillParentsHistory();  // from the parents' chronic clinics
    void fillSiblingsHistory();
    // Results longer than their questionnaire column are left out; labNotes() then says
    // which and why, the others are filled.
    void fillLabResults();
    const QStringList& labNotes() const { return m_labNotes; }

    // Answers through the field list: a ticked box stores "Y", a cleared one its own text.
    bool isChecked(const QString& field) const;
    void setChecked(const QString& field, bool on);
    QVariant answer(const QString& field) const;
    void setAnswer(const QString& field, const QVariant& value);
    // How many characters the record's column holds (0 = no limit).
    int columnSize(const QString& field) const;
    // The problem of a typed answer longer than its column, naming the question.
    std::optional<ValidationProblem> checkAnswer(const QString& field, const QString& caption,
                                                 const QString& typed) const;

    // " HN Not Found" / " VN Not Found" stop the save; a second record for the visit (saved
    // meanwhile elsewhere) is refused.
    void save();
    void remove();

private:
    void put(const QString& field, const QVariant& value);

    ClientDataSet m_record, m_visit, m_siblings;
    QStringList m_labNotes;
    bool m_hadRecord = false;
};
