#include "clinical/PatientDeathLogic.h"
#include "platform/ui/Clock.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

namespace {

// Two patients (a man with a valid citizen card, a woman with none) and a person row of
// the man in the community register.
class PatientDeath : public ::testing::Test {
protected:
    // The man's card number carries dashes, while the person row holds the same 13 digits without
    // them. The death row and the person_death copy are linked by those bare digits. The admission
    // belongs to the man only.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>();
        exec("INSERT INTO patient (hn, pname, fname, lname, sex, birthday) VALUES "
             " ('0000001','นาย','สมชาย','ใจดี','1','1950-01-01'), ('0000002','นาง','มาลี','ศรีสุข','2','1960-01-01');"
             "INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('0000001','01','1-1014-00012-34-9');"
             "INSERT INTO person (person_id, cid) VALUES (7,'1101400012349');"
             "INSERT INTO icd101 (code, name) VALUES ('I219','Acute myocardial infarction');"
             "INSERT INTO rpt_504_name (id, name1) VALUES (1,'โรคติดเชื้อ'), (2,'โรคระบบไหลเวียนเลือด');"
             "INSERT INTO newborn_death_cuase (newborn_death_cause_id, name) VALUES (4,'ขาดออกซิเจน');"
             "INSERT INTO ipt (an, hn, regdate, dchdate) VALUES ('670000001','0000001','2024-12-01','2024-12-10')");
    }
    QString scalar(const QString& sql) { return shell->scalar(sql); }
    void exec(const QString& sql) { shell->db.exec(sql); }
    // A complete entry for the patient.
    void fill(PatientDeathEditLogic& logic, const QString& hn)
    {
        logic.load(hn, QDate(2024, 12, 25));
        logic.death().setValue("death_diag_1", "I219");
        logic.causeGroup = "โรคระบบไหลเวียนเลือด";
        logic.placeText = "ไม่ระบุ";
        logic.sourceText = "ไม่ระบุ";
        logic.newbornCause = "ขาดออกซิเจน";
    }

