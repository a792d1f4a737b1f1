// User management on the test server: the rights text, the rules that keep an
// administrator, passwords that are never shown or garbled, and group saves.
#include <gtest/gtest.h>

#include "core/UserListLogic.h"
#include "core/UserManagerLogic.h"
#include "core/ZNBUserInfoDlgLogic.h"
#include "core/frmSystemSettingLogic.h"
#include "platform/text/SiteSettings.h"
#include "tests/support/DataModuleSession.h"

namespace {
// The passphrase is set as CIPHER_PASSPHRASE. Expected passwords are built with the same phrase
// through EncryptString, so they match what saves store.
const QString kPhrase = QStringLiteral("user-manager-test-phrase");

// Each test gets a fresh session loaded from users.sql. The fixture sets the passphrase before the
// logic is built and loaded, so every save in a test encrypts with kPhrase.
class UserManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        s = std::make_unique<DmSession>(QStringList{"users.sql"});
        SiteSettings::setValue("CIPHER_PASSPHRASE", kPhrase);
        logic = std::make_unique<UserManagerLogic>(*s->dm);
        logic->load();
    }
    // The logic is reset first because it was built on *s->dm, which the session owns.
    void TearDown() override
    {
        logic.reset();
        s.reset();
    }
    QString cell(const QString& sql) { return s->scalar(sql); }
    // The password defaults to "secret". The empty-password case passes "" to reach that check.
    UserRecord newUser(const QString& login, const QSet<QString>& rights, const QString& password = "secret")
    {
        UserRecord u;
        u.loginName = login;
        u.name = "ผู้ใช้ใหม่";
        u.newPassword = password;
        u.rights = rights;
        return u;
    }
    std::unique_ptr<DmSession> s;
    std::unique_ptr<UserManagerLogic> logic;
};

// errorOf gives a DataError's message, or an empty string when f succeeds, so cases can use "" for
// success. Any other exception passes through.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DataError& e) {
        return e.message();
    }
    return {};
}
}  // namespace

// The text always starts with [] and then lists the right names without the Access_ prefix.
TEST_F(UserManager, RightsTextFollowsTheListOrderAndReadsBack)
{
    // The list is ordered by access name: ADMIN comes before ICNP whatever was ticked first.
    EXPECT_EQ(logic->rightsText({"Access_ICNP", "Access_ADMIN"}), "[][ADMIN][ICNP]");
    EXPECT_EQ(logic->rightsText({}), "[]");
    // Names match regardless of case: [icnp] ticks Access_ICNP.
    EXPECT_EQ(logic->ticksOf("[][REPORT][icnp]"), (QSet<QString>{"Access_REPORT", "Access_ICNP"}));
    // A right is its whole bracketed name: [UA] is not inside [ADMIN] nor [UAX].
    EXPECT_EQ(logic->ticksOf("[][UAX]"), QSet<QString>{});
    // What the list does not show is kept as stored, once, in its order; listed rights never.
    EXPECT_EQ(logic->unlistedRights("[][icnp][Death_Form][ADMIN][ICNP_DEL][DEATH_FORM]"), "[Death_Form][ICNP_DEL]");
    // STOCK is ticked. ICNP is a listed right that is not ticked, so it is dropped. IPT2 is
    // unlisted, so it is kept after the ticked ones.
    EXPECT_EQ(logic->rightsTextKeeping({"Access_STOCK"}, "[][ICNP][IPT2]"), "[][STOCK][IPT2]");
}

