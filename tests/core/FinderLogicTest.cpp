// The finders' searches against the test server: the statements they build (asserted on the
// text the server received) and the rows they find.
#include <gtest/gtest.h>

#include "core/CustomFindLogic.h"
#include "core/FindAllItemLogic.h"
#include "core/FinderSql.h"
#include "core/ICD10FindLogic.h"
#include "core/KevraDMUHelpers.h"
#include "core/PatientSearchLogic.h"
#include "platform/ui/Clock.h"
#include "tests/support/DataModuleSession.h"

namespace {

// Every statement the server received while it lives.
class StatementLog {
public:
    // Registers a callback that appends each traced statement's text; the destructor removes it by
    // the returned id, so the callback, which holds this, never runs after the log is gone.
    StatementLog() : m_id(Connection::addMonitor([this](const TraceEvent& e) { m_sql << e.sql; })) {}
    ~StatementLog() { Connection::removeMonitor(m_id); }
    // QStringList::value returns an empty QString when the index is out of range, so an empty log
    // gives "" here instead of failing.
    QString last() const { return m_sql.value(m_sql.size() - 1); }

private:
    // Handle from addMonitor, kept only so the destructor can unregister the same callback.
    int m_id;
    QStringList m_sql;
};

// Fixture for tests that need the server: each test gets a fresh DmSession loaded from
// finders.sql, the global HN width and hospital location codes, and a clock pinned to one morning.
class FinderLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        s = std::make_unique<DmSession>(QStringList{"finders.sql"});
        // The address search uses these hospital codes when the typed text names no district or
        // province; the address test's status shows them as 01-01-40.
        HNDigit = 7;
        HospitalChangwat = "40";
        HospitalAmphur = "01";
        HospitalTambon = "01";
    }
    // Dropping the session here, before the next SetUp, gives each test its own freshly loaded
    // data.
    void TearDown() override { s.reset(); }
    std::unique_ptr<DmSession> s;
    // Pinned so the era-year HN prefixes and the age lines are fixed: 2024 + 543 = 2567, so the
    // newest prefix is "67".
    FixedClock clock{QDateTime(QDate(2024, 12, 25), QTime(9, 30))};  // era year 2567
};

// Returns one trimmed string per row of the named field; an inactive dataset, such as after a
// failed search, gives an empty list, so it compares equal to "no rows".
QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList out;
    if (!ds.active()) return out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, ds.fieldIndex(QLatin1String(field))).toString().trimmed();
    return out;
}

}  // namespace

// %name in the caller's SQL is replaced by a double-quoted pattern: contains puts % on both sides,
// otherwise only at the end, and empty text gives "" with no wildcard. A trailing ; is dropped. A
// limit of 50 is appended, a smaller limit is kept, and a larger one is lowered while its offset
// stays, so "LIMIT 5, 500;" becomes "LIMIT 5, 50". A backslash in the text ends up as four
// backslashes, and _ is escaped while a typed % stays a wildcard.
TEST(CustomFindSql, PatternAndRowLimitOfTheCallersSql)
{
    const QString ward = "select m.ward as code,m.name from ward m where m.name like %name order by m.name";
    struct Case {
        const char* what;
        QString sql, text;
        bool contains;
        QString expected;
    } cases[] = {
        {"contains", ward, "abc", true,
         R"(select m.ward as code,m.name from ward m where m.name like "%abc%" order by m.name limit 50)"},
        {"starts with", ward, "abc", false,
         R"(select m.ward as code,m.name from ward m where m.name like "abc%" order by m.name limit 50)"},
        {"empty", ward, "", true,
         R"(select m.ward as code,m.name from ward m where m.name like "" order by m.name limit 50)"},
        {"two CRs force starts-with", "select code,name from t\r\r where name like %name", "ab", true,
         "select code,name from t\r\r where name like \"ab%\" limit 50"},
        {"quotes and backslash escaped", "select code,name from t where name like %name", "a\"b'c\\d", true,
         R"(select code,name from t where name like "%a\"b\'c\\\\d%" limit 50)"},
        {"underscore literal, typed % a wildcard", "select code,name from t where name like %name", "%a_b", false,
         R"(select code,name from t where name like "%a\\_b%" limit 50)"},
        {"caller's ;", "select code,name from t where name like %name ; ", "x", false,
         R"(select code,name from t where name like "x%" limit 50)"},
        {"caller's small limit kept", "select code,name from t where name like %name limit 10", "x", false,
         R"(select code,name from t where name like "x%" limit 10)"},
        {"caller's large limit lowered", "select code,name from t where name like %name LIMIT 5, 500;", "x", false,
         R"(select code,name from t where name like "x%" LIMIT 5, 50)"},
    };
    // A fresh finder per case, so contains and the SQL of one case never carry into the next.
    for (const Case& c : cases) {
        CustomFindLogic f(c.sql);
        f.contains = c.contains;
        EXPECT_EQ(f.statementFor(c.text), c.expected) << c.what;
    }
}

