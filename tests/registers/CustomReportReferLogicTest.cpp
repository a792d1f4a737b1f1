/*
 * Tests the discharge diagnosis report, which groups the discharges of a date range by diagnosis
 * code into two sheets and writes both sheets to an Excel workbook. ReferReport seeds its own
 * database with doctors, wards, codes and five discharges, and every test builds
 * CustomReportReferLogic on a Connection to it. Sheet 1 keeps only visit type 04, while sheet 2
 * counts each HN once. The workbook test unzips the file with python3 and searches its XML parts.
 * The window test runs the form through the global KevraDM and reads the statements kept on its
 * SQL tab.
 */
#include "registers/CustomReportReferLogic.h"
#include "core/KevraDMU.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ScriptedDialogService.h"
#include "registers/CustomReportReferFormU.h"
#include "tests/support/TestConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four discharges in May: HN 1 twice with J00 (type 04), a woman with J00 of another ward
// and doctor, one with I10 not of type 04; and one discharge in June.
class ReferReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // Each test gets a fresh database named refer, filled before the connection below is
        // opened.
        db = std::make_unique<TestDatabase>(QStringLiteral("refer"));
        db->exec(QStringLiteral(
            "INSERT INTO doctor (code, name, position_id) VALUES ('D1','หมอหนึ่ง',1),('D2','หมอสอง',1),('D3','พยาบาล',2);"
            "INSERT INTO ward (ward, name) VALUES ('01','อายุรกรรมชาย'),('02','อายุรกรรมหญิง');"
            "INSERT INTO icd101 (code, name) VALUES ('J00','Common cold'),('I10','Hypertension');"
            "INSERT INTO ipt (an, hn, dchdate, ward, dch_doctor, ivstist) VALUES"
            " ('A1','H1','2026-05-02','01','D1','04'),('A2','H1','2026-05-20','01','D1','04'),"
            " ('A3','H2','2026-05-21','02','D2','04'),('A4','H3','2026-05-31','01','D1','01'),"
            " ('A5','H4','2026-06-01','01','D1','04');"
            "INSERT INTO an_stat (an, hn, sex, admdate, income) VALUES ('A1','H1','1',2,1000),('A2','H1','1',4,3000),"
            " ('A3','H2','2',6,2000),('A4','H3','2',1,500),('A5','H4','1',9,9000);"
            "INSERT INTO iptdiag (an, icd10, diagtype) VALUES ('A1','J00','1'),('A2','J00','1'),('A3','J00','1'),"
            " ('A4','I10','1'),('A5','J00','1')"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        // The default criteria take the whole of May, so A1 to A4 fall inside and the June
        // discharge A5 does not.
        c.first = QDate(2026, 5, 1);
        c.last = QDate(2026, 5, 31);
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    CustomReportReferLogic::Criteria c;
};

TEST_F(ReferReport, GroupsPerDiagnosisWithAveragesOverTheGroupAndOneHNOnceOnSheetTwo)
{
    CustomReportReferLogic logic(*conn);
    const DataPacket s1 = logic.sheet1(c);
    ASSERT_EQ(s1.rowCount(), 1);  // I10 is not of visit type 04
    EXPECT_EQ(s1.value(0, "icd10").toString(), "J00");
    EXPECT_EQ(s1.value(0, "pdx_name").toString(), "Common cold");
    EXPECT_TRUE(s1.value(0, "dch_doctor").isNull()) << "two doctors in the group";
    EXPECT_TRUE(s1.value(0, "ward_name").isNull());
    // Worked from the seed, for A1, A2 and A3: two men (H1 twice) and one woman make 3. The
    // lengths of stay 2 + 4 + 6 give 12, and 12 / 3 gives 4. The incomes 1000 + 3000 + 2000,
    // divided by 3, give 2000.
    const QList<std::pair<const char*, double>> j00 = {{"man", 2},  {"woman", 1}, {"totalsex", 3},
                                                       {"los", 12}, {"cavg", 4},  {"dx_avg_price", 2000}};
    for (const auto& [f, v] : j00) EXPECT_DOUBLE_EQ(s1.value(0, QString(f)).toDouble(), v) << f;

    // Sheet 2 drops the visit-type filter, so I10 appears, and rows run in code order with I10
    // before J00.
    const DataPacket s2 = logic.sheet2(c);
    ASSERT_EQ(s2.rowCount(), 2);
    EXPECT_EQ(s2.value(0, "icd10").toString(), "I10");
    EXPECT_EQ(s2.value(0, "dch_doctor").toString(), "D1");
    EXPECT_EQ(s2.value(1, "man").toInt(), 1) << "H1 admitted twice counts once";
    // The two distinct HNs, H1 and H2, make 2.
    EXPECT_EQ(s2.value(1, "totalsex").toInt(), 2);
}

TEST_F(ReferReport, FiltersAndCodeRangeNarrowTheRows)
{
    CustomReportReferLogic logic(*conn);
    // Only doctors of position 1 are listed, sorted by name, so the third doctor row of position 2
    // is left out.
    EXPECT_EQ(logic.doctorNames(), (QStringList{"หมอสอง", "หมอหนึ่ง"}));
    c.doctorName = "หมอหนึ่ง";
    EXPECT_EQ(logic.sheet2(c).rowCount(), 2);
    // With one doctor, the J00 row keeps only H1, so it counts 1.
    EXPECT_EQ(logic.sheet2(c).value(1, "totalsex").toInt(), 1);
    c.doctorName.clear();
    c.wardName = "อายุรกรรมหญิง";
    // The second ward has only A3, so a single J00 row remains.
    EXPECT_EQ(logic.sheet2(c).rowCount(), 1);
    c.wardName.clear();
    c.codeFrom = "I10";
    c.codeTo = "I10";  // both ends included
    EXPECT_EQ(logic.sheet2(c).rowCount(), 1);
    c.first = QDate(2025, 1, 1);
    c.last = QDate(2025, 1, 2);
    // A range with no discharges gives an empty sheet rather than an error.
    EXPECT_EQ(logic.sheet1(c).rowCount(), 0);
}

TEST_F(ReferReport, WorkbookHasBothSheetsWithDateLineCaptionsAndRows)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/refer.xlsx";
    CustomReportReferLogic(*conn).writeWorkbook(path, c);
    QProcess p;
    // The script prints one JSON object that maps each XML part of the zip to its text, so the
    // checks below can search the parts as strings.
    p.start("python3", {"-c",
                        "import sys, json, zipfile, re\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "print(json.dumps({n: z.read(n).decode('utf-8') for n in z.namelist() if n.endswith('.xml')}))",
                        path});
    // Sixty seconds allows for a slow interpreter start before the test gives up.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonObject xml = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QString workbook = xml["xl/workbook.xml"].toString();
    EXPECT_TRUE(workbook.contains(u"name=\"1.รายงานโรคที่ให้การรักษา\""));
    EXPECT_TRUE(workbook.contains(u"name=\"2.ตัดHNซ้ำรวมเรียงตามรหัสโรค\""));
    const QString strings = xml["xl/sharedStrings.xml"].toString();
    // The date line gives the criteria range as day/month/era year, for example 2026 as 2569.
    EXPECT_TRUE(strings.contains(u"วันที่จำหน่าย : 01/05/2569  ถึง 31/05/2569"));
    for (const char* caption : {"รหัสแพทย์", "ICD-10", "FMale", "บาท/โรค"})
        EXPECT_TRUE(strings.contains(QString(caption))) << caption;
    // Sheet 1: date line, captions, one row; sheet 2: two rows.
    EXPECT_TRUE(xml["xl/worksheets/sheet1.xml"].toString().contains(u"<row r=\"3\""));
    EXPECT_FALSE(xml["xl/worksheets/sheet1.xml"].toString().contains(u"<row r=\"4\""));
    // Sheet 2 reaches row 4: the date line, the captions and its two rows.
    EXPECT_TRUE(xml["xl/worksheets/sheet2.xml"].toString().contains(u"<row r=\"4\""));
}

