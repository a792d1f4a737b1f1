/*
 * Tests the vehicle trip register and the IT repair request register through their list and edit
 * logic, against the seeded test database and its fixed clock. The list logic loads a date range
 * and turns each loaded trip into a calendar event. The edit logic opens a record by id, with 0
 * starting a new one, and saves or removes it along with its child rows. One test edits a settings
 * table by its name through setting and saveSetting.
 */
#include "registers/CarServiceEditLogic.h"
#include "registers/CarServiceListLogic.h"
#include "registers/ComServiceEditLogic.h"
#include "registers/ComServiceListLogic.h"
#include "tests/registers/OfficeTestDb.h"

class CarComServiceLogic : public OfficeTest {};

TEST_F(CarComServiceLogic, ListTakesBothEndsAndEveryTripBecomesAnEvent)
{
    TCarServiceListLogic logic;
    // Both end days are included, which gives the two trips on the range's edges.
    logic.load(QDate(2026, 3, 2), QDate(2026, 3, 4));
    ASSERT_EQ(logic.list().recordCount(), 2);
    logic.list().last();  // the events do not depend on the cursor
    // Events is static and reads the whole dataset, not the current row.
    const QList<CarEvent> events = TCarServiceListLogic::Events(logic.list());
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].start, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    EXPECT_EQ(events[0].finish, QDateTime(QDate(2026, 3, 2), QTime(16, 0)));
    EXPECT_EQ(events[0].caption, "ประชุม เรื่อง  ประชุมประจำเดือน");
    EXPECT_EQ(events[0].message, "ไป สสจ. ผู้ขอ ฝ่ายบริหาร คนขับ : นายขับ ดี");
    // The resource field carries the trip's vehicle number, here 1.
    EXPECT_EQ(events[0].resource, 1);
    // A return before the departure still makes an event, finishing before it starts.
    EXPECT_LT(events[1].finish, events[1].start);

    // A single day with no departure gives no rows.
    logic.load(QDate(2026, 3, 3), QDate(2026, 3, 3));
    EXPECT_EQ(logic.list().recordCount(), 0);
}

TEST_F(CarComServiceLogic, NewTripTakesItsNumberWithBothPassengerDepartments)
{
    TCarServiceEditLogic logic;
    logic.open(0);
    ASSERT_TRUE(logic.isNew());
    // A new trip's go_date defaults to the clock's current day.
    EXPECT_EQ(logic.trip().value("go_date").toDate(), QDate(2026, 3, 5));
    logic.trip().setValue("subject", "รับยา");
    for (int dep : {1, 3}) {
        logic.passengers().append();
        logic.passengers().setValue("department_id", dep);
        logic.passengers().post();
    }
    logic.passengers().append();  // never filled in
    logic.save();
    // The new trip is stored under id 7, after the stored trips 5 and 6.
    EXPECT_EQ(scalar("select subject from car_log where car_log_id=7"), "รับยา");
    EXPECT_EQ(scalar("select group_concat(department_id order by department_id) from car_passenger where car_log_id=7"),
              "1,3");
    // No passenger is left under id 0, so passenger rows take the trip's new id when it is saved.
    EXPECT_EQ(count("select count(*) from car_passenger where car_log_id=0"), 0);
}

TEST_F(CarComServiceLogic, DeletingATripTakesAllItsPassengers)
{
    TCarServiceEditLogic logic;
    logic.open(5);
    ASSERT_FALSE(logic.isNew());
    // Trip 5 has two passengers. Removing it deletes both and leaves trip 6's passenger in place.
    EXPECT_EQ(logic.passengers().recordCount(), 2);
    logic.remove();
    EXPECT_EQ(count("select count(*) from car_log where car_log_id=5"), 0);
    EXPECT_EQ(count("select count(*) from car_passenger where car_log_id=5"), 0);
    EXPECT_EQ(count("select count(*) from car_passenger where car_log_id=6"), 1);
}

TEST_F(CarComServiceLogic, SettingsTablesKeepOnlyEditedRows)
{
    TCarServiceListLogic logic;
    logic.loadSettings();
    ClientDataSet& cars = logic.setting("car_oilshop");
    cars.append();
    cars.setValue("shop_code", "S1");
    cars.setValue("name", "ปั๊มหน้าโรงพยาบาล");
    cars.post();
    cars.append();
    // The appended blank row is not stored, so only the edited shop remains.
    logic.saveSetting("car_oilshop");
    EXPECT_EQ(count("select count(*) from car_oilshop"), 1);
}

TEST_F(CarComServiceLogic, NewITRequestCarriesTheUserAndNowAndTakesItsNumber)
{
    // CurrentUserName is global: it is set before open, which copies it into recieve_by, and
    // cleared after the save so later tests do not see it.
    CurrentUserName = "ช่างไอที";
    TComServiceEditLogic logic;
    logic.open(0);
    EXPECT_EQ(logic.request().value("recieve_by").toString(), "ช่างไอที");
    EXPECT_EQ(logic.request().value("inform_date").toDate(), QDate(2026, 3, 5));
    // The time is the clock's current time, stored apart from the date.
    EXPECT_EQ(logic.request().value("inform_time").toTime(), QTime(10, 15, 30));
    logic.request().setValue("inrorm_dep", "งานเภสัชกรรม");
    logic.save();
    CurrentUserName.clear();
    const QString id = scalar("select maintenance_id from it_maintenance where inrorm_dep='งานเภสัชกรรม'");
    EXPECT_EQ(id, "1");  // the counter "maintenance_id" starts at 1

    TComServiceListLogic list;
    // The list range takes both days, so it covers the new request as well as the stored one.
    list.load(QDate(2026, 3, 4), QDate(2026, 3, 5));
    EXPECT_EQ(list.list().recordCount(), 2);
    logic.open(3);
    logic.remove();
    EXPECT_EQ(count("select count(*) from it_maintenance where maintenance_id=3"), 0);
}
