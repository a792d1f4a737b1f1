#pragma once
// One car trip with the departments travelling along. A new trip takes its number from the
// key counter "car_log_id" when saved; trip and passengers are stored, and deleted, in one
// transaction.
#include "platform/data/ClientDataSet.h"
#include "platform/ui/ValidationProblem.h"


class TCarServiceEditLogic {
public:
    TCarServiceEditLogic();
    ClientDataSet& trip() { return m_trip; }
    ClientDataSet& passengers() { return m_passengers; }
    // car, car_driver, activity, hospital_department, car_oilshop: code and name.
    static DataPacket CodeTable(const QString& table);

    // 0 starts a new trip leaving today, now.
    void open(int carLogId);
    bool isNew() const { return m_new; }
    void save();
    void remove();
    void discard();

private:
    ClientDataSet m_trip, m_passengers;
    bool m_new = false;
};
