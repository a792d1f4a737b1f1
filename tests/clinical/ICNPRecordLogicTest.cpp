/*
 * Checks the ICNP records of an admission: the register editor and the Mini ICNP data logic, with
 * its report and its single-problem and plan editors. ICNPRecords seeds a patient with two
 * admissions and the register's codes for problem 1, logs in nurse1 and fixes the clock. MiniICNP
 * adds a Mini record of the first admission whose detail rows have a NULL AN and share problem
 * number 1 with a register record of the second admission. Tests open an AN, add or remove rows,
 * save, and count the rows per table and AN.
 */
#include "clinical/ICNPRecordLogic.h"
#include "platform/ui/Clock.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

namespace {

// Two admissions of one patient; the register's codes for problem 1.
class ICNPRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>();
        exec("INSERT INTO patient (hn, pname, fname, lname, sex) VALUES ('0000001','นาย','สมชาย','ใจดี','1');"
             "INSERT INTO sex (code, name) VALUES ('1','ชาย');"
             "INSERT INTO ipt (an, hn, regdate) VALUES ('670000001','0000001','2024-12-20'),"
             " ('670000002','0000001','2024-12-22');"
             "INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_name) VALUES ('1','ปวด'),('2','ไข้');"
             "INSERT INTO micnp_reason (micnp_problem_id, micnp_reason_id, micnp_reason_name) VALUES "
             " ('1','1','ปวดแผล');"
             "INSERT INTO micnp_plan (micnp_problem_id, micnp_reason_id, micnp_plan_id, micnp_plan_name) VALUES "
             " ('1','1','1','ประเมินความปวด');"
             "INSERT INTO micnp_result (micnp_problem_id, micnp_result_id, micnp_result_name) VALUES "
             " ('1','1','ปวดลดลง')");
        CurrentLoginName = "nurse1";
    }
    void TearDown() override { CurrentLoginName.clear(); }
    QString scalar(const QString& sql) { return shell->scalar(sql); }
    void exec(const QString& sql) { shell->db.exec(sql); }
    // Builds the count query by pasting raw SQL text, so callers must pass a complete condition.
    int count(const QString& table, const QString& where)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + where).toInt();
    }

    // Every save_date below comes from this clock, which starts at 2024-12-25 09:30.
    FixedClock clock{QDateTime(QDate(2024, 12, 25), QTime(9, 30))};
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ICNPRecords, RegisterRecordIsCreatedWithItsRowsAndStampedAnewOnEveryOpen)
{
    ICNPEditLogic logic;
    logic.open("670000001");
    logic.record().setValue("found_date", QDate(2024, 12, 21));
    logic.addProblem("1");
    EXPECT_THROW(logic.addProblem("1"), DataError) << "a problem once per record";
    logic.addReason("1");
    logic.addPlan("1");
    logic.addResult("1");
    // addPlan copies the plan's name from the register row of problem 1, reason 1.
    EXPECT_EQ(logic.plans().value("micnp_plan_name").toString(), "ประเมินความปวด");
    logic.save();
    // save stamps the login and the clock's time, while found_date stays as the user set it.
    EXPECT_EQ(scalar("SELECT concat(an,'|',found_date,'|',loginname,'|',save_date) FROM micnp"),
              "670000001|2024-12-21|nurse1|2024-12-25 09:30:00");
    // Problem code 1 becomes the record's micnp_problemdata_id in every child table.
    for (const char* t : {"micnp_problemdata", "micnp_reasondata", "micnp_plandata", "micnp_resultdata"})
        EXPECT_EQ(count(t, "an='670000001' AND micnp_problemdata_id='1'"), 1) << t;

    // 3600*1000 ms is one hour, so the second save is stamped 10:30 by boss, while found_date
    // stays 21 December.
    clock.advance(3600 * 1000);
    CurrentLoginName = "boss";
    ICNPEditLogic again;
    again.open("670000001");
    EXPECT_EQ(again.reasons().recordCount(), 1);
    EXPECT_EQ(again.reasons().value("micnp_reason_name").toString(), "ปวดแผล");
    again.save();
    EXPECT_EQ(scalar("SELECT concat(loginname,'|',save_date,'|',found_date) FROM micnp"),
              "boss|2024-12-25 10:30:00|2024-12-21");
}

TEST_F(ICNPRecords, AnInvalidANStopsTheSaveBeforeAnythingIsWritten)
{
    ICNPEditLogic logic;
    logic.open("679999999");
    logic.addProblem("1");
    try {
        logic.save();
        FAIL() << "saved";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), "Invalid AN");
    }
    // Joining both counts into "00" shows that neither the record nor the problem row was written.
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp") + scalar("SELECT count(*) FROM micnp_problemdata"), "00");
}

