// The data module against the private MariaDB: connect and settings, queries, applies with
// their retry, log lines and tracking, key counters, codes and the scratch requests.
#include <gtest/gtest.h>

#include "core/KevraDMU.h"
#include "core/RemoteData.h"
#include "core/znbdmU.h"
#include "tests/support/DataModuleSession.h"
#include "tests/support/TestConnection.h"

#include <QTcpServer>
#include <QThread>
#include <latch>
#include <set>

namespace {

// ---------------------------------------------------------------------------------------
// Connect and settings

TEST(DmConnect, SettingsFileDefaults)
{
    DmEnvironment env;
    ScriptedDialogService dialogs;
    {
        // The IniFile lives in its own block, so it is destroyed before the module opens the same
        // file.
        IniFile ini(env.iniPath());
        ini.writeString("SECURITY", "DB_SERVER", "db.example");
        ini.writeString("SECURITY", "DB_NAME", "kev");
    }
    TKevraDM dm;
    EXPECT_EQ(dm.IniFileName, env.iniPath());
    dm.ConnectDatabase();
    const ConnectionParams& p = dm.GetMainConnection().params();
    EXPECT_EQ(p.port, 3306);
    EXPECT_EQ(p.protocol, "mysql-4.1");
    EXPECT_EQ(p.host, "db.example");
    EXPECT_EQ(p.database, "kev");
    EXPECT_TRUE(p.compress);
    EXPECT_FALSE(dm.GetMainConnection().isOpen());  // opens with its first statement
}

TEST(DmConnect, StoredPasswordIsDecryptedWithTheSitePassPhrase)
{
    REQUIRE_TEST_SERVER();
    DmEnvironment env;
    ScriptedDialogService dialogs;
    TestDatabase db("dm", {"dm_hospital.sql"});
    // The account name ends with the last eight characters of the database name, so each test
    // database gets its own account.
    const QString user = "dm_" + db.name().right(8);
    // The host is written as %% and replaced by the MySQL any-host wildcard only after arg() has
    // filled the placeholders.
    db.exec(QString("CREATE USER '%1'@'%%' IDENTIFIED BY 's3cret-9x'").arg(user).replace("%%", "%"));
    db.exec(QString("GRANT ALL ON `%1`.* TO '%2'@'%%'").arg(db.name(), user).replace("%%", "%"));
    // DropUser removes the account when the test leaves, also after a failed assertion or an
    // exception. It is declared after db, so it is destroyed first, while the database connection
    // it uses still exists.
    struct DropUser {
        TestDatabase& db;
        QString user;
        ~DropUser() { db.exec(QString("DROP USER '%1'@'%%'").arg(user).replace("%%", "%")); }
    } dropUser{db, user};
    env.writeSettings(db.name());
    SiteSettings::setValue("CIPHER_PASSPHRASE", "abcdefghijklmnopqrstuvwxy");
    IniFile ini(env.iniPath());
    ini.writeString("SECURITY", "USERNAME", user);
    ini.writeString("SECURITY", "PASSWORD", KevraDMU::EncryptString("s3cret-9x"));
    TKevraDM dm;
    dm.ConnectDatabase();
    // 10999 is the hospital code from dm_hospital.sql; reading it proves the module logged in as
    // the new account with the decrypted password.
    EXPECT_EQ(dm.GetSQLData("select hospitalcode from opdconfig").toString(), "10999");
    // Without the pass phrase the stored password cannot be read: a clear error, no guess.
    SiteSettings::setValue("CIPHER_PASSPHRASE", "");
    EXPECT_THROW(dm.ConnectDatabase(), DataError);
}

TEST(DmConnect, DwOfflineWithoutHostAndOnClosedPort)
{
    DmEnvironment env;
    ScriptedDialogService dialogs;
    SinkRecorder sink;
    // These settings give the module no DW host, so ConnectDatabase leaves the DW side offline
    // instead of failing.
    env.writeSettings("none");
    TKevraDM dm;
    dm.ConnectDatabase();
    EXPECT_FALSE(dm.Online());
    // The sink records each online state as "state:text"; exactly one Offline report is expected.
    EXPECT_EQ(sink.online, QStringList{"0:Offline"});
    EXPECT_THROW(dm.GetDataSetDW("select 1"), DataError);

    // A port nobody listens on: refused at once, still "Offline", no message box.
    QTcpServer probe;
    // Listening on any free local port and closing it again yields a port number with nobody
    // behind it, so the connect attempt is refused at once instead of waiting for a timeout.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    SiteSettings::setValue("DW_HOST", "127.0.0.1");
    SiteSettings::setValue("DW_PORT", QString::number(closedPort));
    dm.ConnectDatabase();
    EXPECT_FALSE(dm.Online());
    EXPECT_EQ(sink.online.last(), "0:Offline");
    // Even when it cannot connect, the DW connection carries its fixed parameters: a 5 second
    // connect timeout, its database name and its user.
    EXPECT_EQ(dm.DWConnection().params().connectTimeoutSeconds, 5);
    EXPECT_EQ(dm.DWConnection().params().database, "movelan_db");
    EXPECT_EQ(dm.DWConnection().params().user, "movelan_user");
    // Going offline is reported only through the sink and never through a dialog.
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST(DmConnect, DwOnlineAndItsRoutines)
{
    REQUIRE_TEST_SERVER();
    DmEnvironment env;
    ScriptedDialogService dialogs;
    SinkRecorder sink;
    TestDatabase main("dm", {"dm_hospital.sql"});
    TestDatabase dw("dmdw", {"dm_hospital.sql"}, TestSchema::Dw);
    env.writeSettings(main.name());
    env.pointDwAt(dw.name());
    TKevraDM dm;
    dm.ConnectDatabase();
    ASSERT_TRUE(dm.Online());
    EXPECT_EQ(sink.online, QStringList{"1:Online"});

    // The main database's clinic is renamed, so a DW read that still returns the fixture name
    // proves GetSQLDataDW reads from the DW database and not from main.
    main.exec("UPDATE clinic SET name='main' WHERE clinic='001'");
    EXPECT_EQ(dm.GetSQLDataDW("select name from clinic where clinic=\"001\"").toString(),
              QString::fromUtf8("คลินิกเบาหวาน"));
    // A query with no row gives a null value, not an empty string.
    EXPECT_TRUE(dm.GetSQLDataDW("select name from clinic where clinic=\"999\"").isNull());
    // A statement runs once.
    EXPECT_TRUE(dm.GetDataSetDW("insert into serial (name,serial_no) values (\"dw_once\",5)").isNull());
    // One row with this name shows that the insert was sent exactly once.
    EXPECT_EQ(dw.scalar("select count(*) from serial where name='dw_once'"), "1");

    // Counters: the DW has no get_serialnumber, so it counts through its table under a lock,
    // whatever the main connection does.
    HasSerialFunction = true;
    EXPECT_EQ(dm.GetSerialNumberDW("risk_id"), 42);
    EXPECT_EQ(dm.GetSerialNumberDW("new_dw_id"), 1);
    EXPECT_EQ(dm.GetSerialNumberDW("empty_id"), 1);
    // HasSerialFunction is a global, so it is switched back before other code reads it.
    HasSerialFunction = false;
    EXPECT_EQ(dw.scalar("select serial_no from serial where name='risk_id'"), "42");

    // Apply on the DW: no tracking, no memo line; the pass-2 failure is counted.
    ClientDataSet ds;
    // Row 1 is edited in memory, then deleted on the server behind the dataset's back, then row 2
    // is edited. The apply below therefore has one change that cannot find its row.
    ds.setData(dm.GetDataSetDW("select * from village order by village_id"));
    ds.edit();
    ds.setValue("village_name", "dw");
    ds.post();
    dw.exec("DELETE FROM village WHERE village_id=1");
    ds.next();
    ds.edit();
    ds.setValue("village_name", "dw2");
    ds.post();
    // The return value is the number of changes that failed: only the edit of the deleted row 1.
    EXPECT_EQ(dm.UpdateDeltaDW(ds.delta(), "select * from village limit 0"), 1);
    EXPECT_EQ(QString::fromUtf8(dw.scalar("select village_name from village where village_id=2")), "dw2");
    // DW applies write neither tracking rows nor memo lines, even when a change fails.
    EXPECT_EQ(dw.scalar("select count(*) from pcu_dw_track"), "0");
    EXPECT_TRUE(sink.memo.isEmpty());
}

TEST(DmConnect, SqliteStartStatementsAndDatabaseKind)
{
    DmEnvironment env;
    ScriptedDialogService dialogs;
    const QString file = env.dataDir.path() + "/kev.db";
    {
        IniFile ini(env.iniPath());
        ini.writeString("SECURITY", "DB_NAME", file);
        ini.writeString("SECURITY", "PROTOCOL", "sqlite-3");
    }
    TKevraDM dm;
    // Sets the global module pointer to this stack object for the test's duration; it is reset at
    // the end so later code does not see a pointer to a destroyed module.
    KevraDM = &dm;
    dm.ConnectDatabase();
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(dm.GetSQLData("PRAGMA synchronous").toInt(), 0);
    EXPECT_EQ(dm.GetSQLData("PRAGMA cache_size").toInt(), 50000);
    // SQLite escaping: quotes doubled; a typed value comes back as typed.
    dm.Kevra_GetDataSet("create table t (a varchar(50))");
    // The value mixes a single quote, double quotes, a backslash and Thai text. EscapeSQLString
    // must keep it one double-quoted literal whose characters come back unchanged.
    const QString typed = QString::fromUtf8(R"(O'Neil "Jr" \ ผู้ป่วย)");
    dm.Kevra_GetDataSet("insert into t values (\"" + EscapeSQLString(typed) + "\")");
    EXPECT_EQ(dm.GetSQLData("select a from t").toString(), typed);
    // Typed text that looks like the dialect's rewrites stays as typed, escaped or bound.
    for (const QString& v : {QStringLiteral("concat(a,b) rtrim(x) substring(y) a^^b"), QStringLiteral("^^\"^")}) {
        EXPECT_EQ(dm.GetSQLData("select \"" + EscapeSQLString(v) + "\"").toString(), v);
        // The bound form passes the value through the ? placeholder; substring to 1000 characters
        // returns it whole.
        EXPECT_EQ(dm.GetSQLData("select substring(?, 1, 1000)", {v}).toString(), v);
    }
    // Counters without the server function: through table serial in one transaction.
    dm.Kevra_GetDataSet("create table serial (name varchar(150) primary key, serial_no int)");
    EXPECT_EQ(dm.GetSerialNumber("x_id"), 1);
    EXPECT_EQ(dm.GetSerialNumber("x_id"), 2);
    KevraDM = nullptr;
}

TEST(DmSettings, LoadSystemSettingsFromTheTables)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // A login name is set before the settings load and cleared at the end, so later tests start
    // without a login.
    CurrentLoginName = "nurse1";
    // Cleared first, so the expected "40" can only come from this load and not from an earlier
    // test.
    HospitalChangwat.clear();
    s.dm->LoadSystemSettings();
    EXPECT_EQ(HospitalCode, "10999");
    EXPECT_EQ(VisitHospCode, "10999");
    EXPECT_EQ(HospitalChangwat, "40");
    EXPECT_EQ(HospitalAmphur, "12");
    EXPECT_EQ(HospitalTambon, "05");
    EXPECT_EQ(HNDigit, 7);  // "hn_digit" missing: created empty
    // The missing setting gets a row with a null value, and HNDigit keeps 7.
    EXPECT_EQ(s.scalar("select count(*) from sys_var where sys_name='hn_digit' and sys_value is null"), "1");
    EXPECT_EQ(DBType, "MySQL");
    EXPECT_EQ(DMClinicCode, "001");
    // The drug income codes come back as a quoted, comma-separated list for SQL, while
    // DrugIncomeList holds the bare code.
    EXPECT_EQ(DrugIncomeCodes, "\"03\",\"04\"");
    EXPECT_EQ(DrugIncomeList, "03");
    // An empty list is returned as a pair of double quotes rather than as nothing.
    EXPECT_EQ(NonDrugIncomeCodes, "\"\"");
    EXPECT_EQ(NonDrugAccountIncome, "\"03\"");
    EXPECT_FALSE(UseDrugAccountIncome);
    EXPECT_EQ(NurseServiceIncome, "17");
    EXPECT_EQ(Group14Income, "12");
    EXPECT_EQ(UserDoctorCode, "0123");
    EXPECT_EQ(HNStyle, 2);
    EXPECT_EQ(VNLockAge, 3);
    EXPECT_TRUE(UseSOAP);
    EXPECT_EQ(SOAPBaseURL, "http://127.0.0.1:9");
    // The remote host and port are separate settings; the port is not the one in the SOAP URL.
    EXPECT_EQ(s.dm->RemoteHost, "127.0.0.1");
    EXPECT_EQ(s.dm->RemotePort, "8090");
    // The function had to be created: this run counts through it.
    EXPECT_TRUE(HasSerialFunction);
    // Streaming the last dialog text makes an unexpected message box visible in the failure
    // output.
    EXPECT_TRUE(s.dialogs.calls().isEmpty()) << s.dialogs.lastText().toStdString();

    // Second login: the function answers, so it is left alone and the table is used.
    s.db.exec("UPDATE sys_var SET sys_value='9' WHERE sys_name='hn_digit'");
    s.db.exec("UPDATE sys_var SET sys_value=' \"05\" ' WHERE sys_name='non_drug_account_income'");
    s.dm->LoadSystemSettings();
    EXPECT_FALSE(HasSerialFunction);
    EXPECT_EQ(HNDigit, 9);
    EXPECT_EQ(NonDrugAccountIncome, "05");
    EXPECT_TRUE(UseDrugAccountIncome);
    EXPECT_TRUE(s.dialogs.calls().isEmpty());
    CurrentLoginName.clear();
}

TEST(DmSettings, RemoteFunctionsChosenSayOnceThatTheCentralServiceIsReachedThroughSoap)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The notice flag is a global that makes the notice appear once per process; it is reset here
    // so the first notice can be seen, and reset again at the end.
    RemoteFunctionFormNoticeSaid = false;
    s.dm->LoadSystemSettings();  // SOAP chosen: nothing to say
    EXPECT_FALSE(s.sink.memo.contains(RemoteFunctionFormNotice()));
    // Turning SOAP off should make the next load write the notice to the memo.
    s.db.exec("UPDATE sys_var SET sys_value='N' WHERE sys_name='PCU_USE_SOAP'");
    s.dm->LoadSystemSettings();
    s.dm->LoadSystemSettings();  // a second login says nothing more
    EXPECT_FALSE(UseSOAP);
    // Two loads with SOAP off still give exactly one memo line.
    EXPECT_EQ(s.sink.memo.count(RemoteFunctionFormNotice()), 1);
    EXPECT_TRUE(RemoteFunctionFormNotice().contains("SOAP") &&
                RemoteFunctionFormNotice().contains("\"PCU_USE_SOAP\" = \"Y\""));
    EXPECT_TRUE(s.dialogs.calls().isEmpty());
    RemoteFunctionFormNoticeSaid = false;
}

