/*
 * Tests the register kept in the dcplan table through its list logic, its edit logic and the
 * converter that copies plans from a DBF table. The list logic joins names for the patient, the
 * unit, the problem and the result to each plan. The edit logic shows a new plan's expected hhc
 * number but stores the one the serial counter gives at save. The converter test writes a
 * three-record DBF with DbfTable and runs convert, then checks the copied rows, the packet file
 * written beside them and the counter.
 */
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/office/DbfTable.h"
#include "registers/DcPlanEditLogic.h"
#include "registers/DcPlanListLogic.h"
#include "registers/Dcplan2SQLLogic.h"
#include "tests/registers/OfficeTestDb.h"

#include <QFile>

class DcPlanLogic : public OfficeTest {};

TEST_F(DcPlanLogic, ListNamesPatientUnitProblemAndResultOtherTextsForNinetyNine)
{
    TDcPlanListLogic logic;
    logic.load(QDate(2026, 2, 1), QDate(2026, 2, 10));
    ASSERT_EQ(logic.list().recordCount(), 2);
    ClientDataSet& ds = logic.list();
    EXPECT_EQ(ds.value("hhc").toString(), "14");
    EXPECT_EQ(ds.value("ptname").toString(), "นาย สมชาย ใจดี");
    EXPECT_EQ(ds.value("prob_name").toString(), "แผลกดทับ");
    EXPECT_EQ(ds.value("result_name").toString(), "ย้ายที่อยู่");
    ds.next();
    EXPECT_EQ(ds.value("prob_name").toString(), "ดูแลสายให้อาหาร");
    EXPECT_EQ(ds.value("result_name").toString(), "ดีขึ้น");
    EXPECT_EQ(ds.value("hospname").toString(), "สถานีอนามัย บ้านสำราญ");
}

TEST_F(DcPlanLogic, NewPlanShowsTheExpectedNumberButKeepsTheOneItGetsAtSave)
{
    TDcPlanEditLogic logic;
    // A blank key opens a new plan.
    logic.open(" ");
    ASSERT_TRUE(logic.isNew());
    // The number shown is the counter's next value, without taking it.
    EXPECT_EQ(logic.plan().value("hhc").toString(), "16");
    logic.plan().setValue("hn", "0001234");

    // Another workstation takes 16 meanwhile.
    TKevraDM& other = secondWorkstation();
    // The other workstation takes 16, so the save below has to take 17.
    EXPECT_EQ(other.GetSerialNumber("hhc"), 16);
    EXPECT_EQ(logic.save(), "17");
    EXPECT_EQ(scalar("select hn from dcplan where hhc='17'"), "0001234");
    EXPECT_EQ(count("select count(*) from dcplan where hhc='16'"), 0);

    logic.open("17");
    EXPECT_FALSE(logic.isNew());
    // Saving an existing plan returns an empty string, because no new number was taken.
    EXPECT_EQ(logic.save(), "");
    logic.remove();
    EXPECT_EQ(count("select count(*) from dcplan where hhc='17'"), 0);
}

TEST_F(DcPlanLogic, ConverterStoresDatesAsDatesSkipsKnownPlansAndRaisesTheCounter)
{
    // DateOf accepts a QDate, eight digits in era or common years, day/month/era year, and a short
    // day-month-era form. For example, 25690105 is read as era year 2569, which is 2026. An empty
    // text or an impossible day gives an invalid date.
    struct {
        QVariant in;
        QDate out;
    } dates[] = {{QDate(2026, 1, 5), QDate(2026, 1, 5)},
                 {"25690105", QDate(2026, 1, 5)},
                 {"20260105", QDate(2026, 1, 5)},
                 {"05/01/2569", QDate(2026, 1, 5)},
                 {"5-1-69", QDate(2026, 1, 5)},
                 {"", QDate()},
                 {"31/02/2569", QDate()}};
    for (const auto& d : dates) EXPECT_EQ(TDcplan2SQLLogic::DateOf(d.in), d.out) << d.in.toString().toStdString();

    const QString dbf = dataFolder.dir.filePath("dcplan.DBF");
    DbfTable::create(dbf, {{"HHC", 'C', 10},
                           {"HN", 'C', 9},
                           {"DISC", 'D', 8},
                           {"TEL_DATE", 'C', 10},
                           {"PROB_CONT", 'C', 2},
                           {"RESULT_FL", 'C', 1}});
    {
        DbfTable t;
        t.open(dbf);
        // Plan 15 is already stored and is skipped. Plan 40 has its TEL_DATE as text. Plan 38 has
        // no discharge date.
        const QList<QVariantList> records = {{"15", "0001234", QDate(2026, 2, 10), "", "01", "Y"},
                                             {"40", "0001234", QDate(2025, 11, 3), "05/02/2569", "99", "Y"},
                                             {"38", "0001234", QVariant(), "", "01", "N"}};
        for (const QVariantList& r : records) {
            t.append();
            for (int i = 0; i < r.size(); ++i) t.setValue(i, r[i]);
            t.post();
        }
    }
    TDcplan2SQLLogic logic;
    const QString cds = dataFolder.dir.filePath("dcplan.cds");
    const auto result = logic.convert(dbf, cds);
    // Two rows are copied and one is skipped, for the three records.
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(scalar("select concat(disc, '/', teldate, '/', prob_continue) from dcplan where hhc='40'"),
              "2025-11-03/2026-02-05/99");
    EXPECT_EQ(scalar("select count(*) from dcplan where hhc='38' and disc is null"), "1");
    EXPECT_EQ(scalar("select disc from dcplan where hhc='15'"), "2026-02-10");  // left alone
    EXPECT_TRUE(QFile::exists(cds));
    {
        QFile saved(cds);  // the client dataset's own (binary) file form
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().startsWith(QByteArray(BinaryPacketFile::kMagic, 4)));
    }
    // The packet file holds as many rows as the table.
    EXPECT_EQ(QString::number(PacketFile::load(cds).rowCount()), scalar("select count(*) from dcplan"));
    // The counter is raised to 41, one past the highest copied number, 40.
    EXPECT_EQ(GetSerialNumber("hhc"), 41);
}