TEST_F(ICNPRecords, RegisterDeleteTakesOnlyThisAdmissionsRows)
{
    for (const char* an : {"670000001", "670000002"}) {
        ICNPEditLogic logic;
        logic.open(an);
        logic.addProblem("1");
        logic.addReason("1");
        logic.save();
    }
    // Problem rows left behind without their record are deleted all the same.
    exec("DELETE FROM micnp WHERE an='670000002'");
    ICNPEditLogic orphan;
    orphan.open("670000002");
    // Rows are removed by AN, so the second admission's problem and reason rows go even without a
    // micnp row, while the first admission's rows stay.
    orphan.removeRecord();
    EXPECT_EQ(count("micnp_reasondata", "an='670000002'"), 0);
    EXPECT_EQ(count("micnp_problemdata", "an='670000002'"), 0);
    EXPECT_EQ(count("micnp_problemdata", "an='670000001'"), 1);

    ICNPEditLogic logic;
    logic.open("670000001");
    logic.removeRecord();
    for (const char* t : {"micnp", "micnp_problemdata", "micnp_reasondata"}) {
        EXPECT_EQ(count(t, "an='670000001'"), 0) << t;
    }
}

// Mini ICNP: a record with two problems, each with a supporting datum, a plan and a result,
// beside a register record of the other admission whose codes equal the Mini keys.
class MiniICNP : public ICNPRecords {
protected:
    void SetUp() override
    {
        ICNPRecords::SetUp();
        // When the base SetUp is skipped for want of a test server, shell stays unset; returning
        // here avoids calling exec on it.
        if (IsSkipped()) return;
        // Rows with a NULL AN are the first admission's Mini details, tied to it only through
        // micnp_problemdata_id 1 or 2. The second admission's register rows carry AN 670000002 and
        // id 1. The counter starts at 1.
        exec("INSERT INTO micnp (an, loginname) VALUES ('670000001','nurse1'), ('670000002','nurse1');"
             "INSERT INTO micnp_problemdata (an, micnp_problemdata_id, micnp_problem_id, micnp_problem_thainame) "
             " VALUES ('670000001','1','1','ปวด'), ('670000001','2','2','ไข้'), ('670000002','1',NULL,NULL);"
             "INSERT INTO micnp_plandata (an, micnp_problemdata_id, micnp_plandata_id, micnp_plan_id, "
             " micnp_plandata_thainame) VALUES (NULL,'1','11','A-0001','ประเมิน'), (NULL,'1','12','A-0002','จัดท่า'),"
             " (NULL,'2','13','A-0003','เช็ดตัว'), ('670000002','1','1',NULL,NULL);"
             "INSERT INTO micnp_resultdata (an, micnp_problemdata_id, micnp_resultdata_id, micnp_result_id) VALUES "
             " (NULL,'1','21','1'), (NULL,'2','22','1');"
             "INSERT INTO micnp_reasondata (an, micnp_problemdata_id, micnp_reasondata_id, micnp_reason_id) VALUES "
             " (NULL,'1','31','1'), (NULL,'2','32','1'), ('670000002','1','1','1');"
             "INSERT INTO serial (name, serial_no) VALUES ('micnp_problemdata_id', 1)");
    }
};

TEST_F(MiniICNP, DeletingTheRecordLeavesNoRowOfItsProblemsAndTouchesNoOtherAdmission)
{
    ICNPDataLogic logic;
    logic.open("670000001");
    EXPECT_EQ(logic.plans().recordCount(), 2) << "the first problem's plans";
    logic.removeRecord();
    EXPECT_EQ(count("micnp", "an='670000001'"), 0);
    EXPECT_EQ(count("micnp_problemdata", "an='670000001'"), 0);
    // Every NULL-AN detail belongs to problem 1 or 2 of this admission, so none may be left; the
    // second admission's rows stay.
    for (const char* t : {"micnp_reasondata", "micnp_plandata", "micnp_resultdata"}) {
        EXPECT_EQ(count(t, "an IS NULL"), 0) << t;
    }
    EXPECT_EQ(count("micnp_plandata", "an='670000002'"), 1);
    EXPECT_EQ(count("micnp_reasondata", "an='670000002'"), 1);
}

// The other admission's register problem "1" has the number of this admission's Mini
// problem 1: neither record may reach the other's rows, whichever window lists or deletes.
TEST_F(MiniICNP, EachAdmissionReachesOnlyItsOwnRowsOfASharedProblemNumber)
{
    {
        // The second admission sees only its register problem 1. The NULL-AN Mini rows with the
        // same number do not attach, which leaves one plan, one reason and no result.
        ICNPDataLogic other;
        other.open("670000002");
        ASSERT_EQ(other.problems().recordCount(), 1);
        EXPECT_EQ(other.plans().recordCount(), 1) << "only its own register plan";
        EXPECT_EQ(other.reasons().recordCount(), 1);
        EXPECT_EQ(other.results().recordCount(), 0) << "the first admission's result";
        other.buildReport("nurse1");
        // Its plan has a NULL code and name, giving "(1)", two spaces, a CRLF, and then the CRLF
        // that ends each problem.
        EXPECT_EQ(scalar("SELECT plan FROM micnp_report1 WHERE fid='nurse1'"), "(1)  \r\n\r\n");
        other.removeRecord();
    }
    // Removing the second admission leaves the first admission's three NULL-AN plans and two
    // reasons.
    EXPECT_EQ(count("micnp_plandata", "an IS NULL"), 3) << "the Mini plans of the first admission stay";
    EXPECT_EQ(count("micnp_reasondata", "an IS NULL"), 2);
    EXPECT_EQ(count("micnp_plandata", "an='670000002'"), 0);

    // The register deletes the first admission's record with its Mini rows: none is left
    // behind to attach to a later problem of the same number.
    ICNPEditLogic reg;
    reg.open("670000001");
    reg.removeRecord();
    // With the second admission already gone, the register delete of the first must empty all four
    // tables.
    for (const char* t : {"micnp_problemdata", "micnp_reasondata", "micnp_plandata", "micnp_resultdata"})
        EXPECT_EQ(count(t, "1=1"), 0) << t;
}

