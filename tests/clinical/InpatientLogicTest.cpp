/*
 * Checks the inpatient logic: the ward list with its views, filters and ward rights, the revisit
 * and Mini ICNP marks, the re-admission record, and drug-sticker printing. The Inpatients fixture
 * seeds three wards whose codes differ by a leading zero or a letter, five admissions around
 * 2024-12-25 and a ward-restricted user, and logs in as boss. Stickers adds ward and OPD orders
 * and replaces the printer call with a recorder. IPtDiag2Logic.load takes a query description and
 * today's date, and returns an error text that is empty on success.
 */
#include "clinical/IPTDrugPrintStickerLogic.h"
#include "clinical/IPtDiag2Logic.h"
#include "clinical/ReAdmitLogic.h"
#include "platform/ui/Clock.h"
#include "tests/support/DataModuleSession.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using View = IPtDiag2Logic::View;

// Wards whose codes differ only by a leading zero, and one with a letter; admissions in
// each, discharged and not, on fixed days around 2024-12-25.
class Inpatients : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>();
        // wardnurse is restricted to specific wards and holds only the right named after ward 01's
        // name.
        exec("INSERT INTO ward (ward, name) VALUES ('01','อายุรกรรม'), ('1','ศัลยกรรม'), ('A1','พิเศษ');"
             "INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001','นาย','หนึ่ง','ก'),"
             " ('0000002','นาง','สอง','ข');"
             "INSERT INTO ipt (an, hn, regdate, regtime, ward, dchdate, dchtime, dchstts, pttype) VALUES"
             " ('670000001','0000001','2024-11-20','08:00','01','2024-12-01','10:00','02','10'),"
             " ('670000002','0000001','2024-12-20','09:00','01',NULL,NULL,NULL,'10'),"
             " ('670000003','0000002','2024-12-25','10:00','01',NULL,NULL,NULL,'20'),"
             " ('670000004','0000002','2024-12-21','11:00','1',NULL,NULL,NULL,'20'),"
             " ('670000005','0000002','2024-12-05','12:00','A1','2024-12-25','13:00','02','20');"
             "INSERT INTO pttype (pttype, name) VALUES ('10','ชำระเงินเอง'), ('20','ข้าราชการ');"
             "INSERT INTO opduser (loginname, name, accessright, restrict_ward_access) VALUES"
             " ('wardnurse','พยาบาลหอ','[][VIEW_WARD_อายุรกรรม]','Y')");
        CurrentLoginName = "boss";
    }
    void TearDown() override { CurrentLoginName.clear(); }
    QString scalar(const QString& sql) { return shell->scalar(sql); }
    void exec(const QString& sql) { shell->db.exec(sql); }
    // Walks the loaded rows from the first, which leaves the current row past the end.
    QStringList ans(IPtDiag2Logic& logic)
    {
        QStringList list;
        for (logic.rows().first(); !logic.rows().eof(); logic.rows().next())
            list << logic.rows().value("an").toString();
        return list;
    }

    const QDate today{2024, 12, 25};
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(Inpatients, EachViewListsItsAdmissionsOfTheWardByItsExactCode)
{
    struct Case {
        const char* ward;
        View view;
        QDate day;
        QStringList expected;
    };
    // AdmitNow lists admissions without a discharge date. The month views match any day in the
    // given date's month, so 670000001, admitted in November and discharged on 1 December, appears
    // only under DischargeInMonth.
    const Case cases[] = {
        {"01", View::AdmitNow, {}, {"670000002", "670000003"}},  // not the ward "1"
        {"1", View::AdmitNow, {}, {"670000004"}},
        {"A1", View::DischargeOnDay, {2024, 12, 25}, {"670000005"}},
        {"01", View::AdmitInMonth, {2024, 12, 1}, {"670000002", "670000003"}},
        {"01", View::DischargeInMonth, {2024, 12, 1}, {"670000001"}},
        {"01", View::AdmitOnDay, {2024, 12, 25}, {"670000003"}},
        {"01", View::AdmitOnDay, {2024, 12, 24}, {}},
    };
    for (const Case& c : cases) {
        IPtDiag2Logic logic;
        // The last two fields are the filter texts; "---------" applies no filter here.
        EXPECT_EQ(logic.load({c.ward, false, c.view, c.day, "---------", "---------"}, today), "");
        EXPECT_EQ(ans(logic), c.expected) << c.ward << " " << IPtDiag2Logic::caption(c.view).toStdString();
    }
    IPtDiag2Logic logic;
    // Filtering by the pttype name ข้าราชการ (pttype 20) drops 670000002; 670000004 has that
    // pttype too, but lies in ward 1.
    logic.load({"01", false, View::AdmitNow, {}, "ข้าราชการ", "---------"}, today);
    EXPECT_EQ(ans(logic), QStringList{"670000003"}) << "the right filter";
    EXPECT_EQ(logic.statusText(), "Total : 1 Patient Display");
    // A day after today, with empty filter texts, throws DataError.
    EXPECT_THROW(logic.load({"01", false, View::AdmitOnDay, {2024, 12, 26}, "", ""}, today), DataError);
}

