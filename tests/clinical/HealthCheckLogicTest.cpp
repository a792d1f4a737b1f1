/*
 * Checks the health-check questionnaire, its visit list and the ER operation-code refresh against
 * a seeded clinic database. The HealthCheck fixture seeds one family, three visits, clinic
 * memberships and the tables that map clinics and lab items onto questionnaire fields. Each test
 * opens a visit through the logic or the form, changes answers, saves, and reads the tables back.
 * ErCodeMap adds a data-warehouse database and checks that copying its code table can be repeated
 * without further changes.
 */
#include "clinical/HealthCheckPersonListLogic.h"
#include "clinical/HealthCheckPersonLogic.h"
#include "clinical/HealthCheckPersonU.h"
#include "clinical/X_SCRIPT_ER1Logic.h"
#include "tests/clinical/ClinicTestBase.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class HealthCheck : public ClinicTest {
protected:
    void SetUp() override
    {
        // Each mapping table also has a row aimed at a field it must not write: the dx row named
        // save_by, and the lab row named hn, whose item 9 has another patient's HN as its result.
        // The first test shows that neither value reaches the record.
        ClinicTest::SetUp();
        // A family: father 0000001 (diabetes clinic), mother 0000002 (no record of her
        // clinics), the patient 0000003 and a sister 0000004 (kidney clinic); 0000005 has no
        // known parents.
        db->exec(
            "INSERT INTO patient (hn, pname, fname, lname, cid, father_cid, mother_cid, birthday) VALUES"
            " ('0000001', 'นาย', 'พ่อ', 'ดี', '1100000000001', NULL, NULL, '1960-01-01'),"
            " ('0000002', 'นาง', 'แม่', 'ดี', '1100000000002', NULL, NULL, '1962-01-01'),"
            " ('0000003', 'นาย', 'ลูก', 'ดี', '1100000000003', '1100000000001', '1100000000002', '1990-01-01'),"
            " ('0000004', 'นางสาว', 'น้อง', 'ดี', '1100000000004', '1100000000001', '1100000000002', '1992-01-01'),"
            " ('0000005', 'นาง', 'เดี่ยว', 'ดาย', '1100000000005', '', '', '1980-01-01');"
            "INSERT INTO ovst (vn, hn, vstdate, vsttime) VALUES ('671225090000', '0000003', '2024-12-25', '09:00:00'),"
            " ('671225100000', '0000005', '2024-12-25', '10:00:00'), ('671224100000', '0000005', '2024-12-24', "
            "'10:00:00');"
            "INSERT INTO clinic (clinic, name, chronic) VALUES ('001', 'DM', 'Y'), ('007', 'CKD', 'Y');"
            "INSERT INTO clinicmember (hn, clinic) VALUES ('0000001', '001'), ('0000004', '007');"
            "INSERT INTO healthcheck_dx (healthcheck_field, parent_type, name, clinic) VALUES"
            " ('family_mathor_c1', 'PARENT', 'DM', '001'), ('family_sistor_c4', 'SISTER', 'CRF', '007'),"
            " ('save_by', 'SISTER', 'bad', '007');"
            "INSERT INTO lab_items (lab_items_code, lab_items_name) VALUES (1, 'Hct'), (2, 'Chol'), (9, 'x');"
            "INSERT INTO healthcheck_lab (lab_field, name, lab_items_code) VALUES ('lab1_1_1', 'Hct', 1),"
            " ('lab1_2_1', 'Chol', 2), ('hn', 'hostile', 9);"
            "INSERT INTO lab_head (lab_order_number, vn, hn) VALUES (1, '671225090000', '0000003');"
            "INSERT INTO lab_order (lab_order_number, lab_items_code, lab_order_result) VALUES (1, 1, '41'), (1, 9, "
            "'0000005')");
    }
};

TEST_F(HealthCheck, ANewRecordIsFilledFromTheFamilyAndTheLaboratory)
{
    THealthCheckPersonLogic logic;
    logic.open("671225090000");
    EXPECT_FALSE(logic.hadRecord());
    ClientDataSet& r = logic.record();
    EXPECT_EQ(r.value("hn").toString(), "0000003");
    EXPECT_EQ(r.value("save_date").toDate(), QDate(2024, 12, 25));
    EXPECT_EQ(logic.visit().value("father_hn").toString().trimmed(), "0000001");
    // 0000004 is the only other patient with both parents' CIDs, so one sibling is listed.
    EXPECT_EQ(logic.siblings().recordCount(), 1);
    // Traced from the seed: the father in clinic 001 gives family_mathor_c1 Y, the sister in 007
    // gives family_sistor_c4 Y, and their yn and nk fields stay empty. Hct's 41 fills lab1_1_1 and
    // puts N in lab1_1_2, while the rows without a result get Y in their _2 field.
    const struct {
        const char* field;
        const char* value;
    } expected[] = {{"family_mathor_c1", "Y"}, {"family_mathor_yn", ""}, {"family_mathor_nk", ""},
                    {"family_sistor_c4", "Y"}, {"family_sistor_yn", ""}, {"family_sistor_nk", ""},
                    {"lab1_1_1", "41"},        {"lab1_1_2", "N"},        {"lab1_2_2", "Y"},
                    {"lab1_3_2", "Y"},         {"save_by", "nurse"}};
    for (const auto& e : expected) EXPECT_EQ(r.value(e.field).toString(), e.value) << e.field;
    EXPECT_EQ(r.value("hn").toString(), "0000003");  // the lab mapping cannot overwrite it

    logic.save();
    EXPECT_GT(scalar("SELECT healthcheck_id FROM healthcheck").toInt(), 0);

    THealthCheckPersonLogic alone;  // no known parents, no siblings
    // 0000005 has empty parent CIDs and no siblings, so both groups read nk=Y and yn=N.
    alone.open("671225100000");
    EXPECT_EQ(
        alone.record().value("family_mathor_nk").toString() + alone.record().value("family_mathor_yn").toString() +
            alone.record().value("family_sistor_nk").toString() + alone.record().value("family_sistor_yn").toString(),
        "YNYN");
}

