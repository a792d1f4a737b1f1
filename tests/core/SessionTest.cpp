// The login check, the version check and "Auto set" against the private server and small
// HTTP peers.
#include <gtest/gtest.h>

#include "core/CheckNewVersionU.h"
#include "core/ConnectionSettingU.h"
#include "core/KevraDMUText.h"
#include "core/LoginSequence.h"
#include "core/LoginU.h"
#include "core/Session.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ProcessLauncher.h"
#include "tests/support/DataModuleSession.h"
#include "tests/support/CannedHttpServer.h"
#include "tests/support/UpdatePublisher.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>

namespace {
// Written into the site settings by LoginSession and used by setPassword to encrypt, so the login
// check can read back what the tests store.
const QString kPhrase = QStringLiteral("demo-phrase-for-the-tests");  // 25 characters

// Loads the hospital schema and gives the user globals known values, so each test can tell whether
// a login changed them.
struct LoginSession : DmSession {
    LoginSession() : DmSession({"dm_hospital.sql"})
    {
        SiteSettings::setValue("CIPHER_PASSPHRASE", kPhrase);
        CurrentLoginName = "previous";
        CurrentUserName = "Previous User";
        LoginOnlineID.clear();
    }
    void setPassword(const QString& login, const QString& password)
    {
        // Stores the password in the encrypted form the login check compares against; login and
        // password go into the statement text exactly as given.
        db.exec(QString("UPDATE opduser SET password='%1' WHERE loginname='%2'")
                    .arg(KevraDMU::EncryptString(password, kPhrase), login));
    }
};

// An unreadable file gives an empty array, so comparisons with expected contents fail instead of
// throwing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(Session, VersionNumbersAndComparison)
{
    bool ok = false;
    // The fields are weighted as 3·10^10 + 51·10^8 + 2·10^4 + 15 = 35100020015, so the last two
    // fields get four digits each.
    EXPECT_EQ(VersionToNumber("3.51.2.15", &ok), 35100020015LL);
    EXPECT_TRUE(ok);
    struct Case {
        const char* published;
        const char* current;
        bool newer;
    } cases
        [] =
            {
                {"3.51.2.15", "3.51.2.9", true},
                {"3.51.10.1", "3.51.9.100", true},
                {"3.51.2.9", "3.51.2.15", false},
                {"3.51.2.15", "3.51.2.15", false},
                {"3.51.2", "3.51.1.0", false},    // three fields: no update
                {"3.51.x.1", "3.51.1.0", false},  // letters: no update
                {"", "3.51.1.0", false},
                {"3.51.2.100000", "3.51.3.0", false},  // a field too wide never makes it newer
                {"3.510.0.0", "4.0.0.0", false},
            };
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.published, c.current), c.newer) << c.published;
}

TEST(Session, GreetingByHour)
{
    const QString morning = "สวัสดีตอนเช้า  ", afternoon = "สวัสดีตอนบ่าย  ", night = "สวัสดีตอนดึก  ", late = "ยังไม่นอนอีกเหรอ  ";
    // Hours 0–5 get the late text, 6–11 morning, 12–19 afternoon and 20–23 night; each text ends
    // in two spaces and is compared exactly.
    const std::pair<int, QString> cases[] = {{5, late},       {6, morning}, {11, morning}, {12, afternoon},
                                             {19, afternoon}, {20, night},  {23, night},   {0, late}};
    for (const auto& [hour, text] : cases) EXPECT_EQ(GreetingForHour(hour), text) << hour;
}

