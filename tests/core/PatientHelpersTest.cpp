// Patient, visit, address, ICD-10 and item helpers against the test server.
#include <gtest/gtest.h>

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Cp874.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Clock.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The global data module over a fresh copy of the fixtures, with the memo recorded.
class HelpersDb : public ::testing::Test {
protected:
    // The settings file is written into the data folder named by RAVELLE_DATA_DIR before the data
    // module is created and connected, so the connection settings are in place when
    // ConnectDatabase runs.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // The old value is kept so TearDown can put it back; an empty value makes TearDown unset
        // the variable.
        previousDataDir = qgetenv("RAVELLE_DATA_DIR");
        qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
        db = std::make_unique<TestDatabase>("helpers", QStringList{"helpers_hospital.sql", "helpers_items.sql"});
        IniFile ini(dataDir.path() + "/Kevmini-WIN32.ini");
        ini.writeString("SECURITY", "DB_SERVER", TestServer::host());
        ini.writeString("SECURITY", "DB_NAME", db->name());
        ini.writeString("SECURITY", "USERNAME", TestServer::user());
        ini.writeString("SECURITY", "PASSWORD", "");
        ini.writeInteger("SECURITY", "DB_PORT", TestServer::port());
        dm = std::make_unique<TKevraDM>();
        // The global KevraDM points into the module that dm owns, so TearDown must clear the
        // pointer when it releases dm.
        KevraDM = dm.get();
        dm->ConnectDatabase();
        // Captures every message line the helpers report; the RebuildSDrugItems tests read memo to
        // see whether any row was reported.
        KevraDMSink.appendMessageLine = [this](const QString& line) { memo << line; };
        // Seven-digit HNs match the fixtures, so "0000001" is found while the six-digit "000001"
        // is not.
        HNDigit = 7;
    }
    // Runs in reverse order of SetUp: the sink is cleared first because its lambda captures this,
    // then the module, then the database copy.
    void TearDown() override
    {
        KevraDMSink = KevraDMSinkT{};
        dm.reset();
        KevraDM = nullptr;
        db.reset();
        if (previousDataDir.isEmpty())
            qunsetenv("RAVELLE_DATA_DIR");
        else
            qputenv("RAVELLE_DATA_DIR", previousDataDir);
    }
    // The server answers in bytes; they are read as UTF-8 so Thai text compares as QString.
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }

    // Created with the fixture and removed with it, so each test gets an empty data folder.
    QTemporaryDir dataDir;
    QByteArray previousDataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    QStringList memo;
};

