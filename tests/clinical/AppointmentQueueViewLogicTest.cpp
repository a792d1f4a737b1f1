/*
 * Tests of the appointment-queue view logic against the appointments fixture. Show fills the
 * client data set `cds` for a Filter (a date range plus optional clinic, doctor and room names) in
 * one of two modes. The print, queue-card, card and send methods then read that set and its
 * current row. SetUp loads the fixture and sets the login id and hospital code that PrintList and
 * SendAppointments read, and TearDown clears them again. The fixed clock decides which
 * appointments count as missed, so the missed-list results depend on it. The grid-text, masking,
 * doctor-finder and send-gate helpers are checked directly.
 */
#include "clinical/AppointmentQueueViewLogic.h"
#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "tests/support/WindowTest.h"

#include <algorithm>

using namespace AppointmentQueue;

namespace {

// Reads oapp_id from every row by index and sorts the result, so the expected lists ignore the
// order Show puts rows in.
QList<int> ids(ClientDataSet& ds)
{
    QList<int> out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldIndex("oapp_id")).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// An empty name leaves that field unfiltered. Filters built from two dates alone in the tests
// below leave all three names empty in the same way.
Filter june(const QString& clinic = {}, const QString& doctor = {}, const QString& room = {})
{
    return {QDate(2024, 6, 1), QDate(2024, 6, 30), clinic, doctor, room};
}

}  // namespace

class AppointmentQueueLogic : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every test starts from the same fixture rows, so ids and counts can be written as
        // literals.
        db->load(QStringLiteral("appointments.sql"));
        // PrintList keys this login's tempreport rows by this id, and the send tests read the
        // hospital code.
        LoginOnlineID = QStringLiteral("ID-A");
        HospitalCode = QStringLiteral("10999");
    }
    void TearDown() override
    {
        // Cleared so that a later test using the same globals does not inherit this login or code.
        LoginOnlineID.clear();
        HospitalCode.clear();
        WindowTest::TearDown();
    }
    // Returns std::string so EXPECT_EQ compares with string literals and prints readable
    // differences.
    std::string scalar(const QString& sql) { return db->scalar(sql).toStdString(); }
    // The same check, run on the dw connection that the send methods write to.
    std::string dwScalar(const QString& sql) { return dw->scalar(sql).toStdString(); }

    // The fixed time falls inside the month june() covers, so today's appointments are part of the
    // missed-list cases.
    FixedClock clock{QDateTime(QDate(2024, 6, 10), QTime(9, 0))};
    AppointmentQueueViewLogic logic;
};

TEST_F(AppointmentQueueLogic, FiltersNarrowTheList)
{
    struct Case {
        const char* what;
        Filter filter;
        QList<int> expected;
    } cases[] = {
        {"none", june(), {1, 2, 3, 4, 5, 6}},
        {"clinic", june("เบาหวาน"), {1, 3, 5}},
        {"doctor", june({}, "พญ.สุดา แสงทอง"), {2, 4, 5}},
        {"room", june({}, {}, "ห้องตรวจ 1"), {1, 2, 5}},
        {"doctor and room", june({}, "พญ.สุดา แสงทอง", "ห้องตรวจ 1"), {2, 5}},
        {"clinic, doctor and room", june("ความดัน", "นพ.สมชาย ใจดี", "ห้องตรวจ 2"), {6}},
        {"both ends included", {QDate(2024, 6, 5), QDate(2024, 6, 6)}, {1, 2, 3}},
        {"one day", {QDate(2024, 6, 7), QDate(2024, 6, 7)}, {4}},
        {"empty range", {QDate(2024, 7, 1), QDate(2024, 7, 31)}, {}},
    };
    // Each Show replaces the whole set, so the cases do not depend on one another. For example,
    // doctor {2,4,5} intersected with room {1,2,5} gives the {2,5} of the combined case. The "both
    // ends included" case shows that the end date is inclusive.
    for (const Case& c : cases) {
        // ASSERT stops at the first Show that fails, and c.what names that case.
        ASSERT_TRUE(logic.Show(ShowAppointments, c.filter)) << c.what;
        EXPECT_EQ(ids(logic.cds), c.expected) << c.what;
    }
    // The fields of the grid come with the rows.
    logic.Show(ShowAppointments, june({}, {}, {}));
    // locate moves the cursor to appointment 3, so value() reads that row's joined fields.
    ASSERT_TRUE(logic.cds.locate("oapp_id", 3));
    EXPECT_EQ(logic.cds.value("ptname").toString(), QStringLiteral("นายวิชัย  บุญมา"));
    EXPECT_EQ(logic.cds.value("clinic_name").toString(), QStringLiteral("เบาหวาน"));
    EXPECT_EQ(logic.cds.value("department").toString(), QStringLiteral("ห้องตรวจ 2"));
    EXPECT_EQ(logic.cds.value("oqueue").toInt(), 7);
    EXPECT_EQ(logic.cds.value("visit_count").toInt(), 1);
    EXPECT_EQ(logic.cds.value("hospname").toString(), QStringLiteral("รพท. ทดสอบ"));
    // Show returns false for mode 3.
    EXPECT_FALSE(logic.Show(3, june()));
}

