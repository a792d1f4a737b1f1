#pragma once
// The drug-information questions, found by question text.
#include "platform/data/ClientDataSet.h"

class TDrugInformationListLogic {
public:
    ClientDataSet& rows() { return m_rows; }
    // Every question, or those containing the trimmed text ("%" and "_" match themselves).
    void search(const QString& text);

private:
    ClientDataSet m_rows;
};
