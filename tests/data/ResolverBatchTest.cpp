// Applies on MariaDB send their statements many to a round trip in one transaction; the
// failed-row rules must hold across round trips.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRows = 2500;  // more than one round trip

class BatchApplyTest : public DataDbTest {
protected:
    void SetUp() override
    {
        DataDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        db->exec(QStringLiteral("insert into twokey select 'k', seq, concat('เดิม ', seq) from seq_1_to_%1").arg(kRows));
        ds.setData(conn->query("select * from twokey order by k2"));
        traceId = Connection::addMonitor([this](const TraceEvent& e) {
            if (e.connection == conn.get()) ++statements;
        });
    }
    void TearDown() override { Connection::removeMonitor(traceId); }

    // Every row gets a new text; row 10 is then deleted, row 20 inserted again (a
    // duplicate key) and row 30 taken away by another session.
    Delta makeChanges()
    {
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.setValue("v", QStringLiteral("ใหม่ %1").arg(ds.value("k2").toInt()));
            ds.post();
        }
        ds.locate("k2", 10);
        ds.remove();
        ds.append();
        ds.setValue("k1", "k");
        ds.setValue("k2", 20);
        ds.post();
        db->exec("delete from twokey where k2 = 30");
        return ds.delta();
    }

    int count(const QString& where)
    {
        return conn->query("select count(*) from twokey where " + where).value(0, 0).toInt();
    }

    ClientDataSet ds;
    int traceId = 0;
    int statements = 0;
};

TEST_F(BatchApplyTest, FailedRowsAreReportedAndTheOthersStillApply)
{
    const Delta delta = makeChanges();
    ASSERT_EQ(delta.count(), kRows + 1);
    Resolver r(*conn);
    r.setApplySql("select * from twokey");
    QList<int> reported;
    QStringList messages;
    r.onFailure = [&](const Delta& d, const DeltaRow& row, UpdateKind, const DataError& e) {
        reported.append(int(&row - d.rows.constData()));
        messages.append(e.message());
    };
    statements = 0;
    EXPECT_EQ(r.apply(delta), 2);
    // The row another session deleted (position 29) and the duplicate insert (the last).
    EXPECT_EQ(r.failedRows(), (QList<int>{29, kRows}));
    EXPECT_EQ(reported, r.failedRows());
    EXPECT_EQ(messages.value(0), "Record not found or changed by another user");
    EXPECT_TRUE(messages.value(1).contains("Duplicate", Qt::CaseInsensitive)) << messages.value(1).toStdString();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_LT(statements, 20);  // round trips, not one per row

    // Written: every other modify and the delete; the failed rows changed nothing.
    EXPECT_EQ(count("v like 'ใหม่ %'"), kRows - 2);
    EXPECT_EQ(count("k2 in (10, 30)"), 0);
    EXPECT_EQ(count("k2 = 20 and v = 'ใหม่ 20'"), 1);

    // The written rows leave the change log; applying again sends only the two that failed.
    QList<int> written;
    for (int i = 0; i < delta.count(); ++i)
        if (!r.failedRows().contains(i)) written.append(i);
    ds.mergeChangeLogRows(written);
    const Delta rest = ds.delta();
    ASSERT_EQ(rest.count(), 2);
    EXPECT_EQ(rest.rows[0].oldValues[1].toInt(), 30);
    EXPECT_EQ(rest.rows[1].kind, UpdateKind::Insert);
    EXPECT_EQ(r.apply(rest), 2);
    EXPECT_EQ(count("v like 'ใหม่ %'"), kRows - 2);
    // Undoing the rest keeps what was merged: the delete stays, the new texts stay.
    ds.cancelUpdates();
    EXPECT_EQ(ds.recordCount(), kRows - 1);
    EXPECT_FALSE(ds.locate("k2", 10));
    ASSERT_TRUE(ds.locate("k2", 30));
    EXPECT_EQ(ds.value("v").toString(), QStringLiteral("เดิม 30"));
    ASSERT_TRUE(ds.locate("k2", 1));
    EXPECT_EQ(ds.value("v").toString(), QStringLiteral("ใหม่ 1"));
}

