#pragma once
// The ICD-10 code list: codes that contain the searched text, at most 100.
#include "platform/data/ClientDataSet.h"

class Icd101ListLogic {
public:
    ClientDataSet& rows() { return m_rows; }
    // Codes containing `text` anywhere ("%" and "_" match themselves), by code.
    void search(const QString& text);

private:
    ClientDataSet m_rows;
};
