/*
 * Checks ICNP code handling: proposing plan codes per letter group, the register of problems with
 * their reasons, plans and results, the checks made by the problem and plan editors, and the
 * delete right. The fixture opens a ShellModule for each test and skips when no test server is
 * available. Tests seed rows with exec, drive the Make*Logic objects or ICNPConfigLogic, and read
 * the results back through scalar. Two workstations are simulated by switching the global KevraDM
 * between shell's module and secondWorkstation().
 */
#include "clinical/ICNPCodeLogic.h"
#include "clinical/ICNPProblemEditU.h"
#include "tests/support/DataModuleSession.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ICNPCodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>();
    }
    QString scalar(const QString& sql) { return shell->scalar(sql); }
    void exec(const QString& sql) { shell->db.exec(sql); }

    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ICNPCodes, PlanCodeProposalsFollowTheGroupsHighestCode)
{
    struct Case {
        const char* rows;  // codes already in the catalogue
        const char* group;
        const char* expected;
    };
    // A proposal is the group letter upper-cased, a dash, and the highest number of that letter
    // plus one, padded to four digits: C-0042 gives C-0043, and an empty catalogue starts at
    // C-0001.
    const Case cases[] = {
        {"", "C", "C-0001"},
        {"('C-0001'),('C-0009'),('D-0050')", "C", "C-0010"},        // other letters do not count
        {"('C-0003'),('C-0042'),('C-12a'),('CX')", "C", "C-0043"},  // typed by hand; odd codes are no numbers
        {"('C-0003')", "c", "C-0004"},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM micnp_plan_list");
        // An empty case inserts nothing, because "VALUES " on its own would not be valid SQL.
        if (*c.rows) exec(QStringLiteral("INSERT INTO micnp_plan_list (micnp_plan_id) VALUES ") + c.rows);
        EXPECT_EQ(ProposePlanCode(c.group), c.expected) << c.rows;
    }
}

TEST_F(ICNPCodes, ACancelledDialogUsesUpNoCodeAndTwoWorkstationsSaveTwoCodes)
{
    exec("INSERT INTO micnp_plan_list (micnp_plan_id) VALUES ('A-0007')");
    for (int i = 0; i < 3; ++i) {
        // A proposal is not reserved: each of the three discarded dialogs sees A-0008 again.
        auto cancelled = MakeICNPPlanCodeLogic("", "A");
        EXPECT_EQ(cancelled->value("micnp_plan_id").toString(), "A-0008");
        cancelled->discard();
    }
    auto mine = MakeICNPPlanCodeLogic("", "A");
    auto other = shell->secondWorkstation();
    KevraDM = other.get();
    // theirs saves A-0008 first, so mine, which proposed the same code, must end up with A-0009.
    auto theirs = MakeICNPPlanCodeLogic("", "A");
    theirs->setValue("micnp_plan_name", "ของอีกเครื่อง");
    theirs->save();
    KevraDM = shell->dm.get();
    mine->setValue("micnp_plan_name", "ของเครื่องนี้");
    mine->save();  // its proposal was saved meanwhile: it takes the next code
    EXPECT_EQ(scalar("SELECT group_concat(concat(micnp_plan_id,'=',coalesce(micnp_plan_name,'')) ORDER BY "
                     "micnp_plan_id) FROM micnp_plan_list"),
              "A-0007=,A-0008=ของอีกเครื่อง,A-0009=ของเครื่องนี้");
    // A code typed by hand is kept as typed.
    auto typed = MakeICNPPlanCodeLogic("", "A");
    typed->setValue("micnp_plan_id", "A-0100");
    typed->save();
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_plan_list WHERE micnp_plan_id='A-0100'"), "1");
}