TEST(Session, LoginMatrix)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    s.setPassword("nurse1", "secret");
    // After C++ and SQL escaping, the stored name is o'brien followed by one backslash and x, so
    // the plain "o'brien" below matches no row.
    s.db.exec("INSERT INTO opduser (loginname, name, accessright) VALUES ('o''brien\\\\x', 'quote user', '')");

    EXPECT_EQ(CheckLogin(*s.dm, "nobody", "secret"), LoginOutcome::UnknownUser);
    EXPECT_EQ(CheckLogin(*s.dm, "nurse1", "wrong"), LoginOutcome::WrongPassword);
    // A quote or backslash in the name reaches the server as an escaped literal.
    EXPECT_EQ(CheckLogin(*s.dm, "o'brien", "x"), LoginOutcome::UnknownUser);
    // Unescaped, this name would make the condition true for every row; it must still find no
    // user.
    EXPECT_EQ(CheckLogin(*s.dm, "x\" or \"1\"=\"1", "x"), LoginOutcome::UnknownUser);
    // Failed checks leave the current login untouched.
    EXPECT_EQ(CurrentLoginName, "previous");

    ASSERT_EQ(CheckLogin(*s.dm, "nurse1", "secret"), LoginOutcome::Success);
    EXPECT_EQ(CurrentLoginName, "nurse1");
    EXPECT_EQ(CurrentUserName, "พยาบาล หนึ่ง");
    // Each successful login gets a new online ID, as the second success below shows.
    EXPECT_TRUE(LoginOnlineID.startsWith("ID-{")) << LoginOnlineID.toStdString();
    const QString firstId = LoginOnlineID;
    ASSERT_EQ(CheckLogin(*s.dm, "nurse1", "secret"), LoginOutcome::Success);
    EXPECT_NE(LoginOnlineID, firstId);

    // An empty user table admits anyone and leaves the user globals alone.
    s.db.exec("DELETE FROM opduser");
    CurrentLoginName = "kept";
    // With no users at all the result is Admitted rather than Success, and the user globals are
    // not set.
    EXPECT_EQ(CheckLogin(*s.dm, "anyone", ""), LoginOutcome::Admitted);
    EXPECT_EQ(CurrentLoginName, "kept");
}

TEST(Session, HNDigitFromSysVar)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    // A number is taken as given; text or an empty value falls back to 7.
    const std::pair<const char*, int> cases[] = {{"9", 9}, {"abc", 7}, {"", 7}};
    for (const auto& [value, digits] : cases) {
        s.db.exec(QString("REPLACE INTO sys_var (sys_name, sys_value) VALUES ('hn_digit', '%1')").arg(value));
        // Reset before each check so the value seen is the one CheckLogin read, even though the
        // login itself fails.
        HNDigit = 0;
        CheckLogin(*s.dm, "nobody", "");
        EXPECT_EQ(HNDigit, digits) << value;
    }
    s.db.exec("DELETE FROM sys_var WHERE sys_name='hn_digit'");
    CheckLogin(*s.dm, "nobody", "");
    EXPECT_EQ(HNDigit, 7);
    // With the row missing, the check uses 7 and creates the row.
    EXPECT_EQ(s.db.scalar("SELECT count(*) FROM sys_var WHERE sys_name='hn_digit'"), "1");  // created
}

// Makes the updater file beside the test program for as long as it lives.
struct UpdaterFile {
    // Members initialise in declaration order, so path is known before existed tests it.
    const QString path = UpdaterPath();
    const bool existed = QFile::exists(path);
    UpdaterFile()
    {
        QFile f(path);
        // An updater that was already there is neither touched nor removed by the destructor.
        if (!existed) f.open(QIODevice::WriteOnly);
    }
    ~UpdaterFile()
    {
        if (!existed) QFile::remove(path);
    }
};

