// The demo set-up on the private server, then the program's own way in: the settings file it
// wrote, the data module and the login check with a demo user.
#include "app/DemoSetup.h"
#include "core/KevraDMU.h"
#include "core/Session.h"
#include "platform/data/Connection.h"
#include "platform/office/DbfTable.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "tests/app/DemoTestSupport.h"

#include <QFile>
#include <QRegularExpression>

namespace {

LoginOutcome loginWith(const QString& user, const QString& password)
{
    TKevraDM dm;
    dm.ConnectDatabase();
    EXPECT_TRUE(dm.Online());  // the demo's own DW server
    return CheckLogin(dm, user, password);
}

// Tables, columns and indexes of a database, one line each.
QStringList shapeOf(Connection& c, const QString& database)
{
    QStringList out;
    const DataPacket columns =
        c.query("select concat_ws(' ', table_name, column_name, column_type, is_nullable, ifnull(column_default, '-')) "
                "from information_schema.columns where table_schema = ? order by table_name, ordinal_position",
                {database});
    for (int r = 0; r < columns.rowCount(); ++r) out << columns.value(r, 0).toString();
    const DataPacket indexes = c.query("select concat_ws(' ', table_name, index_name, non_unique, seq_in_index, "
                                       "column_name) from information_schema.statistics where table_schema = ? "
                                       "order by table_name, index_name, seq_in_index",
                                       {database});
    for (int r = 0; r < indexes.rowCount(); ++r) out << indexes.value(r, 0).toString();
    return out;
}

}  // namespace

TEST(DemoSetup, TheDemoDatabaseHasTheTablesOfEveryTestDatabase)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    const DemoSetupOptions o = demoServerOptions();
    DemoDropAtEnd drop{o};
    DemoSetup::run(o);
    TestDatabase tests("schema");
    Connection admin(DemoSetup::adminParams(o));
    const QStringList demo = shapeOf(admin, o.database);
    EXPECT_GT(demo.size(), 100);
    EXPECT_TRUE(demo.contains("accessoperation rightname varchar(150) NO -")) << demo.join('\n').toStdString();
    EXPECT_EQ(demo, shapeOf(admin, tests.name()));
}

TEST(DemoSetup, SetsUpTheDatabaseAndTheProgramLogsInWithADemoUser)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    const DemoSetupOptions o = demoServerOptions();
    DemoDropAtEnd drop{o};

    const DemoSetupResult first = DemoSetup::run(o);
    EXPECT_TRUE(first.databaseCreated);
    EXPECT_TRUE(first.passPhraseCreated);
    EXPECT_TRUE(first.passwordsSet);
    EXPECT_EQ(first.settingsFile, data.path() + "/Kevmini-WIN32.ini");

    // Secrets: owner-only files, a 25-character pass phrase, and the
    // database password only in its encrypted form.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& f : {first.siteFile, first.settingsFile}) {
        EXPECT_TRUE(QFile::permissions(f).testFlag(QFileDevice::ReadOwner)) << f.toStdString();
        EXPECT_FALSE(QFile::permissions(f) & others) << f.toStdString();
    }
    const QString phrase = SiteSettings::value("CIPHER_PASSPHRASE");
    EXPECT_EQ(phrase.size(), 25);
    // The demo's DW server: a second database, reached by an account of its own.
    EXPECT_EQ(SiteSettings::value("DW_DATABASE"), o.database + "_dw");
    EXPECT_EQ(SiteSettings::value("DW_USER"), o.account + "_dw");
    // The TTM import has the outside program's visit file to read.
    {
        DbfTable visits;
        visits.open(SiteSettings::value("TTM_FOLDER") + "/OPDVISIT.DBF");
        EXPECT_EQ(visits.recordCount(), 6);
    }
    EXPECT_EQ(SiteSettings::value("DW_PASSWORD").size(), 24);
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
        // The user manager's lists show every right a demo user or group holds.
        const QStringList listed = dm.GetListFromQuery("select rightname from accessoperation");
        const QStringList held = dm.GetListFromQuery("select accessright from opduser union all "
                                                     "select accessright from opdgroup");
        static const QRegularExpression right(QStringLiteral("\\[([^\\[\\]]+)\\]"));
        for (const QString& text : held)
            for (auto it = right.globalMatch(text); it.hasNext();) {
                const QString name = it.next().captured(1);
                EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is held but not listed";
            }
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
    DataFolderScope data;
    DemoSetupOptions o = demoServerOptions();
    DemoDropAtEnd drop{o};

    DemoSetupOptions bad = o;
    bad.database = "demo`; drop database mysql; -- ";
    EXPECT_THROW(DemoSetup::run(bad), std::exception);
    bad = o;
    bad.account = "x'@'%";
    EXPECT_THROW(DemoSetup::run(bad), std::exception);

    // A database of that name that is not the demo's is left alone unless reset.
    {
        Connection admin(DemoSetup::adminParams(o));
        admin.execute(QString("CREATE DATABASE `%1`").arg(o.database));
    }
    EXPECT_THROW(DemoSetup::run(o), std::exception);
    o.reset = true;
    EXPECT_TRUE(DemoSetup::run(o).databaseCreated);
}
