/*
 * Checks risk reports and the CPR call log against the ClinicTest base, whose openModule gives a
 * second data module. Swapping the global KevraDM to that module before a save acts as a second
 * workstation, and switching it back must happen before the next check. Risk report tests cover
 * distinct numbers, unit names stored as department ids, review locking, list visibility by right,
 * and the fallback level names. CPR tests cover numbering above the highest stored call and the
 * edit, save and delete of a stored call.
 */
#include "clinical/CPRCodeEditLogic.h"
#include "clinical/RiskReportLogic.h"
#include "tests/clinical/ClinicTestBase.h"

namespace {

// Adds the two units that saveReport resolves by name: ER as id 1, OPD as id 2.
class RiskReport : public ClinicTest {
protected:
    void SetUp() override
    {
        ClinicTest::SetUp();
        db->exec("INSERT INTO hospital_department (id, name) VALUES (1, 'ER'), (2, 'OPD')");
    }
    // Starts a report with the given subject, saves it with ER and OPD as the units, and returns
    // the new report id.
    int report(TRiskReportLogic& logic, const QString& subject)
    {
        logic.newReport();
        logic.report().setValue("subject", subject);
        return logic.saveReport("ER", "OPD");
    }
};

// Both reports are started before either saves, and they save through different modules, yet they
// get distinct ids. An unknown unit name is stored as a NULL found_department_id, shown by ifnull
// as "-". A new report is unreviewed and carries the login of the user who reported it.
TEST_F(RiskReport, TwoWorkstationsGetDistinctNumbersAndTheUnitsAreStoredById)
{
    auto other = openModule();
    TRiskReportLogic a, b;
    a.newReport();
    a.report().setValue("subject", "a");
    b.newReport();
    b.report().setValue("subject", "b");
    const int first = a.saveReport("ER", "OPD");
    KevraDM = other.get();
    const int second = b.saveReport("OPD", "no such unit");
    KevraDM = dm.get();
    EXPECT_NE(first, second);
    EXPECT_EQ(scalar("SELECT count(*) FROM risk_report"), "2");
    EXPECT_EQ(scalar(QString("SELECT concat(department_id, '/', found_department_id, '/', review_status, '/', "
                             "report_user) FROM risk_report WHERE risk_id=%1")
                         .arg(first)),
              "1/2/N/nurse");
    EXPECT_EQ(scalar(QString("SELECT concat(department_id, '/', ifnull(found_department_id, '-')) FROM risk_report "
                             "WHERE risk_id=%1")
                         .arg(second)),
              "2/-");
}

TEST_F(RiskReport, AReviewedReportIsClosedToReportersAndKeepsItsFirstReportTime)
{
    grant("nurse", "[][RISK_REPORT_REVIEW]");
    grant("boss", "[][RISK_REPORT_REVIEW][Risk_Review]");
    TRiskReportLogic logic;
    const int id = report(logic, "fall");
    EXPECT_EQ(scalar("SELECT report_date_time FROM risk_report"), "2024-12-25 09:30:00");

    // Another workstation reviews it meanwhile; the reporter's form still shows "N".
    clock.advance(3600 * 1000);
    logic.openReview(id);
    // The direct update acts as another workstation's review. saveReport re-reads the status,
    // throws, and leaves the stored subject unchanged.
    db->exec(QString("UPDATE risk_report SET review_status='Y' WHERE risk_id=%1").arg(id));
    logic.report().setValue("subject", "changed");
    try {
        logic.saveReport("ER", "OPD");
        FAIL() << "saved a reviewed report";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), "Report has been review !!!");
    }
    EXPECT_EQ(scalar("SELECT subject FROM risk_report"), "fall");
    EXPECT_THROW(logic.saveReview(), DataError);  // the reporter may not review

    CurrentLoginName = "boss";
    TRiskReportLogic reviewer;
    // The boss holds Risk_Review, so he can still edit the reviewed report and then review it. The
    // report time and reporter stay those of the first save.
    reviewer.openReview(id);
    reviewer.report().setValue("subject", "fall in ward");
    reviewer.saveReport("ER", "OPD");
    reviewer.openReview(id);
    reviewer.report().setValue("review_detail", "handrails");
    reviewer.saveReview();
    EXPECT_EQ(scalar("SELECT concat(subject, '/', report_date_time, '/', report_user, '/', review_staff, '/', "
                     "review_detail) FROM risk_report"),
              "fall in ward/2024-12-25 09:30:00/nurse/boss/handrails");
}