TEST(DmSettings, SerialFunctionIsNeverDroppedForOtherErrors)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    s.dm->LoadSystemSettings();  // creates the function
    // Without the serial table the existing function fails when it is called.
    s.db.exec("DROP TABLE serial");
    s.dm->LoadSystemSettings();  // the function fails, but it exists
    // The failure is reported by exactly one message box with this text.
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Message),
              QStringList{"Fatal error : SerialNumber function error"});
    // The function is still there: a failing call must not make the module drop it.
    EXPECT_EQ(s.scalar("select count(*) from information_schema.routines where routine_schema=database() "
                       "and routine_name='get_serialnumber'"),
              "1");
}

TEST(DmSettings, SysVarReadWrite)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // Reading an unknown variable returns an empty string and also creates its row, as the count
    // shows.
    EXPECT_EQ(GetSysVar("Last_Full_Backup"), "");
    EXPECT_EQ(s.scalar("select count(*) from sys_var where sys_name='Last_Full_Backup'"), "1");
    // The value has double quotes, an apostrophe and Thai text, and must come back exactly as
    // stored.
    const QString value = QString::fromUtf8("2567-01-05 \"สำรอง\" ครบ's");
    SetSysVar("Last_Full_Backup", value);
    EXPECT_EQ(GetSysVar("Last_Full_Backup"), value);
    // Setting a variable that does not exist creates it.
    SetSysVar("new_setting", "x");
    EXPECT_EQ(GetSysVar("new_setting"), "x");
}

