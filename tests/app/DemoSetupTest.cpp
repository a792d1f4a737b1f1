// The demo set-up on the private server, then the program's own way in: the settings file it
// wrote, the data module and the login check with a demo user.
#include "app/DemoSetup.h"
#include "core/KevraDMU.h"
#include "core/Session.h"
#include "platform/data/Connection.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// The data folder is a temporary one for the whole test, set before anything reads it.
class DataDirScope {
public:
    DataDirScope() : old_(qgetenv("RAVELLE_DATA_DIR")) { qputenv("RAVELLE_DATA_DIR", dir_.path().toUtf8()); }
    ~DataDirScope()
    {
        if (old_.isEmpty())
            qunsetenv("RAVELLE_DATA_DIR");
        else
            qputenv("RAVELLE_DATA_DIR", old_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

DemoSetupOptions serverOptions()
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    DemoSetupOptions o;
    o.host = TestServer::host();
    o.port = TestServer::port();
    o.socket = TestServer::socket();
    o.adminUser = TestServer::user();
    o.adminPassword = TestServer::password();
    o.database = QStringLiteral("rt_demo_") + id;
    o.account = QStringLiteral("rvd_") + id;
    o.today = QDate(2026, 12, 14);
    return o;
}

struct DropAtEnd {
    DemoSetupOptions o;
    ~DropAtEnd()
    {
        try {
            DemoSetup::dropDemo(o);
        } catch (...) {}
    }
};

LoginOutcome loginWith(const QString& user, const QString& password)
{
    TKevraDM dm;
    dm.ConnectDatabase();
    EXPECT_FALSE(dm.Online());  // no DW server in the demo
    return CheckLogin(dm, user, password);
}

}  // namespace

TEST(DemoSetup, SetsUpTheDatabaseAndTheProgramLogsInWithADemoUser)
{
    REQUIRE_TEST_SERVER();
    DataDirScope data;
    const DemoSetupOptions o = serverOptions();
    DropAtEnd drop{o};

    const DemoSetupResult first = DemoSetup::run(o);
    EXPECT_TRUE(first.databaseCreated);
    EXPECT_TRUE(first.passPhraseCreated);
    EXPECT_TRUE(first.passwordsSet);
    EXPECT_EQ(first.settingsFile, data.path() + "/Kevmini-WIN32.ini");

    // Secrets: owner-only files, a 25-character pass phrase, no DW account, and the
    // database password only in its encrypted form.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& f : {first.siteFile, first.settingsFile}) {
        EXPECT_TRUE(QFile::permissions(f).testFlag(QFileDevice::ReadOwner)) << f.toStdString();
        EXPECT_FALSE(QFile::permissions(f) & others) << f.toStdString();
    }
    const QString phrase = SiteSettings::value("CIPHER_PASSPHRASE");
    EXPECT_EQ(phrase.size(), 25);
    EXPECT_TRUE(SiteSettings::value("DW_HOST").isEmpty());
    IniFile ini(first.settingsFile);
    EXPECT_EQ(ini.readString("SECURITY", "DB_SERVER"), "127.0.0.1");
    EXPECT_EQ(ini.readString("SECURITY", "DB_NAME"), o.database);
    EXPECT_EQ(ini.readString("SECURITY", "USERNAME"), o.account);
    EXPECT_EQ(ini.readInteger("SECURITY", "DB_PORT"), o.port);
    EXPECT_EQ(ini.readString("SECURITY", "PROTOCOL"), "mysql-4.1");
    const QString storedPassword = ini.readString("SECURITY", "PASSWORD");
    EXPECT_FALSE(KevraDMU::DecryptString(storedPassword).isEmpty());
    QFile raw(first.settingsFile);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains(KevraDMU::DecryptString(storedPassword).toLatin1()));

    CurrentUserName.clear();
    EXPECT_EQ(loginWith("nurse", "nurse"), LoginOutcome::Success);
    EXPECT_EQ(CurrentUserName, QStringLiteral("พยาบาล มาลี ศรีสุข"));
    EXPECT_EQ(loginWith("admin", "nurse"), LoginOutcome::WrongPassword);

    // The program's account reads Thai text as it was generated and is kept to its database.
    {
        TKevraDM dm;
        dm.ConnectDatabase();
        EXPECT_EQ(dm.GetSQLData("select hospitalname from opdconfig").toString(), QStringLiteral("โรงพยาบาลสาธิตราเวล"));
        EXPECT_EQ(dm.GetSQLData("select count(*) from patient").toLongLong(), 320);
        EXPECT_THROW(dm.GetSQLData("select count(*) from mysql.user"), DataError);
    }

    // A later run keeps the data, the pass phrase, changed passwords and the account's password.
    {
        TKevraDM dm;
        dm.ConnectDatabase();
        dm.GetMainConnection().execute("update opduser set password = ? where loginname = 'doctor'",
                                       {KevraDMU::EncryptString("changed")});
        dm.GetMainConnection().execute("delete from patient where hn = '0000001'");
    }
    const DemoSetupResult second = DemoSetup::run(o);
    EXPECT_FALSE(second.databaseCreated);
    EXPECT_FALSE(second.passPhraseCreated);
    EXPECT_FALSE(second.passwordsSet);
    EXPECT_EQ(SiteSettings::value("CIPHER_PASSPHRASE"), phrase);
    EXPECT_EQ(IniFile(second.settingsFile).readString("SECURITY", "PASSWORD"), storedPassword);
    EXPECT_EQ(loginWith("doctor", "changed"), LoginOutcome::Success);
    EXPECT_EQ(loginWith("doctor", "doctor"), LoginOutcome::WrongPassword);
    {
        TKevraDM dm;
        dm.ConnectDatabase();
        EXPECT_EQ(dm.GetSQLData("select count(*) from patient").toLongLong(), 319);
    }

    // --reset loads the data afresh and gives the demo passwords back.
    DemoSetupOptions again = o;
    again.reset = true;
    const DemoSetupResult third = DemoSetup::run(again);
    EXPECT_TRUE(third.databaseCreated);
    EXPECT_EQ(loginWith("doctor", "doctor"), LoginOutcome::Success);
}

TEST(DemoSetup, RefusesNamesThatAreNotPlainAndForeignDatabases)
{
    REQUIRE_TEST_SERVER();
    DataDirScope data;
    DemoSetupOptions o = serverOptions();
    DropAtEnd drop{o};

    DemoSetupOptions bad = o;
    bad.database = "demo`; drop database mysql; -- ";
    EXPECT_THROW(DemoSetup::run(bad), std::exception);
    bad = o;
    bad.account = "x'@'%";
    EXPECT_THROW(DemoSetup::run(bad), std::exception);

    // A database of that name that is not the demo's is left alone unless reset.
    {
        ConnectionParams p;
        p.host = o.host;
        p.port = o.port;
        p.socket = o.socket;
        p.user = o.adminUser;
        p.password = o.adminPassword;
        Connection admin(p);
        admin.execute(QString("CREATE DATABASE `%1`").arg(o.database));
    }
    EXPECT_THROW(DemoSetup::run(o), std::exception);
    o.reset = true;
    EXPECT_TRUE(DemoSetup::run(o).databaseCreated);
}