// Each case also counts the opduser rows, which proves a refused user leaves nothing stored.
TEST_F(UserManager, NewUsersAreCheckedBeforeAnythingIsStored)
{
    struct Case {
        const char* what;
        bool noAdminLeft;
        UserRecord user;
        const char* error;  // "" = stored
    } cases[] = {
        {"no right", false, newUser("u1", {}), "No Right Selected !"},
        {"first user without ADMIN", true, newUser("u2", {"Access_ICNP"}),
         "Please define use with admin right first !!!!"},
        {"first user with ADMIN", true, newUser("u3", {"Access_ICNP", "Access_ADMIN"}), ""},
        {"empty password", false, newUser("u4", {"Access_ICNP"}, ""), "Password is empty !"},
        {"login taken", false, newUser("nurse1", {"Access_ICNP"}), "Login Name nurse1 already exists !"},
        {"wildcard in login", false, newUser("a%b", {"Access_ICNP"}), "Login Name may not hold blanks, %, /, ? or ^ !"},
        {"ordinary user", false, newUser("u5", {"Access_REPORT"}), ""},
    };
    for (const Case& c : cases) {
        if (c.noAdminLeft) s->db.exec("UPDATE opduser SET accessright='[][ICNP]' WHERE loginname='admin1'");
        const QString before = cell("select count(*) from opduser");
        // The second argument true marks a new user; the edit tests below pass false.
        EXPECT_EQ(errorOf([&] { logic->saveUser(c.user, true); }), QString::fromUtf8(c.error)) << c.what;
        const int added = cell("select count(*) from opduser").toInt() - before.toInt();
        EXPECT_EQ(added, *c.error ? 0 : 1) << c.what;
        s->db.exec("UPDATE opduser SET accessright='[][ADMIN]' WHERE loginname='admin1'");
    }
    // What a stored user holds: the rights text, an encrypted password and its web digest.
    EXPECT_EQ(cell("select accessright from opduser where loginname='u3'"), "[][ADMIN][ICNP]");
    // The stored text must equal a fresh EncryptString of the same password and phrase, so the
    // test needs encryption to give the same text each time for a given phrase.
    EXPECT_EQ(cell("select password from opduser where loginname='u5'"), KevraDMU::EncryptString("secret", kPhrase));
    // passweb holds a fixed 32-character hex digest for the password.
    EXPECT_EQ(cell("select passweb from opduser where loginname='u5'"), "5eb65d433a752f20d1da4eb86c784c8a");
}

TEST_F(UserManager, EditKeepsOrSetsThePasswordAndNeverGarblesOne)
{
    s->db.exec(QString("UPDATE opduser SET password='%1' WHERE loginname='nurse1'")
                   .arg(KevraDMU::EncryptString("old-pass", kPhrase)));
    // Another site's phrase: the stored text does not open here.
    const QString foreign = KevraDMU::EncryptString("foreign", "another-sites-pass-phrase");
    // nurse2's password was encrypted under another phrase, and its passweb is a marker. This
    // checks that a save does not overwrite them.
    s->db.exec(QString("UPDATE opduser SET password='%1', passweb='keep' WHERE loginname='nurse2'").arg(foreign));

    UserRecord nurse1 = logic->loadUser("nurse1");
    EXPECT_EQ(nurse1.rights, (QSet<QString>{"Access_ICNP", "Access_REPORT"}));
    nurse1.name = "พยาบาล หนึ่ง (แก้)";
    logic->saveUser(nurse1, false);  // no new password: the stored one stays
    EXPECT_EQ(cell("select password from opduser where loginname='nurse1'"),
              KevraDMU::EncryptString("old-pass", kPhrase));
    EXPECT_EQ(cell("select passweb from opduser where loginname='nurse1'"),
              UserManagerLogic::WebPasswordDigest("old-pass"));
    EXPECT_EQ(cell("select name from opduser where loginname='nurse1'"), "พยาบาล หนึ่ง (แก้)");

    QString plain;
    // The foreign text does not decrypt. Saving nurse2 unchanged must then keep both the password
    // and passweb exactly as stored.
    EXPECT_FALSE(UserManagerLogic::TryDecryptPassword(foreign, &plain));
    logic->saveUser(logic->loadUser("nurse2"), false);
    EXPECT_EQ(cell("select password from opduser where loginname='nurse2'"), foreign);
    EXPECT_EQ(cell("select passweb from opduser where loginname='nurse2'"), "keep");

    UserRecord nurse2 = logic->loadUser("nurse2");
    nurse2.newPassword = "ใหม่123";
    // A new password replaces even one that could not be decrypted.
    logic->saveUser(nurse2, false);
    ASSERT_TRUE(
        UserManagerLogic::TryDecryptPassword(cell("select password from opduser where loginname='nurse2'"), &plain));
    EXPECT_EQ(plain, "ใหม่123");
}

