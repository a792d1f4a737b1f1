#pragma once
// The admissions of one patient, newest first, to pick one from.
#include "platform/data/ClientDataSet.h"

#include <QString>

class ANSelectLogic {
public:
    void load(const QString& hn);
    ClientDataSet& rows() { return m_rows; }
    QString patientName;

private:
    ClientDataSet m_rows;
};
