// The ICD-10 code list and edit window's controllers, and the Thai traditional medicine queue.
#include "core/KevraDMUAccess.h"
#include "registers/ICD101EditLogic.h"
#include "registers/Icd101ListLogic.h"
#include "registers/TTMEntryLogic.h"
#include "tests/registers/OfficeRegisters2Session.h"

#include <gtest/gtest.h>

namespace {

// Walks the data set from first to eof, collecting one field as strings, and leaves the cursor at
// eof.
QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList values;
    for (ds.first(); !ds.eof(); ds.next()) values << ds.value(field).toString();
    return values;
}

}  // namespace

TEST(Icd101List, SearchFindsCodesContainingTheTextAnywhere)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    Icd101ListLogic list;
    list.search(QString());
    // An empty search lists every fixture code in code order.
    EXPECT_EQ(column(list.rows(), "code"), (QStringList{"A00", "A001", "B20", "Z000"}));
    // "0" matches every code because B20 also contains a zero, while "00" drops B20.
    list.search("0");
    EXPECT_EQ(column(list.rows(), "code"), (QStringList{"A00", "A001", "B20", "Z000"}));
    list.search("00");
    EXPECT_EQ(column(list.rows(), "code"), (QStringList{"A00", "A001", "Z000"}));
    // Pattern characters are typed text, not wildcards.
    list.search("_0");
    // No code holds an underscore, so an empty result shows that "_" is matched as itself.
    EXPECT_TRUE(list.rows().isEmpty());
}

TEST(Icd101List, AtMostOneHundredCodes)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QString values;
    // Builds 120 codes from X000 to X119, joined by commas after the first.
    for (int i = 0; i < 120; ++i) values += QString("%1('X%2', 'x')").arg(i ? "," : "").arg(i, 3, 10, QChar('0'));
    s.db.exec("INSERT INTO icd101 (code, name) VALUES " + values);
    Icd101ListLogic list;
    list.search("X");
    // Every one of the 120 codes matches, and the list stops at 100 rows.
    EXPECT_EQ(list.rows().recordCount(), 100);
}

TEST(ICD10Edit, NewCodeIsSavedUnderTheTypedCodeWhichMustBeGivenAndUnused)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    ICD101EditLogic edit;
    // Loading a blank code gives a new, unsaved row.
    edit.load(" ");
    ASSERT_TRUE(edit.isNew());

    edit.row().setValue("code", "  ");
    // A blank code fails validation and names "code" as the field at fault.
    ASSERT_TRUE(edit.validate().has_value());
    EXPECT_EQ(edit.validate()->field, "code");

    edit.row().setValue("code", "A00");  // in use
    ASSERT_TRUE(edit.validate().has_value());
    EXPECT_EQ(edit.validate()->field, "code");

    // The surrounding spaces are dropped, since the row is then found under U071.
    edit.row().setValue("code", " U071 ");
    edit.row().setValue("name", "COVID-19");
    EXPECT_FALSE(edit.validate().has_value());
    edit.save();
    EXPECT_EQ(s.scalar("select name from icd101 where code = 'U071'"), "COVID-19");
    // The four fixture codes plus U071 make five.
    EXPECT_EQ(s.scalar("select count(*) from icd101"), "5");

    // Saving again changes the same row, never adds another.
    edit.row().edit();
    edit.row().setValue("tname", "โควิด");
    edit.save();
    EXPECT_EQ(s.scalar("select tname from icd101 where code = 'U071'"), "โควิด");
    EXPECT_EQ(s.scalar("select count(*) from icd101"), "5");
}

TEST(ICD10Edit, ExistingCodeIsEditedAndDeleted)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    ICD101EditLogic edit;
    edit.load("B20");
    ASSERT_FALSE(edit.isNew());
    // Validation skips the loaded row itself, so an unchanged code does not clash.
    EXPECT_FALSE(edit.validate().has_value());  // its own code is no clash
    // Commas, an apostrophe and double quotes are stored unchanged.
    edit.row().setValue("name", "HIV disease, it's \"quoted\"");
    edit.save();
    EXPECT_EQ(s.scalar("select name from icd101 where code = 'B20'"), "HIV disease, it's \"quoted\"");

    ICD101EditLogic again;
    again.load("B20");
    again.removeCurrent();
    EXPECT_EQ(s.scalar("select count(*) from icd101 where code = 'B20'"), "0");
    // Removing B20 leaves three of the four fixture codes.
    EXPECT_EQ(s.scalar("select count(*) from icd101"), "3");
}

TEST(ICD10Edit, ClashWithACodeStoredMeanwhileFailsTheSave)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    ICD101EditLogic edit;
    edit.load(" ");
    edit.row().setValue("code", "U072");
    ASSERT_FALSE(edit.validate().has_value());
    // The clashing row appears after validation has passed, so only the save can catch it.
    s.db.exec("INSERT INTO icd101 (code, name) VALUES ('U072', 'other workstation')");
    EXPECT_THROW(edit.save(), DataError);
    // The failed save leaves the other workstation's row as it was.
    EXPECT_EQ(s.scalar("select name from icd101 where code = 'U072'"), "other workstation");
}