TEST_F(AppointmentQueueLogic, AnUnknownNameFailsAndTheListStays)
{
    // Fills the set first, so the test can see that a failing Show leaves those six rows in place.
    logic.Show(ShowAppointments, june());
    // None of these names matches a row of its lookup. The room name with quote characters is
    // refused with DataError like the others, so the quotes never widen the match.
    for (const Filter& f : {june("คลินิกไม่มี"), june({}, "นพ.ไม่มีตัวตน"), june({}, {}, "ห้อง' or '1'='1")}) {
        EXPECT_THROW(logic.Show(ShowAppointments, f), DataError);
        // The previous six rows survive each throw, so a bad filter never empties the grid.
        EXPECT_EQ(logic.cds.recordCount(), 6);
    }
}

TEST_F(AppointmentQueueLogic, MissedAppointmentsAreThoseOfPatientsWithNoVisitInTheRange)
{
    // ovst holds a visit without an HN in the range; patient 1 came on the day. The day of
    // the appointment does not matter: today's, and later ones, are listed too.
    logic.Show(ShowMissed, june());
    // Appointment 1 drops out because its patient has a visit in the range. The visit without an
    // HN matches no appointment.
    EXPECT_EQ(ids(logic.cds), (QList<int>{2, 3, 4, 5, 6}));
    // Moving the clock makes the one-day range below today's date.
    clock.set(QDateTime(QDate(2024, 6, 12), QTime(8, 0)));
    logic.Show(ShowMissed, {QDate(2024, 6, 12), QDate(2024, 6, 12)});
    EXPECT_EQ(ids(logic.cds), (QList<int>{6})) << "not come yet today";
    // A visit for appointment 6's patient on that day removes the appointment from the list. The
    // match is by patient within the range, whatever the visit's time.
    db->exec("INSERT INTO ovst (vn, hn, vstdate, vsttime) VALUES ('670612080000', '0000002', '2024-06-12', "
             "'08:00:00')");
    logic.Show(ShowMissed, {QDate(2024, 6, 12), QDate(2024, 6, 12)});
    EXPECT_EQ(ids(logic.cds), (QList<int>{}));
}

TEST_F(AppointmentQueueLogic, GridTextsUseTheEraAndShowDashesForNoDate)
{
    // The year is the Buddhist-era year (ordinary year plus 543) cut to two digits. A string value
    // and a QDate give the same text.
    EXPECT_EQ(GridDateText(QDate(2024, 6, 5)), "05/06/67");
    EXPECT_EQ(GridDateText(QVariant(QStringLiteral("2024-12-31"))), "31/12/67");
    EXPECT_EQ(GridDateText(QVariant()), "---");
    // A zero date is treated like a null value and shows dashes.
    EXPECT_EQ(GridDateText(QVariant(QStringLiteral("0000-00-00"))), "---");
    // Seconds are dropped.
    EXPECT_EQ(GridTimeText(QTime(9, 5, 30)), "09:05");
    EXPECT_EQ(GridTimeText(QVariant()), "---");
    // Full month names and era years, joined with " - ".
    EXPECT_EQ(RangeText(QDate(2024, 6, 1), QDate(2024, 6, 30)), QStringLiteral("1 มิถุนายน 2567 - 30 มิถุนายน 2567"));
}

