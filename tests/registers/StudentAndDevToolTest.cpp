// The student register's controller, and the two staff-development queries run over a
// SQLite stand-in of the personnel database.
#include "platform/data/Connection.h"
#include "platform/text/SiteSettings.h"
#include "registers/DevToolLogic.h"
#include "registers/StudentLogic.h"
#include "tests/registers/OfficeRegisters2Session.h"
#include "tests/support/DataFolderScope.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList values;
    for (ds.first(); !ds.eof(); ds.next()) values << ds.value(field).toString();
    return values;
}

}  // namespace

TEST(Students, SaveStoresEditsAndKeysNewRowsFromTheCounter)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    s.db.exec("INSERT INTO student (student_id, fname, lname) VALUES (1, 'สมปอง', 'ใจดี'), (2, 'มานี', 'มีนา');"
              "INSERT INTO serial (name, serial_no) VALUES ('student_id', 2)");
    StudentLogic logic;
    logic.load();
    EXPECT_EQ(logic.rows().recNo(), 2);
    logic.rows().edit();
    logic.rows().setValue("lname", "มีสุข");
    logic.rows().post();
    logic.appendRow();
    logic.rows().setValue("fname", "ชูใจ");
    logic.rows().post();
    logic.appendRow();
    logic.rows().setValue("fname", "ปิติ");
    logic.rows().post();
    logic.appendRow();  // never filled in
    logic.save();
    EXPECT_EQ(s.scalar("select group_concat(concat(student_id, ':', fname, ':', ifnull(lname, '-')) order by "
                       "student_id separator ' ') from student"),
              "1:สมปอง:ใจดี 2:มานี:มีสุข 3:ชูใจ:- 4:ปิติ:-");
    EXPECT_EQ(s.scalar("select serial_no from serial where name = 'student_id'"), "4");

    // Edits that are never saved (the window's Close) change nothing.
    StudentLogic other;
    other.load();
    other.rows().edit();
    other.rows().setValue("fname", "ไม่บันทึก");
    other.rows().post();
    EXPECT_EQ(s.scalar("select count(*) from student where fname = 'ไม่บันทึก'"), "0");
}

TEST(Students, ExcelAndPrintLayout)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    OfficeRegisters2Session s;
    s.db.exec("INSERT INTO student (student_id, fname) VALUES (1, 'สมปอง')");
    StudentLogic logic;
    logic.load();
    const QString path = logic.exportExcel();
    EXPECT_TRUE(path.endsWith("/export.xlsx"));
    EXPECT_GT(QFileInfo(path).size(), 0);
    // The print shows students, not another register's columns.
    const QByteArray layout = StudentLogic::layoutText();
    for (const char* field : {"student_id", "pid", "fname", "lname", "school_id", "weigth", "heigth"})
        EXPECT_TRUE(layout.contains(QByteArray("DataField = '") + field + "'")) << field;
    EXPECT_FALSE(layout.contains("hhc"));
}

