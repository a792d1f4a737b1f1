/*
 * Exercises small clinical tools against one seeded database: the chronic-clinic screen, the
 * weight and height correction logic and its window, the lab sticker, and the health-med queue and
 * service lists. SetUp adds three patients, clinics, visits, appointments and screening rows. Each
 * test then drives one logic class or form and checks the rows it loads or writes. Two helpers
 * build citizen numbers whose check digit passes and flatten one dataset column into a list for
 * comparison.
 */
#include "clinical/HealthMedServiceListLogic.h"
#include "clinical/LabPrinOpdStrickerLogic.h"
#include "clinical/NutriUpdateLogic.h"
#include "clinical/NutriUpdateU.h"
#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include "clinical/SurveillanceScreenLogic.h"
#include "tests/clinical/ClinicTestBase.h"

namespace {

// A citizen number with a valid check digit.
QString validCid(const QString& twelve)
{
    // Weights run from 13 down to 2 over the twelve digits, and the check digit is (11 - sum mod
    // 11) mod 10. For 110000000001: 1*13 + 1*12 + 1*2 = 27, 27 mod 11 = 5, 11 - 5 = 6, so the full
    // number ends in 6. The input must hold at least twelve digit characters.
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += twelve.at(i).digitValue() * (13 - i);
    return twelve + QString::number((11 - sum % 11) % 10);
}

QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList out;
    // Reads the field for every record in dataset order, so an empty dataset gives an empty list.
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldIndex(field)).toString();
    return out;
}

class SmallClinicTools : public ClinicTest {
protected:
    void SetUp() override
    {
        ClinicTest::SetUp();
        // Patient 0000003 has no birthday and no visits, clinic 009 is not chronic and has no
        // members, and patient 0000002's visit has no clinic_visit row. The tests below rely on
        // each of these gaps.
        db->exec(
            QString("INSERT INTO patient (hn, pname, fname, lname, cid, birthday) VALUES"
                    " ('0000001', 'นาย', 'หนึ่ง', 'ดี', '%1', '1970-03-05'),"
                    " ('0000002', 'นาง', 'สอง', 'ดี', '%2', '1980-01-01'),"
                    " ('0000003', 'นาย', 'สาม', 'ดี', '%3', NULL);"
                    "INSERT INTO pttype (pttype, name) VALUES ('89', 'บัตรทอง');"
                    "INSERT INTO clinic (clinic, name, chronic) VALUES ('001', 'DM', 'Y'), ('002', 'HT', 'Y'),"
                    " ('009', 'ANC', NULL);"
                    "INSERT INTO clinicmember (hn, clinic) VALUES ('0000001', '001'), ('0000002', '002'),"
                    " ('0000003', '002');"
                    "INSERT INTO ovst (vn, hn, vstdate, vsttime, pttype, main_dep) VALUES"
                    " ('671201080000', '0000001', '2024-12-01', '08:00:00', '89', '001'),"
                    " ('671215080000', '0000001', '2024-12-15', '08:00:00', '89', '001'),"
                    " ('671210080000', '0000002', '2024-12-10', '08:00:00', '89', '002');"
                    "INSERT INTO clinic_visit (vn, clinic) VALUES ('671201080000', '001'), ('671215080000', '001');"
                    "INSERT INTO oapp (oapp_id, vn, hn, clinic) VALUES (1, '671201080000', '0000001', '001'),"
                    " (2, '671215080000', '0000001', '001');"
                    "INSERT INTO opdscreen (vn, hn, vstdate, bw, height) VALUES"
                    " ('671215080000', '0000001', '2024-12-15', 60, 170), ('671201080000', '0000001', '2024-12-01',"
                    " 61, 170), ('671210080000', '0000002', '2024-12-10', 50, 155)")
                .arg(validCid("110000000001"), validCid("110000000002"), validCid("110000000003")));
    }
};

