#include "registers/FinancePatientListOPDLogic.h"
#include "core/KevraDMU.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "registers/FinancePatientListOPDU.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three visits: one with items in several income groups (and one of a group that has no
// amount column), one without items, one of another patient type outside the range.
class FinanceList : public ::testing::Test {
protected:
    // Each test gets a fresh database named finlist with two patient types and five incomes in
    // groups 01, 04, 09, 11 and 07. It holds two patients and three visits, and only the first
    // visit has items. An empty table with the layout below is then created at tablePath under a
    // temporary folder. REQUIRE_TEST_SERVER guards the test when no server is at hand.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("finlist"));
        db->exec(QStringLiteral(
            "INSERT INTO pttype (pttype, name) VALUES ('10','ชำระเงินเอง'),('89','บัตรทอง');"
            "INSERT INTO income (income, name, income_group) VALUES ('A1','ยา','01'),('A2','ยากลับบ้าน','04'),"
            " ('A3','ค่าตรวจ','09'),('A4','ทันตกรรม','11'),('A5','อื่น','07');"
            "INSERT INTO patient (hn, pname, fname, lname, cid) VALUES"
            " ('000001','นาย','สมชายผู้มีชื่อยาวมากเกินความกว้าง','ใจดีมีสุขทุกวันเลย','1234567890123'),"
            " ('000002','นาง','สมหญิง','รักดี','2');"
            "INSERT INTO ptcardno (hn, cardtype, cardno, expiredate) VALUES ('000001','01','X','2027-03-31');"
            "INSERT INTO vn_stat (vn, hn, vstdate, pttype, sex, age_y, pdx) VALUES"
            " ('690501080000','000001','2026-05-01','10','1',45,'J00'),"
            " ('690502080000','000002','2026-05-02','89','2',30,'I10'),"
            " ('690601080000','000002','2026-06-01','89','2',30,'I10');"
            "INSERT INTO opitemrece (kev_guid, vn, hn, income, sum_price) VALUES"
            " ('g1','690501080000','000001','A1',100.5),('g2','690501080000','000001','A1',20),"
            " ('g3','690501080000','000001','A2',30),('g4','690501080000','000001','A3',40),"
            " ('g5','690501080000','000001','A4',5),('g6','690501080000','000001','A5',7)"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("data");
        path = FinancePatientListOPDLogic::tablePath(dir.path());
        // The name field is 40 wide, which the truncation check in the append test relies on;
        // dates are 'D' fields of 8 and age is numeric.
        QList<DbfField> fields = {{"hn", 'C', 9},   {"vn", 'C', 13},      {"name", 'C', 40}, {"date_in", 'D', 8},
                                  {"date", 'D', 8}, {"id_card", 'C', 13}, {"sex", 'C', 1},   {"date_exp", 'D', 8},
                                  {"dx", 'C', 6},   {"age", 'N', 3}};
        // Thirteen amount columns dr1 to dr13 with two decimals each, though charges fills only
        // twelve groups, so dr13 stays null after an append.
        for (int i = 1; i <= 13; ++i) fields.append({QStringLiteral("dr%1").arg(i), 'N', 12, 2});
        fields.append({"dr", 'N', 12, 2});
        fields.append({"bala", 'N', 12, 2});
        fields.append({"note", 'C', 20});
        DbfTable::create(path, fields);
    }
    // Owned here so the database outlives the connection made to it in SetUp.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    // Removed with its contents when the fixture is destroyed, taking the created table with it.
    QTemporaryDir dir;
    QString path;
};

TEST_F(FinanceList, TheTypeBoxFiltersByItsCodeAndDashesListEveryType)
{
    FinancePatientListOPDLogic logic(*conn);
    // The list starts with "--" and then gives each patient type as code, colon, name in code
    // order.
    EXPECT_EQ(logic.pttypeItems(), (QStringList{"--", "10:ชำระเงินเอง", "89:บัตรทอง"}));
    // "--" takes every type: the May range holds visits 0501 and 0502, and the June visit falls
    // outside it.
    logic.load(QDate(2026, 5, 1), QDate(2026, 5, 31), "--");
    EXPECT_EQ(logic.visits().rowCount(), 2);
    logic.load(QDate(2026, 5, 1), QDate(2026, 5, 31), "89:บัตรทอง");
    ASSERT_EQ(logic.visits().rowCount(), 1);
    EXPECT_EQ(logic.visits().value(0, "vn").toString(), "690502080000");
    // The patient name is built as first name, space, last name, comma, title.
    EXPECT_EQ(logic.visits().value(0, "ptname").toString(), "สมหญิง รักดี,นาง");
}

TEST_F(FinanceList, ChargesGoToTheirIncomeGroupColumnsAndTheTotalTakesEveryItem)
{
    FinancePatientListOPDLogic logic(*conn);
    // Worked example: A1 gives 100.5 + 20 = 120.5 in slot 0 (group 01), A2 gives 30 in slot 1
    // (group 04), A3 gives 40 in slot 5 (group 09) and A4 gives 5 in slot 11 (group 11). A5 is
    // group 07 and adds its 7 only to the total, 120.5 + 30 + 40 + 5 + 7 = 202.5.
    const auto c = logic.charges("690501080000");
    const std::array<double, 12> expected = {120.5, 30, 0, 0, 0, 40, 0, 0, 0, 0, 0, 5};
    EXPECT_EQ(c.dr, expected);
    EXPECT_DOUBLE_EQ(c.total, 202.5);  // the group without a column counts in the total
    // A visit with no items gives all twelve slots zero and a zero total, not an error.
    const auto none = logic.charges("690502080000");
    EXPECT_EQ(none.dr, (std::array<double, 12>{}));
    EXPECT_EQ(none.total, 0);
}

TEST_F(FinanceList, AppendWritesTheRowOnceAndASecondRunAddsNothing)
{
    FinancePatientListOPDLogic logic(*conn);
    logic.load(QDate(2026, 5, 1), QDate(2026, 5, 31), "--");
    // On the first pass append returns true for each loaded row, and on the second it returns
    // false and writes nothing.
    for (int run = 0; run < 2; ++run)
        for (int r = 0; r < logic.visits().rowCount(); ++r)
            EXPECT_EQ(logic.append(path, r, QDate(2026, 5, 20)), run == 0) << run << " " << r;
    DbfTable t;
    t.open(path, true);
    // Only the two May visits were loaded, so the table holds exactly two records.
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.value("vn").toString(), "690501080000");
    // The Thai name is cut to the field's 40 characters (one byte each in code page 874).
    const QString full = "สมชายผู้มีชื่อยาวมากเกินความกว้าง ใจดีมีสุขทุกวันเลย,นาย";
    EXPECT_EQ(t.value("name").toString(), full.left(40));
    EXPECT_EQ(t.value("date_in").toDate(), QDate(2026, 5, 1));
    // date_in takes the visit date, while date takes the date passed to append.
    EXPECT_EQ(t.value("date").toDate(), QDate(2026, 5, 20));
    // The card expiry comes from ptcardno; the second patient has no card, so its date_exp is
    // null.
    EXPECT_EQ(t.value("date_exp").toDate(), QDate(2027, 3, 31));
    EXPECT_EQ(t.value("age").toLongLong(), 45);
    EXPECT_DOUBLE_EQ(t.value("dr1").toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(t.value("dr6").toDouble(), 40);
    EXPECT_DOUBLE_EQ(t.value("dr12").toDouble(), 5);
    EXPECT_DOUBLE_EQ(t.value("dr5").toDouble(), 0);
    EXPECT_TRUE(t.value("dr13").isNull());
    EXPECT_DOUBLE_EQ(t.value("dr").toDouble(), 202.5);
    // bala carries the same value as the total dr.
    EXPECT_DOUBLE_EQ(t.value("bala").toDouble(), 202.5);
    t.next();
    // The second record is the item-less visit, so its total is written as 0 rather than left
    // null.
    EXPECT_DOUBLE_EQ(t.value("dr").toDouble(), 0);
    EXPECT_TRUE(t.value("date_exp").isNull());
    t.close();
    // The file ends with the end mark right after the last record.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 0x1A must be the very last byte, with nothing written after the final record.
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_TRUE(bytes.contains(QByteArray("690501080000")));
}

TEST_F(FinanceList, TheVariantWithoutAmountsWritesTodayAndNoCharges)
{
    // Fixes the current date at 2026-07-04, which the NoAmounts variant writes in place of the
    // date passed in.
    FixedClock clock(QDateTime(QDate(2026, 7, 4), QTime(9, 0)));
    FinancePatientListOPDLogic logic(*conn);
    // A one-day range loads only the first visit, so row 0 is 690501080000.
    logic.load(QDate(2026, 5, 1), QDate(2026, 5, 1), "--");
    ASSERT_TRUE(logic.append(path, 0, QDate(2026, 5, 20), FinancePatientListOPDLogic::Variant::NoAmounts));
    DbfTable t;
    t.open(path, true);
    t.first();
    EXPECT_EQ(t.value("date").toDate(), QDate(2026, 7, 4));
    EXPECT_TRUE(t.value("dr").isNull());
}

TEST_F(FinanceList, AMissingTableOrAFailedChargeLookUpAppendsNothing)
{
    FinancePatientListOPDLogic logic(*conn);
    logic.load(QDate(2026, 5, 1), QDate(2026, 5, 31), "--");
    // A path without a table raises DataError, and append does not create the file.
    EXPECT_THROW(logic.append(dir.path() + "/none.dbf", 0, QDate(2026, 5, 20)), DataError);
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.dbf")) << "the accounting program's table is never made";
    // Dropping income makes the charge lookup fail, so append throws before adding any record and
    // the table stays empty.
    db->exec("DROP TABLE income");
    EXPECT_THROW(logic.append(path, 0, QDate(2026, 5, 20)), DataError);
    DbfTable t;
    t.open(path, true);
    EXPECT_EQ(t.recordCount(), 0);
}

// The window: "เชื่อมต่อระบบ Quillmark" shows the list card, an append shows its new row, and
// a folder without the table is told, never given one.
TEST_F(FinanceList, ConnectShowsTheListCardAndItsNewRowsAfterAnAppend)
{
    // Records every dialog the form raises, so the test can check that none appeared and read the
    // last message.
    ScriptedDialogService dialogs;
    auto dm = std::make_unique<TKevraDM>();
    dm->GetMainConnection().setParams(testConnectionParams(db->name()));
    // The form reaches the database through the global KevraDM, so it is pointed at a data module
    // on the test database and set back once the form's scope has closed.
    TKevraDM* previous = KevraDM;
    KevraDM = dm.get();
    {
        TFinancePatientOPDListForm form;
        form.show();
        form.cxDateEdit3->setDate(QDate(2026, 5, 1));
        form.cxDateEdit4->setDate(QDate(2026, 5, 31));
        form.FolderEdit->setText(dir.path());
        const auto button = [&](const char* name) { return form.findChild<QPushButton*>(name); };
        ASSERT_TRUE(button("ConnectButton"));
        EXPECT_EQ(button("ConnectButton")->text(), "เชื่อมต่อระบบ Quillmark");
        button("ConnectButton")->click();
        // Connecting opens the table itself: it shows no records yet, and its 10 + 13 + 3 = 26
        // fields appear as columns.
        EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);
        EXPECT_GE(form.DBGrid1->model()->columnCount(), 26) << "the table's own columns";

        button("ShowButton")->click();
        // Show loads the visits for the range and Add appends the current one, the first May
        // visit, without any dialog.
        button("AddButton")->click();
        EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
        ASSERT_EQ(form.DBGrid1->model()->rowCount(), 1);
        const int vn = form.DBGrid1->dataModel()->columnOfField("vn");
        EXPECT_EQ(form.DBGrid1->model()->index(0, vn).data().toString().trimmed(), "690501080000");

        form.FolderEdit->setText(dir.path() + "/elsewhere");
        button("ConnectButton")->click();
        // A folder without the table brings a "Not found" message naming the full table path and
        // empties the grid.
        EXPECT_EQ(dialogs.lastText(), "Not found " + FinancePatientListOPDLogic::tablePath(dir.path() + "/elsewhere"));
        EXPECT_EQ(form.DBGrid1->model()->rowCount(), 0);
        EXPECT_FALSE(QFile::exists(FinancePatientListOPDLogic::tablePath(dir.path() + "/elsewhere")));
    }
    KevraDM = previous;
}

}  // namespace
