// Dialect translation, literal escaping and the plain replace of the data module.
#include <gtest/gtest.h>

#include "core/KevraDMU.h"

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
    const QString in = QString::fromUtf8(R"(a\b'c"d)");
    // MySQL: backslash escapes, in the order backslash, single quote, double quote.
    EXPECT_EQ(EscapeSQLStringFor(SqlDialect::MySql, in), QString::fromUtf8(R"(a\\b\'c\"d)"));
    // Standard SQL (SQLite and the others): quotes doubled, the backslash is an ordinary character.
    EXPECT_EQ(EscapeSQLStringFor(SqlDialect::Sqlite, in), QString::fromUtf8(R"(a\b''c^^d)"));
    EXPECT_EQ(EscapeSQLStringFor(SqlDialect::MySql, ""), "");
    // After the translation a double-quoted literal holds exactly the typed value.
    const QString typed = QString::fromUtf8(R"(O'Neil "Jr" \ ผู้ป่วย)");
    EXPECT_EQ(TranslateSQLFor("sqlite-3", "select \"" + EscapeSQLStringFor(SqlDialect::Sqlite, typed) + "\""),
              QString::fromUtf8(R"(select 'O''Neil "Jr" \ ผู้ป่วย')"));
    EXPECT_EQ(TranslateSQLFor("mysql-4.1", "select \"" + EscapeSQLStringFor(SqlDialect::MySql, typed) + "\""),
              QString::fromUtf8(R"(select 'O\'Neil \"Jr\" \\ ผู้ป่วย')"));
    EXPECT_EQ(SqlDialectOf("mysql-4.1"), SqlDialect::MySql);
    EXPECT_EQ(SqlDialectOf("sqlite-3"), SqlDialect::Sqlite);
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
