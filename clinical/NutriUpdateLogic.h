#pragma once
// Correcting the weight and height recorded at a patient's visits, found by citizen number.
#include "platform/data/ClientDataSet.h"

class TNutriUpdateLogic {
public:
    enum class Found { CidError, NoPerson, NoVisit, Loaded };

    ClientDataSet& person() { return m_person; }
    ClientDataSet& visits() { return m_visits; }

    // A citizen number that is not 13 valid digits is refused without a query.
    Found search(const QString& cid);
    // Stores the corrections of the loaded patient's visits; returns the rows written.
    // A changed weight or height out of the plausible range (weight above 0 and at most
    // 500 kg, height above 0 and at most 300 cm) stops the save with DataError naming the
    // visit; nothing is written then.
    int apply();
    void clear();

private:
    ClientDataSet m_person, m_visits;
    QString m_hn;
};