// The window keeps each run's statements, with their values, on its "SQL" tab.
TEST_F(ReferReport, TheSqlTabHoldsTheStatementsOfEachRun)
{
    // The dialog service and the opener are only read afterwards. A failed run shows up as a
    // dialog call, and a finished workbook as one opened file.
    ScriptedDialogService dialogs;
    RecordingDesktopOpener opener;
    auto dm = std::make_unique<TKevraDM>();
    dm->GetMainConnection().setParams(testConnectionParams(db->name()));
    TKevraDM* previous = KevraDM;
    // The form uses the global data module, so it is pointed at one connected to this database and
    // restored afterwards.
    KevraDM = dm.get();
    {
        // The inner braces destroy the form before KevraDM is restored.
        TCustomReportReferForm form;
        form.show();
        EXPECT_EQ(form.PageControl->tabText(form.PageControl->currentIndex()), "Query");
        EXPECT_EQ(form.PageControl->tabText(1), "SQL");
        form.cxDateEdit1->setDate(QDate(2026, 5, 1));
        form.cxDateEdit2->setDate(QDate(2026, 5, 31));
        form.findChild<QPushButton*>("RunButton")->click();
        EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
        EXPECT_EQ(opener.opened.size(), 1);
        const QString sql = form.SQLMemo->toPlainText();
        EXPECT_EQ(sql.count("GROUP BY pd.icd10"), 2) << sql.toStdString();
        EXPECT_EQ(sql.count("i.ivstist='04'"), 1) << "sheet 1 only";
        // The bound values are listed after each statement: the two dates, then the default code
        // range.
        EXPECT_TRUE(sql.contains("-- ? = 2026-05-01 | 2026-05-31 | A00 | Z9999999")) << sql.toStdString();
        form.findChild<QPushButton*>("RunButton")->click();
        // A second run appends its statements instead of replacing the first run's.
        EXPECT_EQ(form.SQLMemo->toPlainText().count("GROUP BY pd.icd10"), 4) << "each run adds its own";
    }
    KevraDM = previous;
}

}  // namespace
