#pragma once
// The health-check questionnaire of one visit: its record, filled from the visit, the
// family's chronic-clinic membership and the laboratory results; answers are read and
// written through the field list (HealthCheckFields).
#include "clinical/HealthCheckFields.h"
#include "platform/data/ClientDataSet.h"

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
    void fillLabResults();

    // Answers through the field list: a ticked box stores "Y", a cleared one its own text.
    bool isChecked(const QString& field) const;
    void setChecked(const QString& field, bool on);
    QVariant answer(const QString& field) const;
    void setAnswer(const QString& field, const QVariant& value);

    // " HN Not Found" / " VN Not Found" stop the save; a second record for the visit (saved
    // meanwhile elsewhere) is refused.
    void save();
    void remove();

private:
    void put(const QString& field, const QVariant& value);

    ClientDataSet m_record, m_visit, m_siblings;
    bool m_hadRecord = false;
};
