#pragma once
// The local drug-allergy register and its send to the DW server's shared list. Only
// patients with a citizen number are listed and sent (the shared list is keyed by it), and
// the rows sent carry the shared list's masked name and shortened address.
#include "platform/data/ClientDataSet.h"

#include <functional>

class TKevraDM;

class PatientAllergyListLogic {
public:
    explicit PatientAllergyListLogic(TKevraDM& dm) : m_dm(dm) {}
    void load();
    ClientDataSet& rows() { return m_rows; }
    // Sends every listed row (upserted by cid, hospital and agent). Throws DataError
    // "สำหรับ โรงพยาบาลเท่านั้น" when this unit is not a hospital; returns the rows sent (0
    // with no hospital code). `progress` gets (done, total). A failing row stops the send;
    // rows before it stay stored.
    int send(const std::function<void(int, int)>& progress = {});

private:
    TKevraDM& m_dm;
    ClientDataSet m_rows;
};