TEST_F(Inpatients, AllWardsStillNeedAnExistingWardCodeAndReloadKeepsTheCurrentAdmission)
{
    IPtDiag2Logic logic;
    // The second field set to true asks for all wards, yet the code 99 matches no ward, so nothing
    // opens.
    logic.load({"99", true, View::AdmitNow, {}, "---------", "---------"}, today);
    EXPECT_FALSE(logic.isOpen());
    EXPECT_EQ(logic.statusText(), "Please Select Ward");
    logic.load({"1", true, View::AdmitNow, {}, "---------", "---------"}, today);
    // All three undischarged admissions are listed in admission-date order: 20, 21 and 25
    // December.
    EXPECT_EQ(ans(logic), (QStringList{"670000002", "670000004", "670000003"}));
    logic.rows().locate("an", "670000003");
    // Reloading with the same query keeps 670000003 as the current row.
    logic.load({"1", true, View::AdmitNow, {}, "---------", "---------"}, today);
    EXPECT_EQ(logic.rows().value("an").toString(), "670000003");
    EXPECT_EQ(logic.rows().value("ot").toInt(), 3);
}

TEST_F(Inpatients, ARestrictedUserSeesOnlyTheWardsGrantedForTheCodeQueried)
{
    CurrentLoginName = "wardnurse";
    IPtDiag2Logic logic;
    EXPECT_EQ(logic.load({"01", false, View::AdmitNow, {}, "---------", "---------"}, today), "");
    // Ward 01's two admissions pass; for ward 1, the refusal names the right formed from that
    // ward's name.
    EXPECT_EQ(logic.rows().recordCount(), 2);
    // Whatever name the ward box shows, the code queried decides.
    EXPECT_EQ(logic.load({"1", false, View::AdmitNow, {}, "---------", "---------"}, today),
              "Access denied VIEW_WARD_ศัลยกรรม");
    // The user is restricted, so asking for all wards is refused as well.
    EXPECT_EQ(logic.load({"01", true, View::AdmitNow, {}, "---------", "---------"}, today),
              "You can not view all ward");
    EXPECT_EQ(logic.rows().recordCount(), 2) << "a refusal leaves the list as it was";
}

TEST_F(Inpatients, RevisitMarksAndMiniICNPRegistration)
{
    exec("INSERT INTO readmit (an_admit, status) VALUES ('670000003','3');"
         "INSERT INTO ipt (an, hn, regdate, ward, dchdate, dchstts) VALUES"
         " ('670000009','0000002','2024-12-10','A1','2024-12-12','02')");
    IPtDiag2Logic logic;
    // Registering the same AN twice leaves a single micnp row.
    logic.registerMiniICNP("670000002");
    logic.registerMiniICNP("670000002");
    EXPECT_EQ(scalar("SELECT count(*) FROM micnp"), "1");
    logic.load({"01", false, View::AdmitNow, {}, "---------", "---------"}, today);
    QMap<QString, QString> marks;
    for (logic.rows().first(); !logic.rows().eof(); logic.rows().next())
        marks[logic.rows().value("an").toString()] =
            logic.rows().value("revisit28day").toString() + "/" + logic.rows().value("micnp_status").toString();
    // 670000002: discharged 19 days before, no record -> 1; 670000003: within 28 days,
    // recorded as a re-admission -> 3.
    EXPECT_EQ(marks["670000002"], "1/1");
    EXPECT_EQ(marks["670000003"], "3/0");
}

