#pragma once
// The allergy rows others sent for patients of this unit's area, with names and citizen
// numbers masked before they reach the window.
#include "platform/data/ClientDataSet.h"

class TKevraDM;

class PatientAllergyCheckOnlineLogic {
public:
    explicit PatientAllergyCheckOnlineLogic(TKevraDM& dm) : m_dm(dm) {}
    // False when nothing was found.
    bool search();
    ClientDataSet& rows() { return m_rows; }

private:
    TKevraDM& m_dm;
    ClientDataSet m_rows;
};

// Replaces a text column's values of a loaded dataset by fn(value), for display.
void MaskColumn(ClientDataSet& ds, const QString& field, QString (*fn)(const QString&));