// Each entry reads caption:width:alignment:visible and lines up with the field at the same index.
// The result has one column per field, three here, however many entries there are.
TEST(CustomFindSql, ColumnList)
{
    FieldList fields;
    for (const char* n : {"code", "name", "extra"}) {
        FieldDef f;
        f.name = QLatin1String(n);
        fields << f;
    }
    // Two entries for three fields: the third column gets no caption and stays visible.
    auto cols = CustomFindLogic::Columns(QStringList{"รหัส:5:L:Y", "Name:40"}, fields);
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].caption, "รหัส");
    EXPECT_EQ(cols[0].widthChars, 5);
    EXPECT_EQ(cols[1].caption, "Name");
    EXPECT_EQ(cols[1].widthChars, 40);
    EXPECT_TRUE(cols[1].visible);
    EXPECT_EQ(cols[2].caption, "");  // past the list: the field's own name
    EXPECT_TRUE(cols[2].visible);

    // A bad width does not stop the set-up; a hidden column; more entries than fields.
    cols = CustomFindLogic::Columns(QStringList{"a:wide:R:Y", "b:7:C:N", "c:1:L:Y", "d:1:L:Y"}, fields);
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].widthChars, 0);
    EXPECT_EQ(cols[0].alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_FALSE(cols[1].visible);
    EXPECT_EQ(cols[2].caption, "c");

    // No list: the defaults; an empty list: every field as it is.
    cols = CustomFindLogic::Columns(std::nullopt, fields);
    EXPECT_EQ(cols[0].caption, "รหัส");
    EXPECT_EQ(cols[0].widthChars, 10);
    EXPECT_EQ(cols[1].caption, "ชื่อ");
    EXPECT_EQ(cols[1].widthChars, 45);
    EXPECT_TRUE(CustomFindLogic::Columns(QStringList{}, fields).isEmpty());

    // Only a PRETEXT= entry at the front is taken: its value is returned and the entry is removed.
    // One further down returns nothing and leaves the list untouched.
    QStringList list{"PRETEXT=abc", "a:1", "b:2"};
    EXPECT_EQ(CustomFindLogic::TakePreText(list), QString("abc"));
    EXPECT_EQ(list, (QStringList{"a:1", "b:2"}));
    QStringList later{"a:1", "PRETEXT=x"};
    EXPECT_FALSE(CustomFindLogic::TakePreText(later));
    EXPECT_EQ(later.size(), 2);
}

// Runs against the ward table: 55 names match, and the appended limit cuts the result to 50.
TEST_F(FinderLogic, CustomFindRowsLimitsAndFailures)
{
    CustomFindLogic f("select m.ward as code,m.name from ward m where m.name like %name order by m.name");
    ASSERT_TRUE(f.search("หอผู้ป่วย"));  // 55 wards match
    EXPECT_EQ(f.rows().recordCount(), 50);
    // Pasted quotes and a backslash are data, and find the ward named so.
    ASSERT_TRUE(f.search("O'Neil \"VIP\" \\ w"));
    // The escaping traced in the statement test also works on the server: the ward whose name
    // holds the quotes and backslash is found.
    EXPECT_EQ(column(f.rows(), "code"), QStringList{"W1"});
    // A failing search leaves no rows and says why; the next one works again.
    f.setSearchSql("select code,name from no_such_table where name like %name");
    EXPECT_FALSE(f.search("x"));
    EXPECT_TRUE(f.rows().isEmpty());
    EXPECT_TRUE(f.lastError().contains("no_such_table")) << f.lastError().toStdString();
}