TEST_F(BatchApplyTest, AHookKeepsRowsOneAtATime)
{
    const Delta delta = makeChanges();
    Resolver r(*conn);
    r.setApplySql("select * from twokey");
    int hooked = 0;
    r.beforeRow = [&](const Delta&, const DeltaRow&, UpdateKind) {
        ++hooked;
        return false;
    };
    statements = 0;
    EXPECT_EQ(r.apply(delta), 2);
    EXPECT_EQ(r.failedRows(), (QList<int>{29, kRows}));
    EXPECT_EQ(hooked, kRows + 1);
    EXPECT_GE(statements, kRows);
    EXPECT_EQ(count("v like 'ใหม่ %'"), kRows - 2);
}

TEST_F(BatchApplyTest, InsideTheCallersTransactionNothingIsCommitted)
{
    const Delta delta = makeChanges();
    Resolver r(*conn);
    r.setApplySql("select * from twokey");
    conn->begin();
    EXPECT_EQ(r.apply(delta), 2);
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_EQ(count("v like 'ใหม่ %'"), 0);
    EXPECT_EQ(count("k2 = 10"), 1);
}

TEST_F(DataDbTest, ModifiesByOneKeyGoAsOneUpdateAndFallBackRowByRow)
{
    db->exec("create table single (id int primary key, v varchar(30), n int) default charset=tis620");
    db->exec("insert into single select seq, concat('เดิม ', seq), seq from seq_1_to_1200");
    ClientDataSet ds;
    ds.setData(conn->query("select * from single order by id"));
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue("v", QStringLiteral("ใหม่ 'ก' %1").arg(ds.value("id").toInt()));
        ds.setValue("n", ds.value("n").isNull() ? QVariant() : QVariant(-ds.value("n").toInt()));
        ds.post();
    }
    db->exec("delete from single where id = 700");  // another session: its group is undone
    int statements = 0;
    const int monitor = Connection::addMonitor([&](const TraceEvent& e) {
        if (e.connection == conn.get()) ++statements;
    });
    Resolver r(*conn);
    r.setApplySql("select * from single");
    EXPECT_EQ(r.apply(ds.delta()), 1);
    Connection::removeMonitor(monitor);
    EXPECT_EQ(r.failedRows(), QList<int>{699});
    EXPECT_LT(statements, 20);
    auto count = [&](const QString& where) {
        return conn->query("select count(*) from single where " + where).value(0, 0).toInt();
    };
    EXPECT_EQ(count("v = concat('ใหม่ ''ก'' ', id) and n = -id"), 1199);
    EXPECT_EQ(count("id = 700"), 0);
}

