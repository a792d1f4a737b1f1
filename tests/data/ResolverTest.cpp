/*
 * Tests how Resolver writes a ClientDataSet's change log back to a table. Each test edits a
 * dataset loaded from a query and gives ds.delta() to a Resolver, whose apply SQL names the target
 * table and columns. It then checks the failed-row count that apply returns, the positions in
 * failedRows(), the onFailure messages and what the table holds afterwards. The DataDbTest cases
 * use that fixture's tables (alltypes, patient, visit, twokey, nokey); the last test builds a
 * SQLite file in a temporary folder.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

// Collects every onFailure message in the order reported, across all apply calls of the Resolver
// it is attached to; the lambda captures this, so the Failures must live as long as those calls.
struct Failures {
    QStringList messages;
    void attach(Resolver& r)
    {
        r.onFailure = [this](const Delta&, const DeltaRow&, UpdateKind, const DataError& e) {
            messages.append(e.message());
        };
    }
};

TEST_F(DataDbTest, ApplyRoundTripsEveryTypeByteExact)
{
    db->exec("insert into alltypes (name, must) values ('old', 'm')");
    ClientDataSet ds;
    ds.setData(conn->query("select * from alltypes"));
    const QString text = QStringLiteral("ทดสอบ 'single' \"double\" back\\slash\r\nline2 ") + QChar(0x0E3F);
    // The length 8 is needed because the bytes begin with zeros; without it the constructor would
    // stop at the first zero and leave the blob empty. Quote, backslash and high bytes test how
    // values are escaped when sent.
    const QByteArray blob("\x00\x00'\\\"\x1a\xff\x80", 8);
    ds.edit();
    ds.setValue("name", text);
    ds.setValue("code", QString());  // empty, not NULL
    ds.setValue("note", QStringLiteral("ยาว ") + QString(3000, QChar(0x0E01)));
    ds.setValue("tiny", -128);
    ds.setValue("small", 32767);
    // This is -(2^53 + 1), one past what a double holds exactly, so the stored value proves the
    // integer was not sent through floating point.
    ds.setValue("big", qlonglong(-9007199254740993LL));
    ds.setValue("uint", qlonglong(4294967295LL));
    ds.setValue("price", 9999999999.99);
    // In a double this is 0.30000000000000004, the exact text the check below expects back from
    // the ratio column.
    ds.setValue("ratio", 0.1 + 0.2);
    ds.setValue("approx", 2.5);
    // 2567 - 543 is 2024, the year the check below expects in born.
    ds.setValue("born", QDate(2567 - 543, 12, 31));
    ds.setValue("seen", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    ds.setValue("at_time", QTime(23, 59, 59));
    ds.setValue("yr", 1999);
    ds.setValue("flags", 255);
    ds.setValue("kind", QStringLiteral("ก"));
    ds.setValue("raw", blob);
    ds.setValue("pic", blob + blob);
    ds.post();
    ds.append();
    ds.setValue("must", QStringLiteral("ใหม่"));
    // The appended row sets only must and pic; the check below expects pic not NULL with length 0,
    // and name NULL.
    ds.setValue("pic", QByteArray());  // empty blob, not NULL
    ds.post();

    Resolver r(*conn);
    // With limit 0 no rows come back; the statement only tells the Resolver which table and
    // columns to write.
    r.setApplySql("select * from alltypes limit 0");
    Failures f;
    f.attach(r);
    // When apply reports failures, the gathered messages are printed so each row's reason shows.
    EXPECT_EQ(r.apply(ds.delta()), 0) << f.messages.join("\n").toStdString();

    EXPECT_EQ(db->scalar("select hex(name) from alltypes where id=1"), Cp874Hex(text));
    EXPECT_EQ(db->scalar("select hex(pic) from alltypes where id=1"), (blob + blob).toHex().toUpper());
    EXPECT_EQ(db->scalar("select hex(raw) from alltypes where id=1"), blob.toHex().toUpper());
    EXPECT_EQ(db->scalar("select concat(isnull(code), '/', length(code)) from alltypes where id=1"), "0/0");
    EXPECT_EQ(
        db->scalar(
            "select concat(price, ' ', big, ' ', uint, ' ', ratio, ' ', born, ' ', seen, ' ', at_time, ' ', flags+0)"
            " from alltypes where id=1"),
        "9999999999.99 -9007199254740993 4294967295 0.30000000000000004 2024-12-31 2024-01-02 03:04:05 23:59:59 255");
    EXPECT_EQ(
        db->scalar("select concat(isnull(pic), '/', length(pic), '/', isnull(name)) from alltypes where must <> 'm'"),
        "0/0/1");

    // Read back: the packet equals what the dataset held.
    const DataPacket back = conn->query("select * from alltypes order by id");
    // Merging folds the applied edits into the dataset's data, so data() can be compared row for
    // row with what the server now holds.
    ds.mergeChangeLog();
    const DataPacket mine = ds.data();
    ASSERT_EQ(back.rowCount(), 2);
    for (int c = 0; c < back.fieldCount(); ++c) {
        if (back.fields[c].name == "id") continue;
        EXPECT_TRUE(sameValue(back.rows[0][c], mine.rows[0][c])) << back.fields[c].name.toStdString();
    }
}

TEST_F(DataDbTest, InsertUpdateDeleteAndExactFailureCounts)
{
    ClientDataSet ds;
    const QString sql = "select * from patient order by hn";
    ds.setData(conn->query(sql));
    ds.locate("hn", "0000001");
    ds.edit();
    ds.setValue("name", QStringLiteral("แก้แล้ว"));
    ds.post();
    ds.locate("hn", "0000002");
    ds.remove();
    ds.append();
    ds.setValue("hn", "0000004");
    ds.setValue("name", QStringLiteral("ใหม่"));
    ds.post();
    // The delta holds the modify of 0000001, the delete of 0000002 and the insert of 0000004, in
    // that order, which gives the positions in failedRows below.
    const Delta delta = ds.delta();

    Resolver r(*conn);
    r.setApplySql(sql);
    // The target table and key columns come from the apply SQL and the table it names.
    EXPECT_EQ(r.table().table, "patient");
    EXPECT_EQ(r.keyColumns(), QStringList{"hn"});
    EXPECT_EQ(r.apply(delta), 0);
    EXPECT_EQ(db->scalar("select group_concat(hn order by hn) from patient"), "0000001,0000003,0000004");
    EXPECT_EQ(db->scalar("select hex(name) from patient where hn='0000001'"), Cp874Hex(QStringLiteral("แก้แล้ว")));

    // Again: the insert hits the key, the delete finds nothing; the update finds its row
    // (found rows) although nothing changes, so it does not fail.
    Failures f;
    f.attach(r);
    EXPECT_EQ(r.apply(delta), 2);
    EXPECT_EQ(r.failedRows(), (QList<int>{1, 2}));
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_TRUE(f.messages[0].contains("not found")) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[1].contains("Duplicate")) << f.messages[1].toStdString();

    // An update of a row that is gone fails (zero rows).
    db->exec("delete from patient where hn='0000001'");
    // With 0000001 gone, the modify fails too, so all three rows fail; an empty delta fails none.
    EXPECT_EQ(r.apply(delta), 3);
    EXPECT_EQ(r.apply(Delta{}), 0);
}

TEST_F(DataDbTest, RowChangedByAnotherSession)
{
    ClientDataSet ds;
    ds.setData(conn->query("select * from patient where hn='0000003'"));
    ds.edit();
    ds.setValue("name", "mine");
    ds.post();
    db->exec("update patient set name='theirs' where hn='0000003'");
    Resolver r(*conn);
    r.setApplySql("select * from patient limit 0");
    // AllColumns matches the row by every old value, so another session's change to name makes the
    // update miss.
    r.setWhereMode(Resolver::WhereMode::AllColumns);
    Failures f;
    f.attach(r);
    EXPECT_EQ(r.apply(ds.delta()), 1);  // by all fields the old NULL no longer matches
    EXPECT_EQ(db->scalar("select name from patient where hn='0000003'"), "theirs");
    r.setWhereMode(Resolver::WhereMode::KeyOnly);
    EXPECT_EQ(r.apply(ds.delta()), 0);  // by key the row is found and overwritten
    EXPECT_EQ(db->scalar("select name from patient where hn='0000003'"), "mine");
}

TEST_F(DataDbTest, TableWithoutPrimaryKey)
{
    db->exec("insert into nokey values ('a', 1, 'x'), ('a', 1, 'x'), (NULL, 2, NULL)");
    ClientDataSet ds;
    ds.setData(conn->query("select * from nokey"));
    ds.first();
    ds.remove();  // one of the two equal rows
    ds.locate("b", 2);
    ds.edit();
    ds.setValue("a", "set");
    ds.post();
    ds.append();
    ds.setValue("a", "n");
    ds.post();
    Resolver r(*conn);
    r.setApplySql("select a, b, c from nokey");
    Failures f;
    f.attach(r);
    // In the default key mode, a table without a primary key gives the delete and the update
    // nothing to match; only the insert is written. The row it adds is deleted below so that the
    // second apply can insert it again.
    EXPECT_EQ(r.apply(ds.delta()), 2);  // by key: the delete and the update have no key to go by
    EXPECT_TRUE(f.messages[0].contains("No key")) << f.messages[0].toStdString();
    db->exec("delete from nokey where a='n'");
    r.setWhereMode(Resolver::WhereMode::AllColumns);
    EXPECT_EQ(r.apply(ds.delta()), 0);
    // NULL-safe comparison found the NULL row; only one of the twins went.
    EXPECT_EQ(db->scalar("select group_concat(concat(ifnull(a,'-'), ifnull(b,'-')) order by a, b) from nokey"),
              "a1,n-,set2");
}

TEST_F(DataDbTest, JoinPacketAppliesToTheFirstTable)
{
    const QString sql =
        "select p.name, v.vn, v.hn, v.name from visit v join patient p on p.hn = v.hn where v.vn = '670101000001'";
    ClientDataSet ds;
    ds.setData(conn->query(sql));
    // Two columns are both called name, so the second one, visit's, is renamed name_1.
    ASSERT_EQ(ds.fields()[3].name, "name_1");
    ds.edit();
    ds.setValue("name", "patient side");
    ds.setValue("name_1", QStringLiteral("เยี่ยม"));
    ds.post();
    Resolver r(*conn);
    r.setApplySql(sql);
    // The target is visit, the table in the from clause, even though patient's column is listed
    // first.
    EXPECT_EQ(r.table().table, "visit");
    const QString stmt = r.statementFor(ds.delta(), ds.delta().rows[0]);
    // Only visit's column is set; the edit to patient's name is not written, as the last check
    // shows.
    EXPECT_EQ(stmt.count("`name`"), 1) << stmt.toStdString();
    EXPECT_EQ(r.apply(ds.delta()), 0);
    EXPECT_EQ(db->scalar("select hex(name) from visit where vn='670101000001'"), Cp874Hex(QStringLiteral("เยี่ยม")));
    EXPECT_EQ(db->scalar("select hex(name) from patient where hn='0000001'"), Cp874Hex(QStringLiteral("สมชาย ใจดี")));
}

TEST_F(DataDbTest, BeforeRowHookMaySkipOrFail)
{
    ClientDataSet ds;
    ds.setData(conn->query("select * from twokey"));
    for (int i = 1; i <= 3; ++i) ds.appendRecord({QStringLiteral("k"), i, QStringLiteral("v%1").arg(i)});
    Resolver r(*conn);
    r.setApplySql("select * from twokey");
    QList<int> seen;
    // Returning true counts the row as handled and nothing is written for it. Throwing DataError
    // makes it a failure with that message. Returning false lets the Resolver write the row
    // itself. Only k2 = 1 reaches the table.
    r.beforeRow = [&](const Delta& d, const DeltaRow& row, UpdateKind kind) {
        const int k2 = row.newValues[d.indexOf("k2")].toInt();
        seen.append(k2);
        if (k2 == 2) return true;  // handled by the hook
        if (k2 == 3) throw DataError("hook refused");
        return false;
    };
    Failures f;
    f.attach(r);
    EXPECT_EQ(r.apply(ds.delta()), 1);
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(f.messages, QStringList{"hook refused"});
    EXPECT_EQ(db->scalar("select group_concat(k2) from twokey"), "1");
}

TEST(SqliteResolver, AppliesWithNullSafeComparison)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.protocol = "sqlite";
    p.database = dir.filePath("r.db");
    Connection c(p);
    c.executeScript(
        "create table t (a text, b integer); insert into t values ('x', null); insert into t values ('x', null);"
        "create table k (id integer primary key, s text)");
    ClientDataSet ds;
    ds.setData(c.query("select * from t"));
    // The dataset is on the first of two equal rows whose b is NULL; matching them needs NULL-safe
    // comparison on every column.
    ds.edit();
    ds.setValue("a", QStringLiteral("it's ไทย"));
    ds.post();
    Resolver r(c);
    r.setApplySql("select * from t");
    r.setWhereMode(Resolver::WhereMode::AllColumns);
    EXPECT_EQ(r.apply(ds.delta()), 0);
    // A count of 1 shows that only one of the twins was changed.
    EXPECT_EQ(c.query("select count(*) as n from t where a = ?", {QStringLiteral("it's ไทย")}).value(0, "n").toInt(),
              1);

    ClientDataSet k;
    k.setData(c.query("select * from k"));
    // The id is left NULL, so SQLite assigns the key; in the empty table that is 1, which
    // lastInsertId reports.
    k.appendRecord({QVariant(), "auto key"});
    Resolver rk(c);
    rk.setApplySql("select * from k");
    EXPECT_EQ(rk.apply(k.delta()), 0);
    EXPECT_EQ(c.lastInsertId(), 1);
}

}  // namespace