namespace {

// The personnel database's tables with a few people and courses, in SQL both engines take.
const char* kPersonnelScript =
    "create table devhis (perid integer, provcode text, ftype text, cdevcode text, cmanagecode text, cname text,"
    " traincenter text, startdate date, enddate date, daycount integer, moneybudget1 real, moneybudget2 real,"
    " moneybudget3 real, moneybudget4 real);"
    "create table hrperson (perid integer, pcode text, fname text, lname text, poscode text, workcode text);"
    "create table cprefix (pcode text, prefix text);"
    "create table cprovince (provcode text, shortpre text, provname text);"
    "create table cfperson (fperson text);"
    "create table cdev (cdevcode text, cdevname text);"
    "create table cmanage (cmanagecode text, cmanagename text);"
    "create table cposition (poscode text, longpre text, posname text);"
    "create table cworkgroup (workcode text, workname text);"
    "insert into hrperson values (1, '1', 'สมชาย', 'ใจดี', 'P1', 'W2'), (2, '2', 'มาลี', 'ศรีสุข', 'P2', 'W1'),"
    " (3, '2', 'กาญจนา', 'ทองดี', 'P2', 'W1');"
    "insert into cprefix values ('1', 'นาย'), ('2', 'นาง');"
    "insert into cprovince values ('40', 'จ.', 'ขอนแก่น');"
    "insert into cdev values ('D1', 'ประชุมวิชาการ');"
    "insert into cmanage values ('M1', 'ส่วนกลาง');"
    "insert into cposition values ('P1', 'นัก', 'วิชาการคอมพิวเตอร์'), ('P2', 'พยาบาล', 'วิชาชีพ');"
    "insert into cworkgroup values ('W1', 'การพยาบาล'), ('W2', 'สารสนเทศ');"
    "insert into devhis values"
    " (1, '40', 'A', 'D1', 'M1', 'ความปลอดภัยไซเบอร์', 'ขอนแก่น', '2024-03-01', '2024-03-03', 3, 1000, 0, 0, 0),"
    " (1, '40', 'A', 'D1', 'M1', 'ฐานข้อมูล', 'ขอนแก่น', '2024-03-31', '2024-04-01', 2, 500, 0, 0, 0),"
    " (2, '40', 'A', 'D1', 'M1', 'การพยาบาลผู้ป่วยวิกฤต', 'ขอนแก่น', '2024-03-15', '2024-03-19', 5, 0, 0, 0, 0),"
    " (3, '40', 'A', 'D1', 'M1', 'อบรมก่อนช่วง', 'ขอนแก่น', '2024-02-29', '2024-03-02', 4, 0, 0, 0, 0),"
    " (3, '40', 'A', 'D1', 'M1', 'อบรมหลังช่วง', 'ขอนแก่น', '2024-04-01', '2024-04-02', 1, 0, 0, 0, 0)";

// The personnel database on SQLite, through our own connection.
struct PersonnelStandIn {
    QTemporaryDir dir;
    std::unique_ptr<Connection> conn;
    PersonnelStandIn()
    {
        ConnectionParams p;
        p.protocol = "sqlite";
        p.database = dir.filePath("dev.db");
        conn = std::make_unique<Connection>(p);
        conn->executeScript(kPersonnelScript);
    }
};

// The windows' two statements over the range of March 2024, then over an empty range.
void expectMarch2024(DevToolLogic& logic)
{
    logic.refresh(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // One totals row per person with the sum of their days, by work group then first name.
    EXPECT_EQ(column(logic.totals(), "pname"), (QStringList{"มาลี ศรีสุข", "สมชาย ใจดี"}));
    EXPECT_EQ(column(logic.totals(), "daycount"), (QStringList{"5", "5"}));
    EXPECT_EQ(column(logic.totals(), "workname"), (QStringList{"การพยาบาล", "สารสนเทศ"}));
    // Every course that starts in the range, by work group, name and start.
    EXPECT_EQ(column(logic.attendance(), "pname"), (QStringList{"นาง-มาลี ศรีสุข", "นาย-สมชาย ใจดี", "นาย-สมชาย ใจดี"}));
    EXPECT_EQ(column(logic.attendance(), "cname"), (QStringList{"การพยาบาลผู้ป่วยวิกฤต", "ความปลอดภัยไซเบอร์", "ฐานข้อมูล"}));
    EXPECT_EQ(column(logic.attendance(), "cdevname"), (QStringList(3, "ประชุมวิชาการ")));

    logic.refresh(QDate(2024, 5, 1), QDate(2024, 5, 31));
    EXPECT_TRUE(logic.totals().isEmpty());
    EXPECT_TRUE(logic.attendance().isEmpty());
    EXPECT_GE(logic.attendance().fields().size(), 18);  // an empty range still has its columns
}

// An ODBC connection string to a database of the test server through the MariaDB driver.
QString odbcSource(const QString& database)
{
    QString s = QStringLiteral("DRIVER={MariaDB Unicode};DATABASE=%1;CHARSET=utf8mb4;").arg(database);
    if (TestServer::port() > 0)
        s += QStringLiteral("SERVER=%1;PORT=%2;").arg(TestServer::host()).arg(TestServer::port());
    else
        s += QStringLiteral("SOCKET=%1;").arg(TestServer::socket());
    return s;
}

}  // namespace

TEST(DevTool, TotalsAndAttendanceOverTheRangeBothEndsIncluded)
{
    PersonnelStandIn dev;
    DevToolLogic logic([&](const QString& sql) { return dev.conn->query(sql); });
    expectMarch2024(logic);
}

// The same statements as the window sends them, through ODBC to a MariaDB personnel database
// (whose sessions read "||" as OR until told otherwise), Thai names and all.
TEST(DevTool, TheWindowsStatementsRunOnARealEngineThroughOdbc)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    TestDatabase personnel(QStringLiteral("dev"), {}, TestSchema::None);
    personnel.exec(QString::fromUtf8(kPersonnelScript));
    SiteSettings::setValue("DEV_ODBC_DSN", odbcSource(personnel.name()));
    SiteSettings::setValue("DEV_ODBC_USER", TestServer::user());
    SiteSettings::setValue("DEV_ODBC_PASSWORD", TestServer::password());
    DevDatabase database;
    DevToolLogic logic([&](const QString& sql) { return database.query(sql); });
    expectMarch2024(logic);
}

TEST(DevTool, WithoutAReachablePersonnelDatabaseTheRefreshFailsClearly)
{
    DataFolderScope data;
    DevDatabase database;
    DevToolLogic logic([&](const QString& sql) { return database.query(sql); });
    EXPECT_FALSE(DevDatabase::notConfigured().isEmpty());
    EXPECT_THROW(logic.refresh(QDate(2024, 3, 1), QDate(2024, 3, 31)), DataError);
    // A data source or driver that is not there names the setting (never a password in it).
    for (const char* source : {"no-such-source", "DRIVER={No Such Driver};SERVER=127.0.0.1;PWD=geheim",
                               "DRIVER=/nonexistent/libnodriver.so;SERVER=127.0.0.1"}) {
        SiteSettings::setValue("DEV_ODBC_DSN", source);
        EXPECT_TRUE(DevDatabase::notConfigured().isEmpty());
        DevDatabase fresh;
        try {
            fresh.query("select 1");
            ADD_FAILURE() << source;
        } catch (const DataError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains("ไม่พบ ODBC driver หรือแหล่งข้อมูลตามค่า DEV_ODBC_DSN")) << message.toStdString();
            EXPECT_FALSE(message.contains("geheim")) << message.toStdString();
        }
    }
}