TEST(DmSettings, TypedNamesStayWhatWasTyped)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The name contains a double quote and is stored under that exact name.
    SetSysVar("a\"b", "quote");
    // "^^" typed by a user is two carets, not the translation's double quote.
    EXPECT_EQ(GetSysVar("a^^b"), "");
    SetSysVar("a^^b", "carets");
    EXPECT_EQ(GetSysVar("a\"b"), "quote");
    EXPECT_EQ(GetSysVar("a^^b"), "carets");
    // The two names are stored as two separate rows.
    EXPECT_EQ(s.scalar("select count(*) from sys_var where sys_name in ('a\"b', 'a^^b')"), "2");
}

TEST(DmSettings, OwnAppliesReportFailures)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    SetSysVar("kept", "1");
    // The trigger makes every update of sys_var fail on the server.
    s.db.exec("CREATE TRIGGER sys_var_ro BEFORE UPDATE ON sys_var FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'settings are read-only'");
    // SetSysVar must throw a DataError whose message names the variable and carries the server's
    // text; returning quietly counts as a failure.
    try {
        SetSysVar("kept", "2");
        ADD_FAILURE() << "the value was dropped without a word";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("kept")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("settings are read-only")) << e.message().toStdString();
    }
    // The failed write leaves the old value in place.
    EXPECT_EQ(GetSysVar("kept"), "1");
    // A setting or counter whose row cannot be created is an error too.
    s.db.exec("CREATE TRIGGER sys_var_no_new BEFORE INSERT ON sys_var FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no new settings'");
    EXPECT_THROW(SetSysVar("brand_new", "x"), DataError);
    s.db.exec("CREATE TRIGGER serial_no_new BEFORE INSERT ON serial FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no new counters'");
    // PeekSerialNumber creates a missing counter row, as GetAndPeek shows, so when that insert is
    // refused the peek throws too.
    EXPECT_THROW(PeekSerialNumber("brand_new_id"), DataError);
}