TEST_F(MiniICNP, ANewDetailIsWrittenWithItsAdmissionAndDeletingAProblemSparesTheOtherAdmission)
{
    // A third argument of 0 creates a new plan under problem 1 of the second admission, and it
    // must be stored with that AN.
    auto plan = MakePlanDataLogic("670000002", 1, 0);
    plan->load();
    plan->setValue("micnp_plan_id", "A-0009");
    plan->save();
    EXPECT_EQ(count("micnp_plandata", "an='670000002' AND micnp_plan_id='A-0009'"), 1);

    auto problem = MakeProblemDataLogic("670000002", 1);
    problem->load();
    problem->remove();
    // Removing the problem takes both of its plans, the new one and the register one, while the
    // first admission's Mini plans and problems remain.
    EXPECT_EQ(count("micnp_plandata", "an='670000002'"), 0);
    EXPECT_EQ(count("micnp_plandata", "an IS NULL"), 3) << "the first admission's Mini plans";
    EXPECT_EQ(count("micnp_problemdata", "an='670000001'"), 2);
}

TEST_F(MiniICNP, DeletingOneProblemKeepsTheOthers)
{
    auto logic = MakeProblemDataLogic("670000001", 1);
    logic->load();
    logic->remove();
    EXPECT_EQ(count("micnp_problemdata", "an='670000001'"), 1);
    // Problem 1's plans 11 and 12 go; plan 13 of problem 2 and the second admission's plan with
    // the same number 1 stay.
    EXPECT_EQ(count("micnp_plandata", "micnp_problemdata_id='1' AND an IS NULL"), 0);
    EXPECT_EQ(count("micnp_plandata", "micnp_problemdata_id='2'"), 1);
    EXPECT_EQ(count("micnp_plandata", "an='670000002'"), 1) << "the other admission's row with the same number";
}

TEST_F(MiniICNP, ANewProblemTakesACounterKeyNoRowHolds)
{
    // Key 0 asks for a new problem, which draws its key from the serial counter.
    auto logic = MakeProblemDataLogic("670000001", 0);
    logic->load();
    logic->setValue("micnp_problem_id", "1");
    logic->save();
    // The counter's 2 is taken already; 3 is free.
    EXPECT_EQ(scalar("SELECT micnp_problemdata_id FROM micnp_problemdata WHERE an='670000001' ORDER BY "
                     "micnp_problemdata_id+0 DESC LIMIT 1"),
              "3");
}

TEST_F(MiniICNP, ReportRowsReplaceOnlyThePrintingUsersRows)
{
    // Another user's row and an old row of nurse1 let the test show that a build replaces only the
    // printing user's rows.
    exec("INSERT INTO micnp_report1 (fid, no, problem) VALUES ('boss', 1, 'x'), ('nurse1', 7, 'old')");
    ICNPDataLogic logic;
    logic.open("670000001");
    logic.buildReport("nurse1");
    logic.buildReport("nurse1");
    EXPECT_EQ(count("micnp_report1", "fid='boss'"), 1);
    // Two builds still leave two rows for nurse1, one per problem, and the old row with no 7 is
    // gone.
    EXPECT_EQ(count("micnp_report1", "fid='nurse1'"), 2);
    const QString crlf = "\r\n";
    // Each plan line reads "(n) code name" followed by CRLF, and a further CRLF ends the problem.
    EXPECT_EQ(scalar("SELECT plan FROM micnp_report1 WHERE fid='nurse1' AND no=1"),
              "(1) A-0001 ประเมิน" + crlf + "(2) A-0002 จัดท่า" + crlf + crlf);
    EXPECT_EQ(scalar("SELECT plan FROM micnp_report1 WHERE fid='nurse1' AND no=2"), "(3) A-0003 เช็ดตัว" + crlf + crlf)
        << "numbers go on across the problems";
    EXPECT_EQ(scalar("SELECT problem FROM micnp_report1 WHERE fid='nurse1' AND no=2"), "2" + crlf + "ไข้" + crlf);
    // Results are numbered across problems as well, so row 22 is the second result.
    EXPECT_EQ(scalar("SELECT result FROM micnp_report1 WHERE fid='nurse1' AND no=2"), "(2) 1 " + crlf + crlf)
        << "problem 2 has no result code 1 of its own";
}

}  // namespace
