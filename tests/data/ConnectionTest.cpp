/*
 * Tests Connection against a test server through the DataDbTest fixture and against SQLite files
 * in temporary folders, and tests the static SqlAnalyzer helpers. It covers the session's sql_mode
 * and character set, lazy opening, finding session state wherever its keyword stands, byte-exact
 * text and blobs, mapping column types to FieldType, field names in joins, error details,
 * parameter binding and literals, metadata queries, and statement tracing. The binding checks live
 * in one helper that runs on both dialects, so both follow the same rules.
 */
#include "platform/data/Connection.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/SqlAnalyzer.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

const QString kThai = QStringLiteral("ผู้ป่วย ทดสอบ");
// The length is given explicitly because the bytes include NULs; the one-argument constructor
// would stop at the first one.
const QByteArray kBlob("\x00\x01'\"\\\x00\xff\x1a\r\n", 10);

TEST(SessionSqlMode, DropsTheThreeModesAndKeepsStrictness)
{
    // Removes ONLY_FULL_GROUP_BY, ANSI_QUOTES and NO_BACKSLASH_ESCAPES and keeps the other modes
    // in their order. Here five modes become two.
    EXPECT_EQ(Connection::sessionSqlMode("ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,ANSI_QUOTES,NO_BACKSLASH_ESCAPES,"
                                         "NO_ENGINE_SUBSTITUTION"),
              "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION");
    // When every mode given is one that is removed, the result is empty.
    EXPECT_EQ(Connection::sessionSqlMode("ANSI_QUOTES"), "");
}

TEST_F(DataDbTest, SessionRules)
{
    EXPECT_FALSE(conn->isOpen());  // lazy: opens with the first statement
    const DataPacket p =
        conn->query("select @@SESSION.sql_mode as m, @@GLOBAL.sql_mode as g, @@character_set_client as c, "
                    "@@character_set_results as r");
    EXPECT_TRUE(conn->isOpen());
    // The session's mode is derived from the server's global mode by the same rule tested above.
    EXPECT_EQ(p.value(0, "m").toString(), Connection::sessionSqlMode(p.value(0, "g").toString()));
    EXPECT_EQ(p.value(0, "c").toString(), "tis620");
    EXPECT_EQ(p.value(0, "r").toString(), "tis620");
    // Found rows: an UPDATE that changes nothing still counts its row.
    EXPECT_EQ(conn->execute("update patient set name = name where hn = '0000001'"), 1);
}

// What a session holds is seen wherever in the statement its word stands and in any case:
// each statement is tried with its word moved along by one character at a time.
TEST_F(DataDbTest, SessionStateIsSeenWhereverItsWordStands)
{
    // Each case is the statement split at the keyword that decides whether the session holds
    // state.
    struct Case {
        const char* head;  // the statement up to the word
        const char* tail;  // from the word on
        bool holds;
    };
    const Case cases[] = {
        {"select", "@visit := 1", true},
        {"SELECT 1,", "@Visit := 2", true},
        {"SELECT 1,", "@Visit", false},  // read only: a new session answers NULL as this one did
        {"SELECT 1,", "@`ผู้ป่วย` := 3", true},  // a quoted Thai name is assigned as well
        {"set", "insert_id = 9000", true},      // spent by the next INSERT: never made again
        {"select", "`GET_LOCK`('ravelle_where', 0)", true},
        {"select 1 from patient where hn = 'x' or", "nextval(seq_where) > 0", true},
        {"select", "get_lock('ravelle_where', 0)", true},
        {"select 1 from patient where hn = 'x' or", "GET_LOCK('ravelle_where', 0)", true},
        {"create", "temporary table scratch (x int)", true},
        {"CREATE", "TEMPORARY TABLE scratch (x int)", true},
        {"lock", "tables patient read", true},
        {"set", "autocommit = 0", true},
        {"select hn, name from patient where name like 'ก%' and hn in ('1', '2') order by", "hn", false},
        {"select 'ูู', `name` from patient where name = '@' or", "hn = 'lock'", false},
    };
    // A persistent sequence, so the nextval case works in each fresh session.
    conn->execute("create sequence seq_where");
    int n = 0;
    // 15 cases, each with 1 to 9 spaces before the keyword, gives 135 statements. n grows across
    // all of them, so no lock name repeats.
    for (const Case& c : cases)
        for (int shift = 1; shift <= 9; ++shift) {
            // A lock name of its own: the closed session before may not have let go yet.
            QString sql = QString::fromUtf8(c.head) + QString(shift, u' ') + QString::fromUtf8(c.tail);
            sql.replace(QLatin1String("ravelle_where"), QStringLiteral("ravelle_where_%1").arg(++n));
            SCOPED_TRACE(sql.toStdString());
            // Closing first means state reported by holdsSessionState can come only from this
            // statement.
            conn->close();  // a fresh session for each statement
            conn->execute(sql);
            EXPECT_EQ(holdsSessionState(*conn), c.holds);
        }
}

