/*
 * Edits one vehicle trip and its passenger rows. open loads both by trip id, or appends a new trip
 * stamped with the current date and time when none is found. save posts pending edits, requires a
 * department on each passenger, gives a new trip a serial number, writes that number onto every
 * passenger and applies both datasets together. remove deletes the trip and its passengers in one
 * apply. discard drops pending edits in both datasets, and CodeTable returns lookup lists by name.
 */
#include "registers/CarServiceEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "registers/RegisterApply.h"

// A passenger row takes the trip's number when posted (and again at save), so a row appended
// and never filled in stays untouched and is dropped.
TCarServiceEditLogic::TCarServiceEditLogic()
{
    // Only an empty car_log_id is filled. For a new trip this copies the placeholder 0, which save
    // overwrites on every row.
    m_passengers.beforePost = [this](ClientDataSet& ds) {
        if (ds.value(QStringLiteral("car_log_id")).isNull())
            ds.setValue(QStringLiteral("car_log_id"), m_trip.value(QStringLiteral("car_log_id")));
    };
}

DataPacket TCarServiceEditLogic::CodeTable(const QString& table)
{
    static const QMap<QString, QString> sql = {
        {QStringLiteral("car"),
         QStringLiteral(
             "select car_no, concat(car_no, ' ', coalesce(car_brand, '')) as name from car order by car_no")},
        {QStringLiteral("car_driver"),
         QStringLiteral("select driver_id, driver_name from car_driver order by driver_id")},
        {QStringLiteral("activity"),
         QStringLiteral("select activity_id, activity_name from activity order by activity_id")},
        {QStringLiteral("hospital_department"),
         QStringLiteral("select id, name from hospital_department order by name")},
        {QStringLiteral("car_oilshop"), QStringLiteral("select shop_code, name from car_oilshop order by shop_code")}};
    // An unknown table name returns an empty DataPacket without querying.
    return sql.contains(table) ? Kevra_GetDataSet(sql.value(table)) : DataPacket();
}

void TCarServiceEditLogic::open(int carLogId)
{
    // Pending edits from the previous trip are dropped before the datasets are reloaded.
    discard();
    m_trip.setData(
        Kevra_GetDataSet(QStringLiteral("select * from car_log where car_log_id = ?"), QVariantList{carLogId}));
    m_passengers.setData(
        Kevra_GetDataSet(QStringLiteral("select * from car_passenger where car_log_id = ?"), QVariantList{carLogId}));
    // A trip id with no matching row, for example a new entry, makes this a new trip.
    m_new = m_trip.isEmpty();
    if (!m_new) return;
    const QDateTime now = Clock::instance().now();
    m_trip.append();
    // The id starts as 0; save replaces it with a serial number when KeyMissing reports it
    // missing.
    m_trip.setValue(QStringLiteral("car_log_id"), 0);
    m_trip.setValue(QStringLiteral("go_date"), now.date());
    // The time is rebuilt from hours, minutes and seconds, which drops the milliseconds.
    m_trip.setValue(QStringLiteral("go_time"), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

void TCarServiceEditLogic::save()
{
    // Edits still in progress are posted first so that the checks below see them.
    PostOrDrop(m_trip);
    PostOrDrop(m_passengers);
    // The first passenger without a department throws, before any serial number is taken or
    // anything is applied.
    for (m_passengers.first(); !m_passengers.eof(); m_passengers.next())
        if (KeyMissing(m_passengers.value(QStringLiteral("department_id"))))
            throw DataError(QStringLiteral("ต้องระบุหน่วยงานที่ร่วมเดินทาง"));
    if (KeyMissing(m_trip.value(QStringLiteral("car_log_id")))) {
        m_trip.edit();
        m_trip.setValue(QStringLiteral("car_log_id"), GetSerialNumber(QStringLiteral("car_log_id")));
        m_trip.post();
    }
    // Every passenger row gets the trip's final id, including rows posted while the id was still
    // 0.
    SetOnEveryRecord(m_passengers, QStringLiteral("car_log_id"), m_trip.value(QStringLiteral("car_log_id")));
    ApplyTogether({{&m_trip, QStringLiteral("select * from car_log")},
                   {&m_passengers, QStringLiteral("select * from car_passenger")}});
    m_new = false;
}

void TCarServiceEditLogic::remove()
{
    // A new trip, or a missing one, has nothing stored to delete.
    if (m_new || m_trip.isEmpty()) return;
    // Pending edits are dropped first, so only the deletion is applied, and the id read next is
    // the stored one.
    discard();
    const QVariant id = m_trip.value(QStringLiteral("car_log_id"));
    m_trip.remove();
    try {
        // The passengers are deleted with plain SQL inside the same apply as the trip row.
        ApplyTogether({{&m_trip, QStringLiteral("select * from car_log")}}, [&](Connection& c) {
            c.execute(QStringLiteral("delete from car_passenger where car_log_id = ?"), QVariantList{id});
        });
    } catch (...) {
        // On failure the removed trip row is restored in the dataset, and the error is passed on.
        m_trip.cancelUpdates();
        throw;
    }
}

void TCarServiceEditLogic::discard()
{
    for (ClientDataSet* ds : {&m_trip, &m_passengers}) {
        if (!ds->active()) continue;
        // An edit or insert still in progress is cancelled before the cached updates are dropped.
        if (ds->state() != ClientDataSet::State::Browse) ds->cancel();
        ds->cancelUpdates();
    }
}