TEST_F(AppointmentQueueLogic, TheListPrintReplacesOnlyThisLoginsRows)
{
    // Two old rows for ID-A, one at num 9, beyond the six new rows, so overwriting nums 1 to 6
    // alone would leave it behind. Rows of another login and another report must not be touched.
    db->exec("INSERT INTO tempreport (reportname, id, num, name) VALUES ('APV','ID-A',1,'old'),('APV','ID-A',9,'old'),"
             "('APV','ID-B',1,'other'),('APV','ID-B',2,'other'),('XYZ','ID-A',1,'other report')");
    logic.Show(ShowAppointments, june());
    // A non-first cursor, to check that the walk over all rows puts it back.
    logic.cds.setRecNo(3);
    const PrintJob job = logic.PrintList(june());
    // The job carries the report name and this login's id as parameters, and no printer.
    EXPECT_EQ(job, (PrintJob{"Appointment List 1", {"APV", "ID-A"}, {}}));
    // One row per appointment shown, numbered in list order.
    EXPECT_EQ(scalar("select count(*) from tempreport where reportname='APV' and id='ID-A'"), "6");
    EXPECT_EQ(scalar("select count(*) from tempreport where name='old'"), "0");
    // Two ID-B rows plus the XYZ row give three.
    EXPECT_EQ(scalar("select count(*) from tempreport where id='ID-B' or reportname='XYZ'"), "3");
    // num 3 is the third row in list order. It holds appointment 3's text fields, the range text
    // and its dates in fixed columns, and name4 carries the note.
    EXPECT_EQ(scalar("select concat_ws('|', name, name1, name2, name3, name4, name5, name6, name7, num2, date1, "
                     "date2, date3) from tempreport where id='ID-A' and num=3"),
              "นายวิชัย  บุญมา|เบาหวาน|นพ.สมชาย ใจดี|0000003|เจาะเลือด FBS|670520080200|"
              "1 มิถุนายน 2567 - 30 มิถุนายน 2567|ห้องตรวจ 2|1|2024-05-20|2024-06-06|13:00:00");
    EXPECT_EQ(logic.cds.recNo(), 3);

    // An empty list clears this login's rows and still prints.
    logic.Show(ShowAppointments, {QDate(2025, 1, 1), QDate(2025, 1, 1)});
    // An empty list still returns the job, after deleting this login's rows.
    EXPECT_EQ(logic.PrintList(june()).report, "Appointment List 1");
    EXPECT_EQ(scalar("select count(*) from tempreport where reportname='APV' and id='ID-A'"), "0");
}

TEST_F(AppointmentQueueLogic, TheListPrintWritesEveryRowOfALongList)
{
    QStringList values;
    // Ids from 100 upward avoid the fixture's ids.
    for (int i = 0; i < 250; ++i)
        values << QStringLiteral("(%1, '0000001', '2024-08-01', '09:00:00', '001')").arg(100 + i);
    db->exec("INSERT INTO oapp (oapp_id, hn, nextdate, nexttime, clinic) VALUES " + values.join(','));
    const Filter august{QDate(2024, 8, 1), QDate(2024, 8, 1)};
    logic.Show(ShowAppointments, august);
    ASSERT_EQ(logic.cds.recordCount(), 250);
    logic.PrintList(august);
    // Every row is written, numbered from 1 to the count without gaps.
    EXPECT_EQ(scalar("select concat(count(*), ':', min(num), ':', max(num)) from tempreport where id='ID-A'"),
              "250:1:250");
}

TEST_F(AppointmentQueueLogic, AFailingListRowLeavesTheOldRowsAndSaysSo)
{
    db->exec("INSERT INTO tempreport (reportname, id, num, name) VALUES ('APV','ID-A',1,'old')");
    // A 250-character note cannot fit the 20-character name4 column set up below, so writing
    // appointment 4's row fails.
    db->exec("UPDATE oapp SET note=repeat('x', 250) WHERE oapp_id=4");
    db->exec("ALTER TABLE tempreport MODIFY name4 varchar(20)");
    logic.Show(ShowAppointments, june());
    EXPECT_THROW(logic.PrintList(june()), DataError);
    // The old row is still there after the failure, so the delete and the inserts take effect
    // together or not at all.
    EXPECT_EQ(scalar("select group_concat(name) from tempreport where id='ID-A'"), "old");
}