// Every helper call runs while the array is built, before any check; a failure is labelled by the
// case's what.
TEST_F(HelpersDb, ExistenceTests)
{
    // Keys with a blank, a quote or the wrong length must not match, and the ICD-10 wildcard cases
    // check that _ and % are treated as plain characters.
    struct Case {
        const char* what;
        bool result;
        bool expected;
    } cases[] = {
        {"HN", HNExists("0000001"), true},
        {"HN one short", HNExists("000001"), false},
        {"HN missing", HNExists("0000009"), false},
        {"HN with blank", HNExists("000 001"), false},
        {"HN with quote", HNExists("0000'01"), false},
        {"AN", ANExists("670000001"), true},
        {"AN of 8", ANExists("67000001"), false},
        {"VN", VNExists("670101080000"), true},
        {"VN of 11", VNExists("67010108000"), false},
        {"VN missing", VNExists("670101089999"), false},
        {"ward", WardExists("01"), true},
        {"ward missing", WardExists("09"), false},
        {"ward with quote", WardExists("0\""), false},
        {"product", ProductExists("P001"), true},
        {"product missing", ProductExists("P002"), false},
        {"tambon", ThaiAddressExists("05", "12", "40"), true},
        {"tambon of 1", ThaiAddressExists("5", "12", "40"), false},
        {"tambon with blank", ThaiAddressExists("05", "12", " 40"), false},
        {"tambon missing", ThaiAddressExists("06", "12", "40"), false},
        {"icd with children", ICD10HasChildren("A00"), true},
        {"icd 4 with children", ICD10HasChildren("A000"), true},
        {"icd without", ICD10HasChildren("A01"), false},
        {"icd wildcard _ is a character", ICD10HasChildren("A0_"), false},
        {"icd wildcard % is a character", ICD10HasChildren("%"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

// When the middle name is blank or empty, first and last names are joined by two blanks, as in the
// expected strings.
TEST_F(HelpersDb, NamesWithAndWithoutMiddleNames)
{
    EXPECT_EQ(GetPatientName("0000001"), QStringLiteral("นายสมชาย  ใจดี"));
    EXPECT_EQ(GetPatientName("0000002"), QStringLiteral("Mrs.Mary Ann Smith"));
    EXPECT_EQ(GetPatientName("0000003"), QStringLiteral("ด.ช.ทดสอบ  คนดี"));  // blank middle name, trailing blanks cut
    EXPECT_EQ(GetPatientName("0000004"), QStringLiteral("นางสมศรี  มีสุข"));    // empty middle name
    EXPECT_EQ(GetPatientName("0000009"), QString());
    EXPECT_EQ(GetPatientName("x\" or \"1\"=\"1"), QString());  // a quote stays inside the literal
}

TEST_F(HelpersDb, AddressesInAndOutsideTheCapital)
{
    // Outside the capital the parts are prefixed ต., อ. and จ.; for the capital (0000002) the
    // sub-district takes แขวง and the district has no prefix.
    EXPECT_EQ(GetPatientAddress("0000001"), QStringLiteral("12 หมู่ 3 ถ.มิตรภาพ ต.ในเมือง  อ.บ้านไผ่ จ.ขอนแก่น"));
    EXPECT_EQ(GetPatientAddress("0000002"), QStringLiteral("99/1 หมู่ 0 แขวง พระบรมมหาราชวัง  พระนคร จ.กรุงเทพมหานคร"));
    // an unknown sub-district and a blank road
    EXPECT_EQ(GetPatientAddress("0000003"), QStringLiteral("7 หมู่ 1 ต.Unknown  อ.บ้านไผ่ จ.ขอนแก่น"));
    EXPECT_EQ(GetPatientAddress("0000009"), QString());
    // A code with no row gives the text "Unknown" rather than an empty string.
    EXPECT_EQ(GetChangwatName("99"), QStringLiteral("Unknown"));
    EXPECT_EQ(GetAmphurName("12", "40"), QStringLiteral("บ้านไผ่"));
    EXPECT_EQ(GetTambonName("05", "12", "40"), QStringLiteral("ในเมือง"));
}

TEST_F(HelpersDb, ICD10NamesCarryTheirParents)
{
    EXPECT_EQ(GetICD10Name("A00"), QStringLiteral("Cholera"));
    EXPECT_EQ(GetICD10Name("A000"), QStringLiteral("Cholera - Cholera due to Vibrio cholerae 01"));
    EXPECT_EQ(GetICD10Name("A0000"), QStringLiteral("Cholera - Cholera due to Vibrio cholerae 01 - Classical biotype"));
    // A four-character code whose three-character parent is missing keeps the separator, so the
    // name starts with " - ".
    EXPECT_EQ(GetICD10Name("S000"), QStringLiteral(" - Superficial injury of scalp"));  // no 3-character row
    EXPECT_EQ(GetICD10Name("Z99"), QString());
}

TEST_F(HelpersDb, LookupValueEscapesTheKeyAndReadsAliases)
{
    // The key may be quoted with single or double quotes, and a field written as expression:alias
    // is read back by its alias.
    EXPECT_EQ(LookupValue("code", "'A01'", "name", "icd101"), QStringLiteral("Typhoid and paratyphoid fevers"));
    EXPECT_EQ(LookupValue("code", "\"A01\"", "concat(code,'/',name):codename", "icd101"),
              QStringLiteral("A01/Typhoid and paratyphoid fevers"));
    EXPECT_EQ(LookupValue("name", "'ศัลยกรรม \"พิเศษ\"'", "ward", "ward"), QStringLiteral("02"));
    EXPECT_EQ(GetWardCode("ศัลยกรรม \"พิเศษ\""), QStringLiteral("02"));
    EXPECT_EQ(GetWardCode("อายุรกรรมชาย"), QStringLiteral("01"));
    EXPECT_EQ(GetWardCode("none"), QString());
    // A value that would end the literal and append a condition finds nothing.
    EXPECT_EQ(LookupValue("code", "'x' or code<>'y'", "name", "icd101"), QString());
    EXPECT_EQ(LookupValue("code", "'x\\' or 1=1 -- '", "name", "icd101"), QString());
}

TEST_F(HelpersDb, AgesAtAnInjectedDate)
{
    // Fixes the current time at 25 December 2024 for this scope. Patient 0000001 has no age on 25
    // December 2022, so the fixed date gives 2 years 0 months 0 days.
    FixedClock clock(QDateTime(QDate(2024, 12, 25), QTime(10, 0)));
    EXPECT_EQ(GetAgeText("0000001"), QStringLiteral("2 ปี 0 เดือน 0 วัน "));
    EXPECT_EQ(GetAgeYear("0000001"), 2);
    EXPECT_EQ(GetAgeYear("0000002"), 34);
    EXPECT_EQ(GetAgeTextAt("0000001", QDate(2022, 12, 25)), QStringLiteral("แรกเกิด"));
    // 25 December 2022 to 25 January 2023 is one month, and from there to 10 February is 16 days.
    EXPECT_EQ(GetAgeTextAt("0000001", QDate(2023, 2, 10)), QStringLiteral("1 เดือน 16 วัน "));
    EXPECT_EQ(GetAgeTextAt("0000002", QDate(2024, 12, 25)), QStringLiteral("34 ปี 9 เดือน 25 วัน "));
    // An unknown HN gives "Unknown" here, but the dated form gives the newborn text and the year
    // form gives 0.
    EXPECT_EQ(GetAgeText("0000009"), QStringLiteral("Unknown"));
    EXPECT_EQ(GetAgeTextAt("0000009", QDate(2024, 1, 1)), QStringLiteral("แรกเกิด"));
    EXPECT_EQ(GetAgeYear("0000009"), 0);
    EXPECT_EQ(GetAgeText("0000003"), QStringLiteral("Unknown"));  // no birthday on file
}

// Days are counted from discharge to admission, and 28 days is still a readmission. 31 January to
// 28 February 2024 is 28 days in a leap year, and 28 February to 28 March 2023 is also 28.
TEST_F(HelpersDb, ReadmissionWithin28Days)
{
    struct Case {
        const char* hn;
        QDate admit;
        const char* result;
    } cases[] = {
        {"0000004", {2024, 2, 28}, "1"},  // discharged 31 January: 28 days
        {"0000004", {2024, 2, 29}, "0"},  // 29 days
        {"0000004", {2023, 3, 28}, "1"},  // discharged 28 February: 28 days, a calendar month
        {"0000004", {2024, 3, 15}, "0"},  // the 10 March stay has no discharge status
        {"0000004", {2023, 2, 1}, "0"},   // a discharge that day does not count
        {"0000005", {2024, 2, 5}, "0"},   // discharged 1 February 2023
        {"0000001", {2024, 2, 5}, "0"},   // never admitted
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckReadmit28(c.hn, c.admit), QLatin1String(c.result))
            << c.hn << " " << c.admit.toString(Qt::ISODate).toStdString();
    // Only AN 670000001 is expected to give "2"; another AN, and one with no row, give "1".
    EXPECT_EQ(GetReadmitStatus("670000001"), QStringLiteral("2"));
    EXPECT_EQ(GetReadmitStatus("660000002"), QStringLiteral("1"));
    EXPECT_EQ(GetReadmitStatus("660000009"), QStringLiteral("1"));
}

TEST_F(HelpersDb, RebuildSDrugItems)
{
    // An empty memo means the server refused no row.
    RebuildSDrugItems();
    EXPECT_TRUE(memo.isEmpty()) << memo.join("\n").toStdString();
    // ifnull maps NULL to '~' so a missing dosage form or note can be told from an empty one in
    // the joined rows.
    const QString rows = scalar(
        "select group_concat(concat_ws('|', icode, name, strength, units, ifnull(dosageform,'~'), ifnull(drugnote,'~'),"
        " istatus, access_level, ename, income, cost) order by icode separator '\\n') from s_drugitems");
    EXPECT_EQ(rows, QStringLiteral("1000001|Paracetamol|-|tab|เม็ด|หลังอาหาร|Y|1|Paracetamol - tab|03|0.5\n"
                                   "1000002|Amoxicillin|500 mg|cap|แคปซูล|~|N|2|AMOX 500|03|1.25\n"
                                   "1000003|ORS|-|sachet|ผง|~|Y|0|ORS - sachet|03|2\n"
                                   "3000001|Income ค่าบริการ||||บริการ|N|0|SERVICE|12|0\n"
                                   "3000002|เอกซเรย์ทรวงอก||||~|Y|0|เอกซเรย์ทรวงอก  |08|80"));
    // The non-drug item is expected to end with an empty unit and a price of 0, not NULL.
    EXPECT_EQ(
        scalar("select concat(ifnull(unit,'null'),'/',ifnull(price,'null')) from nondrugitems where icode='3000001'"),
        QStringLiteral("/0"));
    // A second run finds nothing to change.
    RebuildSDrugItems();
    EXPECT_TRUE(memo.isEmpty());
}

TEST_F(HelpersDb, RebuildSDrugItemsReportsRowsTheServerRefuses)
{
    // The check constraint makes the server refuse the negative cost of the row inserted next, so
    // the rebuild must fail on it.
    db->exec("alter table s_drugitems add constraint s_drugitems_cost check (cost is null or cost >= 0)");
    db->exec("insert into drugitems (icode, name, units, unitcost) values ('1000004', 'Bad cost', 'tab', -1)");
    // The refusal surfaces as DataError, is reported in memo, and leaves no row for that icode.
    EXPECT_THROW(RebuildSDrugItems(), DataError);
    EXPECT_FALSE(memo.isEmpty());
    EXPECT_EQ(scalar("select count(*) from s_drugitems where icode='1000004'"), QStringLiteral("0"));
}

TEST_F(HelpersDb, CsvIsWrittenInCodePage874WithCrLf)
{
    db->exec("create table csvrows (id int primary key, name varchar(50), d date, dt datetime, amount double,"
             " note varchar(20) null)");
    db->exec("insert into csvrows values (1, 'สมชาย', '2024-12-25', '2024-12-25 08:30:05', 12.5, null),"
             " (2, 'a,b', '2023-01-02', '2023-01-02 00:00:00', -3, 'x')");
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from csvrows order by id"));
    // The cursor is left on the last row, yet both rows come out in order, so the export does not
    // start from the cursor.
    ds.last();
    QTemporaryDir out;
    const QString path = out.filePath("export.csv");
    ExportDataSetToCSV(ds, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Years are Buddhist era (2024 + 543 = 2567), a midnight datetime is written as a date only,
    // NULL becomes an empty field, "a,b" is not quoted, and each line ends in CR LF.
    const QByteArray expected = Cp874::encode(QStringLiteral("1,สมชาย,25/12/2567,25/12/2567 08:30:05,12.5,\r\n"
                                                             "2,a,b,02/01/2566,02/01/2566,-3,x\r\n"));
    EXPECT_EQ(f.readAll().toHex(' '), expected.toHex(' '));
}

TEST_F(HelpersDb, CopyRecordByNameAndByPosition)
{
    ClientDataSet source, dest;
    source.setData(Kevra_GetDataSet("select hn, fname, lname from patient where hn='0000001'"));
    dest.setData(Kevra_GetDataSet("select lname, hn, pname from patient where hn='0000002'"));
    // Copying into a data set that is not in edit state throws.
    EXPECT_THROW(CopyRecord(source, dest, true), DataError);
    dest.edit();
    // By name, only hn and lname are shared, so pname keeps the destination's "Mrs.".
    CopyRecord(source, dest, true);
    EXPECT_EQ(dest.fieldByName("hn").asString(), QStringLiteral("0000001"));
    EXPECT_EQ(dest.fieldByName("lname").asString(), QStringLiteral("ใจดี"));
    EXPECT_EQ(dest.fieldByName("pname").asString(), QStringLiteral("Mrs."));
    dest.cancel();
    dest.edit();
    CopyRecord(source, dest, false);  // hn -> lname, fname -> hn, lname -> pname
    EXPECT_EQ(dest.fieldByName("lname").asString(), QStringLiteral("0000001"));
    EXPECT_EQ(dest.fieldByName("hn").asString(), QStringLiteral("สมชาย"));
    EXPECT_EQ(dest.fieldByName("pname").asString(), QStringLiteral("ใจดี"));
    dest.cancel();
    // a value the field cannot take is skipped, the others still arrive
    ClientDataSet wide;
    // Thirty Thai characters are too wide for pname, so that value is skipped while lname still
    // arrives.
    wide.setData(Kevra_GetDataSet("select repeat('ก', 30) as pname, 'Z' as lname"));
    dest.edit();
    CopyRecord(wide, dest, true);
    EXPECT_EQ(dest.fieldByName("pname").asString(), QStringLiteral("Mrs."));
    EXPECT_EQ(dest.fieldByName("lname").asString(), QStringLiteral("Z"));
    dest.cancel();
}

}  // namespace

TEST(PatientHelpers, CheckDWLoginAsksOnceAndRemembers)
{
    DWLoggedIn = false;
    int shown = 0;
    bool answer = false;
    DWLoginDialogHook = [&] {
        ++shown;
        DWLoggedIn = answer;
    };
    EXPECT_FALSE(CheckDWLogin());
    answer = true;
    EXPECT_TRUE(CheckDWLogin());
    EXPECT_TRUE(CheckDWLogin());
    // The first call is refused, the second shows the dialog again and logs in, and the third
    // returns true without showing it.
    EXPECT_EQ(shown, 2);  // no dialog once logged in
    DWLoginDialogHook = nullptr;
    DWLoggedIn = false;
    EXPECT_FALSE(CheckDWLogin());  // no dialog available: not logged in
}
