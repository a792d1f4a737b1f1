// The online look-ups against a hospital test database and a DW test database: identity
// texts, masks, the account request, the allergy send, the area lists, referrals and the
// web appointments.
#include <gtest/gtest.h>

#include "clinical/AppointmentCheckOnlineLogic.h"
#include "clinical/DWReferDetailLogic.h"
#include "clinical/DwReferListLogic.h"
#include "clinical/OnlineLookups.h"
#include "clinical/OnlineSystemSettingLogic.h"
#include "clinical/PatientAllergyCheckOnlineLogic.h"
#include "clinical/PatientAllergyListLogic.h"
#include "clinical/SurveillanceOnlineListLogic.h"
#include "clinical/WebAppointmentDetailLogic.h"
#include "clinical/WebAppointmentRequestLogic.h"
#include "core/KevraDMU.h"
#include "platform/ui/Clock.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <QRegularExpression>

namespace {

// Each test gets a fresh local database and a fresh DW-schema database, each built from its SQL
// script, and a data module whose main and DW connections point at them. The global KevraDM and
// the login, user name and hospital code globals are set for the logic under test. The hospital
// code is the value the assertions later find in mainhospcode, refer_from_hospcode and the web
// search SQL.
class OnlineLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        local = std::make_unique<TestDatabase>("onl", QStringList{"online_local.sql"});
        dw = std::make_unique<TestDatabase>("onldw", QStringList{"online_dw.sql"}, TestSchema::Dw);
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(local->name()));
        dm->DWConnection().setParams(testConnectionParams(dw->name()));
        // The old global is kept so TearDown can put it back; otherwise later tests would keep a
        // pointer to the module freed in TearDown.
        previous = KevraDM;
        KevraDM = dm.get();
        CurrentLoginName = "nurse1";
        CurrentUserName = "พยาบาล หนึ่ง";
        HospitalCode = "10670";
    }
    void TearDown() override
    {
        // The global is restored before the module is destroyed, so it never points at a freed
        // module, even briefly.
        KevraDM = previous;
        dm.reset();
    }
    // Reads one value from the DW database as UTF-8, so Thai values compare equal to QString
    // literals.
    QString dwCell(const QString& sql) { return QString::fromUtf8(dw->scalar(sql)); }

    DataFolderScope data;
    // The time is fixed so that the referral list search on the clock's own day finds the
    // referrals saved during the test.
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30))};
    std::unique_ptr<TestDatabase> local, dw;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
};

// Returns the what() text of a std::exception thrown by f, or an empty string if f returns
// normally. Throws of other types are not caught. This lets a test compare an error message with
// EXPECT_EQ.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Gives the field's value in every row as text, in row order, so a whole column can be compared
// with one list. An empty dataset gives an empty list.
QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.fieldIndex(field)).toString();
    return out;
}

}  // namespace

// No database is needed here. Six address bytes become dash-joined upper-case hex pairs, and three
// bytes give "mac not found". The volume serial is split into two 4-digit halves. The live MAC
// address and volume serial depend on the machine, so only their shape is checked, and an empty
// serial is allowed.
TEST(OnlineText, IdentityMasksAndHospitalTest)
{
    EXPECT_EQ(FormatAdapterAddress(QByteArray::fromHex("001a2bff0c09")), "00-1A-2B-FF-0C-09");
    EXPECT_EQ(FormatAdapterAddress(QByteArray::fromHex("001a2b")), "mac not found");
    EXPECT_EQ(FormatVolumeSerial(0x1A2B3C4D), "1A2B-3C4D");
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$|^mac not found$").match(GetMACAddress()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{4}-[0-9A-F]{4})?$").match(GetVolumeSerial()).hasMatch());

    struct Case {
        QString in, out;
    } cids[] = {{"3400100000011", "34001000*****"}, {" 12345 ", "*****"}, {"", "*****"}};
    for (const Case& c : cids) EXPECT_EQ(MaskCid(c.in), c.out) << c.in.toStdString();
    // The first word is kept and the rest is replaced by one star per character: seven here.
    EXPECT_EQ(MaskPatientName("นายสมชาย ใจดีมาก"), "นายสมชาย *******");
    // The shared-list form keeps the title and first name and the first three characters of the
    // surname, then adds XXX.
    EXPECT_EQ(SharedListName("นาย", "สมชาย", "ใจดีมาก"), "นายสมชาย ใจดXXX");
    // An address of 30 characters is cut to its first 25, followed by "x".
    EXPECT_EQ(SharedListAddress(QString(30, u'ก')), QString(25, u'ก') + "x");
    for (const char* yes : {"รพ.ชุมชน", "ร.พ.สต.", "โรงพยาบาลศูนย์"}) EXPECT_TRUE(IsHospitalType(yes)) << yes;
    for (const char* no : {"สถานีอนามัย", "คลินิก", ""}) EXPECT_FALSE(IsHospitalType(no)) << no;
}