// ---------------------------------------------------------------------------------------
// Queries

TEST(DmQuery, BoundValuesPassTheTranslationUnchanged)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    const QString typed = QString::fromUtf8("a^^b \"q\" 'x' \\ ? :n ผู้");
    // The value contains "^^", quotes, a backslash, "?" and ":n". Bound with the positional ? it
    // returns unchanged, and the "?" and ":n" inside it are not taken as placeholders.
    EXPECT_EQ(GetSQLData("select ? as v", {typed}).toString(), typed);
    // The named form takes its values from a QVariantMap keyed by placeholder name without the
    // colon.
    EXPECT_EQ(s.dm->GetSQLData("select :v as v", QVariantMap{{"v", typed}}).toString(), typed);
    // The text around the values is translated as always: double quotes, "^^".
    const DataPacket p =
        Kevra_GetDataSet("select name, \"^^\" as dq from clinic where clinic = ? or name = ?", {"001", typed});
    // Only clinic 001 matches; the typed name matches nothing.
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, "dq").toString(), "\"");
    // A statement runs once with its values.
    EXPECT_TRUE(
        Kevra_GetDataSet("update clinic set name = :n where clinic = :c", QVariantMap{{"n", typed}, {"c", "002"}})
            .isNull());
    EXPECT_EQ(QString::fromUtf8(s.db.scalar("select name from clinic where clinic='002'")), typed);
    // One value for two placeholders is refused with a DataError instead of running.
    EXPECT_THROW(GetSQLData("select ?, ?", {1}), DataError);
}


TEST(DmQuery, PacketsStatementsAndScalars)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    const DataPacket p = Kevra_GetDataSet("select * from clinic where clinic=\"001\"");
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, "name").toString(), QString::fromUtf8("คลินิกเบาหวาน"));
    // The packet marks clinic as a key field.
    EXPECT_TRUE(p.fields[p.indexOf("clinic")].key);
    // A statement (leading blank, lower case) runs and returns no packet.
    EXPECT_TRUE(Kevra_GetDataSet(" delete from clinic where clinic=\"002\"").isNull());
    // The fixture holds 001 and 002, so one row remains after the delete.
    EXPECT_EQ(s.scalar("select count(*) from clinic"), "1");
    // "^^" reaches the server as a double quote.
    EXPECT_EQ(GetSQLData("select \"a^^b\" as x").toString(), "a\"b");
    EXPECT_TRUE(GetSQLData("select name from clinic where clinic=\"none\"").isNull());
    EXPECT_EQ(GetListFromQuery("select village_name from village order by village_id"),
              (QStringList{QString::fromUtf8("บ้านหนองบัว"), QString::fromUtf8("บ้านโคก"), QString::fromUtf8("บ้านนา")}));
    // GetListFromQuery also fills the global PickupList with the same three entries.
    EXPECT_EQ(PickupList.size(), 3);
    // A server-side error is raised as DatabaseError, a different type from the DataError used for
    // the module's own checks.
    EXPECT_THROW(Kevra_GetDataSet("select * from no_such_table"), DatabaseError);
    // A typed value with quotes and a backslash stays one literal and keeps its characters.
    const QString typed = QString::fromUtf8(R"(x" or "1"="1 \' ผู้)");
    // The whole typed string is compared as one literal, so no row matches.
    EXPECT_TRUE(GetSQLData("select name from clinic where name=\"" + EscapeSQLString(typed) + "\"").isNull());
    Kevra_GetDataSet("update clinic set name=\"" + EscapeSQLString(typed) + "\" where clinic=\"001\"");
    EXPECT_EQ(GetSQLData("select name from clinic where clinic=\"001\"").toString(), typed);
}