TEST_F(Inpatients, ReAdmissionRules)
{
    exec("INSERT INTO readmit_type (readmit_type_id, name) VALUES (1,'ภาวะแทรกซ้อน')");
    FixedClock clock;
    ReAdmitLogic logic;
    // 670000002 belongs to 0000001, whose only earlier admission is 670000001.
    logic.open("670000002", "0000001");
    EXPECT_EQ(logic.earlier().recordCount(), 1);
    logic.record().setValue("status", "3");
    logic.takeEarlier();
    // Status 3 with an empty type fails on the type, and the failed save writes nothing.
    EXPECT_EQ(logic.validate("")->message, " Invalid Readmit Type AN");
    EXPECT_THROW(logic.save(""), DataError);
    EXPECT_EQ(scalar("SELECT count(*) FROM readmit"), "0");
    struct Case {
        const char* last;
        bool valid;
    };
    // Each case sets last_an and validates with a valid type; only the patient's own earlier
    // admission passes.
    const Case cases[] = {{"670000005", false},  // another patient's admission
                          {"670000002", false},  // the admission itself
                          {"679999999", false},  // no admission
                          {"670000001", true}};
    for (const Case& c : cases) {
        logic.record().setValue("last_an", c.last);
        const auto problem = logic.validate("ภาวะแทรกซ้อน");
        EXPECT_EQ(!problem.has_value(), c.valid) << c.last;
        if (problem) EXPECT_EQ(problem->message, " Invalid Last AN");
    }
    logic.save("ภาวะแทรกซ้อน");
    // The stored row carries the login boss from the fixture.
    EXPECT_EQ(scalar("SELECT concat(status,'|',retype,'|',last_an,'|',loginname) FROM readmit"),
              "3|ภาวะแทรกซ้อน|670000001|boss");

    ReAdmitLogic again;
    again.open("670000002", "0000001");
    again.record().setValue("status", "2");
    EXPECT_FALSE(again.validate("").has_value()) << "status 2 tests neither last AN nor type";
    again.save("");
    EXPECT_EQ(scalar("SELECT concat_ws('|',status,retype,last_an) FROM readmit"), "2|ภาวะแทรกซ้อน|670000001")
        << "the earlier admission and the type are kept";

    // A new record of the other kinds keeps the earlier admission the user clicked.
    exec("DELETE FROM readmit");
    // Once the table is emptied, a new record with no status set saves status 1 and the AN picked
    // by takeEarlier.
    ReAdmitLogic fresh;
    fresh.open("670000002", "0000001");
    fresh.takeEarlier();
    fresh.save("");
    EXPECT_EQ(scalar("SELECT concat_ws('|',status,last_an) FROM readmit"), "1|670000001");
}