// check finds no account, and the count proves it wrote nothing to the DW. Two calls to request
// leave one row. That row holds status 1, the hospital code, the computer name and IP given, and
// this machine's MAC address.
TEST_F(OnlineLookups, AccountIsRequestedOnceWithThisComputersIdentity)
{
    OnlineSystemSettingLogic account(*dm);
    EXPECT_EQ(account.statusNames().value(1), "รออนุมัติ");
    EXPECT_FALSE(account.check("WARD-PC", "10.0.0.5"));
    EXPECT_EQ(dwCell("select count(*) from opduser where loginname='nurse1'"), "0");  // only in memory
    account.request("WARD-PC", "10.0.0.5");
    EXPECT_TRUE(account.hasAccount());
    account.request("WARD-PC", "10.0.0.5");
    EXPECT_EQ(dwCell("select count(*) from opduser where loginname='nurse1'"), "1");
    EXPECT_EQ(dwCell("select concat(online_status,':',hospcode,':',computer_name,':',local_ip) from opduser"),
              "1:10670:WARD-PC:10.0.0.5");
    EXPECT_EQ(dwCell("select mac_address from opduser"), GetMACAddress());
}

// load lists all three allergies, but send passes only the two patients with a citizen number. The
// second send returns 2 while the DW count stays 2. The sent name and address use the shared-list
// masks.
TEST_F(OnlineLookups, AllergiesOfPatientsWithACitizenNumberAreSentOnceAndMasked)
{
    PatientAllergyListLogic list(*dm);
    list.load();
    EXPECT_EQ(column(list.rows(), "agent"), (QStringList{"ASPIRIN", "PENICILLIN", "SULFA"}))
        << "the register lists every allergy; only the send needs the citizen number";
    EXPECT_EQ(list.send(), 2);
    EXPECT_EQ(list.send(), 2);  // again: updated, not added
    EXPECT_EQ(dwCell("select count(*) from dw_opd_allergy where mainhospcode='10670'"), "2");
    EXPECT_EQ(dwCell("select ptname from dw_opd_allergy where agent='ASPIRIN'"), "นายสมชาย ใจดXXX");
    EXPECT_TRUE(dwCell("select ptaddress from dw_opd_allergy where agent='ASPIRIN'").endsWith("x"));

    // The hospital type is read at send time, so after this change the same list object refuses to
    // send.
    local->exec("UPDATE hospcode SET hosptype='สถานีอนามัย' WHERE hospcode='10670'");
    EXPECT_EQ(errorOf([&] { list.send(); }), "สำหรับ โรงพยาบาลเท่านั้น");
}