TEST(DmQuery, SubQueryLists)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The nullable columns give each type a null case.
    s.db.exec("CREATE TABLE mixed_types (id int NOT NULL PRIMARY KEY, small_n smallint NULL, txt varchar(20) NULL)");
    s.db.exec("INSERT INTO mixed_types VALUES (1, 1, 'a'), (2, NULL, 'b'), (3, 3, NULL)");
    struct C {
        const char* sql;
        const char* out;
    };
    // Each case maps a query to the list GetSQLSubQueryData builds. A null number becomes -1
    // (1,NULL,3 gives "1,-1,3"), no numeric rows gives -999, text is single-quoted, and no text
    // rows gives a pair of double quotes.
    const C cases[] = {
        {"select small_n from mixed_types order by id", "1,-1,3"},
        {"select small_n from mixed_types where id=99", "-999"},
        {"select txt from mixed_types where id<3 order by id", "'a','b'"},
        {"select txt from mixed_types where id=99", "\"\""},
        {"select id from mixed_types order by id", "1,2,3"},
    };
    for (const C& c : cases) EXPECT_EQ(GetSQLSubQueryData(c.sql), QString(c.out)) << c.sql;
    // The SQL stores o'k"x: '' is one single quote and \" one double quote inside a MySQL
    // single-quoted string.
    s.db.exec(R"(UPDATE mixed_types SET txt='o''k\"x' WHERE id=1)");
    // In the list both quote characters are escaped with a backslash inside single quotes.
    EXPECT_EQ(GetSQLSubQueryData("select txt from mixed_types where id=1"), "'o\\'k\\\"x'");
    // The list goes straight into an IN clause.
    EXPECT_EQ(GetSQLData("select count(*) from mixed_types where txt in (" +
                         GetSQLSubQueryData("select txt from mixed_types where id=1") + ")")
                  .toInt(),
              1);
}

TEST(DmQuery, RequestInsideARequestIsRefused)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    QString nestedError;
    int nested = 0;
    // The trace hook fires while the first request runs and tries a second request from inside it.
    // The nested++ check lets only the first event try, so the hook cannot loop.
    s.dm->GetMainConnection().setTraceHook([&](const TraceEvent&) {
        if (nested++) return;
        try {
            s.dm->Kevra_GetDataSet("select 2");
        } catch (const DataError& e) {
            nestedError = e.message();
        }
    });
    // The outer request still completes with its own result, while the inner one was refused with
    // this message.
    EXPECT_EQ(s.dm->GetSQLData("select 1").toInt(), 1);
    EXPECT_EQ(nestedError, "A database request is already running");
    // The hook is removed before the next request, which shows the module works again after the
    // refusal.
    s.dm->GetMainConnection().setTraceHook({});
    EXPECT_EQ(s.dm->GetSQLData("select 3").toInt(), 3);  // the module is usable again
}

TEST(DmQuery, ScratchRequestsExecRule)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The scratch module is a global that the session creates.
    ASSERT_NE(znbdm, nullptr);
    // A request prefixed with EXEC runs as a statement: the row is inserted, and the dataset stays
    // closed.
    znbdm->OpenByRequest(znbdm->fcds, "EXECinsert into clinic (clinic,name) values (\"003\",\"ใหม่\")");
    EXPECT_FALSE(znbdm->fcds.active());
    // Two fixture clinics plus the new one.
    EXPECT_EQ(s.scalar("select count(*) from clinic"), "3");
    znbdm->OpenByRequest(znbdm->fcds, "select * from clinic order by clinic");
    EXPECT_EQ(znbdm->fcds.recordCount(), 3);
    znbdm->fcds.last();
    EXPECT_EQ(znbdm->fcds.fieldByName("name").asString(), QString::fromUtf8("ใหม่"));
}

// ---------------------------------------------------------------------------------------
// Applying changes

TEST(DmApply, InsertUpdateDeleteAndEmptyDelta)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The select doubles as the description of the table the changes are applied to.
    const QString select = "select * from clinic order by clinic";
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    // A delta with no changes applies with zero failures.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), select), 0);
    ds.first();
    ds.edit();
    ds.setValue("name", QString::fromUtf8("คลินิกเบาหวาน (ใหม่)"));
    ds.post();
    ds.next();
    // After first() and next() the second row (002) is removed; the appended 010 is an insert.
    ds.remove();
    ds.append();
    ds.setValue("clinic", "010");
    ds.setValue("name", "x");
    ds.post();
    // The "limit 0" select gives the table shape without rows; zero failures means all three
    // changes went through.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select * from clinic limit 0"), 0);
    // The global UpdateSQL holds the select of the last apply.
    EXPECT_EQ(UpdateSQL, "select * from clinic limit 0");
    EXPECT_EQ(QString::fromUtf8(s.db.scalar("select name from clinic where clinic='001'")),
              QString::fromUtf8("คลินิกเบาหวาน (ใหม่)"));
    // 002 is gone and 010 was added.
    EXPECT_EQ(s.scalar("select group_concat(clinic order by clinic) from clinic"), "001,010");
    EXPECT_TRUE(s.sink.memo.isEmpty());
}