TEST_F(UserManager, ThereIsAlwaysAnAdministrator)
{
    // Unticking ADMIN on the only administrator is refused; with a second one it is allowed.
    UserRecord admin = logic->loadUser("admin1");
    admin.rights = {"Access_REPORT"};
    // Each of these refusals leaves admin1 as the only user with ADMIN.
    EXPECT_EQ(errorOf([&] { logic->saveUser(admin, false); }), "The last user with the ADMIN right must keep it !");
    EXPECT_EQ(errorOf([&] { logic->removeUser("admin1", "nurse1"); }),
              "The last user with the ADMIN right cannot be deleted !");
    EXPECT_EQ(errorOf([&] { logic->removeUser("nurse1", "nurse1"); }), "You cannot delete your own login !");
    // A group save that would strip the last administrator is refused as a whole.
    GroupRecord it = logic->loadGroup("it");
    it.rights = {"Access_REPORT"};
    EXPECT_EQ(errorOf([&] { logic->saveGroup(it); }), "The last user with the ADMIN right must keep it !");
    EXPECT_EQ(cell("select accessright from opdgroup where groupname='it'"), "[][ADMIN]");

    // Once nurse2 also holds ADMIN, admin1 may lose it, and admin1 may remove another user.
    s->db.exec("UPDATE opduser SET accessright='[][ADMIN][ICNP]' WHERE loginname='nurse2'");
    EXPECT_EQ(errorOf([&] { logic->saveUser(admin, false); }), "");
    EXPECT_EQ(errorOf([&] { logic->removeUser("clerk1", "admin1"); }), "");
    EXPECT_EQ(cell("select count(*) from opduser where loginname='clerk1'"), "0");
}

TEST_F(UserManager, ADisabledAdministratorKeepsNoAdministrator)
{
    // A second administrator whose account is disabled cannot log in: admin1 stays the last.
    s->db.exec("UPDATE opduser SET accessright='[][ADMIN][ICNP]', account_disable='Y' WHERE loginname='nurse2'");
    UserRecord admin = logic->loadUser("admin1");
    admin.rights = {"Access_REPORT"};
    EXPECT_EQ(errorOf([&] { logic->saveUser(admin, false); }), "The last user with the ADMIN right must keep it !");
    EXPECT_EQ(errorOf([&] { logic->removeUser("admin1", "nurse1"); }),
              "The last user with the ADMIN right cannot be deleted !");
    // Disabling the last enabled administrator is refused too; the disabled one may go.
    UserRecord disabled = logic->loadUser("admin1");
    disabled.accountDisabled = true;
    EXPECT_EQ(errorOf([&] { logic->saveUser(disabled, false); }), "The last user with the ADMIN right must keep it !");
    // coalesce treats a NULL account_disable as N, so "N" proves the disabling save was refused.
    EXPECT_EQ(cell("select coalesce(account_disable,'N') from opduser where loginname='admin1'"), "N");
    // The disabled administrator does not count toward the rule, so removing it is allowed.
    EXPECT_EQ(errorOf([&] { logic->removeUser("nurse2", "admin1"); }), "");
}

TEST_F(UserManager, GroupSaveReachesEveryMemberInOneGo)
{
    GroupRecord ward = logic->loadGroup("ward");
    EXPECT_EQ(ward.members, (QStringList{"nurse1", "nurse2"}));
    EXPECT_EQ(ward.drugAccessLevel, 3);
    EXPECT_EQ(ward.visibleMenus, QStringList{"File1 : แฟ้ม"});
    ward.rights = {"Access_ICNP", "Access_STOCK"};
    ward.viewAllMenu = false;
    ward.visibleMenus = {"File1 : แฟ้ม", "N59 : รายงาน"};
    logic->saveGroup(ward);
    // Menus are stored as their codes, each bracketed: the text before " : ".
    EXPECT_EQ(cell("select visible_menu from opdgroup where groupname='ward'"), "[File1][N59]");
    // Every member gets the group's rights, viewallmenu N and menus in the same save.
    for (const char* login : {"nurse1", "nurse2"}) {
        EXPECT_EQ(cell(QString("select accessright from opduser where loginname='%1'").arg(login)), "[][ICNP][STOCK]");
        EXPECT_EQ(cell(QString("select viewallmenu from opduser where loginname='%1'").arg(login)), "N");
        EXPECT_EQ(cell(QString("select visible_menu from opduser where loginname='%1'").arg(login)), "[File1][N59]");
    }
    // clerk1 is not in the ward group and keeps its own rights.
    EXPECT_EQ(cell("select accessright from opduser where loginname='clerk1'"), "[][STOCK]");

    EXPECT_TRUE(logic->addGroup("lab"));
    // A name that differs only in case counts as taken.
    EXPECT_FALSE(logic->addGroup("LAB"));
    logic->removeGroup("ward");
    EXPECT_EQ(logic->groupNames(), (QStringList{"it", "lab"}));
    // Removing a group clears its members' group name but keeps the rights they were given.
    EXPECT_EQ(cell("select count(*) from opduser where groupname='ward'"), "0");
    EXPECT_EQ(cell("select accessright from opduser where loginname='nurse1'"), "[][ICNP][STOCK]");
}