// Only the own-area allergy with its masked citizen number is returned. The chronic clinic SQL
// carries the area codes. A clinic name carrying quotes matches nothing, just like an unknown
// clinic. Missed appointments over the month show names with the patient-name mask.
TEST_F(OnlineLookups, AreaListsShowOnlyTheAreaMasked)
{
    PatientAllergyCheckOnlineLogic allergies(*dm);
    ASSERT_TRUE(allergies.search());
    EXPECT_EQ(column(allergies.rows(), "agent"), QStringList{"IBUPROFEN"});  // own area, agent given
    EXPECT_EQ(column(allergies.rows(), "cid"), QStringList{"34001000*****"});

    SurveillanceOnlineListLogic chronic(*dm);
    QString sql;
    EXPECT_EQ(chronic.clinics(&sql), QStringList{"เบาหวาน"});
    EXPECT_TRUE(sql.contains("'400101','400102'")) << sql.toStdString();
    EXPECT_TRUE(chronic.search("เบาหวาน"));
    EXPECT_FALSE(chronic.search("ความดัน"));
    EXPECT_FALSE(chronic.search("เบาหวาน\" or \"1\"=\"1"));

    AppointmentCheckOnlineLogic missed(*dm);
    ASSERT_TRUE(missed.search(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(column(missed.rows(), "ptname"), QStringList{"นายทดสอบ ใ*******"});

    // A unit without villages: the empty list matches nothing.
    local->exec("DELETE FROM village");
    EXPECT_FALSE(allergies.search());
}

// The cause list, and the start errors for a patient without a valid person and for one who died,
// come first. A referral that is started but never saved writes no person row. Two saves give
// distinct ids from the DW. Each save stores status 1, this hospital's code, the current user's
// name and its own person row. The list masks the citizen number to 9 digits plus XXXX. It refuses
// to confirm a referral this hospital sent, so no status 2 row appears.
TEST_F(OnlineLookups, ReferralsTakeDwIdsAreStoredTogetherAndOwnOnesCannotBeConfirmed)
{
    DWReferDetailLogic detail(*dm);
    EXPECT_EQ(detail.causes().value(0).second, "เกินศักยภาพ");
    EXPECT_EQ(errorOf([&] { detail.startFromHN("000000002"); }), "Invalid cid person");
    EXPECT_EQ(errorOf([&] { detail.startFromHN("000000003"); }), "Invalid cid");  // died

    {  // started, then cancelled: nothing reaches the server
        DWReferDetailLogic cancelled(*dm);
        cancelled.startFromHN("000000001");
    }
    EXPECT_EQ(dwCell("select count(*) from dw_refer_person"), "0");

    QList<int> ids;
    for (int i = 0; i < 2; ++i) {
        // Declared inside the loop so that each pass starts a new referral, not a re-save of the
        // first.
        DWReferDetailLogic refer(*dm);
        refer.startFromHN("000000001");
        refer.referral().setValue("refer_to_hospcode", "03001");
        refer.referral().setValue("person_refer_cause_id", 1);
        refer.save();
        ids << refer.referral().value("person_refer_id").toInt();
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(dwCell("select count(*) from dw_refer_person_refer where person_refer_status_id=1 and "
                     "refer_from_hospcode='10670' and refer_staff_name='พยาบาล หนึ่ง'"),
              "2");
    EXPECT_EQ(dwCell("select count(*) from dw_refer_person where cid='3400100000011' and chwpart='40'"), "2");

    DwReferListLogic list(*dm);
    ASSERT_TRUE(list.search(QDate(2026, 12, 15), QDate(2026, 12, 15)));
    EXPECT_EQ(column(list.rows(), "cid2").value(0), "340010000XXXX");
    EXPECT_EQ(column(list.rows(), "ptname").value(0), "นายสมชาย ใจดXXX");
    EXPECT_EQ(errorOf([&] { list.confirmReceived(); }), "เฉพาะสถานพยาบาลที่ส่งไปทำรายการได้เท่านั้น");
    EXPECT_EQ(dwCell("select count(*) from dw_refer_person_refer where person_refer_status_id=2"), "0");
}

TEST_F(OnlineLookups, WebRequestsAndDoctorPublishing)
{
    WebAppointmentRequestLogic web(*dm);
    // The search returns its SQL text, and the hospital code filter appears there in double
    // quotes.
    const QString sql = web.search(QDate(2026, 12, 15), QDate(2026, 12, 15));
    EXPECT_TRUE(sql.contains("o.hospcode=\"10670\""));
    ASSERT_EQ(web.requests().recordCount(), 1);
    EXPECT_EQ(web.requests().value("user_name").toString(), "ผู้ขอ นัดหมาย");

    // Twice: the active doctors of position 1 are added once; the one who left is made
    // inactive on the web; other positions stay off the web.
    EXPECT_EQ(web.syncDoctors(), 3);
    // A second sync finds nothing left to change, so it returns 0. The letters Y and N record
    // which doctors stay active on the web.
    EXPECT_EQ(web.syncDoctors(), 0);
    EXPECT_EQ(dwCell("select group_concat(concat(code,active) order by code) from www_doctor"), "0001Y,0002Y,0003N");
    web.loadDoctors();
    EXPECT_EQ(web.doctors().recordCount(), 3);

    WebAppointmentDetailLogic detail(*dm);
    ASSERT_TRUE(detail.load("1"));
    EXPECT_EQ(detail.doctorName(), "นพ.ลาออก แล้ว");
    // The request row must be put in edit mode before setValue, and save writes the new status to
    // the DW.
    detail.request().edit();
    detail.request().setValue("status_code", 2);
    detail.save();
    EXPECT_EQ(dwCell("select status_code from www_oapp_request where req_id=1"), "2");
    // An unknown request id makes load return false.
    EXPECT_FALSE(detail.load("99"));
}