TEST(DmApply, RowChangedByAnotherSessionGivesOneMemoLine)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The fixed clock makes each memo line start with a known time of day.
    FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(10, 11, 12)));
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from clinic order by clinic"));
    // Another workstation renumbers 002 and deletes 001 meanwhile.
    s.db.exec("UPDATE clinic SET clinic='009' WHERE clinic='002'");
    s.db.exec("DELETE FROM clinic WHERE clinic='001'");
    // After 001 is removed the cursor is on 002, so the edit changes the renumbered row; 005 is a
    // plain insert.
    ds.first();
    ds.remove();
    ds.edit();
    ds.setValue("name", "mine");
    ds.post();
    ds.append();
    ds.setValue("clinic", "005");
    ds.post();
    // Two failures: the delete of the missing 001 and the edit of 002. The insert still goes
    // through.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select * from clinic limit 0"), 2);
    // Each failed change writes one memo line: time, fixed text, then the select after "SQL=".
    EXPECT_EQ(
        s.sink.memo,
        (QStringList{
            "10:11:12 Update error Record not found or changed by another user SQL=select * from clinic limit 0",
            "10:11:12 Update error Record not found or changed by another user SQL=select * from clinic limit 0"}));
    // 005 was inserted and 009 was not touched by the failed edit, so it keeps its fixture name.
    EXPECT_EQ(s.scalar("select group_concat(clinic order by clinic) from clinic"), "005,009");
    EXPECT_EQ(QString::fromUtf8(s.db.scalar("select name from clinic where clinic='009'")),
              QString::fromUtf8("คลินิกความดัน"));
}

TEST(DmApply, SecondPassRetriesOnlyTheFailedRows)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // No primary key: rows can only be found by all their fields, which the second pass does.
    s.db.exec("CREATE TABLE note_log (note_date date NULL, note varchar(50) NULL) ENGINE=InnoDB");
    s.db.exec("INSERT INTO note_log VALUES ('2024-01-01','a'), ('2024-01-02','b')");
    const QString select = "select * from note_log order by note_date";
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    // The new row is inserted and the first row edited; with no key, the edit's first-pass lookup
    // cannot find the row.
    ds.append();
    ds.setValue("note_date", QDate(2024, 1, 3));
    ds.setValue("note", "new");
    ds.post();
    ds.first();
    ds.edit();
    ds.setValue("note", "changed");
    ds.post();
    // The edit succeeds in the second pass, so no failures remain.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), select), 0);
    // The insert went through in the first pass and was not sent again.
    EXPECT_EQ(s.scalar("select count(*) from note_log where note='new'"), "1");
    // Notes in date order: the edited a, the untouched b, the new row.
    EXPECT_EQ(s.scalar("select group_concat(note order by note_date) from note_log"), "changed,b,new");
    EXPECT_TRUE(s.sink.memo.isEmpty());
}

TEST(DmApply, FailedRowsStayInTheChangeLogAndOnlyTheyAreSentAgain)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    const QString select = "select * from clinic order by clinic";
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    ds.append();
    ds.setValue("clinic", "003");
    ds.setValue("name", "new");
    ds.post();
    ds.append();
    // 001 already exists, so this insert fails on the server's primary key.
    ds.setValue("clinic", "001");  // taken: fails
    ds.setValue("name", "duplicate");
    ds.post();
    ds.first();
    ds.edit();
    ds.setValue("name", "renamed");
    ds.post();
    QList<int> failed;
    // Applying the delta alone reports one failure; the list holds the failed change's index
    // within the delta, here the second change.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), select, &failed), 1);
    EXPECT_EQ(failed, QList<int>{1});
    // The server is reset to before the apply: if the next apply resent written rows, 003 would
    // come back and the rename would be repeated.
    s.db.exec("DELETE FROM clinic WHERE clinic='003'");
    s.db.exec("UPDATE clinic SET name='x' WHERE clinic='001'");
    s.sink.memo.clear();

    // Through the dataset: the written rows leave the log, the failed one stays.
    EXPECT_EQ(Kevra_UpdateDelta(ds, select), 1);
    ASSERT_EQ(ds.changeCount(), 1);
    // Column 1 of the remaining change is name, still "duplicate".
    EXPECT_EQ(ds.delta().rows[0].newValues[1].toString(), "duplicate");
    EXPECT_EQ(s.sink.memo.size(), 1);
    // Applying again sends only the failed row: no duplicate of 003, no second memo line
    // for it, the rename is not repeated.
    s.db.exec("UPDATE clinic SET name='changed elsewhere' WHERE clinic='001'");
    EXPECT_EQ(Kevra_UpdateDelta(ds, select), 1);
    // Only the failed insert was sent; it fails again and writes one more memo line.
    EXPECT_EQ(s.sink.memo.size(), 2);
    EXPECT_EQ(s.scalar("select name from clinic where clinic='001'"), "changed elsewhere");
    // Corrected, it goes through and the log is empty.
    ds.locate("name", "duplicate");
    ds.edit();
    ds.setValue("clinic", "004");
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds, select), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    // 003 came back from the first dataset apply; 004 is the corrected row.
    EXPECT_EQ(s.scalar("select group_concat(clinic order by clinic) from clinic"), "001,002,003,004");
}

