#pragma once
// The resuscitation call list without windows.
#include "platform/data/ClientDataSet.h"

class TCPRCodeListLogic {
public:
    ClientDataSet& rows() { return m_rows; }
    void load();  // every call, by number
    // The list as a workbook in the data folder; returns its path.
    QString exportToExcel() const;

private:
    ClientDataSet m_rows;
};