TEST(Session, SmartUpdate)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    RecordingProcessLauncher launcher;
    CannedHttpServer server;
    UpdatePublisher publisher;
    SiteSettings::setValue("UPDATE_PUBLISHER_KEY", publisher.publicKeyHex());
    const QString url = server.url("/setup%20v2.exe");
    // The signed manifest is fetched from the download URL with ".manifest" appended.
    server.script("/setup%20v2.exe.manifest", {CannedReply::ok(publisher.manifest("installer", "99.0.0.0"))});
    const QString file = ProgramFileName();
    const QString current = ProgramFileVersion();
    auto publish = [&](const QString& version) {
        s.db.exec("DELETE FROM patch");
        // An empty version leaves the patch table with no row at all.
        if (!version.isEmpty())
            s.db.exec(QString("INSERT INTO patch VALUES ('%1', '%2', '%3')").arg(file, version, url));
    };

    publish("");  // no row
    EXPECT_FALSE(SmartUpdate(*s.dm, launcher, s.dialogs));
    publish(current);  // same version
    EXPECT_FALSE(SmartUpdate(*s.dm, launcher, s.dialogs));
    EXPECT_EQ(AppVersion, current);
    EXPECT_TRUE(launcher.launches.isEmpty());
    EXPECT_TRUE(s.dialogs.calls().isEmpty());
    // Neither case contacts the server, shows a dialog or starts anything: the manifest is fetched
    // only for a newer version.
    EXPECT_TRUE(server.requests().isEmpty());

    publish("99.0.0.0");
    // Runs only on machines without an updater; the message has two spaces before the path.
    if (!QFile::exists(UpdaterPath())) {
        EXPECT_FALSE(SmartUpdate(*s.dm, launcher, s.dialogs));
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Message), QStringList{"Not found file  " + UpdaterPath()});
    }
    UpdaterFile updater;
    EXPECT_TRUE(SmartUpdate(*s.dm, launcher, s.dialogs));
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].program, UpdaterPath());
    // The updater gets the download URL as its only argument.
    EXPECT_EQ(launcher.launches[0].args, QStringList{url});
    EXPECT_EQ(s.dialogs.lastText(), "New Version Update ");

    // An updater that does not start is reported and the login goes on.
    launcher.result = false;
    // A launch that fails makes SmartUpdate return false and shows exactly one error.
    EXPECT_FALSE(SmartUpdate(*s.dm, launcher, s.dialogs));
    EXPECT_EQ(s.dialogs.count(ScriptedDialogService::Error), 1);
}

// The online-user row: this hospital, the user who logged in and the clock's date and time,
// on the DW server (Thai text kept).
TEST(Session, RegisterOnlineUserWritesTheLoginToTheDw)
{
    REQUIRE_TEST_SERVER();
    DmEnvironment env;
    ScriptedDialogService dialogs;
    SinkRecorder sink;
    // Supplies the date and time written as online_date and online_time.
    FixedClock clock(QDateTime(QDate(2024, 12, 25), QTime(9, 30, 15)));
    TestDatabase main("dm", {"dm_hospital.sql"});
    TestDatabase dw("dmdw", {}, TestSchema::Dw);
    env.writeSettings(main.name());
    env.pointDwAt(dw.name());
    TKevraDM dm;
    dm.ConnectDatabase();
    ASSERT_TRUE(dm.Online());
    // Saved and restored so later tests see the globals as they were.
    const QString login = CurrentLoginName, name = CurrentUserName;
    CurrentLoginName = "nurse1";
    CurrentUserName = QStringLiteral("พยาบาล หนึ่ง");
    RegisterOnlineUser(dm);
    CurrentLoginName = login;
    CurrentUserName = name;
    EXPECT_EQ(QString::fromUtf8(dw.scalar("select concat_ws('|', hospcode, hospname, login, name, online_date, "
                                          "online_time) from kevmini_online_user")),
              QStringLiteral("10999|โรงพยาบาลทดสอบ|nurse1|พยาบาล หนึ่ง|2024-12-25|09:30:15"));
    EXPECT_EQ(dw.scalar("select count(*) from kevmini_online_user"), "1");
}