// "123" is left-padded to the HN width, "0000123". Then 20 variants replace its first two digits
// with era years counting down from 67 to 48 (67 − 48 + 1 = 20), giving 21 candidates. A number
// longer than the width, 8 digits against 7, is returned alone.
TEST_F(FinderLogic, HNCandidatesWithEraYearPrefixes)
{
    const QStringList hns = PatientSearchLogic::HNCandidates("123", 7, QDate(2024, 12, 25));
    ASSERT_EQ(hns.size(), 21);  // "00" + 20 era years, the padded number being "00"+... already
    EXPECT_EQ(hns.first(), "0000123");
    EXPECT_EQ(hns[1], "6700123");
    EXPECT_EQ(hns[20], "4800123");
    EXPECT_EQ(PatientSearchLogic::HNCandidates("12345678", 7, QDate(2024, 12, 25)), QStringList{"12345678"});
    EXPECT_EQ(PatientSearchLogic::HNCandidates("1234567", 9, QDate(2024, 12, 25)).first(), "001234567");
}

// The condition of a typed number is written into one buffer: it must read as the
// candidates' literals joined, for every length of number and of HN.
TEST_F(FinderLogic, HNConditionListsEveryCandidateAsItsLiteral)
{
    // The loop changes the global width, so it is saved and restored at the end and code after the
    // loop sees the fixture's value again.
    const int hnDigit = HNDigit;
    PatientSearchLogic p;
    for (const int digits : {7, 9})
        for (const char* number : {"5", "4567", "123456", "12345678", "1234567890123456789012345"}) {
            HNDigit = digits;
            QStringList literals;
            for (const QString& hn : PatientSearchLogic::HNCandidates(number, digits, Clock::instance().today()))
                literals << FinderSql::Literal(hn);
            // Numbers of 1 to 25 characters under widths 7 and 9 must each give exactly the
            // candidates' literals in one in-list, with no candidate lost or cut short.
            EXPECT_EQ(p.conditionFor(number), "pt.hn in (" + literals.join(u',') + ")") << digits << " " << number;
        }
    HNDigit = hnDigit;
}

// A leading blank searches last names only, and two words match the starts of first and last name.
// Thirteen digits that pass the card check search citizen numbers, with or without dashes; ones
// that fail, or 13 characters that are not digits, fall back to a name or HN search. The default
// row limit is 100.
TEST_F(FinderLogic, PatientSearchByNameHNAndCitizenNumber)
{
    PatientSearchLogic p;
    StatementLog log;
    struct Case {
        const char* what;
        QString text;
        QStringList hns;
    } cases[] = {
        {"first name start", "สมช", {"0000001"}},
        {"leading blank: last name only", " สมชาย", {"0000003"}},
        {"first and last name", "สม ใจ", {"0000001", "0000002", "6700123"}},
        {"HN padded with the era year", "123", {"0000123", "6700123"}},
        {"HN of full length", "0000002", {"0000002"}},
        {"citizen number, first dash layout stored", "1101700012344", {"0000001"}},
        {"citizen number, second dash layout stored", "3100600123450", {"0000003"}},
        {"citizen number typed with dashes", "3-1006-00123-40-9", {"0000123"}},
        {"13 digits that are no card", "9999999999999", {}},
        {"13 characters that are no card: a name", "ประเสริฐ สมชา", {"0000003"}},
        {"empty", "", {}},
        {"quote is data", "O'Neil", {"0000004"}},
        {"backslash is data", " Back\\sl", {"0000004"}},
        {"percent and underscore are not wildcards", "50%_", {"0000005"}},
        {"no such name", "%", {}},
    };
    for (const Case& c : cases) {
        // ASSERT stops at the first case the server rejects, and the message shows the finder's
        // error.
        ASSERT_TRUE(p.search(c.text)) << c.what << ": " << p.lastError.toStdString();
        QStringList got = column(p.SimpleSearchQuery, "code");
        got.sort();
        EXPECT_EQ(got, c.hns) << c.what << "\n" << log.last().toStdString();
    }
    EXPECT_TRUE(log.last().endsWith("limit 100")) << log.last().toStdString();

    // A number kept under two card types names its patient once.
    s->db.exec("INSERT INTO ptcardno (hn, cardtype, cardno) VALUES ('0000001', '02', '1101700012344')");
    ASSERT_TRUE(p.search("1101700012344")) << p.lastError.toStdString();
    EXPECT_EQ(column(p.SimpleSearchQuery, "code"), QStringList{"0000001"});

    // The row limit; 61 patients begin with ทด.
    p.setLimit(50);
    ASSERT_TRUE(p.search("ทด"));
    EXPECT_EQ(p.SimpleSearchQuery.recordCount(), 50);
    // A limit of 0 is clamped to 1 rather than returning no rows.
    p.setLimit(0);
    EXPECT_EQ(p.Limit, 1);
}