    FixedClock clock;
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(PatientDeath, SaveWritesFlagsRowAndPersonCopyAndLoadsThemBack)
{
    PatientDeathEditLogic logic;
    fill(logic, "0000001");
    // The AN is the man's own admission, so the AN check passes.
    logic.death().setValue("nopreg", "Y");  // a man: stored as "N"
    logic.death().setValue("an", "670000001");
    logic.save();
    // The patient row gets the flag, day, group id and diagnosis. The death row gets the mapped
    // place and source ids and the bare citizen number. The copy goes to person 7.
    EXPECT_EQ(
        scalar("SELECT concat(death,'|',deathday,'|',death_code504,'|',death_diag) FROM patient WHERE hn='0000001'"),
        "Y|2024-12-25|2|I219");
    EXPECT_EQ(scalar("SELECT concat(death_place,'|',death_source,'|',nopreg,'|',newborn_death_cause_id,'|',cid) "
                     "FROM death"),
              "0|1|N|4|1101400012349");
    EXPECT_EQ(scalar("SELECT concat(person_id,'|',death_diag_1) FROM person_death"), "7|I219");
    EXPECT_EQ(scalar("SELECT death FROM patient WHERE hn='0000002'"), "") << "nobody else";

    // This load is given a later date, but the stored date of death comes back; the date passed to
    // load does not overwrite it.
    PatientDeathEditLogic again;
    again.load("0000001", QDate(2024, 12, 30));
    EXPECT_EQ(again.causeGroup, "โรคระบบไหลเวียนเลือด");
    EXPECT_EQ(again.placeText, "ไม่ระบุ");
    EXPECT_EQ(again.sourceText, "ไม่ระบุ");
    EXPECT_EQ(again.newbornCause, "ขาดออกซิเจน") << "the same key on save and load";
    EXPECT_EQ(again.death().value("death_date").toDate(), QDate(2024, 12, 25));
}

TEST_F(PatientDeath, ChecksComeInOrderAndADeathWithoutACitizenNumberIsStoredWithoutTheCopy)
{
    PatientDeathEditLogic logic;
    fill(logic, "0000002");  // no citizen card
    logic.placeText.clear();
    // An empty place is reported before the AN has been set to an unknown admission.
    EXPECT_EQ(logic.validate()->message, "Invalid place");
    logic.placeText = "ที่บ้าน";  // typed outside the list: accepted, stored as -1
    logic.death().setValue("an", "679999999");
    EXPECT_EQ(logic.validate()->message, "Invalid AN");
    EXPECT_EQ(scalar("SELECT count(*) FROM death"), "0") << "a refused check writes nothing";
    logic.death().setValue("an", QVariant());
    EXPECT_FALSE(logic.validate().has_value()) << "the citizen number is no condition of the record";
    // setWeeks gives no error for a decimal text, and the value is stored rounded: 12.6 becomes 13
    // in wpreg.
    EXPECT_TRUE(logic.setWeeks("12.6") == std::nullopt);
    logic.save();
    // With no citizen card, cidValid is false. The death row and the patient flag are still
    // written, but the person_death copy is not.
    EXPECT_FALSE(logic.cidValid());
    EXPECT_EQ(scalar("SELECT concat_ws('|', death_place, wpreg) FROM death WHERE hn='0000002'"), "-1|13");
    EXPECT_EQ(scalar("SELECT death FROM patient WHERE hn='0000002'"), "Y");
    EXPECT_EQ(scalar("SELECT count(*) FROM person_death"), "0");
    // Text that is not a number gives an error value.
    EXPECT_TRUE(logic.setWeeks("สิบสอง").has_value());
}

TEST_F(PatientDeath, DeathNumberIsNeverTakenTwice)
{
    // Stored death number 41 makes 42 the next number offered to both editors.
    exec("INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('0000002','01','3100500012346');"
         "INSERT INTO death (death_id, hn, death_number) VALUES (90, '0000009', 41)");
    PatientDeathEditLogic first, second;
    fill(first, "0000001");
    // The second editor loads through the other workstation's module, and the global is switched
    // back before the first save.
    auto other = shell->secondWorkstation();
    KevraDM = other.get();
    fill(second, "0000002");
    KevraDM = shell->dm.get();
    EXPECT_EQ(first.death().value("death_number").toInt(), 42);
    EXPECT_EQ(second.death().value("death_number").toInt(), 42) << "both saw the same highest number";
    first.save();
    KevraDM = other.get();
    // The number is checked again at validation, so the second editor is told that 42 is taken
    // instead of storing it twice.
    ASSERT_TRUE(second.validate().has_value());
    EXPECT_TRUE(second.validate()->message.contains("42"));
    second.death().setValue("death_number", 43);
    second.save();
    KevraDM = shell->dm.get();
    EXPECT_EQ(scalar("SELECT group_concat(death_number ORDER BY death_number) FROM death"), "41,42,43");
}

TEST_F(PatientDeath, DeleteClearsOnlyThisPatientAndRemovesTheCopies)
{
    // The woman is marked dead directly, so the test can show that deleting the man's record
    // leaves her untouched.
    exec("UPDATE patient SET death='Y', deathday='2024-12-01' WHERE hn='0000002'");
    PatientDeathEditLogic logic;
    fill(logic, "0000001");
    logic.save();
    PatientDeathEditLogic removal;
    removal.load("0000001", QDate(2024, 12, 25));
    removal.remove();
    // concat_ws skips NULLs, so an empty result means all three death fields were cleared to NULL.
    EXPECT_EQ(scalar("SELECT concat_ws('|',death,deathday,death_code504) FROM patient WHERE hn='0000001'"), "");
    // Two zero counts joined as text give "00": both the death row and the copy are gone.
    EXPECT_EQ(scalar("SELECT count(*) FROM death") + scalar("SELECT count(*) FROM person_death"), "00");
    EXPECT_EQ(scalar("SELECT concat(death,'|',deathday) FROM patient WHERE hn='0000002'"), "Y|2024-12-01");
}

TEST_F(PatientDeath, AdmissionGivesItsDischargeDateOnlyForThisPatient)
{
    PatientDeathEditLogic logic;
    logic.load("0000001", QDate(2024, 12, 25));
    // The admission's discharge date is returned only when the AN belongs to the loaded patient;
    // for the woman it is an invalid date.
    EXPECT_EQ(logic.admissionDischarge("670000001"), QDate(2024, 12, 10));
    logic.load("0000002", QDate(2024, 12, 25));
    EXPECT_FALSE(logic.admissionDischarge("670000001").isValid());
}

TEST_F(PatientDeath, ListShowsPatientsByDateOfDeathWithOrWithoutADeathRow)
{
    // Only the woman has a day of death in the range, and she has no death row. The list still
    // shows her, with the group name joined from id 1 and a null death number.
    exec("UPDATE patient SET deathday='2024-12-20', death_code504='1', death_diag='I219' WHERE hn='0000002'");
    PatientDeathListLogic list;
    list.load(QDate(2024, 12, 1), QDate(2024, 12, 31));
    ASSERT_EQ(list.rows().recordCount(), 1);
    EXPECT_EQ(list.rows().value("name504").toString(), "โรคติดเชื้อ");
    EXPECT_TRUE(list.rows().value("death_number").isNull());
}

}  // namespace
