// Dialect translation, literal escaping and the plain replace of the data module.
#include <gtest/gtest.h>

#include "core/KevraDMU.h"
#include "tests/support/EdgeText.h"
#include "platform/data/Connection.h"

#include <QTemporaryDir>

namespace {

struct TranslateCase {
    const char* protocol;
    const char* in;
    const char* out;
};

TEST(DmTranslateSQL, TableOfCasesPerProtocol)
{
    const TranslateCase cases[] = {
        // Every protocol: double quotes become single ones, "^^" reaches the server as a double quote.
        {"mysql-4.1", R"(select * from t where a="x")", "select * from t where a='x'"},
        {"mysql-4.1", R"(select "^^q^^" as s)", R"(select '"q"' as s)"},
        {"mysql-5", R"(select concat(a,b) from t limit 5)", "select concat(a,b) from t limit 5"},
        {"mysql-4.1", "", ""},
        // On MySQL an escaped double quote is a character of the literal and stays; an escaped
        // backslash before a closing quote does not protect it.
        {"mysql-4.1", R"(select "a\"b")", R"(select 'a\"b')"},
        {"mysql-4.1", R"(select "a\\")", R"(select 'a\\')"},
        {"sqlite-3", R"(select "a\"b")", R"(select 'a\'b')"},
        // Microsoft server: concat with "+", limit as TOP.
        {"mssql", "select concat(a,b) from t limit 5", "select top 5 cast((a+b) as varchar(250)) from t "},
        {"ado", "select * from t limit 10", "select top 10 * from t "},
        {"mssql", "select a from t", "select a from t"},
        // PostgreSQL: concat only; the limit stays.
        {"postgresql-7.4", "select concat(a,\"-\",b) as c from t limit 2",
         "select cast((a||'-'||b) as varchar(250)) as c from t limit 2"},
        // Two different concat pieces are both rewritten, a repeated one everywhere.
        {"postgresql-7.4", "select concat(a,b), concat(c,d), concat(a,b) from t",
         "select cast((a||b) as varchar(250)), cast((c||d) as varchar(250)), cast((a||b) as varchar(250)) from t"},
        // A concat without a closing bracket stays as it is (and the loop ends).
        {"postgresql-7.4", "select concat(a from t", "select concat(a from t"},
        // No "select": no concat rewrite.
        {"postgresql-7.4", "update t set a=concat(a,b)", "update t set a=concat(a,b)"},
        // SQLite: rtrim( vanishes, substring( becomes substr(, concat with "||".
        {"sqlite-3", "select rtrim(a), substring(b,1,2) from t", "select (a), substr(b,1,2) from t"},
        {"sqlite-3", "select concat(a,b) from t limit 3", "select cast((a||b) as varchar(250)) from t limit 3"},
        {"sqlite", "select rtrim(a) from t", "select rtrim(a) from t"},
        // Oracle: ROWNUM in place of limit, before the order clause.
        {"oracle-9i", "select * from t where a=1 order by b limit 3",
         "select * from t where a=1  AND ROWNUM<=3 order by b "},
        {"oracle-9i", "select * from t limit 7", "select * from t  WHERE ROWNUM<=7 "},
        {"oracle-9i", "select substring(a,1,2) from t", "select substr(a,1,2) from t"},
        // InterBase / Firebird: FIRST in place of limit, rtrim( vanishes.
        {"interbase-6", "select rtrim(a) from t limit 4", "select first 4 (a) from t "},
        {"firebird-1.5", "select concat(a,b) from t", "select cast((a||b) as varchar(250)) from t"},
    };
    for (const TranslateCase& c : cases)
        EXPECT_EQ(TranslateSQLFor(QString::fromUtf8(c.protocol), QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.protocol << ": " << c.in;
}

TEST(DmTranslateSQL, KeepsThaiText)
{
    EXPECT_EQ(TranslateSQLFor("mysql-4.1", QString::fromUtf8("select * from patient where fname=\"สมชาย\"")),
              QString::fromUtf8("select * from patient where fname='สมชาย'"));
}

// Runs between the marks are copied many characters at a time: a mark is translated
// wherever it stands.
TEST(DmTranslateSQL, MySqlMarksAnywhereInALongText)
{
    for (int shift = 0; shift < 20; ++shift) {
        const QString pad(shift, u'a');
        const QString in = "select " + pad + "\"x\\\"y^^z^w\" from t where a=" + pad + "\"b\"" + pad +
                           "\\ and c in (\"1\",\"22\",\"\\\"\",\"\")";
        const QString out =
            "select " + pad + "'x\\\"y\"z^w' from t where a=" + pad + "'b'" + pad + "\\ and c in ('1','22','\\\"','')";
        EXPECT_EQ(TranslateSQLFor("mysql-4.1", in), out) << shift;
    }
}

// The MySQL translation is written through a pointer, eight characters at a time between
// marks: random statements of every length around those eight against a plain loop over the
// characters, marks (quotes, backslashes, carets, a mark last) anywhere among Thai,
// surrogate pairs and other characters.
TEST(DmTranslateSQL, MySqlTranslationIsThePlainOneAtEveryLength)
{
    const auto plain = [](const QString& s) {
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'\\' && i + 1 < s.size()) {
                out += c;
                out += s[++i];
            } else if (c == u'"') {
                out += u'\'';
            } else if (c == u'^' && i + 1 < s.size() && s[i + 1] == u'^') {
                out += u'"';
                ++i;
            } else {
                out += c;
            }
        }
        return out;
    };
    edgetext::Generator g(8, {8, 16, 64});
    static const char16_t marks[] = {u'"', u'\\', u'^', u'\''};
    for (int round = 0; round < 20000; ++round) {
        QString s = g.text(g.length());
        // Marks often, runs of them too.
        for (qsizetype i = 0; i < s.size(); ++i)
            if (g.chance(15)) s[i] = QChar(marks[g.below(4)]);
        ASSERT_EQ(TranslateSQLFor("mysql-4.1", s), plain(s)) << "round " << round << ": " << s.size() << " characters";
    }
}

TEST(DmSqlText, StatementTest)
{
    EXPECT_TRUE(IsSQLStatement(" delete from t"));
    EXPECT_TRUE(IsSQLStatement("\r\nInsert into t values (1)"));
    for (const char* s : {"update", "DROP table x", "create table", "alter table"}) EXPECT_TRUE(IsSQLStatement(s)) << s;
    EXPECT_FALSE(IsSQLStatement("REPLACE into t values (1)"));
    EXPECT_FALSE(IsSQLStatement("select 1"));
    EXPECT_FALSE(IsSQLStatement(""));
}

TEST(DmSqlText, EscapeFollowsTheDialect)
{
    const QString in = QString::fromUtf8(R"(a\b'c"d^e)");
    // MySQL: backslash escapes for backslash, quotes and the caret (MySQL reads "\^" as "^").
    EXPECT_EQ(EscapeSQLStringFor(SqlDialect::MySql, in), QString::fromUtf8(R"(a\\b\'c\"d\^e)"));
    EXPECT_EQ(EscapeSQLStringFor(SqlDialect::MySql, ""), "");
    // After the translation a literal holds exactly the typed value.
    const QString typed = QString::fromUtf8(R"(O'Neil "Jr" \ ผู้ป่วย)");
    EXPECT_EQ(TranslateSQLFor("sqlite-3", "select \"" + EscapeSQLStringFor(SqlDialect::Sqlite, typed) + "\""),
              QString::fromUtf8(R"(select 'O''Neil "Jr" \ ผู้ป่วย')"));
    EXPECT_EQ(TranslateSQLFor("mysql-4.1", "select \"" + EscapeSQLStringFor(SqlDialect::MySql, typed) + "\""),
              QString::fromUtf8(R"(select 'O\'Neil \"Jr\" \\ ผู้ป่วย')"));
    EXPECT_EQ(SqlDialectOf("mysql-4.1"), SqlDialect::MySql);
    EXPECT_EQ(SqlDialectOf("sqlite-3"), SqlDialect::Sqlite);
}

// Typed values that the translation's marks and rewrites used to change.
const char* const kTypedValues[] = {
    "a^^b",
    "^",
    "^^^",
    "x^",
    "O'Neil \"Jr\" \\",
    "concat(a,b)",
    "rtrim(x) substring(y,1)",
    "-- not a comment",
    "/* nor this */",
    "select 1 limit 5",
    "it''s",
    "\"\"",
    "\\\\^^\\\"",
    "\xee\x80\x80 mark",
};

TEST(DmSqlText, TypedValuesSurviveEveryTranslation)
{
    // Standard dialects: the translated text, run on SQLite, gives back every value, inside
    // double- and single-quoted literals and next to the SQL's own "^^" marks.
    QTemporaryDir dir;
    ConnectionParams p;
    p.protocol = "sqlite-3";
    p.database = dir.filePath("t.db");
    Connection c(p);
    for (const char* raw : kTypedValues) {
        const QString v = QString::fromUtf8(raw);
        const QString e = EscapeSQLStringFor(SqlDialect::Sqlite, v);
        const QString sql = TranslateSQLFor("sqlite-3", "select \"" + e + "\" as a, '" + e + "' as b, \"^^" + e +
                                                            "^^\" as c, concat(\"" + e + "\", '" + e +
                                                            "') as d, rtrim(\"" + e + "\") as f");
        const DataPacket r = c.query(sql);
        EXPECT_EQ(r.value(0, 0).toString(), v) << sql.toStdString();
        EXPECT_EQ(r.value(0, 1).toString(), v) << sql.toStdString();
        EXPECT_EQ(r.value(0, 2).toString(), "\"" + v + "\"") << sql.toStdString();
        EXPECT_EQ(r.value(0, 3).toString(), v + v) << sql.toStdString();
        EXPECT_EQ(r.value(0, 4).toString(), v) << sql.toStdString();
        // MySQL's form: the literal's text after the translation is the MySQL escape of v.
        const QString m = EscapeSQLStringFor(SqlDialect::MySql, v);
        EXPECT_EQ(TranslateSQLFor("mysql-4.1", "select \"" + m + "\", \"^^" + m + "^^\""),
                  "select '" + m + "', '\"" + m + "\"'")
            << raw;
    }
}

TEST(DmTranslateSQL, RewritesLeaveLiteralsAndCommentsAlone)
{
    const TranslateCase cases[] = {
        {"sqlite-3", "select rtrim(a), 'rtrim(b)', \"substring(c\" from t",
         "select (a), 'rtrim(b)', 'substring(c' from t"},
        {"sqlite-3", "select concat(a,\"-,-\",b) from t", "select cast((a||'-,-'||b) as varchar(250)) from t"},
        {"sqlite-3", "select 1 -- it's rtrim(\nfrom t", "select 1 -- it's rtrim(\nfrom t"},
        {"sqlite-3", "select \"it's\", 'say \"hi\"'", "select 'it''s', 'say \"hi\"'"},
        // "^^" is still the SQL's own double quote, inside and outside literals.
        {"sqlite-3", "select ^^col^^ from t where a=\"^^q^^\"", "select \"col\" from t where a='\"q\"'"},
        {"postgresql-7.4", "select concat(a,\"limit 1\") from t", "select cast((a||'limit 1') as varchar(250)) from t"},
        {"mssql", "select a from t where b='limit 3'", "select a from t where b='limit 3'"},
    };
    for (const TranslateCase& c : cases)
        EXPECT_EQ(TranslateSQLFor(QString::fromUtf8(c.protocol), QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.protocol << ": " << c.in;
}

TEST(DmSqlText, LikePatternsMatchTypedTextLiterally)
{
    EXPECT_EQ(EscapeLikePattern("50%_a!b"), "50!%!_a!!b");
    QTemporaryDir dir;
    ConnectionParams p;
    p.protocol = "sqlite-3";
    p.database = dir.filePath("t.db");
    Connection c(p);
    c.executeScript("create table t (code varchar(10)); insert into t values ('A%1'), ('AB1'), ('A_2'), ('A!3');");
    auto count = [&](const QString& prefix) {
        return c
            .query(TranslateSQLFor("sqlite-3", "select count(*) from t where code like \"" +
                                                   EscapeSQLStringFor(SqlDialect::Sqlite, EscapeLikePattern(prefix)) +
                                                   "%\" escape \"!\""))
            .value(0, 0)
            .toInt();
    };
    EXPECT_EQ(count("A%"), 1);
    EXPECT_EQ(count("A_"), 1);
    EXPECT_EQ(count("A!"), 1);
    EXPECT_EQ(count("A"), 4);
}

TEST(DmSqlText, ReplaceStr)
{
    struct C {
        const char *s, *o, *n, *r;
    };
    const C cases[] = {
        {"aaa", "aa", "a", "aa"},  // replaced text is not scanned again
        {"abcabc", "b", "xx", "axxcaxxc"},
        {"abc", "", "x", "abc"},   // empty pattern: unchanged
        {"ABC", "b", "x", "ABC"},  // case-sensitive
        {"", "a", "b", ""},
        {"a^^b^^", "^^", "\"", "a\"b\""},
    };
    for (const C& c : cases) EXPECT_EQ(ReplaceStr(c.s, c.o, c.n), QString(c.r)) << c.s << " / " << c.o;
}

}  // namespace