TEST_F(UserManager, ListSearchAndMenus)
{
    // Sorting by login puts nurse1 just before nurse2, which the positions below rely on.
    logic->list().setIndexFieldNames("loginname");
    // nearestLogin and searchNext give 1-based positions (hence the -1), and 0 when nothing
    // matches.
    EXPECT_EQ(logic->list().valueAt(logic->nearestLogin("n") - 1, 0).toString(), "nurse1");
    const int first = logic->searchNext(0, "พยาบาล");
    EXPECT_EQ(logic->list().valueAt(first - 1, 0).toString(), "nurse1");
    EXPECT_EQ(logic->list().valueAt(logic->searchNext(first, "พยาบาล") - 1, 0).toString(), "nurse2");
    // The search starts after nurse2, the last match, and wraps back to nurse1.
    EXPECT_EQ(logic->searchNext(first + 1, "พยาบาล"), first);  // wraps round
    EXPECT_EQ(logic->searchNext(0, "nobody"), 0);

    EXPECT_EQ(logic->menuItems(false), (QStringList{"File1 : แฟ้ม", "Exit1 : ออก"}));
    EXPECT_EQ(logic->menuItems(true).size(), 3);
    // The code is matched as a whole bracketed name, so N5 is not inside [N59].
    EXPECT_TRUE(UserManagerLogic::MenuItemTicked("[File1][N59]", "N59 : รายงาน"));
    EXPECT_FALSE(UserManagerLogic::MenuItemTicked("[File1][N59]", "N5 : x"));
    EXPECT_EQ(UserManagerLogic::MedicalRecordPreset().size(), 33);
    EXPECT_FALSE(UserManagerLogic::LoginCharAllowed(u'^'));
    EXPECT_TRUE(UserManagerLogic::LoginCharAllowed(u'ก'));
}

TEST_F(UserManager, UserInfoShowsHeldRightsAndSetsOnlyANewPassword)
{
    s->db.exec(QString("UPDATE opduser SET password='%1' WHERE loginname='nurse1'")
                   .arg(KevraDMU::EncryptString("old-pass", kPhrase)));
    ZNBUserInfoDlgLogic info(*s->dm);
    UserInfo u = info.load("nurse1");
    // Held rights come back as a list in list order.
    EXPECT_EQ(u.rights, (QStringList{"Access_ICNP", "Access_REPORT"}));
    EXPECT_EQ(info.activityLog("nurse1").rowCount(), 2);
    EXPECT_EQ(errorOf([&] { info.load("ghost"); }), "Fatal Error : User ghost Not Found !");

    struct Case {
        QString name, password, confirm;
        const char* error;
    } cases[] = {
        {"", "", "", "Data not complete !"},
        {"ชื่อ", "a", "b", "New Password Not Match !"},
        {"ชื่อ", "", "", ""},
    };
    for (const Case& c : cases) {
        UserInfo edit = u;
        edit.name = c.name;
        EXPECT_EQ(errorOf([&] { info.save(edit, c.password, c.confirm); }), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(cell("select password from opduser where loginname='nurse1'"),
              KevraDMU::EncryptString("old-pass", kPhrase));
    u.noAnnounceDisplay = true;
    // Only a matching new password replaces the stored one, encrypted with kPhrase.
    info.save(u, "new-pass", "new-pass");
    EXPECT_EQ(cell("select password from opduser where loginname='nurse1'"),
              KevraDMU::EncryptString("new-pass", kPhrase));
    EXPECT_EQ(cell("select no_announce_display from opduser where loginname='nurse1'"), "Y");

    // The read-only list never carries a password, and stands on the last login.
    UserListLogic list(*s->dm);
    list.load();
    // After load, the current row is nurse2, the last login. Every row's password shows as eight
    // asterisks.
    EXPECT_EQ(list.rows().value("loginname").toString(), "nurse2");
    for (int r = 0; r < list.rows().recordCount(); ++r)
        EXPECT_EQ(list.rows().valueAt(r, list.rows().fieldIndex("password")).toString(), "********");
}

// Each step removes 30 more than the one before: 230 goes to 200, 140, 50, then -70. The loop ends
// at the first width at or below kSystemSettingHiddenWidth, so the last step can go past it.
TEST(SystemSettingPanel, SlideTakesGrowingSteps)
{
    int width = 230, ticks = 0;
    QList<int> widths;
    while (width > kSystemSettingHiddenWidth) widths << (width = SystemSettingSlideWidth(width, ++ticks));
    EXPECT_EQ(widths, (QList<int>{200, 140, 50, -70}));
}