// ---- Thai traditional medicine queue (the fixture's day is 2024-12-25)

namespace {
const QString V1 = "671225080000", V2 = "671225081000", V3 = "671225082000", V4 = "671225083000";
}

TEST(TTMQueue, SpecialtyRoomAndUnexaminedFilters)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    TTMEntryLogic logic;
    const QDate day(2024, 12, 25);
    // One filter combination and the visit numbers expected in queue order.
    struct Case {
        const char* specialty;
        const char* room;
        bool onlyUnexamined;
        QStringList expected;
    };
    const Case cases[] = {
        // Visits of the specialty and visits with a service record; priority first, each once.
        {"11: แพทย์แผนไทย", "", false, {V2, V1, V3}},
        {"11: แพทย์แผนไทย", "---", false, {V2, V1, V3}},
        {"11: แพทย์แผนไทย", "", true, {V2}},
        {"11: แพทย์แผนไทย", "ห้องแผนไทย", false, {V1}},
        {"11: แพทย์แผนไทย", "ห้องที่ไม่มี", false, {}},
        // "00: ALL" takes every specialty.
        {"00: ALL", "", false, {V2, V1, V3, V4}},
        {"00: ALL", "", true, {V2, V4}},
        {"00: ALL", "ห้องตรวจ 1", true, {V2, V4}},
        // No specialty code: only the visits with a service record.
        {"แพทย์แผนไทย", "", false, {V1, V3}},
        {"แพทย์แผนไทย", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.specialty) + " / " + c.room + (c.onlyUnexamined ? " / unexamined" : ""));
        // The same logic object reloads for each case, so each result depends only on that case's
        // filters.
        ASSERT_TRUE(logic.load({day, c.specialty, c.room, c.onlyUnexamined}));
        EXPECT_EQ(column(logic.queue(), "vn"), c.expected);
    }
}

TEST(TTMQueue, RowsCarryTheirServiceDiagnosisAndPrescription)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    TTMEntryLogic logic;
    ASSERT_TRUE(logic.load({QDate(2024, 12, 25), "00: ALL", "", false}));
    ClientDataSet& q = logic.queue();
    // locate moves the cursor to V3, so the reads below come from that row.
    ASSERT_TRUE(q.locate("vn", V3));
    EXPECT_EQ(q.value("dn").toString(), "DN0002");
    EXPECT_EQ(q.value("rx_vn").toString(), V3);
    EXPECT_EQ(q.value("dt_list").toString(), "นวดไทย");
    EXPECT_EQ(q.value("ptname").toString(), "นาย มานะ ขยัน");
    EXPECT_EQ(q.value("ovstname").toString(), "รอตรวจ [อายุรกรรม]");
    ASSERT_TRUE(q.locate("vn", V1));
    EXPECT_EQ(q.value("icdname").toString(), "Cholera");
    EXPECT_TRUE(q.value("rx_vn").isNull());  // its prescription is not paid
    EXPECT_EQ(q.value("department_name").toString(), "ห้องแผนไทย");
    EXPECT_EQ(q.value("pttype_name").toString(), "ชำระเงินเอง");
}

TEST(TTMQueue, NoReloadWhileAnEntryWindowIsOpen)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    TTMEntryLogic logic;
    // The flag is static and shared, so it is cleared again before the test ends; while set, load
    // returns false.
    TTMEntryLogic::setEntryOpen(true);
    EXPECT_FALSE(logic.load({QDate(2024, 12, 25), "00: ALL", "", false}));
    TTMEntryLogic::setEntryOpen(false);
    EXPECT_TRUE(logic.load({QDate(2024, 12, 25), "00: ALL", "", false}));
}

TEST(TTMQueue, OpeningAVisitTakesItsLockUnlessAnotherWorkstationHoldsIt)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    TTMEntryLogic logic;
    // A visit nobody holds returns nullopt and is locked under this workstation's computer name.
    EXPECT_EQ(logic.takeVisit(V1), std::nullopt);
    EXPECT_EQ(s.scalar("select lock_computer from vn_lock where vn = '" + V1 + "'"), GetComputerName());

    s.db.exec("INSERT INTO vn_lock (vn, lock_date_time, lock_computer) VALUES ('" + V2 + "', now(), 'WARD-PC')");
    // A lock held by another workstation is left in place, and its computer name is returned.
    EXPECT_EQ(logic.takeVisit(V2), std::optional<QString>("WARD-PC"));
    // Opening another visit frees this workstation's earlier lock.
    EXPECT_EQ(s.scalar("select count(*) from vn_lock where vn = '" + V1 + "'"), "0");

    // A visit no longer in ovst opens without a lock.
    EXPECT_EQ(logic.takeVisit("999999999999"), std::nullopt);
    // No lock row is written for a visit that is not in ovst.
    EXPECT_EQ(s.scalar("select count(*) from vn_lock where vn = '999999999999'"), "0");
}