TEST_F(DataDbTest, ThaiTextQuotesAndBlobsRoundTripByteExact)
{
    const QString tricky = kThai + QStringLiteral(" 'quote' \"dq\" back\\slash \r\n end");
    // The note value is a null QString, yet it is stored as empty text, not NULL, as checked
    // below.
    conn->execute("insert into alltypes (name, note, raw, pic, must) values (?, ?, ?, ?, ?)",
                  {tricky, QString(), kBlob.left(8), kBlob, QStringLiteral("x")});
    const qint64 id = conn->lastInsertId();
    EXPECT_GT(id, 0);
    // Stored bytes as the server sees them: TIS-620 text, exact blob.
    EXPECT_EQ(db->scalar(QStringLiteral("select hex(name) from alltypes where id=%1").arg(id)),
              QByteArray(Cp874Hex(tricky)));
    // Hex from the server compares stored bytes exactly, with no decoding on the client in
    // between.
    EXPECT_EQ(db->scalar(QStringLiteral("select hex(pic) from alltypes where id=%1").arg(id)), kBlob.toHex().toUpper());
    const DataPacket p = conn->query(QStringLiteral("select name, note, raw, pic from alltypes where id=%1").arg(id));
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, "name").toString(), tricky);
    EXPECT_FALSE(p.value(0, "note").isNull());  // empty, not NULL
    EXPECT_EQ(p.value(0, "note").toString(), QString());
    EXPECT_EQ(p.value(0, "raw").toByteArray(), kBlob.left(8));
    EXPECT_EQ(p.value(0, "pic").toByteArray(), kBlob);
}

TEST_F(DataDbTest, EveryColumnTypeMapsToItsFieldType)
{
    db->exec("insert into alltypes (name, code, note, tiny, small, big, uint, price, ratio, approx, born, seen, "
             "at_time, yr, "
             "flags, kind, raw, pic, must) values ('n', 'ab', 't', -5, 300, 9000000000, 4000000000, 1234.50, 0.1, 1.5, "
             "'2024-02-29', '2024-02-29 13:14:15', '08:30:00', 2024, b'00000101', 'ก', x'00ff', x'0000', 'm')");
    // Only the required column is given, as empty text, so every other column except the auto key
    // is NULL.
    db->exec("insert into alltypes (must) values ('')");
    const DataPacket p = conn->query("select * from alltypes order by id");
    ASSERT_EQ(p.rowCount(), 2);
    struct Expect {
        const char* field;
        FieldType type;
        QVariant value;
    };
    const Expect cases[] = {
        {"id", FieldType::Integer, 1},
        {"name", FieldType::String, QStringLiteral("n")},
        {"code", FieldType::String, QStringLiteral("ab")},
        {"note", FieldType::Memo, QStringLiteral("t")},
        {"tiny", FieldType::SmallInt, -5},
        {"small", FieldType::SmallInt, 300},
        {"big", FieldType::LargeInt, qlonglong(9000000000LL)},
        {"uint", FieldType::LargeInt, qlonglong(4000000000LL)},
        {"price", FieldType::Decimal, 1234.5},
        {"ratio", FieldType::Float, 0.1},
        {"approx", FieldType::Float, 1.5},
        {"born", FieldType::Date, QDate(2024, 2, 29)},
        {"seen", FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15))},
        {"at_time", FieldType::Time, QTime(8, 30)},
        {"yr", FieldType::SmallInt, 2024},
        {"flags", FieldType::LargeInt, qlonglong(5)},
        {"kind", FieldType::String, QStringLiteral("ก")},
        {"raw", FieldType::Bytes, QByteArray("\x00\xff", 2)},
        {"pic", FieldType::Blob, QByteArray("\x00\x00", 2)},
        {"must", FieldType::String, QStringLiteral("m")},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.field);
        const int c = p.indexOf(e.field);
        ASSERT_GE(c, 0);
        EXPECT_EQ(p.fields[c].type, e.type);
        EXPECT_TRUE(sameValue(p.rows[0][c], e.value)) << p.rows[0][c].toString().toStdString();
        // Second row: all NULL except the key and the empty required text.
        if (QByteArray(e.field) != "id" && QByteArray(e.field) != "must") {
            EXPECT_TRUE(p.rows[1][c].isNull());
            // A NULL value still carries the meta type that matches its field's type.
            EXPECT_EQ(p.rows[1][c].metaType(), fieldMetaType(e.type));
        }
    }
    const FieldDef& id = p.fields[p.indexOf("id")];
    EXPECT_TRUE(id.key);
    EXPECT_TRUE(id.autoIncrement);
    // An auto-increment key is filled by the server, so it is not required on insert.
    EXPECT_FALSE(id.required);
    EXPECT_EQ(id.originTable, "alltypes");
    EXPECT_TRUE(p.fields[p.indexOf("must")].required);
    EXPECT_EQ(p.fields[p.indexOf("name")].size, 60);
    EXPECT_EQ(p.fields[p.indexOf("raw")].size, 16);
    EXPECT_EQ(p.fields[p.indexOf("price")].scale, 2);
    EXPECT_EQ(p.fields[p.indexOf("price")].precision, 12);
    EXPECT_EQ(p.rows[1][p.indexOf("must")].toString(), QString());
    EXPECT_FALSE(p.rows[1][p.indexOf("must")].isNull());
}

