// Salary slips read from small workbooks (.xls and .xlsx) into each workstation's own slip
// table.
#include "registers/SalarySlipListLogic.h"
#include "tests/registers/OfficeRegisters2Session.h"
#include "tests/registers/SalaryWorkbookFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A default QVariant is invalid, so both workbook writers leave this cell out of the file
// entirely.
const QVariant E;  // an empty cell

// The names row, the row of column numbers under it, then the employees; the first one's
// amounts typed as text.
QList<QVariantList> staff()
{
    // Row 1 holds the captions, row 2 the column numbers 1 to 8, rows 3 to 5 the people; eight
    // cells per row, so the workbook's columns run A to H.
    QList<QVariantList> rows;
    rows << QVariantList{QString("ที่"),       QString("ชื่อ"),      QString("ตำแหน่ง"), QString("บัญชี"),
                         QString("หน่วยงาน"), QString("เงินเดือน"), QString("หัก"),     QString("หมายเหตุ")};
    rows << QVariantList{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    // Pay and deduction are strings here: the reader is expected to turn "15,250.75" into 15250.75
    // and "500" into 500.
    rows << QVariantList{1.0,           QString("สมชาย ใจดี"), QString("พยาบาล"), QString("123-4"),
                         QString("การเงิน"), QString("15,250.75"), QString("500"),  7.0};
    // There is no name in column B, and the tests expect this row to give no slip.
    rows << QVariantList{2.0, E, QString("ว่าง"), E, QString("การเงิน"), 100.0, 0.0, 1.0};  // no employee
    // The text in the deduction column is expected to leave field g empty for this person.
    rows << QVariantList{3.0, QString("มาลี ศรีสุข"), QString("แพทย์"), E, QString("ผู้ป่วยนอก"), 40000.0, QString("ไม่มี"),
                         9.0};
    return rows;
}

// Reads one field of every listed slip, giving null as an empty string; it walks the list's cursor
// to the end, so a caller that needs a position must set it again.
QStringList slips(SalarySlipListLogic& logic, const char* field)
{
    QStringList out;
    ClientDataSet& ds = logic.list();
    for (ds.first(); !ds.eof(); ds.next()) out << (ds.value(field).isNull() ? QString() : ds.value(field).toString());
    return out;
}

}  // namespace

TEST(SalarySlips, WorkbooksOfBothKindsGiveOneSlipPerEmployeeUnderTheirHeader)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    // The same rows are written in both formats and each file is read by a fresh logic, so both
    // must give identical slips.
    for (const char* file : {"one.xls", "one.xlsx"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(file);
        if (QString(file).endsWith(".xlsx"))
            salary_files::writeXlsx(path, staff());
        else
            salary_files::writeXls(path, staff());
        SalarySlipListLogic logic;
        logic.open();
        const auto result = logic.read(path);
        // Of staff()'s four rows under the names, the numbers row and the nameless row are
        // dropped, leaving two.
        EXPECT_EQ(result.slips, 2);
        EXPECT_EQ(result.sheets.size(), 1);
        // The numbers row is no slip; the first employee is one whatever his amounts hold; the
        // row without a name leaves no slip.
        EXPECT_EQ(slips(logic, "a"), (QStringList{"1", "3"}));
        EXPECT_EQ(slips(logic, "b"), (QStringList{"สมชาย ใจดี", "มาลี ศรีสุข"}));
        EXPECT_EQ(slips(logic, "d"), (QStringList{"123-4", ""}));
        EXPECT_EQ(slips(logic, "f"), (QStringList{"15250.75", "40000"}));
        // A number typed as text is taken; a text where an amount belongs is skipped; the
        // sheet's last column is never copied.
        EXPECT_EQ(slips(logic, "g"), (QStringList{"500", ""}));
        // The last sheet column holds 7.0 and 9.0, yet h is empty for both.
        EXPECT_EQ(slips(logic, "h"), (QStringList{"", ""}));
        EXPECT_EQ(logic.departments(), (QStringList{"การเงิน", "ผู้ป่วยนอก"}));
        // The grid is headed by the workbook's names; columns the workbook has not, by letter.
        QStringList captions;
        for (const ColumnSpec& c : SalarySlipListLogic::columns(result.headings)) captions << c.caption;
        // The captions follow the workbook's names except the first, which is expected as "ลำดับ"
        // where the workbook has "ที่"; past H the columns are named by letter up to AE, 31
        // columns in all (26 single letters plus AA to AE).
        EXPECT_EQ(captions.mid(0, 10), (QStringList{"ลำดับ", "ชื่อ", "ตำแหน่ง", "บัญชี", "หน่วยงาน", "เงินเดือน", "หัก",
                                                   "หมายเหตุ", "I", "J"}));
        EXPECT_EQ(captions.last(), "AE");
        // Filters the list to one department; departments() still returns the full set afterwards,
        // as the next test checks.
        logic.showDepartment("ผู้ป่วยนอก");
        EXPECT_EQ(slips(logic, "a"), QStringList{"3"});
        logic.close();
    }
}

