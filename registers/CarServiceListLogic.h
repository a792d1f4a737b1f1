#pragma once
// The car trips of a range of departure dates, the week calendar's events made from them,
// and the four settings tables (cars, kinds of work, drivers, fuel stations).
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QList>

struct CarEvent {
    QDateTime start, finish;  // a finish before the start is kept as it is
    QString caption, message;
    int resource = 1;
};

class TCarServiceListLogic {
public:
    ClientDataSet& list() { return m_list; }
    // "car", "activity", "car_driver", "car_oilshop", "hospital_department".
    ClientDataSet& setting(const QString& table);

    // Trips leaving from `from` to `to`, both days included, by departure date.
    void load(const QDate& from, const QDate& to);
    void loadSettings();
    // Stores the changes of one settings table in one transaction; throws DataError.
    void saveSetting(const QString& table);

    // One event per trip of the list, in its order; the list's cursor is left alone.
    static QList<CarEvent> Events(const ClientDataSet& trips);

    static const QStringList& SettingTables();

private:
    ClientDataSet m_list;
    ClientDataSet m_car, m_activity, m_driver, m_oilshop, m_department;
};