TEST_F(DataDbTest, JoinGivesUniqueNamesAndOrigins)
{
    const DataPacket p =
        conn->query("select v.vn, p.name, v.name, p.name, 1+1 as two from visit v join patient p on p.hn = v.hn "
                    "order by v.vn");
    ASSERT_EQ(p.fieldCount(), 5);
    // Repeated names get suffixes _1, _2 in the order they appear. The expression column has no
    // origin table and is read-only.
    EXPECT_EQ(p.fields[1].name, "name");
    EXPECT_EQ(p.fields[2].name, "name_1");
    EXPECT_EQ(p.fields[3].name, "name_2");
    EXPECT_EQ(p.fields[1].originTable, "patient");
    EXPECT_EQ(p.fields[2].originTable, "visit");
    EXPECT_EQ(p.fields[2].originColumn, "name");
    EXPECT_TRUE(p.fields[4].originTable.isEmpty());
    EXPECT_TRUE(p.fields[4].readOnly);
    EXPECT_EQ(p.value(0, "name_1").toString(), QStringLiteral("ตรวจ 1"));
}

TEST_F(DataDbTest, ErrorsCarryServerMessageAndCode)
{
    try {
        conn->query("select * from no_such_table");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1146);
        EXPECT_TRUE(e.message().contains("no_such_table")) << e.message().toStdString();
        // The error carries the statement that failed as well as the server's code and text.
        EXPECT_TRUE(e.sql().contains("no_such_table"));
    }
    // Strict mode stays: too long a value is refused, not cut.
    EXPECT_THROW(conn->execute("insert into patient values ('0000009', repeat('x', 60))"), DatabaseError);

    ConnectionParams bad = testParams(*db);
    bad.password = "wrong-password";
    bad.user = "nobody_here";
    Connection c(bad);
    // Bad credentials fail at open() with DatabaseError.
    EXPECT_THROW(c.open(), DatabaseError);

    ConnectionParams pg = testParams(*db);
    pg.protocol = "postgresql-7.4";
    Connection other(pg);
    // An unsupported protocol is reported on the first statement, since opening is lazy, and as
    // DataError, naming the protocol.
    try {
        other.query("select 1");
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("postgresql-7.4"));
        EXPECT_TRUE(e.message().contains("not supported"));
    }
}