TEST(DmApply, NoDuplicatedRowsWhenATableWithoutKeyIsAppliedAgain)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    s.db.exec("CREATE TABLE note_log (note_date date NULL, note varchar(50) NULL) ENGINE=InnoDB");
    s.db.exec("INSERT INTO note_log VALUES ('2024-01-01','a')");
    const QString select = "select * from note_log";
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(select));
    ds.append();
    ds.setValue("note", "new");
    ds.post();
    ds.first();
    ds.edit();
    ds.setValue("note", "changed");
    ds.post();
    // The row the modify looks for changes on the server, so the modify fails while the insert
    // succeeds.
    s.db.exec("UPDATE note_log SET note='gone' WHERE note='a'");  // the modify cannot find its row
    EXPECT_EQ(Kevra_UpdateDelta(ds, select), 1);
    // The second apply sends only the failed modify again, so the insert is not duplicated.
    EXPECT_EQ(Kevra_UpdateDelta(ds, select), 1);
    EXPECT_EQ(s.scalar("select count(*) from note_log where note='new'"), "1");
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST(DmApply, TrackingRowsOnlyForAppliedChanges)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    s.dm->LoadSystemSettings();  // installs get_serialnumber, which numbers the tracking rows
    // With OfflineMode on, each applied change also gets an offline_track row.
    OfflineMode = true;
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from village order by village_id"));
    // Row 2 is deleted elsewhere, so the edit of it below fails.
    s.db.exec("DELETE FROM village WHERE village_id=2");  // someone else
    ds.first();
    ds.edit();
    ds.setValue("village_name", "แก้ไข");
    ds.post();
    ds.next();
    ds.edit();
    ds.setValue("village_name", "lost");
    ds.post();
    ds.next();
    ds.remove();
    ds.append();
    ds.setValue("village_id", 4);
    ds.setValue("village_name", "ใหม่");
    // The new row carries its own kev_guid; the edited and deleted rows use the ones already
    // stored.
    ds.setValue("kev_guid", "{A4}");
    ds.post();
    // One failure: the edit of the missing row 2.
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select * from village limit 0"), 1);
    EXPECT_EQ(s.sink.memo.size(), 1);
    EXPECT_TRUE(s.sink.debug.isEmpty()) << s.sink.debug.join("\n").toStdString();
    // One tracking row for each applied change and none for the failed one, each with key field,
    // key value and guid.
    EXPECT_EQ(s.scalar("select group_concat(concat(modify_type,':',key_field,'=',key_value,':',kev_guid) "
                       "order by pcu_dw_track_id) from pcu_dw_track"),
              "update:village_id=1:{A1},delete:village_id=3:{A3},insert:village_id=4:{A4}");
    // Each tracking row got its own number from get_serialnumber.
    EXPECT_EQ(s.scalar("select count(distinct pcu_dw_track_id) from pcu_dw_track"), "3");
    // Offline rows are written for the same three changes, all marked not synced.
    EXPECT_EQ(s.scalar("select group_concat(concat(table_name,':',modify_type,':',key_value,':',sync_ok) "
                       "order by offline_track_id) from offline_track"),
              "village:update:1:N,village:delete:3:N,village:insert:4:N");

    // A community table with a two-column key is not tracked; nor is a table off the list
    // while offline mode is off.
    OfflineMode = false;
    // edit() without moving changes the first row.
    ds.setData(Kevra_GetDataSet("select * from person_epi_vaccine"));
    ds.edit();
    ds.setValue("vaccine_date", QDate(2024, 2, 1));
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select * from person_epi_vaccine limit 0"), 0);
    ds.setData(Kevra_GetDataSet("select * from clinic"));
    ds.edit();
    ds.setValue("name", "c");
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select * from clinic limit 0"), 0);
    // Neither apply added tracking rows.
    EXPECT_EQ(s.scalar("select count(*) from pcu_dw_track"), "3");
    EXPECT_EQ(s.scalar("select count(*) from offline_track"), "3");

    // An inserted row whose packet has no kev_guid column takes it from the stored row.
    s.db.exec("ALTER TABLE village MODIFY kev_guid varchar(50) NULL DEFAULT '{DEF}'");
    // The packet has no kev_guid column, so the guid can only come from the stored row, which got
    // the default.
    ds.setData(Kevra_GetDataSet("select village_id, village_name from village limit 0"));
    ds.append();
    ds.setValue("village_id", 5);
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds.delta(), "select village_id, village_name from village limit 0"), 0);
    EXPECT_EQ(s.scalar("select kev_guid from pcu_dw_track where key_value='5'"), "{DEF}");
}

// ---------------------------------------------------------------------------------------
// Key counters and codes

// Workstations (threads, each with its own module and connection) released together, each
// taking `calls` numbers of one counter.
std::vector<std::vector<int>> countConcurrently(const QString& database, bool useFunction, const QString& counter,
                                                int workstations, int calls)
{
    // Each worker writes only its own slot in out and errors, so the threads share no written
    // data.
    std::vector<std::vector<int>> out(workstations);
    std::vector<QString> errors(workstations);
    // Each worker opens its connection before reaching the latch, so all workers start counting
    // together instead of the first finishing before the last has connected.
    std::latch start(workstations);
    auto worker = [&](int w) {
        // Each thread builds its own module and connection.
        TKevraDM dm;
        dm.GetMainConnection().setParams(testConnectionParams(database, "mysql-4.1"));
        try {
            dm.GetMainConnection().open();
            start.arrive_and_wait();
            for (int i = 0; i < calls; ++i) out[w].push_back(dm.GetSerialNumber(counter));
        } catch (const DataError& e) {
            errors[w] = e.message();
        }
    };
    // HasSerialFunction is a global that every worker reads; it is set before the threads start
    // and restored after they all finish.
    const bool saved = HasSerialFunction;
    HasSerialFunction = useFunction;
    std::vector<std::unique_ptr<QThread>> threads;
    // QThread::create runs the lambda with the worker index; the unique_ptrs delete the threads
    // once they have been waited for.
    for (int w = 0; w < workstations; ++w) threads.emplace_back(QThread::create(worker, w));
    for (auto& t : threads) t->start();
    // All threads are joined before out is read, so every result vector is complete.
    for (auto& t : threads) t->wait();
    HasSerialFunction = saved;
    // Each error a worker caught fails the check and shows its message.
    for (const QString& e : errors) EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    return out;
}