// Address text reads house, moo, then the start of the sub-district, district and province names.
// Parts left out fall back to the hospital's codes, as the status line shows: the district and
// province are empty in "(12,3,ใน,,)".
TEST_F(FinderLogic, PatientSearchByAddressHonoursTheLimitAndFallsBack)
{
    PatientSearchLogic p;
    // House 12, moo 3, sub-district ในเมือง; district and province from the hospital.
    ASSERT_TRUE(p.searchAddress("12  3 ใน"));
    QStringList got = column(p.SimpleSearchQuery, "code");
    got.sort();
    EXPECT_EQ(got, (QStringList{"0000001", "0000002"}));
    EXPECT_EQ(p.AddressStatus, "Search : 01-01-40 (12,3,ใน,,) = ในเมือง เมืองขอนแก่น ขอนแก่น");
    // "-" for the house: the whole village; the limit holds here too.
    p.setLimit(10);
    // "-" as the house number searches the whole moo; 10 rows come back because the limit set just
    // before is applied here too.
    ASSERT_TRUE(p.searchAddress("- 1 สำ"));
    EXPECT_EQ(p.SimpleSearchQuery.recordCount(), 10);
    // The province and district by name.
    ASSERT_TRUE(p.searchAddress("7 2 ศรี เมือง เชียง"));
    EXPECT_EQ(column(p.SimpleSearchQuery, "code"), QStringList{"6700123"});
}

// Visits list the doctor names newest first, as the two rows here show. The admission lines are
// read from the one admission loaded.
TEST_F(FinderLogic, PatientHistoryAndLines)
{
    PatientSearchLogic p;
    p.loadVisits("0000001");
    EXPECT_EQ(column(p.VisitCDS, "doctorname"), (QStringList{"พญ.สุดา แสงทอง", "นพ.สมชาย ใจดี"}));
    EXPECT_EQ(column(p.VisitCDS, "spclty_name").value(0), "อายุรกรรม");
    p.loadAdmissions("0000001");
    ASSERT_EQ(p.IptAdmCDS.recordCount(), 1);
    EXPECT_EQ(p.admissionWardText(), "Ward : 02 : หอผู้ป่วย 02");
    EXPECT_TRUE(p.admissionDxText().startsWith("Dx : ")) << p.admissionDxText().toStdString();
    EXPECT_TRUE(p.admissionDxText().contains("without complications"));
    // Against the pinned clock: birth 10 May 2523, which is 1980, to 25 Dec 2024 is 44 years 7
    // months to 10 Dec plus 15 days.
    EXPECT_EQ(PatientSearchLogic::AgeLine("0000001"), "44 ปี 7 เดือน 15 วัน");
    // The birth date is shown with the era year, and the card number is grouped 1-4-5-2-1 with
    // dashes.
    EXPECT_EQ(PatientSearchLogic::CIDLine("0000001"), "10-05-2523 : 1-1017-00012-34-4");
}