TEST_F(RiskReport, ReportersSeeOnlyTheirOwnReportsWithoutTheRightToSeeAll)
{
    grant("nurse", "[][RISK_REPORT_REVIEW]");
    grant("boss", "[][RISK_REPORT_REVIEW][RISK_REPORT_REVIEW_ALL_REPORT]");
    TRiskReportLogic logic;
    report(logic, "mine");
    CurrentLoginName = "boss";
    report(logic, "theirs");
    // Two days in milliseconds, so "later" falls outside the one-day range.
    clock.advance(2 * 86400 * 1000);
    report(logic, "later");
    const QDate day(2024, 12, 25);

    // With the right to see all reports, the boss gets both reports of that day when the flag is
    // false, and only his own when it is true. The nurse lacks that right, so she sees only her
    // own report even over three days. The department name is joined through id 1.
    logic.loadList(day, day, false);
    EXPECT_EQ(logic.list().recordCount(), 2);
    logic.loadList(day, day, true);
    EXPECT_EQ(logic.list().recordCount(), 1);
    CurrentLoginName = "nurse";
    logic.loadList(day, day.addDays(2), false);  // asks for all, has not the right
    ASSERT_EQ(logic.list().recordCount(), 1);
    EXPECT_EQ(logic.list().value("subject").toString(), "mine");
    EXPECT_EQ(logic.list().value("department_name").toString(), "ER");
}

TEST_F(RiskReport, LevelsFallBackToAToI)
{
    TRiskReportLogic logic;
    logic.loadChoices();
    EXPECT_EQ(logic.levelNames().join(""), "ABCDEFGHI");
    // The level names come from risk_level when that table has rows, and loadChoices must be
    // called again to pick them up.
    db->exec("INSERT INTO risk_level (level_name) VALUES ('สูง'), ('ต่ำ')");
    logic.loadChoices();
    EXPECT_EQ(logic.levelNames().size(), 2);
}

class CprLog : public ClinicTest {};

TEST_F(CprLog, NewCallsTakeNumbersAboveEveryStoredOneFromEitherWorkstation)
{
    // Stored calls 5 and 9 make 9 the highest number.
    db->exec("INSERT INTO cpr_log (code_no, code_id, code_by) VALUES (5, 'C1', 'COMPUTER'), (9, 'C2', 'PHONE')");
    auto other = openModule();
    TCPRCodeEditLogic a, b;
    // Both editors load before either saves, yet they get 10 and 11, so the number is taken at
    // save time from the current highest.
    a.load();
    b.load();
    EXPECT_FALSE(a.exists());
    EXPECT_FALSE(a.callReadOnly());
    a.row().setValue("code_id", "A");
    b.row().setValue("code_id", "B");
    a.save();
    KevraDM = other.get();
    b.save();
    KevraDM = dm.get();
    EXPECT_EQ(a.CodeNo, 10);
    EXPECT_EQ(b.CodeNo, 11);
    EXPECT_EQ(scalar("SELECT group_concat(code_id ORDER BY code_no) FROM cpr_log WHERE code_no > 9"), "A,B");
}

TEST_F(CprLog, AStoredCallIsCompletedAndDeleted)
{
    db->exec("INSERT INTO cpr_log (code_no, code_id, code_by, compname) VALUES (3, 'C1', 'COMPUTER', 'ER-1');"
             "INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี');"
             "INSERT INTO icd101 (code, name) VALUES ('I46', 'Cardiac arrest')");
    TCPRCodeEditLogic logic;
    // Setting CodeNo before load selects stored call 3, and the call fields of a stored call are
    // read-only.
    logic.CodeNo = 3;
    logic.load();
    ASSERT_TRUE(logic.exists());
    EXPECT_TRUE(logic.callReadOnly());
    logic.row().setValue("hn", "0000001");
    logic.row().setValue("dx", "I46");
    logic.row().setValue("cpr_result_id", 3);
    // The name is the title, first name and surname joined without spaces.
    EXPECT_EQ(logic.patientName(), "นายสมชายใจดี");
    EXPECT_EQ(logic.dxName(), "Cardiac arrest");
    logic.save();
    // The save keeps code_id C1 and compname ER-1 from the stored row and adds the new hn, dx and
    // result 3.
    EXPECT_EQ(scalar("SELECT concat(code_id, hn, dx, cpr_result_id, compname) FROM cpr_log"), "C10000001I463ER-1");

    logic.load();
    logic.remove();
    EXPECT_EQ(scalar("SELECT count(*) FROM cpr_log"), "0");
}

}  // namespace