TEST_F(HealthCheck, EveryAnswerOfTheFieldListRoundTripsByteExact)
{
    THealthCheckPersonLogic logic;
    logic.open("671225100000");
    QHash<QString, QString> stored;
    int n = 0;
    // n counts every field whatever its kind. Even positions are ticked and stored as Y; odd ones
    // are ticked and then cleared, and must store f.cleared.
    for (const HealthCheckField& f : HealthCheckFields()) {
        ++n;
        switch (f.kind) {
        case HealthCheckField::Check:
            logic.setChecked(f.field, n % 2 == 0);
            stored[f.field] = n % 2 == 0 ? "Y" : f.cleared;
            if (n % 2) logic.setChecked(f.field, true), logic.setChecked(f.field, false);  // cleared after a tick
            break;
        case HealthCheckField::Choice:
            stored[f.field] = f.options.value(n % f.options.size());
            logic.setAnswer(f.field, stored[f.field]);
            break;
        case HealthCheckField::Text:
            // The Thai letter makes every text answer non-ASCII, e.g. "5ก" for the fifth field.
            stored[f.field] = QString::number(n) + "ก";
            logic.setAnswer(f.field, stored[f.field]);
            break;
        }
    }
    // The choices that begin with CR and end with LF, and a line break inside a caption's text.
    logic.setAnswer("check1", "\rไม่ได้ตรวจ\n");
    stored["check1"] = "\rไม่ได้ตรวจ\n";
    logic.save();

    TKevraDM& m = *dm;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // hex() compares bytes, so the CR and LF around check1 and any trailing whitespace all
        // count, which a plain = under a padding collation could ignore.
        const QString same =
            m.GetSQLData(QString("select hex(%1) = hex(?) from healthcheck").arg(it.key()), {it.value()}).toString();
        EXPECT_EQ(same, "1") << it.key().toStdString();
    }
    THealthCheckPersonLogic again;
    again.open("671225100000");
    EXPECT_TRUE(again.hadRecord());
    for (const HealthCheckField& f : HealthCheckFields()) {
        if (f.field.startsWith("family") || f.field.startsWith("lab1")) continue;  // refilled on opening
        EXPECT_EQ(again.answer(f.field).toString(), stored[f.field]) << f.field.toStdString();
    }
}

// A result longer than its questionnaire column is named and left out, the others are
// filled; a typed answer longer than its column is named before anything is stored.
TEST_F(HealthCheck, TheQuestionnaireFillsWhatFitsAndNamesWhatDoesNot)
{
    // Hct's result becomes '41 ' plus 30 x, 33 characters in all, and Chol gets 180.
    db->exec("INSERT INTO lab_order (lab_order_number, lab_items_code, lab_order_result) VALUES (1, 2, '180');"
             "UPDATE lab_order SET lab_order_result=concat('41 ', repeat('x', 30)) WHERE lab_items_code=1");
    THealthCheckPersonForm form;
    form.VN = "671225090000";
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    const QStringList warnings = dialogs.texts(ScriptedDialogService::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // The single warning names Hct together with the length 33 and the figure 20; a result that is
    // too long raises no error.
    EXPECT_TRUE(warnings[0].contains("Hct") && warnings[0].contains("33") && warnings[0].contains("20"))
        << warnings[0].toStdString();
    auto* hct = qobject_cast<QLineEdit*>(form.answerControl("lab1_1_1"));
    auto* chol = qobject_cast<QLineEdit*>(form.answerControl("lab1_2_1"));
    auto* fbs = qobject_cast<QLineEdit*>(form.answerControl("lab1_3_1"));
    ASSERT_TRUE(hct && chol && fbs);
    EXPECT_EQ(hct->text(), "");
    EXPECT_EQ(chol->text(), "180") << "the other results are filled";

    dialogs.clear();
    // 25 nines do not fit FBS, so the save stops with a warning naming it, stores nothing and
    // leaves the form open.
    fbs->setText(QString(25, '9'));
    form.saveButton()->click();
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::Warning).size(), 1);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Warning)[0].contains("FBS"));
    EXPECT_EQ(scalar("SELECT count(*) FROM healthcheck"), "0");
    EXPECT_TRUE(form.isVisible());

    fbs->setText("95");
    hct->setText("41");
    form.saveButton()->click();
    EXPECT_EQ(scalar("SELECT concat_ws('|', lab1_1_1, lab1_2_1, lab1_3_1, lab1_3_2) FROM healthcheck"),
              "41|180|95|Y");
}