// Purlin starts nothing it cannot verify; Ravelle sees that first, says so and goes on
// instead of closing into the same refused update at every login.
TEST(Session, AnUpdateThatCannotBeVerifiedIsNotHandedOver)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    RecordingProcessLauncher launcher;
    CannedHttpServer server;
    UpdatePublisher publisher, stranger;
    UpdaterFile updater;
    struct Case {
        const char* name;
        // The marker is replaced by this publisher's real key; any other value, empty included, is
        // set as given.
        QString key;  // "<publisher>" for the right one
        QList<CannedReply> manifest;
        // Only the first character is tested: an empty reason means the update is expected to be
        // handed over.
        const char* why;  // "" when the update is handed over
    } cases[] = {
        {"verifiable", "<publisher>", {CannedReply::ok(publisher.manifest("x", "99.0.0.0"))}, ""},
        {"no publisher key", "", {CannedReply::ok(publisher.manifest("x", "99.0.0.0"))}, "UPDATE_PUBLISHER_KEY"},
        {"no signed manifest", "<publisher>", {CannedReply::error(404)}, "no signed manifest"},
        {"manifest unreachable", "<publisher>", {CannedReply::error(500)}, "could not be fetched"},
        {"signed by someone else", "<publisher>", {CannedReply::ok(stranger.manifest("x", "99.0.0.0"))}, "signature"},
        {"not newer than this program",
         "<publisher>",
         {CannedReply::ok(publisher.manifest("x", ProgramFileVersion()))},
         "not newer"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        s.dialogs.clear();
        SiteSettings::setValue("UPDATE_PUBLISHER_KEY", c.key == u"<publisher>" ? publisher.publicKeyHex() : c.key);
        // A fresh path per case keeps one case's scripted manifest from answering another.
        const QString path = QString("/u%1.exe").arg(++n);
        server.script(path + ".manifest", c.manifest);
        s.db.exec("DELETE FROM patch");
        s.db.exec(
            QString("INSERT INTO patch VALUES ('%1', '99.0.0.0', '%2')").arg(ProgramFileName(), server.url(path)));
        const bool handedOver = SmartUpdate(*s.dm, launcher, s.dialogs);
        EXPECT_EQ(handedOver, !*c.why);
        EXPECT_EQ(launcher.launches.size(), *c.why ? 0 : 1);
        if (*c.why) {
            const QStringList warnings = s.dialogs.texts(ScriptedDialogService::Warning);
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].contains("cannot be verified")) << warnings[0].toStdString();
            EXPECT_TRUE(warnings[0].contains(c.why)) << warnings[0].toStdString();
            // A refused update never shows the "New Version Update " message.
            EXPECT_FALSE(s.dialogs.texts(ScriptedDialogService::Message).contains("New Version Update "));
        }
    }
}

// The "Download" button hands over through the same routine as the automatic check.
TEST(Session, TheDownloadButtonStartsTheUpdaterTheSameWay)
{
    DmEnvironment env;
    ScriptedDialogService dialogs;
    RecordingProcessLauncher launcher;
    CannedHttpServer server;
    UpdatePublisher publisher;
    UpdaterFile updater;
    SiteSettings::setValue("UPDATE_PUBLISHER_KEY", publisher.publicKeyHex());
    server.script("/good.exe.manifest", {CannedReply::ok(publisher.manifest("x", "99.0.0.0"))});
    int exits = 0;
    // Counts exits instead of ending the test program; cleared at the end so later tests do not
    // call into this test's locals.
    ExitProgramHook = [&] { ++exits; };
    TCheckNewVersionForm form;

    // An empty URL produces no warning; the single warning counted below comes from the unscripted
    // route.
    form.DLUrl->setText("");  // nothing to download: nothing happens
    form.SeSkinButton2->click();
    form.DLUrl->setText(server.url("/unsigned.exe"));
    form.SeSkinButton2->click();
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(launcher.launches.isEmpty());
    ASSERT_EQ(dialogs.count(ScriptedDialogService::Warning), 1);
    EXPECT_TRUE(dialogs.lastText().contains("no signed manifest"));

    form.DLUrl->setText(server.url("/good.exe"));
    form.SeSkinButton2->click();
    // The program exits only after the updater has been started.
    EXPECT_EQ(exits, 1);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].args, QStringList{server.url("/good.exe")});
    ExitProgramHook = nullptr;
}

