#pragma once
// Patients of this unit's area who missed an appointment (the DW server's `not_appointment`).
#include "platform/data/ClientDataSet.h"

#include <QDate>

class TKevraDM;

class AppointmentCheckOnlineLogic {
public:
    explicit AppointmentCheckOnlineLogic(TKevraDM& dm) : m_dm(dm) {}
    // False when nothing was found; names and citizen numbers come masked.
    bool search(const QDate& from, const QDate& to);
    ClientDataSet& rows() { return m_rows; }

private:
    TKevraDM& m_dm;
    ClientDataSet m_rows;
};