TEST_F(DataDbTest, ValuesNeverChangeTheStatement)
{
    // A typed value full of SQL reaches the table as text.
    const QString evil = QStringLiteral("x'); drop table patient; -- \\' \" ") + QChar(0) + QChar(0x1a);
    EXPECT_EQ(conn->execute("insert into patient values (?, ?)", {QStringLiteral("0000010"), evil}), 1);
    EXPECT_EQ(
        conn->query("select name from patient where hn = " + conn->quoteString("0000010")).value(0, "name").toString(),
        evil);
    EXPECT_EQ(conn->query("select count(*) as c from patient where name = ?", {evil}).value(0, "c").toInt(), 1);
    // In this dialect, single quote, backslash, double quote and newline are each escaped with a
    // backslash.
    EXPECT_EQ(conn->escapeString("a'b\\c\"d\ne"), QStringLiteral("a\\'b\\\\c\\\"d\\ne"));
    // The literal appended in place (statements built from many values) is the same text,
    // and the server reads it back as the value.
    for (const QVariant& v : {QVariant(evil), QVariant(QStringLiteral("ไทย")), QVariant(-42), QVariant(qint64(1) << 40),
                              QVariant(2.5), QVariant(QDate(2024, 2, 29)), QVariant()}) {
        QString appended = QStringLiteral("x");
        conn->appendLiteral(appended, v);
        // appendLiteral() must produce exactly literal(v), for text, numbers, a large integer, a
        // date and NULL.
        EXPECT_EQ(appended, QStringLiteral("x") + conn->literal(v));
    }
    QString select = QStringLiteral("select ");
    conn->appendLiteral(select, evil);
    EXPECT_EQ(conn->query(select).value(0, 0).toString(), evil);
    // Placeholders inside literals and comments are left alone.
    EXPECT_EQ(conn->bindParams("select '?', ? -- ?\n", {5}), QStringLiteral("select '?', 5 -- ?\n"));
    EXPECT_THROW(conn->bindParams("select ?, ?", {1}), DataError);
}

// Values that have broken hand-made SQL: quotes, backslash, the translation's marks, a NUL,
// placeholder characters, Thai text.
const QStringList kNastyValues = {
    QStringLiteral("a'b\"c\\d"),          QStringLiteral("a^^b ^ ^^^"),
    QStringLiteral("x') or ('1'='1"),     QStringLiteral("nul") + QChar(0) + QStringLiteral("inside"),
    QStringLiteral("? :name -- /* */ #"), kThai + QStringLiteral(" concat(a,b) rtrim( substring("),
    QStringLiteral("50% of_it!"),
};

// The same binding rules on both dialects: each value comes back as it went in, by "?" and
// by ":name", and placeholders inside literals and comments are text.
void expectValuesBoundExactly(Connection& c)
{
    for (const QString& v : kNastyValues) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_EQ(c.query("select ? as v", {v}).value(0, 0).toString(), v);
        // A named placeholder used twice takes the one value from the map.
        EXPECT_EQ(c.query("select :v as v, :v as w", QVariantMap{{"v", v}}).value(0, 1).toString(), v);
        EXPECT_EQ(c.query("select ? = ? as same", {v, v}).value(0, 0).toInt(), 1);
    }
    // Only the two bare '?' marks are parameters; those inside quotes and comments stay text, so
    // there are four columns.
    const DataPacket p = c.query("select '?', ':a', ? /* ? :b */, ? -- ? :d\n", QVariantList{7, "x"});
    ASSERT_EQ(p.fieldCount(), 4);
    EXPECT_EQ(p.value(0, 0).toString(), "?");
    EXPECT_EQ(p.value(0, 1).toString(), ":a");
    EXPECT_EQ(p.value(0, 2).toInt(), 7);
    EXPECT_EQ(p.value(0, 3).toString(), "x");
    // A list gives a repeated name the same value.
    EXPECT_EQ(c.query("select :a + :b + :a as s", QVariantList{1, 10}).value(0, 0).toInt(), 12);
    // Types: null, number, bytes, date.
    const DataPacket t =
        c.query("select ? is null as n, ? + 1 as i, hex(?) as b, ? as d",
                {QVariant(QMetaType::fromType<QString>()), 41, QByteArray("\x00\xff", 2), QDate(2024, 2, 29)});
    EXPECT_EQ(t.value(0, 0).toInt(), 1);
    EXPECT_EQ(t.value(0, 1).toInt(), 42);
    EXPECT_EQ(t.value(0, 2).toString().toUpper(), "00FF");
    EXPECT_EQ(t.value(0, 3).toString(), "2024-02-29");
    // Counts and names that do not match are errors, not guesses.
    EXPECT_THROW(c.query("select ?, ?", {1}), DataError);
    EXPECT_THROW(c.query("select ?", {1, 2}), DataError);
    // Named and positional placeholders cannot be mixed, and a map name that is missing from the
    // statement is an error.
    EXPECT_THROW(c.query("select :a, ?", {1, 2}), DataError);
    EXPECT_THROW(c.query("select :a", QVariantMap{{"b", 1}}), DataError);
    EXPECT_THROW(c.query("select ?", QVariantMap{{"a", 1}}), DataError);
}