TEST_F(AppointmentQueueLogic, QueueCardsFromTheCurrentRowWithAQueueNumber)
{
    logic.Show(ShowAppointments, june());              // by date and time: 1, 2, 3, 4, 6, 5
    // With true, only the current (first) row's card is made.
    EXPECT_EQ(logic.QueueCards(true, "Q").size(), 1);  // row 1, queue 5
    logic.cds.setRecNo(2);                             // 2 has queue 0, 5 none
    // From the second row, the walk runs to the end and yields one card per row with a queue
    // number. Two appointments of one visit give two cards with the same VN.
    const QList<PrintJob> jobs = logic.QueueCards(false, "QueuePrinter");
    QStringList vns;
    for (const PrintJob& j : jobs) {
        EXPECT_EQ(j.report, "FORM-RxORDER1-Queue");
        EXPECT_EQ(j.printer, "QueuePrinter");
        ASSERT_EQ(j.values.size(), 3);
        // Each card's values are "--", an age text and the visit number.
        EXPECT_EQ(j.values[0], "--");
        EXPECT_FALSE(j.values[1].isEmpty());  // the age text
        vns << j.values[2];
    }
    EXPECT_EQ(vns, (QStringList{"670520080200", "670520080200", "670520080400"}));
    // The walk leaves the cursor at the last row, so a second call finds nothing.
    EXPECT_TRUE(logic.QueueCards(false, "QueuePrinter").isEmpty());  // the cursor stays at the end

    logic.cds.setRecNo(3);
    EXPECT_EQ(CardReports(), (QStringList{"FORM-Appointment-รพ.Norvane", "FORM-Appointment-รพ.Norvane-OPD",
                                          "FORM-Appointment-รพ.Norvane-LexmarkE120"}));
    for (const QString& report : CardReports())
        EXPECT_EQ(logic.Card(report, "CardPrinter"), (PrintJob{report, {"3"}, "CardPrinter"}));
    logic.Show(ShowAppointments, {QDate(2025, 1, 1), QDate(2025, 1, 1)});
    // With no rows, Card yields a false job and QueueCards an empty list.
    EXPECT_FALSE(logic.Card(CardReports()[0], "CardPrinter"));
    EXPECT_TRUE(logic.QueueCards(false, "Q").isEmpty());
}

TEST_F(AppointmentQueueLogic, TheSendGateLetsOnlyHospitalsSend)
{
    struct Case {
        const char* hosptype;
        Gate gate;
    } cases[] = {{"รพท.", Gate::Open},
                 {"ร.พ.ช.", Gate::Open},
                 {"โรงพยาบาลชุมชน", Gate::Open},
                 {"สถานีอนามัย", Gate::Refused},
                 {"", Gate::Refused}};
    for (const Case& c : cases) {
        // Updates every hospcode row, so the gate sees this hosptype whichever row it reads.
        db->exec(QStringLiteral("UPDATE hospcode SET hosptype='%1'").arg(QString::fromUtf8(c.hosptype)));
        QString code;
        // The code is written only where the gate opens, so only those cases check it.
        EXPECT_EQ(AppointmentQueueViewLogic::NoShowGate(&code), c.gate) << c.hosptype;
        if (c.gate == Gate::Open) {
            EXPECT_EQ(code, "10999");
        }
    }
    db->exec("DELETE FROM hospcode");
    // A null out pointer is accepted. With no hospcode row the gate refuses.
    EXPECT_EQ(AppointmentQueueViewLogic::NoShowGate(nullptr), Gate::Refused);
    db->exec("DELETE FROM opdconfig");
    EXPECT_EQ(AppointmentQueueViewLogic::NoShowGate(nullptr), Gate::Refused);
    db->exec("INSERT INTO opdconfig (hospitalcode) VALUES (''); INSERT INTO hospcode (hospcode, hosptype) "
             "VALUES ('', 'รพช.')");
    // A hospital type with an empty hospital code gives NoCode, not Refused.
    EXPECT_EQ(AppointmentQueueViewLogic::NoShowGate(nullptr), Gate::NoCode);
}

