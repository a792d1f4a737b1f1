/*
 * Tests the drug counselling and drug information logic classes directly on the fixture's
 * database, with its fixed clock and the login "nurse". `DrugCounseling` seeds one patient, two
 * counselling problems, two DRP codes and one consult code, and `referral` adds stored referrals
 * dated as each test needs. The tests load, change and save through the logic objects and read the
 * result back with `scalar`. They cover validation, first stamps kept over later saves, filtering,
 * all-or-nothing saves of the item lists, history order and limit, cascaded deletes, literal
 * search, and the newline kept on stored choice values.
 */
#include "clinical/DrugCounselingList2Logic.h"
#include "clinical/DrugCounselingSend2Logic.h"
#include "clinical/DrugCounselingView2Logic.h"
#include "clinical/DrugInformationEditLogic.h"
#include "clinical/DrugInformationListLogic.h"
#include "tests/clinical/ClinicTestBase.h"

namespace {

class DrugCounseling : public ClinicTest {
protected:
    void SetUp() override
    {
        ClinicTest::SetUp();
        db->exec("INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี');"
                 "INSERT INTO drug_counseling_problem (counseling_problem_id, problem_name) VALUES (1, 'Asthma'),"
                 " (2, 'Warfarin');"
                 "INSERT INTO drug_counseling_drp (drug_counseling_drp_code, drug_counseling_drp_name) VALUES"
                 " ('D1', 'Non-compliance'), ('D2', 'Wrong technique');"
                 "INSERT INTO drug_counseling_consult (drug_counseling_consult_code, drug_counseling_consult_name)"
                 " VALUES ('C1', 'Inhaler use')");
    }
    // A stored referral of the patient on a day.
    void referral(int id, const QString& date, int problem = 1)
    {
        // Inserts a referral row with a fixed patient and staff; `problem` defaults to 1, Asthma.
        db->exec(QString("INSERT INTO drug_counseling_list (drug_counseling_id, hn, reg_date, problem_id, staff)"
                         " VALUES (%1, '0000001', '%2', %3, 'x')")
                     .arg(id)
                     .arg(date)
                     .arg(problem));
    }
};

TEST_F(DrugCounseling, AReferralNeedsAPatientAndKeepsItsFirstStamps)
{
    TDrugCounselingSend2Logic send;
    send.load();
    send.record().setValue("hn", "9999999");
    // An HN with no patient row fails validation, and saving it throws `DataError` without storing
    // a row.
    ASSERT_TRUE(send.validate().has_value());
    EXPECT_THROW(send.save(), DataError);
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_counseling_list"), "0");

    send.record().setValue("hn", "0000001");
    send.record().setValue("problem_id", 2);
    send.save();
    const int id = send.DrugCounselingID;
    EXPECT_GT(id, 0);

    // Moves the clock on by one day and one minute (86,400,000 + 60,000 ms) and changes the login.
    // The later save must still keep the first date, time and staff: 2024-12-25 09:30:00 by nurse.
    clock.advance(86400 * 1000 + 60 * 1000);
    CurrentLoginName = "other";
    TDrugCounselingSend2Logic again;
    again.DrugCounselingID = id;
    again.load();
    again.record().setValue("note", "ask about spacer");
    again.save();
    EXPECT_EQ(scalar("SELECT concat(reg_date, ' ', reg_time, ' ', staff, ' ', note) FROM drug_counseling_list"),
              "2024-12-25 09:30:00 nurse ask about spacer");
    // Title and first name are joined with no space, and two spaces come before the last name.
    EXPECT_EQ(TDrugCounselingSend2Logic::patientName("0000001"), "นายสมชาย  ใจดี");
}

TEST_F(DrugCounseling, TheListFiltersByProblemNameAndAnUnknownNameListsNothing)
{
    referral(1, "2024-12-25", 1);
    referral(2, "2024-12-25", 2);
    referral(3, "2024-12-20", 1);
    TDrugCounselingList2Logic list;
    // "All" heads the problem names and is followed by each stored problem name.
    EXPECT_EQ(list.problemNames(), (QStringList{"All", "Asthma", "Warfarin"}));
    const QDate day(2024, 12, 25);
    const struct {
        QString problem;
        int rows;
    } cases[] = {{"All", 2}, {"", 2}, {"Warfarin", 1}, {"no such' problem", 0}};
    for (const auto& c : cases) {
        list.load(day, day, c.problem);
        EXPECT_EQ(list.rows().recordCount(), c.rows) << c.problem.toStdString();
    }
    list.load(day, day, "Asthma");
    EXPECT_EQ(list.rows().value("patient_name").toString(), "นายสมชาย  ใจดี");
}

TEST_F(DrugCounseling, TheServiceSavesItsListsInOneTransaction)
{
    referral(7, "2024-12-25");
    TDrugCounselingView2Logic view;
    view.DrugCounselingID = 7;
    view.load();
    ASSERT_TRUE(view.exists());
    view.record().setValue("counseling_no", 2);
    view.addItem(TDrugCounselingView2Logic::Drp, "D1", "Non-compliance");
    // Adding the same DRP code a second time keeps a single item.
    view.addItem(TDrugCounselingView2Logic::Drp, "D1", "Non-compliance");  // once only
    view.addItem(TDrugCounselingView2Logic::Consult, "C1", "Inhaler use");
    // Another workstation stores the same advice meanwhile: the whole save fails.
    db->exec("INSERT INTO drug_counseling_list_consult VALUES (7, 'C1')");
    EXPECT_THROW(view.save(), DataError);
    EXPECT_EQ(scalar("SELECT ifnull(counseling_no, '-') FROM drug_counseling_list"), "-");
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_counseling_list_drp"), "0");

    db->exec("DELETE FROM drug_counseling_list_consult");
    // The view still holds the typed number and items after the failure, so saving again stores
    // them without retyping.
    view.save();  // what was typed is still there
    EXPECT_EQ(scalar("SELECT counseling_no FROM drug_counseling_list"), "2");
    EXPECT_EQ(scalar("SELECT group_concat(drug_counseling_drp_code) FROM drug_counseling_list_drp"), "D1");
    EXPECT_EQ(scalar("SELECT group_concat(drug_counseling_consult_code) FROM drug_counseling_list_consult"), "C1");

    view.load();
    EXPECT_EQ(view.items(TDrugCounselingView2Logic::Drp).value("drug_counseling_drp_name").toString(),
              "Non-compliance");
    // Removes the current DRP item; the next save deletes its stored row.
    view.removeItem(TDrugCounselingView2Logic::Drp);
    view.save();
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_counseling_list_drp"), "0");
}

TEST_F(DrugCounseling, HistoryShowsAtMostFiveEarlierServicesNewestFirst)
{
    // Referrals 1 to 7 fall on 1 to 7 December, one a day, and all use problem 1.
    for (int day = 1; day <= 7; ++day) referral(day, QString("2024-12-%1").arg(day, 2, 10, QLatin1Char('0')));
    referral(8, "2024-12-07");  // same day: not earlier
    TDrugCounselingView2Logic view;
    view.DrugCounselingID = 7;
    view.load();
    QStringList ids;
    for (int r = 0; r < view.history().recordCount(); ++r)
        ids << view.history().valueAt(r, view.history().fieldIndex("drug_counseling_id")).toString();
    // For referral 7 only earlier days count, so referral 8 on the same day is left out. The
    // newest five are 6 down to 2, and referral 1 is dropped by the limit of five.
    EXPECT_EQ(ids, (QStringList{"6", "5", "4", "3", "2"}));
    EXPECT_EQ(view.history().value("problem_name").toString(), "Asthma");

    view.DrugCounselingID = 1;
    view.load();
    // Referral 1 is on the earliest day, so it has no history.
    EXPECT_EQ(view.history().recordCount(), 0);  // first counselling
}

TEST_F(DrugCounseling, DeletingAReferralTakesItsListsAlong)
{
    referral(3, "2024-12-25");
    referral(4, "2024-12-25");
    db->exec("INSERT INTO drug_counseling_list_drp VALUES (3, 'D1'), (4, 'D1');"
             "INSERT INTO drug_counseling_list_consult VALUES (3, 'C1')");
    TDrugCounselingView2Logic view;
    view.DrugCounselingID = 3;
    view.load();
    // Removing referral 3 takes its DRP and consult rows with it and leaves referral 4's rows
    // untouched.
    view.remove();
    EXPECT_EQ(scalar("SELECT group_concat(drug_counseling_id) FROM drug_counseling_list"), "4");
    EXPECT_EQ(scalar("SELECT group_concat(drug_counseling_id) FROM drug_counseling_list_drp"), "4");
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_counseling_list_consult"), "0");

    TDrugCounselingSend2Logic send;
    send.DrugCounselingID = 4;
    send.load();
    send.remove();
    // Both counts are joined as text, so "00" means that no referral and no DRP row are left.
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_counseling_list") +
                  scalar("SELECT count(*) FROM drug_counseling_list_drp"),
              "00");
}