TEST(SalarySlips, AHundredRowsUnderTheNamesGiveNinetyNineSlips)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    QList<QVariantList> rows{{QString("ที่"), QString("ชื่อ"), QString("ตำแหน่ง"), QString("บัญชี"), QString("หน่วยงาน"),
                              QString("เงินเดือน")}};
    // Rows 2 to 101 carry people 1 to 100, with pay 1001 to 1100.
    for (int i = 1; i <= 100; ++i)
        rows << QVariantList{double(i), QString("คนที่ %1").arg(i), E, E, QString("การเงิน"), 1000.0 + i};
    const QString path = dir.filePath("hundred.xlsx");
    salary_files::writeXlsx(path, rows);
    SalarySlipListLogic logic;
    logic.open();
    // The hundred data rows give 99 slips: the person on the first one is left out, yet the
    // numbers in a still run from 1 to 99.
    EXPECT_EQ(logic.read(path).slips, 99);
    const QStringList numbers = slips(logic, "a"), names = slips(logic, "b");
    ASSERT_EQ(numbers.size(), 99);
    EXPECT_EQ(numbers.first(), "1");
    EXPECT_EQ(numbers.last(), "99");
    EXPECT_EQ(names.first(), "คนที่ 2") << "the first data row is passed over";
    EXPECT_EQ(names.last(), "คนที่ 100");
    logic.close();
}

TEST(SalarySlips, ReadingTwiceReplacesAndWorkstationsKeepTheirOwnSlips)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString xls = dir.filePath("salary.xls"), xlsx = dir.filePath("salary.xlsx");
    salary_files::writeXls(xls, staff());
    QList<QVariantList> other = staff();
    other << QVariantList{4.0, QString("วีระ คำแก้ว"), QString("เภสัชกร"), E, QString("เภสัชกรรม"), 30000.0};
    salary_files::writeXlsx(xlsx, other);

    SalarySlipListLogic first;
    first.open();
    first.read(xls);
    // Reading the same file again replaces the slips rather than adding to them, so two slips
    // remain.
    first.read(xls);
    EXPECT_EQ(slips(first, "a"), (QStringList{"1", "3"}));

    // A second workstation with its own logic; its slips and departments stay apart from those of
    // first.
    auto workstation = s.secondWorkstation();
    SalarySlipListLogic second(workstation.get());
    second.open();  // empties only its own table
    EXPECT_TRUE(second.list().isEmpty());
    // The xlsx copy adds a fourth person, so it gives three slips and a third department.
    EXPECT_EQ(second.read(xlsx).slips, 3);

    first.showDepartment("การเงิน");
    EXPECT_EQ(slips(first, "a"), QStringList{"1"});
    EXPECT_EQ(first.departments(), (QStringList{"การเงิน", "ผู้ป่วยนอก"}));
    EXPECT_EQ(second.departments(), (QStringList{"การเงิน", "ผู้ป่วยนอก", "เภสัชกรรม"}));
    // The shared table stays empty.
    EXPECT_EQ(s.scalar("select count(*) from salary_slip"), "0");

    // Closing the second workstation's list leaves the first's two departments in place.
    second.close();
    EXPECT_EQ(first.departments().size(), 2);
    first.close();
}

TEST(SalarySlips, UnreadableWorkbooksSayWhichAndKeepTheSlips)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString good = dir.filePath("salary.xls");
    salary_files::writeXls(good, staff());
    SalarySlipListLogic logic;
    logic.open();
    logic.read(good);
    const QString junk = dir.filePath("junk.xls");
    {
        // Bytes that are no workbook, under an .xls name; the scope closes the file before it is
        // read.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    // A missing file and a junk file must both raise DataError whose message starts with the same
    // text naming the path.
    for (const QString& path : {dir.filePath("missing.xls"), junk}) {
        try {
            logic.read(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const DataError& e) {
            EXPECT_TRUE(
                e.message().startsWith("Unable to connect to Excel, make sure the workbook " + path + " exist!"))
                << e.message().toStdString();
        }
    }
    // The failed reads kept the slips from the good file, so there are still two departments.
    EXPECT_EQ(logic.departments().size(), 2);
    logic.close();
}

TEST(SalarySlips, PrintAllGoesFromTheCurrentRowToTheEndOnce)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString path = dir.filePath("salary.xlsx");
    salary_files::writeXlsx(path, staff());
    SalarySlipListLogic logic;
    logic.open();
    logic.read(path);
    logic.list().first();
    EXPECT_EQ(logic.currentNumber(), "1");
    // numbersFromCurrent returns the numbers from the current row to the last and leaves the
    // cursor at the end, so the next call returns nothing.
    EXPECT_EQ(logic.numbersFromCurrent(), (QStringList{"1", "3"}));
    EXPECT_EQ(logic.numbersFromCurrent(), QStringList{});
    // setRecNo counts from 1: record 2 is the second slip, whose number is 3.
    logic.list().setRecNo(2);  // a row picked in the grid
    EXPECT_EQ(logic.numbersFromCurrent(), QStringList{"3"});
    logic.close();
}
