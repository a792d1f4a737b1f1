#pragma once
// The Thai traditional medicine register: patients waiting in the queue and the services of
// a date range.
#include "platform/data/ClientDataSet.h"

#include <QDate>

class THealthMedServiceListLogic {
public:
    ClientDataSet& queue() { return m_queue; }
    ClientDataSet& served() { return m_served; }
    void loadQueue();                                     // not yet accepted, by queue date and time
    void loadServed(const QDate& from, const QDate& to);  // by service date and time

private:
    ClientDataSet m_queue, m_served;
};