TEST_F(SmallClinicTools, TheChronicClinicScreenListsMembersAndTheirClinicVisits)
{
    TSurveillanceScreenLogic screen;
    QStringList captions;
    for (const auto& c : screen.clinics()) captions << c.second;
    // Index 0 is a placeholder caption, and clinic 009 does not appear.
    EXPECT_EQ(captions, (QStringList{"---", "001:DM", "002:HT"}));
    EXPECT_EQ(screen.clinics().value(1).first, "001");  // the code travels as data

    screen.loadMembers("");  // every clinic's members that have visits
    // 0000003 belongs to clinic 002 but has no visit, so only two members appear. pttype_name is
    // read from the current, first row.
    EXPECT_EQ(column(screen.members(), "hn"), (QStringList{"0000001", "0000002"}));
    EXPECT_EQ(screen.members().value("pttype_name").toString(), "บัตรทอง");
    // With no clinic chosen no visits load, even for a member who has visits.
    screen.loadVisits("0000001", "");
    EXPECT_EQ(screen.visits().recordCount(), 0);

    screen.loadMembers("001");
    EXPECT_EQ(column(screen.members(), "hn"), QStringList{"0000001"});
    // Only visits recorded under clinic 001 come back, latest first.
    screen.loadVisits("0000001", "001");
    EXPECT_EQ(column(screen.visits(), "vn"), (QStringList{"671215080000", "671201080000"}));
    // A clinic code holding quotes and an always-true condition matches no rows, so the code is
    // not spliced into the query text.
    screen.loadMembers("x' or '1'='1");
    EXPECT_EQ(screen.members().recordCount(), 0);
}

TEST_F(SmallClinicTools, WeightAndHeightCorrectionFindsThePatientAndWritesOnlyTheirVisits)
{
    TNutriUpdateLogic nutri;
    using F = TNutriUpdateLogic::Found;
    const struct {
        QString cid;
        F found;
    } cases[] = {{"110000000001", F::CidError},
                 {validCid("110000000001").left(12) + "9", F::CidError},  // wrong check digit
                 {validCid("110000000009"), F::NoPerson},
                 {validCid("110000000003"), F::NoVisit},
                 {"  " + validCid("110000000001") + " ", F::Loaded}};
    // The cases run in order, and the last one leaves patient 0000001 loaded for the checks below;
    // it also shows that surrounding blanks are trimmed. Twelve digits fail the check, and the
    // valid number 110000000009 names nobody.
    for (const auto& c : cases) EXPECT_EQ(nutri.search(c.cid), c.found) << c.cid.toStdString();

    // The name joins pname, fname and lname with single spaces. Visits come oldest first here,
    // unlike on the screen above.
    EXPECT_EQ(nutri.person().value("patient_name").toString(), "นาย หนึ่ง ดี");
    EXPECT_EQ(column(nutri.visits(), "vn"), (QStringList{"671201080000", "671215080000"}));
    // Row one is posted with a new weight. Row two is left in edit with a new height, and apply
    // still writes it, so apply reports both changed rows.
    nutri.visits().edit();
    nutri.visits().setValue("bw", 58.5);
    nutri.visits().post();
    nutri.visits().next();
    nutri.visits().edit();
    nutri.visits().setValue("height", 171);
    EXPECT_EQ(nutri.apply(), 2);
    // Only patient 0000001's two visits change; 671210080000 of patient 0000002 keeps 50/155.
    EXPECT_EQ(scalar("SELECT group_concat(concat(vn, '=', bw, '/', height) ORDER BY vn) FROM opdscreen"),
              "671201080000=58.5/170,671210080000=50/155,671215080000=60/171");
    EXPECT_EQ(nutri.apply(), 0);  // nothing more to write
}

// Any user may correct; what is implausible is refused with the visit named and nothing
// is written.
TEST_F(SmallClinicTools, TheCorrectionWindowStoresPlausibleValuesForAnyUserAndRefusesOthers)
{
    grant("nurse", "OPD");  // no administrator right
    TNutriUpdateForm form;
    form.CIDEdit->setText(validCid("110000000001"));
    form.findChild<QPushButton*>("ShowButton")->click();
    ClientDataSet& visits = *form.DBGrid1->dataSet();
    ASSERT_EQ(visits.recordCount(), 2);
    const struct {
        const char* field;
        double value;
        bool stored;
    } cases[] = {{"bw", 0, false}, {"bw", 600, false}, {"height", -1, false}, {"height", 301, false},
                 {"bw", 500, true}, {"height", 300, true}};
    // The refusals come first, so the row still holds 61/170 when each one is checked against the
    // rejected value. The last two cases store the accepted values 500 and 300.
    for (const auto& c : cases) {
        // Cleared each round so the dialog texts checked belong to this case only.
        dialogs.clear();
        form.CIDEdit->setText(validCid("110000000001"));  // a stored correction clears the window
        form.findChild<QPushButton*>("ShowButton")->click();
        ASSERT_EQ(visits.recordCount(), 2);
        visits.first();
        visits.edit();
        visits.setValue(c.field, c.value);
        visits.post();
        form.findChild<QPushButton*>("SaveButton")->click();
        const QString stored =
            scalar(QString("SELECT %1 FROM opdscreen WHERE vn='671201080000'").arg(c.field));
        // The stored value is compared as text against QString::number, e.g. 500 against "500".
        EXPECT_EQ(stored == QString::number(c.value), c.stored) << c.field << " " << c.value;
        if (c.stored) {
            EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{"Update OK"});
        } else {
            const QStringList errors = dialogs.texts(ScriptedDialogService::Error);
            ASSERT_EQ(errors.size(), 1) << c.field << " " << c.value;
            EXPECT_TRUE(errors[0].contains("671201080000")) << errors[0].toStdString();
            EXPECT_EQ(visits.recordCount(), 2) << "the list stays to be corrected";
        }
    }
}

