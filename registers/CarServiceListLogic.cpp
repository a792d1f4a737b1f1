/*
 * Holds the data behind the trip list: trips whose departure dates fall in a range, with the names
 * of their activity, driver and requesting department joined in, plus five settings tables looked
 * up by table name. setting() maps each name from SettingTables() to its data set, and
 * loadSettings walks that list. Events converts the trip rows into calendar entries by row index,
 * without moving the cursor.
 */
#include "registers/CarServiceListLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "registers/RegisterApply.h"

const QStringList& TCarServiceListLogic::SettingTables()
{
    // loadSettings follows this order, and every name here must also be handled in setting(), or
    // loading throws.
    static const QStringList tables = {QStringLiteral("car"), QStringLiteral("activity"), QStringLiteral("car_driver"),
                                       QStringLiteral("car_oilshop"), QStringLiteral("hospital_department")};
    return tables;
}

ClientDataSet& TCarServiceListLogic::setting(const QString& table)
{
    if (table == QLatin1String("car")) return m_car;
    if (table == QLatin1String("activity")) return m_activity;
    if (table == QLatin1String("car_driver")) return m_driver;
    if (table == QLatin1String("car_oilshop")) return m_oilshop;
    if (table == QLatin1String("hospital_department")) return m_department;
    // Any other name, such as "cars", ends in DataError instead of a data set.
    throw DataError(QStringLiteral("Unknown setting table ") + table);
}

void TCarServiceListLogic::load(const QDate& from, const QDate& to)
{
    // BETWEEN includes both ends. The left outer joins keep trips that have no activity, driver or
    // department, leaving those names null.
    m_list.setData(Kevra_GetDataSet(
        QStringLiteral("select cl.*,a.activity_name , d.driver_name,  h.name As request_by_department_name  from "
                       "car_log cl  left outer join activity a on(cl.activity_id=a.activity_id)  left outer join "
                       "car_driver d on(cl.driver_id=d.driver_id)  left outer join hospital_department h "
                       "on(cl.request_by_department_id=h.id)  where cl.go_date between ? and ? order by cl.go_date, "
                       "cl.go_time"),
        QVariantList{from, to}));
}

void TCarServiceListLogic::loadSettings()
{
    // One query per table; the first failure throws, and tables later in the list keep their
    // earlier data.
    for (const QString& t : SettingTables()) setting(t).setData(Kevra_GetDataSet(QStringLiteral("select * from ") + t));
}

void TCarServiceListLogic::saveSetting(const QString& table)
{
    ClientDataSet& ds = setting(table);
    // A row still being edited is settled first, so that ApplyTogether sends a complete set of
    // changes, read back with the same select * query.
    PostOrDrop(ds);
    ApplyTogether({{&ds, QStringLiteral("select * from ") + table}});
}

QList<CarEvent> TCarServiceListLogic::Events(const ClientDataSet& trips)
{
    QList<CarEvent> events;
    const int n = trips.recordCount();
    // Values are read by row number through valueAt, so the list's current row is never moved.
    auto field = [&](int row, const char* name) { return trips.valueAt(row, trips.fieldIndex(QLatin1String(name))); };
    for (int row = 0; row < n; ++row) {
        CarEvent e;
        // A row without a go_date gives an invalid start, which the week calendar skips.
        e.start = QDateTime(field(row, "go_date").toDate(), field(row, "go_time").toTime());
        e.finish = QDateTime(field(row, "back_date").toDate(), field(row, "back_time").toTime());
        e.caption =
            field(row, "activity_name").toString() + QStringLiteral(" เรื่อง  ") + field(row, "subject").toString();
        e.message = QStringLiteral("ไป ") + field(row, "to_place").toString() + QStringLiteral(" ผู้ขอ ") +
                    field(row, "request_by_department_name").toString() + QStringLiteral(" คนขับ : ") +
                    field(row, "driver_name").toString();
        events << e;
    }
    return events;
}