// Digit3 keeps only three-character codes, and CompatMode drops codes not valid in that scheme. A
// trailing dot searches keywords, a leading dot searches groups, and two words must both match.
// FindAllWord picks the limit: 50 when set, 150 when not.
TEST_F(FinderLogic, ICD10Searches)
{
    ICD10FindLogic f;
    StatementLog log;
    struct Case {
        const char* what;
        bool searchMode;
        QString parent, text;
        bool digit3, findAll;
        ICD10FindLogic::Compat compat;
        QStringList codes;
    } cases[] = {
        {"code", true, "", "j45", true, true, ICD10FindLogic::Compat::None, {"J45", "J450", "J4500", "J459"}},
        {"code with compat", true, "", "j45", true, true, ICD10FindLogic::Compat::ICD10, {"J45", "J450", "J459"}},
        {"one word, 3-character codes", true, "", "diabetes", true, true, ICD10FindLogic::Compat::None, {"E11"}},
        {"one word, all codes",
         true,
         "",
         "diabetes",
         false,
         true,
         ICD10FindLogic::Compat::None,
         {"E11", "E110", "E119"}},
        {"one word, compat TM", true, "", "diabetes", false, true, ICD10FindLogic::Compat::ICD10TM, {"E11", "E119"}},
        {"one word, 3-char and compat", true, "", "head", true, true, ICD10FindLogic::Compat::ICD10TM, {}},
        {"Thai name", true, "", "หืด", true, true, ICD10FindLogic::Compat::None, {"J45"}},
        {"starts-with words", true, "", "diabetes", false, false, ICD10FindLogic::Compat::None, {}},
        {"two words", true, "", "asthma allergic", false, true, ICD10FindLogic::Compat::None, {"J450", "J4500"}},
        {"keyword with dot", true, "", "DM.", true, true, ICD10FindLogic::Compat::None, {"E119"}},
        {"keyword as one word", true, "", "HT", false, true, ICD10FindLogic::Compat::None, {}},
        {"keyword named exactly", true, "", "bphigh", false, true, ICD10FindLogic::Compat::None, {"I10"}},
        {"groups only", true, "", ".asthma", false, true, ICD10FindLogic::Compat::None, {"J45"}},
        {"sub-codes", false, "J45", "", true, true, ICD10FindLogic::Compat::None, {"J450", "J4500", "J459"}},
        {"sub-codes by word", false, "J45", "allergic", true, true, ICD10FindLogic::Compat::None, {"J450", "J4500"}},
        {"sub-codes with compat", false, "J45", "", true, true, ICD10FindLogic::Compat::ICD10, {"J450", "J459"}},
        {"quote is data", true, "", "a'b\"", false, true, ICD10FindLogic::Compat::None, {}},
    };
    // The finder is reused across cases, so every setting is assigned each time.
    for (const Case& c : cases) {
        f.SearchMode = c.searchMode;
        f.ParentCode = c.parent;
        f.Digit3 = c.digit3;
        f.FindAllWord = c.findAll;
        f.CompatMode = c.compat;
        ASSERT_TRUE(f.search(c.text)) << c.what << ": " << f.lastError.toStdString();
        QStringList got = column(f.rows(), "code");
        got.sort();
        EXPECT_EQ(got, c.codes) << c.what << "\n" << log.last().toStdString();
        // No case, including a word that matches no keyword, may leave an empty in-list, which the
        // server would reject.
        EXPECT_FALSE(log.last().contains("in ()")) << c.what;
        EXPECT_TRUE(log.last().endsWith(c.findAll ? " limit 50" : " limit 150")) << c.what;
    }
    // A short word never builds an empty code list, and an empty text searches nothing.
    f.SearchMode = true;
    // Empty text builds no statement at all, and a two-letter word builds no code list.
    EXPECT_EQ(f.statementFor("", {}), "");
    EXPECT_FALSE(f.statementFor("ab", {}).contains("code in"));
    // A failing search leaves no rows of the text before.
    ASSERT_TRUE(f.search("j45"));
    ASSERT_FALSE(f.rows().isEmpty());
    // With its table gone, the next search fails, and the J45 rows of the search before are
    // cleared, not left showing.
    s->db.exec("DROP TABLE icd101");
    EXPECT_FALSE(f.search("j4"));
    EXPECT_TRUE(f.rows().isEmpty());
}

TEST_F(FinderLogic, ICD10ParentLabels)
{
    // A three-character code has no parent. A four-character code shows its group's name; a
    // five-character one shows the group name and the four-character name joined by " - ".
    EXPECT_EQ(ICD10FindLogic::ParentText("J45"), "N/A");
    EXPECT_EQ(ICD10FindLogic::ParentText("J450"), "Asthma");
    EXPECT_EQ(ICD10FindLogic::ParentText("J4500"), "Asthma - Predominantly allergic asthma");
}

