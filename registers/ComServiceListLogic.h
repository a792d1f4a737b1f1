#pragma once
// The IT maintenance requests of a range of report dates.
#include "platform/data/ClientDataSet.h"

#include <QDate>

class TComServiceListLogic {
public:
    ClientDataSet& list() { return m_list; }
    // Requests reported from `from` to `to`, both days included.
    void load(const QDate& from, const QDate& to);

private:
    ClientDataSet m_list;
};