TEST_F(AppointmentQueueLogic, MissedAppointmentsGoToTheDwOncePerVisitAndMasked)
{
    // Five rows: the five missed appointments of the month.
    SendResult r = logic.SendNoShows(june(), "10999");
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(r.failed, 0);
    // A changed note, so the second send must update the row it wrote before.
    db->exec("UPDATE oapp SET note='แก้ไขแล้ว' WHERE oapp_id=4");
    r = logic.SendNoShows(june(), "10999");
    EXPECT_EQ(r.failed, 0);
    // Rows are found by visit and hospital: the two appointments of one visit share a row
    // (the later one written last), and a second send updates instead of adding.
    EXPECT_EQ(dwScalar("select group_concat(vn order by vn) from not_appointment"),
              "670520080100,670520080200,670520080300,670520080400");
    // In the masked values, the surname keeps three characters plus "xxx" and addresses are cut
    // and end in "x". The phone number and cid are sent unmasked.
    EXPECT_EQ(dwScalar("select concat_ws('|', vn, mainhospcode, ptname, cid, hn, ptaddress, informname, informaddr, "
                       "informtel, note, nexttime, nextdate, oqueue) from not_appointment where vn='670520080200'"),
              "670520080200|10999|นายวิชัย บุญxxx|1409900000033|0000003|"
              "5 หมู่ 2 ต.ในเมือง  อ.เมืx|สมหญิง บุญxxx|99 หมู่ 9 ตำบลในเมือง อำเx|"
              "0844444444|แก้ไขแล้ว|08:30:00|2024-06-07");  // no queue: no visit on the day
    // A row another program wrote with blanks around the visit number is found all the same.
    dw->exec("UPDATE not_appointment SET vn=' 670520080300 ', note='old' WHERE vn='670520080300'");
    logic.SendNoShows(june(), "10999");
    // Still four rows: the padded row is matched and updated, and no row is added.
    EXPECT_EQ(dwScalar("select count(*) from not_appointment"), "4");
}

TEST_F(AppointmentQueueLogic, AppointmentsGoToTheWebListAndFailuresAreCounted)
{
    // All six appointments are sent.
    SendResult r = logic.SendAppointments(june());
    EXPECT_EQ(r.rows, 6);
    EXPECT_EQ(r.failed, 0);
    logic.SendAppointments(june());
    EXPECT_EQ(dwScalar("select count(*) from www_oapp where mainhospcode='10999'"), "5") << "one row per visit";

    // Rows the DW refuses are counted; the others are written.
    dw->exec("DELETE FROM www_oapp; ALTER TABLE www_oapp MODIFY note varchar(8)");
    r = logic.SendAppointments(june());
    EXPECT_EQ(r.rows, 6);
    // rows counts every attempt and failed the refusals, so 6 − 2 = 4 rows are written.
    EXPECT_EQ(r.failed, 2);  // the two long notes
    EXPECT_FALSE(r.firstError.isEmpty());
    EXPECT_EQ(dwScalar("select count(*) from www_oapp"), "4");

    HospitalCode.clear();
    dw->exec("DELETE FROM www_oapp");
    // With no hospital code nothing is sent, and rows is 0.
    EXPECT_EQ(logic.SendAppointments(june()).rows, 0);
    EXPECT_EQ(dwScalar("select count(*) from www_oapp"), "0");
}

TEST_F(AppointmentQueueLogic, TheDoctorFinderOpensOnlyForShortUnknownText)
{
    struct Case {
        const char* text;
        bool opens;
    } cases[] = {{"", false}, {"นพ.", true}, {"หมอก", false}, {"นพ.สม", false}, {"x'--", true}};
    // The table fixes which texts open the finder. The text with quote characters is one of those
    // that open it.
    for (const Case& c : cases) EXPECT_EQ(NeedsDoctorFinder(QString::fromUtf8(c.text)), c.opens) << c.text;
}

TEST(AppointmentQueueMasking, NamesAndAddressesOnTheSharedLists)
{
    // A double space becomes one. The last word keeps three characters followed by "xxx".
    EXPECT_EQ(MaskPersonName(QStringLiteral("นายวิชัย  บุญมา")), QStringLiteral("นายวิชัย บุญxxx"));
    // A single word also keeps its first three characters plus "xxx". An empty name stays empty.
    EXPECT_EQ(MaskPersonName(QStringLiteral("สมหญิง")), QStringLiteral("สมหxxx"));
    EXPECT_EQ(MaskPersonName(QString()), QString());
    // A short address gains a trailing "x". Forty characters are cut to 25 plus "x", and blank
    // text gives an empty string.
    EXPECT_EQ(MaskAddress(QStringLiteral("12 หมู่ 3")), QStringLiteral("12 หมู่ 3x"));
    EXPECT_EQ(MaskAddress(QString(40, QLatin1Char('a'))), QString(25, QLatin1Char('a')) + "x");
    EXPECT_EQ(MaskAddress(QStringLiteral("  ")), QString());
}