TEST(DmSerial, EightWorkstationsOnANewCounterAllSucceedWithDistinctNumbers)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    s.dm->LoadSystemSettings();  // creates get_serialnumber
    for (bool useFunction : {true, false}) {
        // Each path gets its own new counter, so both runs are expected to start at 1.
        const QString counter = useFunction ? "fn_id" : "table_id";
        // Eight workstations taking 150 numbers each is 1200 calls.
        const auto numbers = countConcurrently(s.db.name(), useFunction, counter, 8, 150);
        std::set<int> all;
        size_t calls = 0;
        for (const auto& n : numbers) {
            calls += n.size();
            all.insert(n.begin(), n.end());
        }
        // 1200 calls giving 1200 distinct numbers from 1 to 1200 means no number was handed out
        // twice and none was skipped.
        EXPECT_EQ(calls, 1200u) << "function path: " << useFunction;
        EXPECT_EQ(all.size(), 1200u) << "function path: " << useFunction;
        EXPECT_EQ(*all.begin(), 1);
        EXPECT_EQ(*all.rbegin(), 1200);
    }
}

TEST(DmSerial, GetAndPeek)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    // The fixture stores 41; a peek returns the stored value plus one without writing, so it stays
    // 42.
    EXPECT_EQ(PeekSerialNumber("risk_id"), 42);
    EXPECT_EQ(PeekSerialNumber("risk_id"), 42);  // does not advance
    // Get stores 42 and returns it, so the next peek gives 43.
    EXPECT_EQ(GetSerialNumber("risk_id"), 42);
    EXPECT_EQ(PeekSerialNumber("risk_id"), 43);
    EXPECT_EQ(GetSerialNumber("empty_id"), 1);  // a null counter starts again from 0
    EXPECT_EQ(PeekSerialNumber("brand_new_id"), 1);
    EXPECT_EQ(s.scalar("select serial_no from serial where name='brand_new_id'"), "0");
    EXPECT_EQ(GetSerialNumber("brand_new_id"), 1);
    // A counter created by Get starts at 1 and then counts up.
    EXPECT_EQ(GetSerialNumber("another_id"), 1);
    EXPECT_EQ(GetSerialNumber("another_id"), 2);
    // No table lock is left behind.
    EXPECT_EQ(GetSQLData("select count(*) from clinic").toInt(), 2);
}

TEST(DmNewCode, MaxPlusOneGapSearchAndPrefix)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    s.db.exec("CREATE TABLE newcode_sample (code char(2) NOT NULL PRIMARY KEY, name varchar(50) NULL)");
    // The arguments are table, field, prefix, default and width.
    EXPECT_EQ(GetNewCode("newcode_sample", "code", "", "01", 2), "01");  // empty table: the default
    QStringList values;
    // Codes 01 to 99, zero-padded to two digits, except 07 and 40.
    for (int i = 1; i <= 99; ++i)
        if (i != 7 && i != 40) values << QString("('%1','x')").arg(i, 2, 10, QChar('0'));
    s.db.exec("INSERT INTO newcode_sample VALUES " + values.join(','));
    // The lowest gap is chosen, 07 before 40.
    EXPECT_EQ(GetNewCode("newcode_sample", "code", "", "01", 2), "07");  // full to 99: first gap
    s.db.exec("INSERT INTO newcode_sample VALUES ('07','x'), ('40','x')");
    // With all 99 taken the result is the highest value plus one, even though it is wider than the
    // width of 2.
    EXPECT_EQ(GetNewCode("newcode_sample", "code", "", "01", 2), "100");  // nothing free
    // Only 01 to 05 remain, so the next code is 06.
    s.db.exec("DELETE FROM newcode_sample WHERE code > '05'");
    EXPECT_EQ(GetNewCode("newcode_sample", "code", "", "01", 2), "06");
    // With prefix 0 the fixture clinics 001 and 002 give 003.
    EXPECT_EQ(GetNewCode("clinic", "clinic", "0", "001", 3), "003");
    // The prefix is typed text: "_" and "%" match only themselves.
    EXPECT_EQ(GetNewCode("clinic", "clinic", "_", "_01", 3), "_01");
    EXPECT_EQ(GetNewCode("clinic", "clinic", "%", "%01", 3), "%01");
    // The table is unlocked afterwards.
    EXPECT_EQ(GetSQLData("select count(*) from village").toInt(), 3);
}

// ---------------------------------------------------------------------------------------
// Byte counters

TEST(DmCounters, RemoteByteTotals)
{
    DmEnvironment env;
    SinkRecorder sink;
    TKevraDM dm;
    // The byte totals are globals that add up across tests, so only the change from these starting
    // values is compared.
    const qint64 in0 = RemoteBytesIn, out0 = RemoteBytesOut;
    // 1000 plus 234 makes the 1234 checked below.
    dm.RtcHttpClient1DataIn(1000);
    dm.RtcHttpClient1DataIn(234);
    dm.RtcHttpClient1DataOut(5);
    EXPECT_EQ(RemoteBytesIn - in0, 1234);
    EXPECT_EQ(RemoteBytesOut - out0, 5);
    // Panels 4 and 5 show the totals formatted with English digit grouping.
    EXPECT_EQ(sink.panels[4], QLocale(QLocale::English).toString(RemoteBytesIn));
    EXPECT_EQ(sink.panels[5], QLocale(QLocale::English).toString(RemoteBytesOut));
}

}  // namespace