// A run's UPDATE is written by hand into room made for it: texts of every length up to past
// the room a run asks for (texts that are all quotes need twice their length), by whole-
// number and by text keys, come out as the connection's own literals joined, and the
// server stores every text as typed.
TEST_F(DataDbTest, RunTextsAreTheConnectionsLiteralsJoined)
{
    const QString specials = QStringLiteral("'\\\"\n\r") + QChar(0) + QChar(0x1A) + QStringLiteral("กุ้ง");
    for (const char* keyType : {"int", "varchar(12)"}) {
        SCOPED_TRACE(keyType);
        db->exec(QStringLiteral("drop table if exists runs"));
        db->exec(QStringLiteral("create table runs (id %1 primary key, v text, n int) default charset=tis620")
                     .arg(QLatin1String(keyType)));
        db->exec("insert into runs select seq, 'old', seq from seq_1_to_300");
        ClientDataSet ds;
        ds.setData(conn->query("select * from runs order by 0 + id"));
        QStringList texts;
        int row = 0;
        for (ds.first(); !ds.eof(); ds.next(), ++row) {
            // Lengths 1..150 twice over: plain Thai and letters, then only characters escaped.
            const int length = row % 150 + 1;
            QString text;
            for (int i = 0; i < length; ++i)
                text += row < 150 ? QChar(i % 3 ? char16_t(0x0E01 + i % 40) : char16_t(u'a' + i % 26))
                                  : specials[(i + row) % specials.size()];
            texts.append(text);
            ds.edit();
            ds.setValue("v", text);
            ds.setValue("n", -row);
            ds.post();
        }
        const Delta delta = ds.delta();
        QString sent;
        const int monitor = Connection::addMonitor([&](const TraceEvent& e) {
            if (e.connection == conn.get() && e.sql.contains(QLatin1String("CASE"))) sent += e.sql;
        });
        Resolver r(*conn);
        r.setApplySql("select * from runs");
        EXPECT_EQ(r.apply(delta), 0);
        Connection::removeMonitor(monitor);
        // The runs of 50 rows as plain QString concatenation of the connection's literals.
        QString expected = QStringLiteral("SAVEPOINT ravelle_apply");
        for (int from = 0; from < 300; from += 50) {
            QString v, n, in;
            for (int i = from; i < from + 50; ++i) {
                const QString key = conn->literal(delta.rows[i].oldValues[0]);
                v += QStringLiteral(" WHEN ") + key + QStringLiteral(" THEN ") + conn->literal(texts[i]);
                n += QStringLiteral(" WHEN ") + key + QStringLiteral(" THEN ") + conn->literal(-i);
                in += (i > from ? QStringLiteral(", ") : QString()) + key;
            }
            expected += QStringLiteral(";\nUPDATE `runs` SET `v` = CASE `id`") + v +
                        QStringLiteral(" END, `n` = CASE `id`") + n + QStringLiteral(" END WHERE `id` IN (") + in +
                        QLatin1Char(')');
        }
        EXPECT_EQ(sent, expected);
        const DataPacket stored = conn->query("select v, n from runs order by 0 + id");
        ASSERT_EQ(stored.rowCount(), 300);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(stored.value(i, 0).toString(), texts[i]) << i;
            ASSERT_EQ(stored.value(i, 1).toInt(), -i) << i;
        }
    }
}

// Several runs go in one round trip: a run that misses a row and a later one that the
// server refuses are each undone, their rows go one by one, and every other run stands.
TEST_F(DataDbTest, RunsSentTogetherFailAlone)
{
    db->exec("create table single (id int primary key, v varchar(30), n int, constraint n_950 check (n <> -950)) "
             "default charset=tis620");
    db->exec("insert into single select seq, concat('เดิม ', seq), seq from seq_1_to_3000");
    ClientDataSet ds;
    ds.setData(conn->query("select * from single order by id"));
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue("v", QStringLiteral("ใหม่ %1").arg(ds.value("id").toInt()));
        ds.setValue("n", -ds.value("id").toInt());  // the server refuses it for row 950
        ds.post();
    }
    db->exec("delete from single where id in (130, 2999)");  // another session
    Resolver r(*conn);
    r.setApplySql("select * from single");
    QStringList errors;
    r.onFailure = [&](const Delta&, const DeltaRow&, UpdateKind, const DataError& e) { errors.append(e.message()); };
    EXPECT_EQ(r.apply(ds.delta()), 3);
    EXPECT_EQ(r.failedRows(), (QList<int>{129, 949, 2998}));
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[1].contains(QLatin1String("n_950"))) << qPrintable(errors[1]);
    EXPECT_EQ(conn->query("select count(*) from single where v = concat('ใหม่ ', id) and n = -id").value(0, 0).toInt(),
              2997);
    EXPECT_EQ(conn->query("select count(*) from single where id = 950 and v = 'เดิม 950' and n = 950")
                  .value(0, 0)
                  .toInt(),
              1);
}

}  // namespace