TEST(Session, AutoSetKeepsTheFileUnlessTheReplyIsAGoodSettingsFile)
{
    DmEnvironment env;
    CannedHttpServer server;
    const QString path = env.iniPath();
    const QByteArray original = "[SECURITY]\r\nDB_SERVER=old-server\r\nDB_NAME=kev\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // AutoSet receives the host without the scheme and builds the request URL itself.
    const QString host = server.url("").mid(QString("http://").size());
    const QString route = "/config/Kevmini-WIN32.ini";
    const QByteArray longer =
        "[SECURITY]\nDB_SERVER=10.0.0.5\nDB_NAME=\xA1\xD2\xC3\nDB_PORT=3306\nPADDING=xxxxxxxxxxxx\n";
    const QByteArray shorter = "[SECURITY]\nDB_SERVER=10.0.0.6\n";
    // One reply is used per call, in this order, which is why five calls reach the route.
    server.script(route,
                  {CannedReply::error(500), CannedReply::ok("short"), CannedReply::ok("<html>no settings here</html>"),
                   CannedReply::ok(longer), CannedReply::ok(shorter)});

    EXPECT_FALSE(AutoSetConnectionSettings(host, path));  // 500
    EXPECT_FALSE(AutoSetConnectionSettings(host, path));  // 10 characters or fewer
    EXPECT_FALSE(AutoSetConnectionSettings(host, path));  // no SECURITY section
    // None of the three bad replies changes a byte of the existing file.
    EXPECT_EQ(readAll(path), original);

    EXPECT_TRUE(AutoSetConnectionSettings(host, path));
    // A good reply is stored with CRLF line endings.
    EXPECT_EQ(readAll(path), QByteArray(longer).replace("\n", "\r\n"));
    // The mask covers the group and other permission bits; all of them must be clear.
    EXPECT_EQ(int(QFile::permissions(path) & 0x0077), 0) << "others may read the settings file";
    EXPECT_EQ(ReadConnectionSettings(path).database, QString::fromUtf8("การ"));
    EXPECT_TRUE(AutoSetConnectionSettings(host, path));
    // The shorter reply replaces the whole file, so nothing of the longer one remains.
    EXPECT_EQ(readAll(path), QByteArray(shorter).replace("\n", "\r\n"));  // no tail of the longer file
    EXPECT_EQ(server.count(route), 5);

    // An empty host throws rather than returning false.
    EXPECT_THROW(AutoSetConnectionSettings("", path), std::exception);
}

// The settings file holds the encrypted database password: only its owner reads it, also
// when it was created readable by others.
TEST(Session, TheSettingsFileIsWrittenOwnerOnly)
{
    DmEnvironment env;
    SiteSettings::setValue("CIPHER_PASSPHRASE", kPhrase);
    const QString path = env.iniPath();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SECURITY]\r\n");
    }
    // Makes the file readable by others first, so the check below shows the write removes
    // permissions that were already there.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));
    ConnectionSettings settings;
    settings.host = "db1";
    settings.password = "s3cret";
    WriteConnectionSettings(path, settings);
    // The password survives the round trip through encryption with the site passphrase.
    EXPECT_EQ(ReadConnectionSettings(path).password, "s3cret");
    EXPECT_EQ(int(QFile::permissions(path) & 0x0077), 0) << "others may read the database password";
}

TEST(Session, LoginDialogAcceptsAUserAndAsksAgainOnAMistake)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    s.setPassword("nurse1", "secret");
    QStringList spoken;
    QString status;
    LoginSink.agentSpeak = [&](const QString& text, const QString& animation, bool) {
        spoken << text + "|" + animation;
    };
    LoginSink.setUserStatus = [&](const QString& name) { status = name; };

    TLoginForm login;
    login.UserNameEdit->setText("nurse1");
    login.PasswordEdit->setText("wrong");
    // A wrong password rejects the dialog, clears only the password and speaks a suggestion.
    login.OKButtonClick();
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_TRUE(login.PasswordEdit->text().isEmpty());
    EXPECT_EQ(login.UserNameEdit->text(), "nurse1");
    EXPECT_EQ(spoken, QStringList{"ลองดูใหม่ซิ|Suggest"});

    login.PasswordEdit->setText("secret");
    login.OKButtonClick();
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(status, "พยาบาล หนึ่ง");
    EXPECT_TRUE(s.dialogs.calls().isEmpty());
    // Resets the sink so no later test calls lambdas that capture this test's locals.
    LoginSink = LoginSinkT{};
}