// One locked and one unlocked order of an admission, with two dispensed drugs and one
// drug ordered but not dispensed.
class Stickers : public Inpatients {
protected:
    void SetUp() override
    {
        Inpatients::SetUp();
        if (IsSkipped()) return;
        // R3 is an OPD order, and g3 has a paid quantity of 0, so it counts as not dispensed.
        exec("INSERT INTO ipt_order_no (order_no, an, order_type, rxdate, rxtime, order_locked) VALUES"
             " ('R1','670000002','IRx','2024-12-21','08:00','Y'), ('R2','670000002','TRx','2024-12-22','08:00','N'),"
             " ('R3','670000002','OPD','2024-12-23','08:00','Y');"
             "INSERT INTO opitemrece (kev_guid, an, order_no, icode, qty) VALUES ('g1','670000002','R1','1000001',10),"
             " ('g2','670000002','R1','1000002',5), ('g3','670000002','R1','1000003',1),"
             " ('g4','670000002','R2','1000001',2);"
             "INSERT INTO medpay_ipd (kev_guid, med_real_pay_qty) VALUES ('g1',10), ('g2',5), ('g3',0), ('g4',2)");
        // The recorder stands in for printing and joins AN, order, item code and printer as
        // "an/order/icode/printer".
        logic.printOne = [this](const QString& an, const QString& order, const QString& icode, const QString& printer) {
            printed << QStringList{an, order, icode, printer}.join('/');
        };
    }
    // Members are built in declaration order, so folder exists before logic and is destroyed after
    // it.
    DataFolderScope folder;
    IPTDrugPrintStickerLogic logic;
    QStringList printed;
};

TEST_F(Stickers, TheSelectedButtonPrintsTheCurrentMarkedDrugOfALockedOrderAndAllPrintsEveryMarkedDrug)
{
    logic.open("670000002");
    ASSERT_EQ(logic.orders().recordCount(), 2) << "ward orders only";
    // R2 of 22 December is listed before R1 of 21 December, and starts as the current order.
    EXPECT_EQ(logic.orders().value("order_no").toString(), "R2") << "newest first";
    EXPECT_EQ(logic.printSelected(1), " พิมพ์ไม่ได้ รายการยังไม่ได้ LOCKED ");
    EXPECT_TRUE(printed.isEmpty());
    // printAll prints every marked drug of the order although it is unlocked, once each for copies
    // 1, on the Default printer.
    EXPECT_EQ(logic.printAll(1), "") << "the marked drugs of an unlocked order print";
    EXPECT_EQ(printed, QStringList{"670000002/R2/1000001/Default"});
    printed.clear();

    logic.orders().locate("order_no", "R1");
    logic.loadDrugs();
    // 1000003 is left out because its paid quantity is 0.
    ASSERT_EQ(logic.drugs().recordCount(), 2) << "dispensed drugs only";
    logic.toggleMarks();  // the first click clears every mark
    logic.drugs().locate("icode", "1000002");
    logic.drugs().edit();
    logic.drugs().setValue("p", 1);
    logic.drugs().post();
    logic.drugs().locate("icode", "1000001");  // current, not marked
    EXPECT_EQ(logic.printSelected(1), "");
    EXPECT_TRUE(printed.isEmpty()) << "the current row is not marked";
    logic.drugs().locate("icode", "1000002");
    // With a marked current row, the argument 2 prints its sticker twice.
    EXPECT_EQ(logic.printSelected(2), "");
    EXPECT_EQ(printed, (QStringList{"670000002/R1/1000002/Default", "670000002/R1/1000002/Default"}));
    printed.clear();
    logic.toggleMarks();  // the second click marks every row
    logic.drugs().edit();
    logic.drugs().setValue("p", 0);  // the nurse unticks 1000002
    logic.drugs().post();
    // After the toggle every row is marked and the current 1000002 has been unmarked, so only
    // 1000001 prints, three times.
    EXPECT_EQ(logic.printAll(3), "");
    EXPECT_EQ(printed, QStringList(3, "670000002/R1/1000001/Default")) << "each marked sticker three times in a row";
}

TEST_F(Stickers, ThePrinterSettingIsCreatedWithDefaultAndKeepsTheChoice)
{
    // With no settings yet, the printer name reads Default, and the settings file exists
    // afterwards.
    EXPECT_EQ(logic.printerName(), "Default");
    EXPECT_TRUE(QFile::exists(IPTDrugPrintStickerLogic::settingsPath()));
    logic.setPrinterName("Sticker-Ward3");
    // A fresh logic reads the saved choice back from the file.
    EXPECT_EQ(IPTDrugPrintStickerLogic().printerName(), "Sticker-Ward3");
}

}  // namespace