TEST_F(ICNPCodes, RegisterTablesTakeFreeKeysLinkRowsAndDropUnnamedOnes)
{
    // Codes typed by hand already use 1 and 2; the counter stands at 0.
    exec("INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_name) VALUES ('1','ปวด'),('2','ไข้')");
    ICNPConfigLogic logic;
    logic.load();
    logic.appendProblem();
    // The new key skips the keys typed by hand and lands on 3.
    const QString key = logic.problems().value("micnp_problem_id").toString();
    EXPECT_EQ(key, "3");
    logic.problems().setValue("micnp_problem_name", "เสี่ยงต่อการพลัดตกหกล้ม");
    // Each appended child takes the current problem's key, so the reason row is key/1 and the plan
    // row is key/1 with its name.
    logic.appendReason();
    logic.reasons().setValue("micnp_reason_name", "อายุมากกว่า 60 ปี");
    logic.appendPlan();
    logic.plans().setValue("micnp_plan_name", "ยกราวกั้นเตียง");
    logic.appendResult();   // never named: not saved
    logic.appendProblem();  // never named: not saved
    logic.save();
    // Three rows remain, the two typed and the named new one; the unnamed appended problem and
    // result are dropped.
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_problem"), "3");
    EXPECT_EQ(scalar("SELECT concat(micnp_problem_id,'/',micnp_reason_id) FROM micnp_reason"), key + "/1");
    EXPECT_EQ(scalar("SELECT concat(micnp_problem_id,'/',micnp_reason_id,'/',micnp_plan_name) FROM micnp_plan"),
              key + "/1/ยกราวกั้นเตียง");
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_result"), "0");
}

TEST_F(ICNPCodes, RegisterPlansAndResultsFollowTheProblem)
{
    exec("INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_name) VALUES ('1','ปวด'),('2','ไข้');"
         "INSERT INTO micnp_reason (micnp_problem_id, micnp_reason_id, micnp_reason_name) VALUES ('1','1','แผล'),"
         " ('1','2','ข้อ');"
         "INSERT INTO micnp_plan (micnp_problem_id, micnp_reason_id, micnp_plan_id, micnp_plan_name) VALUES"
         " ('1','1','1','ประเมิน'), ('1','2','2','ประคบ'), ('1',NULL,'3','ให้ยา'), ('2','1','1','เช็ดตัว');"
         "INSERT INTO micnp_result (micnp_problem_id, micnp_reason_id, micnp_plan_id, micnp_result_id,"
         " micnp_result_name) VALUES ('1','1','1','1','ปวดลด'), ('1','2','2','2','บวมลด'), ('2',NULL,NULL,'1','ไข้ลด')");
    ICNPConfigLogic logic;
    logic.load();
    // Problem 1 has reasons 1 and 2, plans 1, 2 and 3 (one with a NULL reason) and results 1 and
    // 2; none of problem 2's rows show.
    ASSERT_TRUE(logic.problems().locate("micnp_problem_id", "1"));
    EXPECT_EQ(logic.reasons().recordCount(), 2);
    EXPECT_EQ(logic.plans().recordCount(), 3) << "every plan of the problem, whatever its reason";
    EXPECT_EQ(logic.results().recordCount(), 2) << "every result of the problem";
}

TEST_F(ICNPCodes, ProblemCodeChecks)
{
    exec("INSERT INTO micnp_problem (micnp_problem_id, micnp_problem_thainame) VALUES ('P01','ปวด')");
    auto stored = MakeICNPProblemLogic("P01");
    stored->load();
    ASSERT_TRUE(stored->found());
    // validate returns a problem description when something is wrong, so has_value means the
    // change is rejected.
    stored->setValue("micnp_problem_id", "P02");
    ASSERT_TRUE(stored->validate().has_value()) << "a stored problem keeps its code";

    // An empty ID opens a new problem. P01 is taken; P03 is free and is saved as the second row.
    auto fresh = MakeICNPProblemLogic("");
    fresh->load();
    fresh->setValue("micnp_problem_id", "P01");
    ASSERT_TRUE(fresh->validate().has_value()) << "a new problem may not take a stored code";
    fresh->setValue("micnp_problem_id", "P03");
    EXPECT_FALSE(fresh->validate().has_value());
    fresh->save();
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_problem"), "2");
}