namespace {
// Answers the login dialog whenever it runs modally: each entry is a (user, password) pair
// typed and confirmed with OK, or an empty user for Cancel.
class LoginDialogDriver {
public:
    using Answer = std::pair<QString, QString>;
    // Polls every 5 ms from the event loop that a modal dialog runs, so answers arrive while the
    // dialog blocks the caller.
    LoginDialogDriver(std::initializer_list<Answer> answers) : m_answers(answers)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    size_t left() const { return m_answers.size(); }

private:
    void poll()
    {
        // Does nothing until a login form is the active modal widget, and stops acting once the
        // answers run out.
        auto* login = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
        if (!login || m_answers.empty()) return;
        const auto [user, password] = m_answers.front();
        m_answers.pop_front();
        // An empty user stands for Cancel; the password of that entry is ignored.
        if (user.isEmpty()) {
            login->CancelButton->click();
            return;
        }
        login->UserNameEdit->setText(user);
        login->PasswordEdit->setText(password);
        login->OKButton->click();
    }
    std::deque<Answer> m_answers;
    // Destroyed with the driver, which stops the polling.
    QTimer m_timer;
};
}  // namespace

TEST(Session, LoginSequenceRunsWholeThroughTheSink)
{
    REQUIRE_TEST_SERVER();
    LoginSession s;
    s.setPassword("nurse1", "secret");
    // Cleared so the check below shows that the sequence itself sets the hospital code.
    HospitalCode.clear();
    QStringList titles, spoken;
    int cancelled = 0, exited = 0;
    LoginSink.setTitle = [&](const QString& t) { titles << t; };
    LoginSink.agentSpeak = [&](const QString& text, const QString& animation, bool) {
        spoken << text + "|" + animation;
    };
    LoginSink.loginCancelled = [&] { ++cancelled; };
    LoginSink.exitForUpdate = [&] { ++exited; };
    const QString fullTitle = ":: Ravelle :: " + ProgramFileVersion();

    {
        // The driver lives only for this call, so leftover answers cannot reach a later dialog.
        LoginDialogDriver driver{{"nurse1", "wrong"}, {"nurse1", "secret"}};
        RunLoginSequence(nullptr);
        // Both answers are used: after the wrong password the sequence shows the dialog again.
        EXPECT_EQ(driver.left(), 0u);
    }
    ASSERT_EQ(spoken.size(), 2);
    EXPECT_EQ(spoken[0], "ลองดูใหม่ซิ|Suggest");
    // The spoken greeting ends with the user's name and the animation.
    EXPECT_TRUE(spoken[1].endsWith("พยาบาล หนึ่ง|getartsy")) << spoken[1].toStdString();
    EXPECT_EQ(titles.last(), fullTitle);
    EXPECT_EQ(HospitalCode, "10999");

    // A change of user sets the title whole again: the version appears once.
    {
        LoginDialogDriver driver{{"nurse1", "secret"}};
        RunLoginSequence(nullptr);
    }
    // Logging in again sets the whole title once more, so the version is not appended a second
    // time.
    EXPECT_EQ(titles.last(), fullTitle);

    // Cancel asks the main window to close; nothing else happens.
    spoken.clear();
    {
        LoginDialogDriver driver{{"", ""}};
        RunLoginSequence(nullptr);
    }
    // Cancel only reports the cancellation: no exit for an update, nothing spoken, no problem
    // dialogs.
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(exited, 0);
    EXPECT_TRUE(spoken.isEmpty());
    EXPECT_TRUE(s.dialogs.problems().isEmpty());
    // Resets the sink for the same reason as in the dialog test.
    LoginSink = LoginSinkT{};
}