class DrugInformation : public ClinicTest {};

TEST_F(DrugInformation, SearchTakesTypedTextLiterally)
{
    // Rows chosen to catch a search that treats `%` or `_` as wildcards: "50%" must not match "500
    // mg", and "a_b" must not match "axb". The other rows test quotes and backslashes.
    db->exec("INSERT INTO drug_information (drug_information_id, question) VALUES"
             " (1, 'ลดยา 50% ได้ไหม'), (2, 'ลดยา 500 mg'), (3, 'ค่า a_b สูง'), (4, 'ค่า axb สูง'),"
             " (5, 'ยา O''Brien'), (6, 'back\\\\slash')");
    TDrugInformationListLogic list;
    const struct {
        QString text;
        QString ids;
    } cases[] = {{"50%", "1"},
                 {"a_b", "3"},
                 {"O'Brien", "5"},
                 {"  ", "1,2,3,4,5,6"},
                 {"back\\slash", "6"},
                 {"'; drop table drug_information; --", ""},
                 {"!", ""}};
    for (const auto& c : cases) {
        list.search(c.text);
        QStringList ids;
        for (int r = 0; r < list.rows().recordCount(); ++r) ids << list.rows().valueAt(r, 0).toString();
        EXPECT_EQ(ids.join(','), c.ids) << c.text.toStdString();
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_information"), "6");
}

TEST_F(DrugInformation, AQuestionIsAddedWithAKeyAndDeleted)
{
    TDrugInformationEditLogic edit;
    edit.load();
    EXPECT_FALSE(edit.exists());
    edit.row().setValue("question", "ยาตีกันไหม");
    edit.row().setValue("question_type", "03 Pharmacokinetics");
    // A new record has no id until saved; the save gives it a key above zero.
    edit.save();
    EXPECT_GT(edit.DrugInformationID, 0);
    // Comparing hex values keeps the trailing newline (char(10)) from being lost in the
    // comparison. The typed "03 Pharmacokinetics" is stored with that newline appended.
    EXPECT_EQ(scalar("SELECT hex(question_type) = hex(concat('03 Pharmacokinetics', char(10))) FROM drug_information"), "1")
        << "stored as the older rows are";
    // Whether a newline is added depends on field and value. "03 Internet" for search_media gains
    // one, a resource value that already ends in a newline is left alone, and "01 Journal" stays
    // as typed.
    EXPECT_EQ(TDrugInformationEditLogic::storedChoice("search_media", "03 Internet"), "03 Internet\n");
    EXPECT_EQ(TDrugInformationEditLogic::storedChoice("resource", "03 Second literature\n"), "03 Second literature\n");
    EXPECT_EQ(TDrugInformationEditLogic::storedChoice("resource", "01 Journal"), "01 Journal");

    TDrugInformationEditLogic again;
    // A second logic object loads the saved row by its new id and deletes it, leaving the table
    // empty.
    again.DrugInformationID = edit.DrugInformationID;
    again.load();
    ASSERT_TRUE(again.exists());
    again.remove();
    EXPECT_EQ(scalar("SELECT count(*) FROM drug_information"), "0");
}

}  // namespace