TEST_F(HealthCheck, OneVisitGetsOneRecordFromTwoWorkstations)
{
    // The global KevraDM decides which connection a call uses, so it is switched to the second
    // module around b's open and save, and reset to dm afterwards.
    auto other = openModule();
    THealthCheckPersonLogic a, b;
    a.open("671225100000");
    KevraDM = other.get();
    b.open("671225100000");
    KevraDM = dm.get();
    // a saves first, so b, which was opened before that save, must be refused.
    a.save();
    KevraDM = other.get();
    try {
        b.save();
        ADD_FAILURE() << "a second record was stored";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("already has")) << e.message().toStdString();
    }
    KevraDM = dm.get();
    EXPECT_EQ(scalar("SELECT count(*) FROM healthcheck"), "1");

    THealthCheckPersonLogic bad;
    // A VN without a visit opens, but cannot be saved.
    bad.open("999999999999");
    EXPECT_THROW(bad.save(), DataError);
}

TEST_F(HealthCheck, TheListFindsAPatientsVisitsOrTheCheckedOnes)
{
    db->exec("INSERT INTO healthcheck (healthcheck_id, vn, hn) VALUES (1, '671224100000', '0000005')");
    THealthCheckPersonListLogic list;
    const QDate day(2024, 12, 24);
    // 24-25 December with no HN covers all three visits; passing true keeps only the visits that
    // have a healthcheck row.
    list.load(day, day.addDays(1), "", false);
    EXPECT_EQ(list.rows().recordCount(), 3);
    list.load(day, day.addDays(1), "", true);
    ASSERT_EQ(list.rows().recordCount(), 1);
    EXPECT_EQ(list.rows().value("checkok").toInt(), 1);
    list.load(day.addDays(5), day.addDays(5), "0000005", false);  // an existing HN wins over the dates
    EXPECT_EQ(list.rows().recordCount(), 2);
    // This text is not an existing HN, so the dates decide and only the visit of the 24th is
    // listed; the quotes do not widen the match.
    list.load(day, day, "0000005' or '1'='1", false);
    EXPECT_EQ(list.rows().recordCount(), 1);
}

class ErCodeMap : public ClinicTest {};

TEST_F(ErCodeMap, RefreshingFromTheDWTwiceChangesNothingTheSecondTime)
{
    TestDatabase dw(QStringLiteral("clinicdw"), {}, TestSchema::Dw);
    dm->DWConnection().setParams(testConnectionParams(dw.name()));
    dw.exec("INSERT INTO er_oper_code_area VALUES (1, '9921', 'ศีรษะ', '8627'), (2, '9922', 'มือ', '8628'),"
            " (3, NULL, 'ลำตัว', NULL)");
    db->exec("INSERT INTO er_oper_code_area VALUES (2, '0000', 'มือ', '8628'), (7, '9999', 'local', NULL)");
    TX_SCRIPT_ER1Logic logic;
    QList<int> seen;
    // The callback gets a 1-based row and the row count, folded as row*10+count: 13, 23, 33 means
    // rows 1 to 3 of 3, in order.
    auto first = logic.refreshFromDW([&](int row, int count) { seen << row * 10 + count; });
    EXPECT_EQ(seen, (QList<int>{13, 23, 33}));
    // Ids 1 and 3 are new and id 2's code changed, so three rows are written; an immediate second
    // run finds nothing to write.
    EXPECT_EQ(first.written, 3);
    EXPECT_TRUE(first.failed.isEmpty());
    auto second = logic.refreshFromDW();
    EXPECT_EQ(second.written, 0);
    EXPECT_TRUE(second.failed.isEmpty());
    // The local-only id 7 survives, and id 3 keeps its NULL code, shown as '-'.
    EXPECT_EQ(scalar("SELECT group_concat(concat(er_oper_code_area_id, ':', ifnull(er_oper_code, '-')) ORDER BY 1)"
                     " FROM er_oper_code_area"),
              "1:9921,2:9922,3:-,7:9999");

    logic.load();
    ASSERT_TRUE(logic.rows().locate("er_oper_code_area_id", 3));
    logic.setCode("9923");
    logic.save();
    EXPECT_EQ(scalar("SELECT er_oper_code FROM er_oper_code_area WHERE er_oper_code_area_id = 3"), "9923");
}

}  // namespace