TEST_F(ICNPCodes, DeletingAProblemTakesItsCodesAlongOnlyWhenItGoes)
{
    exec("INSERT INTO micnp_problem (micnp_problem_id) VALUES ('P01'),('P02');"
         "INSERT INTO micnp_reason (micnp_problem_id, micnp_reason_id) VALUES ('P01','1'),('P02','2');"
         "INSERT INTO micnp_plan (micnp_problem_id, micnp_plan_id) VALUES ('P01','A-0001'),('P02','A-0001');"
         "INSERT INTO micnp_result (micnp_problem_id, micnp_result_id) VALUES ('P01','1'),('P02','2')");
    auto logic = MakeICNPProblemLogic("P01");
    logic->load();
    // Another workstation deletes the problem first: our delete fails and keeps the children.
    exec("DELETE FROM micnp_problem WHERE micnp_problem_id='P01'");
    EXPECT_THROW(logic->remove(), DataError);
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_reason WHERE micnp_problem_id='P01'"), "1");

    exec("INSERT INTO micnp_problem (micnp_problem_id) VALUES ('P01')");
    logic->load();
    // Once P01 is restored and reloaded, the delete goes through and takes P01's rows in all four
    // tables, while P02's rows, including its own A-0001 plan, remain.
    logic->remove();
    for (const char* t : {"micnp_problem", "micnp_reason", "micnp_plan", "micnp_result"}) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE micnp_problem_id='P01'").arg(t)), "0") << t;
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE micnp_problem_id='P02'").arg(t)), "1") << t;
    }
}

TEST_F(ICNPCodes, PlanChoiceNeedsACatalogueNameAndANewCodeForTheProblem)
{
    exec("INSERT INTO micnp_plan_list (micnp_plan_id, micnp_plan_name) VALUES ('A-0001','ประเมินความปวด'),"
         "('A-0002',NULL);"
         "INSERT INTO micnp_plan (micnp_problem_id, micnp_plan_id, micnp_plan_name) VALUES ('P01','A-0001','x')");
    // An empty second argument opens a new plan for P01. A-0002 has no catalogue name, so validate
    // returns the fixed re-enter message; A-0001 is already a plan of P01, so the message names
    // that code.
    auto logic = MakeICNPPlanLogic("P01", "");
    logic->load();
    logic->setValue("micnp_plan_id", "A-0002");
    ASSERT_TRUE(logic->validate().has_value());
    EXPECT_EQ(logic->validate()->message, "ระบุ รหัส อีกครั้ง ");
    logic->setValue("micnp_plan_id", "A-0001");
    ASSERT_TRUE(logic->validate().has_value());
    EXPECT_TRUE(logic->validate()->message.contains("A-0001")) << "the problem has that plan already";

    auto other = MakeICNPPlanLogic("P02", "");
    other->load();
    other->setValue("micnp_plan_id", "A-0001");
    // The same A-0001 is accepted for P02, which has no such plan yet.
    EXPECT_FALSE(other->validate().has_value());
}

TEST_F(ICNPCodes, DeleteWithoutTheRightDeletesNothing)
{
    exec("INSERT INTO micnp_problem (micnp_problem_id) VALUES ('P01')");
    CurrentLoginName = "nurse1";  // ICNP_CONFIG, no DELETE_MICNP
    // The form is shown for P01 and its delete button clicked; the refusal comes as an error
    // dialog with a CR between the text and the right's name.
    TICNPProblemEditForm form;
    form.ProblemID = "P01";
    form.show();
    form.deleteButton()->click();
    // The login is global and this fixture has no TearDown, so it is cleared at once and later
    // tests are not affected.
    CurrentLoginName.clear();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"Access denied\rDELETE_MICNP"});
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp_problem"), "1");
    form.close();
}

}  // namespace