TEST_F(SmallClinicTools, TheStickerPrintsOnlyTheLoadedPatient)
{
    TLabPrinOpdStrickerLogic sticker;
    EXPECT_THROW(sticker.stickerValues("0000001"), DataError);  // nothing loaded yet
    // Surrounding spaces are trimmed from the HN.
    ASSERT_TRUE(sticker.loadPatient(" 0000001 "));
    const QStringList v = sticker.stickerValues("0000001");
    // The values are, in order: HN, name, a third value not checked here, age, citizen number and
    // birthday.
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v[0], "0000001");
    EXPECT_EQ(v[1], sticker.name());
    EXPECT_FALSE(v[1].isEmpty());
    EXPECT_EQ(v[3], sticker.age());
    EXPECT_EQ(v[4], validCid("110000000001"));
    // The birthday 1970-03-05 prints as day, Thai month abbreviation and Buddhist-era year: 1970 +
    // 543 = 2513.
    EXPECT_EQ(v[5], "05 มี.ค. 2513");
    try {
        sticker.stickerValues("0000002");  // typed over, not loaded
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), "Invalid Hn person");
    }
    // A failed load returns false and also drops the patient loaded before.
    EXPECT_FALSE(sticker.loadPatient("9999999"));
    EXPECT_THROW(sticker.stickerValues("0000001"), DataError);  // the earlier patient is forgotten
}

TEST_F(SmallClinicTools, TraditionalMedicineListsTheWaitingQueueAndServicesByDateAndTime)
{
    // Queue 3 is already accepted, and service 4 falls before the requested dates; both are left
    // out below.
    db->exec("INSERT INTO opduser (loginname, name) VALUES ('nurse', 'พยาบาล');"
             "INSERT INTO znbdepartment (depcode, department) VALUES ('001', 'ห้องตรวจ 1');"
             "INSERT INTO ward (ward, name) VALUES ('01', 'อายุรกรรม');"
             "INSERT INTO ipt (an, hn, ward, first_ward) VALUES ('670000001', '0000002', '01', '01');"
             "INSERT INTO health_med_queue (health_med_queue_id, hn, an, queue_date, queue_time, depcode, staff,"
             " accept_queue) VALUES (1, '0000001', NULL, '2024-12-25', '10:00:00', '001', 'nurse', 'N'),"
             " (2, '0000002', '670000001', '2024-12-25', '09:00:00', '001', 'nurse', 'N'),"
             " (3, '0000003', NULL, '2024-12-25', '08:00:00', '001', 'nurse', 'Y');"
             "INSERT INTO health_med_service_type VALUES (1, 'นวดไทย');"
             "INSERT INTO health_med_service (health_med_service_id, hn, health_med_service_type_id, service_date,"
             " service_time) VALUES (1, '0000001', 1, '2024-12-25', '08:00:00'), (2, '0000002', 1, '2024-12-24',"
             " '15:00:00'), (3, '0000003', 1, '2024-12-24', '09:00:00'), (4, '0000003', 1, '2024-12-20', '09:00:00')");
    THealthMedServiceListLogic list;
    list.loadQueue();
    // Only waiting rows are listed, ordered by queue time, so 09:00 comes before 10:00. A row with
    // an AN counts as IPD.
    EXPECT_EQ(column(list.queue(), "health_med_queue_id"), (QStringList{"2", "1"}));
    EXPECT_EQ(column(list.queue(), "pt_type"), (QStringList{"IPD", "OPD"}));
    // The first row carries the ward name for its admission and the staff name from opduser.
    EXPECT_EQ(list.queue().value("ward_name").toString() + list.queue().value("staff_name").toString(),
              "อายุรกรรมพยาบาล");
    list.loadServed(QDate(2024, 12, 24), QDate(2024, 12, 25));
    // Services on both end dates are included and sorted by date, then time: 12-24 09:00, 12-24
    // 15:00, 12-25 08:00.
    EXPECT_EQ(column(list.served(), "health_med_service_id"), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(list.served().value("health_med_service_type_name").toString(), "นวดไทย");
}

}  // namespace