TEST_F(DataDbTest, ParametersAreBoundNeverPasted)
{
    expectValuesBoundExactly(*conn);
    // The statement's own text is what the trace shows, with the values as literals.
    QString traced;
    conn->setTraceHook([&](const TraceEvent& e) { traced = e.sql; });
    conn->execute("update patient set name = :n where hn = :hn", QVariantMap{{"n", "a'b"}, {"hn", "0000001"}});
    // The trace shows the statement with each value as an escaped literal, and the quote is
    // escaped with a backslash here.
    EXPECT_EQ(traced, "update patient set name = 'a\\'b' where hn = '0000001'");
    EXPECT_EQ(db->scalar("select name from patient where hn='0000001'"), "a'b");
    EXPECT_EQ(conn->lastAffectedRows(), 1);
}

TEST(SqliteConnection, ParametersAreBoundNeverPasted)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.protocol = "sqlite-3";
    p.database = dir.filePath("t.db");
    Connection c(p);
    expectValuesBoundExactly(c);
    // A NUL inside a text is kept, bound or written as a literal (as the resolver does).
    c.execute("create table t (a text)");
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(c.execute("insert into t values (?)", {nul}), 1);
    // A NUL inside text survives both binding and literal(), so both rows match the bound value.
    EXPECT_EQ(c.execute("insert into t values (" + c.literal(nul) + ")"), 1);
    EXPECT_EQ(c.query("select count(*) from t where a = ?", {nul}).value(0, 0).toInt(), 2);
    EXPECT_EQ(c.query("select a from t").value(1, 0).toString(), nul);
    // The values belong to one statement.
    EXPECT_THROW(c.execute("insert into t values (?); delete from t", {nul}), DataError);
    EXPECT_EQ(c.query("select count(*) from t").value(0, 0).toInt(), 2);
}

TEST_F(DataDbTest, MetadataTablesColumnsKeysIndexes)
{
    const QStringList tables = conn->tables();
    EXPECT_TRUE(tables.contains("alltypes"));
    EXPECT_TRUE(tables.contains("nokey"));
    EXPECT_EQ(conn->primaryKeyColumns("twokey"), (QStringList{"k1", "k2"}));
    EXPECT_TRUE(conn->primaryKeyColumns("nokey").isEmpty());
    // A table name with its schema is accepted.
    EXPECT_EQ(conn->primaryKeyColumns(db->name() + ".patient"), QStringList{"hn"});
    const QList<ColumnInfo> cols = conn->columns("twokey");
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].name, "k1");
    EXPECT_TRUE(cols[0].primaryKey);
    EXPECT_FALSE(cols[0].nullable);
    EXPECT_EQ(cols[1].type, FieldType::Integer);
    EXPECT_EQ(cols[2].type, FieldType::String);
    EXPECT_EQ(cols[2].size, 30);
    const QList<IndexInfo> idx = conn->indexes("twokey");
    ASSERT_EQ(idx.size(), 2);
    // The primary index is listed first, then the others by name with their columns.
    EXPECT_TRUE(idx[0].primary);
    EXPECT_EQ(idx[1].name, "by_v");
    EXPECT_EQ(idx[1].columns, QStringList{"v"});
    EXPECT_FALSE(idx[1].unique);
}

