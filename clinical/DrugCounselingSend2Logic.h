#pragma once
// A counselling referral: the patient, the referring doctor, the problem and the right.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"

#include <QList>
#include <QPair>

class TDrugCounselingSend2Logic {
public:
    ClientDataSet& record() { return m_record; }

    int DrugCounselingID = 0;
    void load();  // the referral, or a new one
    bool exists() const { return m_exists; }

    QList<QPair<QString, QString>> doctors() const;
    QList<QPair<QString, QString>> problems() const;
    QList<QPair<QString, QString>> pttypes() const;
    static QString patientName(const QString& hn);  // title, first name, two blanks, last name

    // The HN must belong to a patient.
    std::optional<ValidationProblem> validate() const;
    // The first save stamps the key, date, time and login; later saves keep them.
    void save();
    // Deletes the referral with its service lists, in one transaction (the right and the
    // question are the window's).
    void remove();

    // The referral `id` and its four service lists go together.
    static void RemoveCounseling(ClientDataSet& record, int id);
    static void StampNew(ClientDataSet& record);

private:
    ClientDataSet m_record;
    bool m_exists = false;
};