TEST_F(FinderLogic, ICD10KeywordAdd)
{
    // Blank keyword text is refused with DataError before anything is written; icd103 still holds
    // its 3 rows.
    EXPECT_THROW(ICD10FindLogic::AddKeyword("J45", "  "), DataError);
    EXPECT_EQ(s->scalar("select count(*) from icd103"), "3");
    // Filled tables: the next number; each keyword has both rows.
    EXPECT_EQ(ICD10FindLogic::AddKeyword("J45", " หอบ "), "00004");
    EXPECT_EQ(ICD10FindLogic::AddKeyword("J459", "asthma'x"), "00005");
    EXPECT_EQ(
        s->scalar("select concat(b.code,'/',c.name) from icd102 b join icd103 c using (kwcode) where kwcode='00004'"),
        "J45/หอบ");
    ICD10FindLogic f;
    ASSERT_TRUE(f.search("หอบ."));
    EXPECT_EQ(column(f.rows(), "code"), QStringList{"J45"});
    // A code already taken in icd103 alone (another workstation's half-done keyword) is
    // never taken again.
    s->db.exec("INSERT INTO icd103 (kwcode, name) VALUES ('00006', 'other')");
    // The number is taken from icd103 as well, so 00006, present there alone, is skipped and 00007
    // is given.
    EXPECT_EQ(ICD10FindLogic::AddKeyword("I10", "BP"), "00007");
    // Empty tables: the first code.
    s->db.exec("DELETE FROM icd102; DELETE FROM icd103");
    // With both tables empty, numbering starts at 00001.
    EXPECT_EQ(ICD10FindLogic::AddKeyword("E11", "เบาหวาน"), "00001");
    // A failure stores nothing.
    s->db.exec("DROP TABLE icd102");
    // The icd103 row is not kept when the icd102 insert fails: only the E11 keyword added before
    // remains, so the count stays 1.
    EXPECT_THROW(ICD10FindLogic::AddKeyword("E11", "x"), DataError);
    EXPECT_EQ(s->scalar("select count(*) from icd103"), "1");
}

// Doctors are matched by name anywhere, licence number, short-name start or code; pasted quotes
// and backslashes find nobody rather than breaking the statement.
TEST_F(FinderLogic, DoctorItemFinder)
{
    FindAllItemLogic f;
    f.Kind = FindAllItemLogic::DoctorKind;
    struct Case {
        const char* what;
        QString text;
        QStringList names;
    } cases[] = {
        {"name anywhere", "สม", {"นพ.สมชาย ใจดี", "นพ.สมปอง ลาออก"}},  // the assistant's position is not listed
        {"licence number", "23456", {"พญ.สุดา แสงทอง"}},
        {"short name start", "สุ", {"พญ.สุดา แสงทอง"}},
        {"code", "0005", {"นพ.ไม่มีตำแหน่ง"}},
        {"quote is data", "'\"\\", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(f.search(c.text)) << c.what;
        EXPECT_EQ(column(f.rows(), "name"), c.names) << c.what;
    }
    f.Kind = 1;
    // Kind 1 builds no statement.
    EXPECT_EQ(f.statementFor("x"), "");
}

// Fills the patient table from the server's sequence table with 5000 extra rows and analyses it,
// so the planner has statistics to choose an index.
TEST_F(FinderLogic, StartsWithSearchesUseAnIndex)
{
    // The statements of a keystroke on a table of some size: a key, never a full scan.
    s->db.exec("INSERT INTO patient (hn, fname, lname) SELECT concat('9', lpad(seq, 6, '0')), concat('ชื่อ', seq), "
               "concat('สกุล', seq) FROM seq_1_to_5000");
    s->db.exec("ANALYZE TABLE patient");
    PatientSearchLogic p;
    for (const QString& text : {QString("สมช"), QString(" ใจ"), QString("123"), QString("1101700012344")}) {
        // EXPLAIN is run on the exact statement each typed text would send. Each plan row must
        // name a key, and none may have type ALL, which is a full table scan.
        const DataPacket plan = Kevra_GetDataSet("explain " + p.searchStatement(text));
        for (int r = 0; r < plan.rowCount(); ++r) {
            // Rows reading no table (a branch the server ruled out) or a few materialised
            // look-up rows are no scan of a stored table.
            const QString table = plan.value(r, "table").toString();
            if (table.isEmpty() || table.startsWith('<')) continue;
            EXPECT_NE(plan.value(r, "type").toString(), "ALL") << text.toStdString();
            EXPECT_FALSE(plan.value(r, "key").toString().isEmpty()) << text.toStdString();
        }
    }
    // The in-list the card search builds must be able to use the card-number index.
    const DataPacket cid = Kevra_GetDataSet("explain select hn from ptcardno where cardno in (\"1\",\"2\")");
    EXPECT_EQ(cid.value(0, "key").toString(), "ix_ptcardno_cardno");
}