TEST_F(DataDbTest, TraceSeesEveryStatementAndTransactionsHold)
{
    QStringList seen;
    conn->setTraceHook([&](const TraceEvent& e) { seen.append((e.ok ? "ok " : "err ") + e.sql); });
    QStringList global;
    // A global monitor sees statements from all connections until it is removed with the id it
    // returned.
    const int id = Connection::addMonitor([&](const TraceEvent& e) { global.append(e.sql); });
    conn->begin();
    conn->execute("insert into patient values ('0000020', 'a')");
    conn->rollback();
    EXPECT_THROW(conn->query("selec 1"), DatabaseError);
    Connection::removeMonitor(id);
    conn->query("select 1");
    // The rollback removed the insert, so the row is not there.
    EXPECT_EQ(conn->query("select count(*) as c from patient where hn='0000020'").value(0, "c").toInt(), 0);
    EXPECT_TRUE(seen.contains("ok insert into patient values ('0000020', 'a')"));
    EXPECT_TRUE(seen.contains("err selec 1"));
    EXPECT_TRUE(global.contains("selec 1"));
    // "select 1" ran after the monitor was removed, so only the failed statement was seen by it.
    EXPECT_FALSE(global.contains("select 1"));
}

TEST(SqliteConnection, TypesTextBlobsAndMetadata)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.protocol = "sqlite-3";
    p.database = dir.filePath("t.db");
    Connection c(p);
    EXPECT_EQ(c.dialect(), SqlDialect::Sqlite);
    c.executeScript("create table t (id integer primary key, name varchar(20) not null, note text, born date, "
                    "amount decimal(10,2), pic blob); create index t_name on t(name);");
    const QString text = QStringLiteral("ไทย 'q' \\ \"d\"");
    c.execute("insert into t (name, note, born, amount, pic) values (?, ?, ?, ?, ?)",
              {text, QVariant(QMetaType::fromType<QString>()), QDate(2024, 1, 31), 12.5, kBlob});
    EXPECT_EQ(c.lastInsertId(), 1);
    // SQLite escapes a single quote by doubling it and leaves backslashes as they are.
    EXPECT_EQ(c.escapeString("a'b\\c"), QStringLiteral("a''b\\c"));
    const DataPacket d = c.query("select * from t");
    ASSERT_EQ(d.rowCount(), 1);
    EXPECT_EQ(d.fields[0].type, FieldType::Integer);
    EXPECT_TRUE(d.fields[0].key);
    EXPECT_EQ(d.fields[1].type, FieldType::String);
    EXPECT_EQ(d.fields[1].size, 20);
    EXPECT_TRUE(d.fields[1].required);
    EXPECT_EQ(d.fields[1].originTable, "t");
    EXPECT_EQ(d.value(0, "name").toString(), text);
    EXPECT_TRUE(d.value(0, "note").isNull());
    EXPECT_EQ(d.value(0, "born").toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(d.value(0, "amount").toDouble(), 12.5);
    EXPECT_EQ(d.value(0, "pic").toByteArray(), kBlob);
    EXPECT_EQ(c.primaryKeyColumns("t"), QStringList{"id"});
    EXPECT_EQ(c.indexes("t").size(), 2);
    EXPECT_EQ(c.tables(), QStringList{"t"});
    EXPECT_THROW(c.query("select * from missing"), DatabaseError);
}

TEST(SqlAnalyzer, FirstTableOfSelect)
{
    struct Case {
        const char* sql;
        const char* schema;
        const char* table;
    };
    // The first table after the top-level FROM: tables in subqueries, strings and comments are
    // skipped. A derived table or a statement without FROM gives an empty name.
    const Case cases[] = {
        {"select * from patient limit 0", "", "patient"},
        {"SELECT a.*, b.x FROM `opd`.`ovst` a join b on a.x=b.x", "opd", "ovst"},
        {"select (select max(x) from inner_t) as m from outer_t where y = 'from z'", "", "outer_t"},
        {"select * -- from comment\n from /* from c2 */ t1, t2", "", "t1"},
        {"select * from (select 1) x", "", ""},
        {"select 1", "", ""},
    };
    for (const Case& c : cases) {
        const TableName t = SqlAnalyzer::firstTable(QString::fromUtf8(c.sql));
        EXPECT_EQ(t.schema, QString::fromUtf8(c.schema)) << c.sql;
        EXPECT_EQ(t.table, QString::fromUtf8(c.table)) << c.sql;
    }
    // Splits on semicolons outside quotes and comments, trims each part, keeps comments and drops
    // the empty part after the last semicolon.
    EXPECT_EQ(SqlAnalyzer::splitStatements("a; 'x;y'; -- c;\n b ;"), (QStringList{"a", "'x;y'", "-- c;\n b"}));
}

}  // namespace
