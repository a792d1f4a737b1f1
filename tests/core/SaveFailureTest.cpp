// A save that fails says why, once: a locked row stops the save at the first lock wait
// (never once per row) with a message naming the table and the other session, and the
// window's changes stay for a retry; a refused row is never retried as "changed by another
// user".
#include "platform/data/ClientDataSet.h"
#include "platform/data/ConnectionRecovery.h"
#include "tests/support/CuttingProxy.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRows = 2000;

struct LockedSave : ::testing::Test {
    void SetUp() override { REQUIRE_TEST_SERVER(); }
};

TEST_F(LockedSave, OneWaitOneClearMessageAndTheChangesKept)
{
    DmSession s;
    s.db.exec(QStringLiteral("create table lock_rows (id int not null primary key, name varchar(30)) "
                             "default charset=tis620; insert into lock_rows select seq, concat('row ', seq) "
                             "from seq_1_to_%1")
                  .arg(kRows));
    Connection& main = s.dm->GetMainConnection();
    main.execute("set session innodb_lock_wait_timeout = 1");

    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from lock_rows order by id"));
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue("name", ds.value("name").toString() + QStringLiteral(" แก้"));
        ds.post();
    }
    ASSERT_EQ(ds.changeCount(), kRows);

    // Another workstation holds six of the rows.
    Connection other(testConnectionParams(s.db.name()));
    other.begin();
    other.query("select * from lock_rows where id in (300, 700, 1100, 1500, 1900, 2000) for update");

    int waits = 0;
    const int monitor = Connection::addMonitor([&](const TraceEvent& ev) {
        if (ev.connection == &main && !ev.ok && ev.error.contains("Lock wait timeout")) ++waits;
    });
    const int failed = Kevra_UpdateDelta(ds, "select * from lock_rows");
    Connection::removeMonitor(monitor);

    EXPECT_EQ(waits, 1);
    EXPECT_EQ(failed, kRows);
    // Every change is still in the dataset for a retry, and nothing of the save is stored.
    EXPECT_EQ(ds.changeCount(), kRows);
    EXPECT_EQ(s.scalar("select count(*) from lock_rows where name like '%แก้'"), "0");
    const QString message = RecordChangedMessage();
    EXPECT_TRUE(message.contains("lock_rows")) << message.toStdString();
    EXPECT_TRUE(message.contains("locked by another user")) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("user %1").arg(TestServer::user()))) << message.toStdString();
    EXPECT_EQ(s.sink.memo.size(), 1) << s.sink.memo.join('\n').toStdString();

    // Once the other workstation lets go, the same dataset saves as it is.
    other.rollback();
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from lock_rows"), 0);
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(s.scalar("select count(*) from lock_rows where name like '%แก้'"), QString::number(kRows));
}

TEST_F(LockedSave, RefusedRowsAreReportedByTheirCauseNotAsChangedByAnotherUser)
{
    DmSession s;
    s.db.exec("create table cause_rows (id int not null primary key, code varchar(4)) default charset=tis620; "
              "insert into cause_rows values (1, 'a')");
    struct Case {
        const char* what;
        std::function<void(ClientDataSet&)> change;
        QString mustContain;
    };
    const QList<Case> cases{
        {"duplicate key",
         [](ClientDataSet& ds) {
             ds.append();
             ds.setValue("id", 1);
             ds.post();
         },
         "same key"},
        {"too long",
         [&s](ClientDataSet& ds) {
             // The column became shorter than the loaded field: only the server can tell.
             s.db.exec("alter table cause_rows modify code varchar(2)");
             ds.edit();
             ds.setValue("code", QStringLiteral("ยาว"));
             ds.post();
         },
         "\"code\" is too long for table cause_rows: it holds at most 2 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.sink.memo.clear();
        ClientDataSet ds;
        ds.setData(Kevra_GetDataSet("select * from cause_rows"));
        c.change(ds);
        EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from cause_rows"), 1);
        EXPECT_TRUE(RecordChangedMessage().contains(c.mustContain)) << RecordChangedMessage().toStdString();
        EXPECT_EQ(s.sink.memo.size(), 1);
        EXPECT_EQ(ds.changeCount(), 1);
    }
    // A save that wrote every row leaves the generic text for the next real "not found".
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from cause_rows"));
    ds.edit();
    ds.setValue("code", "b");
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from cause_rows"), 0);
    EXPECT_EQ(RecordChangedMessage(), "Record not found or changed by another user");
}

// A key counter behind its table: the first save fails on the duplicate key, the record
// takes a fresh number and the retry saves.
TEST_F(LockedSave, ARetryAfterADuplicateCounterKeyTakesAFreshKey)
{
    DmSession s;
    s.db.exec("create table counter_rows (id int not null primary key, name varchar(20)) default charset=tis620; "
              "insert into counter_rows select seq, 'old' from seq_1_to_10; "
              "delete from serial where name = 'counter_rows_id'; "
              "insert into serial (name, serial_no) values ('counter_rows_id', 3)");
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from counter_rows where id = 0"));
    ds.append();
    ds.setValue("id", GetSerialNumber("counter_rows_id"));
    ds.setValue("name", QStringLiteral("ใหม่"));
    ds.post();
    EXPECT_EQ(ds.value("id").toInt(), 4);
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from counter_rows where id = 4"), 1);
    EXPECT_TRUE(RecordChangedMessage().contains("same key")) << RecordChangedMessage().toStdString();
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.value("id").toInt(), 11);
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from counter_rows where id = 11"), 0);
    EXPECT_EQ(s.scalar("select name from counter_rows where id = 11"), QStringLiteral("ใหม่"));
}

// Only the key is renewed: a quantity that happens to equal a number another counter gave
// out lately stays as typed, that counter stays where it was, and the loaded row that holds
// the refused key (and the one holding the same quantity) is left alone.
TEST_F(LockedSave, RenewingACounterKeyTouchesOnlyTheKeyOfTheNewRow)
{
    DmSession s;
    s.db.exec("create table stock_rows (id int not null primary key, qty int, name varchar(20)) "
              "default charset=tis620; "
              "insert into stock_rows select seq, seq, 'old' from seq_1_to_10; "
              "delete from serial where name in ('stock_rows_id', 'stock_lot'); "
              "insert into serial (name, serial_no) values ('stock_rows_id', 3), ('stock_lot', 6)");
    EXPECT_EQ(GetSerialNumber("stock_lot"), 7);  // taken lately for something else
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet("select * from stock_rows order by id"));
    ds.append();
    ds.setValue("id", GetSerialNumber("stock_rows_id"));
    ds.setValue("qty", 7);
    ds.setValue("name", QStringLiteral("ใหม่"));
    ds.post();
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from stock_rows"), 1);
    EXPECT_EQ(ds.changeCount(), 1);
    EXPECT_EQ(ds.value("id").toInt(), 11);
    EXPECT_EQ(ds.value("qty").toInt(), 7);
    EXPECT_EQ(ds.value("name").toString(), QStringLiteral("ใหม่"));
    ASSERT_TRUE(ds.locate("id", 4));
    EXPECT_EQ(ds.value("qty").toInt(), 4);
    ASSERT_TRUE(ds.locate("id", 7));
    EXPECT_EQ(ds.value("qty").toInt(), 7);
    EXPECT_EQ(s.scalar("select serial_no from serial where name = 'stock_lot'"), "7");
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from stock_rows"), 0);
    EXPECT_EQ(s.scalar("select concat(qty, ' ', name) from stock_rows where id = 11"), QStringLiteral("7 ใหม่"));
    EXPECT_EQ(s.scalar("select group_concat(qty order by id) from stock_rows where id <= 10"), "1,2,3,4,5,6,7,8,9,10");

    // A table without a primary key: its key is the column named after its counter.
    s.db.exec("create table plan_rows (plan_id int not null, qty int, unique key (plan_id)) default charset=tis620; "
              "insert into plan_rows select seq, seq from seq_1_to_5; "
              "delete from serial where name = 'plan_id'; insert into serial (name, serial_no) values ('plan_id', 2)");
    ClientDataSet plans;
    plans.setData(Kevra_GetDataSet("select * from plan_rows where plan_id = 0"));
    plans.append();
    const int taken = GetSerialNumber("plan_id");
    plans.setValue("plan_id", taken);
    plans.setValue("qty", taken);  // the same number, typed as a quantity
    plans.post();
    EXPECT_EQ(Kevra_UpdateDelta(plans, "select * from plan_rows"), 1);
    EXPECT_EQ(plans.value("plan_id").toInt(), 6);
    EXPECT_EQ(plans.value("qty").toInt(), 3);
    EXPECT_EQ(Kevra_UpdateDelta(plans, "select * from plan_rows"), 0);
    EXPECT_EQ(s.scalar("select qty from plan_rows where plan_id = 6"), "3");
}

// A connection the server dropped (here: killed by another session) comes back on the next
// request, with the status bar showing it meanwhile.
TEST_F(LockedSave, ADroppedConnectionComesBackAndTheStatusBarShowsIt)
{
    DmSession s;
    QStringList panel3;
    KevraDMSink.setStatusPanelText = [&](int panel, const QString& text) {
        if (panel == 3) panel3 << text;
    };
    const qlonglong id = GetSQLData("select connection_id()").toLongLong();
    Connection killer(testConnectionParams(s.db.name()));
    killer.execute(QStringLiteral("kill connection %1").arg(id));
    EXPECT_EQ(GetSQLData("select 40 + 2").toInt(), 42);
    EXPECT_NE(GetSQLData("select connection_id()").toLongLong(), id);
    EXPECT_EQ(panel3, (QStringList{QStringLiteral("กำลังเชื่อมต่อฐานข้อมูลใหม่..."), QString()}));
}

// A save whose connection is cut by a proxy: after a lost COMMIT reply the save asks the
// table by the keys it wrote (or, for a key the server gives, the keys the server answered
// each INSERT with) and counts the rows stored as saved; rows it cannot identify are in
// doubt: the user is told so, sees what the table holds, and they go again only when the
// user says so. After a lost reply inside the transaction the rows stay in the change log
// and the next save stores each once.
struct LostReplySave : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        s = std::make_unique<DmSession>();
        s->db.exec(QStringLiteral("create table lost_rows (id int not null primary key, name varchar(30)) "
                                  "default charset=tis620; "
                                  "create table lost_auto (id int not null auto_increment primary key, "
                                  "name varchar(30)) default charset=tis620; "
                                  "insert into lost_auto (id, name) values (40, 'เดิม'); "
                                  "create table lost_nokey (name varchar(30), qty int) default charset=tis620; "
                                  "insert into lost_nokey values ('เดิม', 1)"));
        ConnectionParams p = testConnectionParams(s->db.name());
        p.host = QStringLiteral("127.0.0.1");
        p.port = proxy.port();
        p.socket.clear();
        s->dm->GetMainConnection().setParams(p);
        ds.setData(Kevra_GetDataSet("select * from lost_rows"));
        for (int i = 1; i <= 3; ++i) {
            ds.append();
            ds.setValue("id", i);
            ds.setValue("name", QStringLiteral("แถว %1").arg(i));
            ds.post();
        }
    }
    QString count() { return s->scalar("select count(*) from lost_rows"); }

    CuttingProxy proxy;
    std::unique_ptr<DmSession> s;
    ClientDataSet ds;
};

TEST_F(LostReplySave, LostCommitReplyFindsItsRowsStored)
{
    EXPECT_EQ(count(), "0");
    proxy.cutReplyTo("COMMIT");
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from lost_rows"), 0) << RecordChangedMessage().toStdString();
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(ds.changeCount(), 0) << "the stored rows left the change log";
    EXPECT_EQ(count(), "3");
    // Saving again sends nothing: no row twice.
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from lost_rows"), 0);
    EXPECT_EQ(count(), "3");
}

TEST_F(LostReplySave, LostReplyInsideTheSaveKeepsTheRowsForOneMoreSave)
{
    proxy.cutReplyTo("INSERT INTO");
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from lost_rows"), 3);
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_TRUE(RecordChangedMessage().contains(lostTransactionMessage())) << RecordChangedMessage().toStdString();
    EXPECT_EQ(ds.changeCount(), 3);
    EXPECT_EQ(count(), "0");
    EXPECT_EQ(Kevra_UpdateDelta(ds, "select * from lost_rows"), 0) << RecordChangedMessage().toStdString();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(count(), "3");
}

// Rows appended to a table whose key the server gives, where the server keeps other values
// than those written (a decimal rounded, a time's milliseconds cut, a trigger that trims,
// a column the server sets itself), saved with the reply to COMMIT lost: each row is found
// by its key alone, so the save is stored, never "not stored", and saving again stores
// nothing twice.
TEST_F(LostReplySave, LostCommitReplyFindsRowsTheServerChangedByTheirKeyAlone)
{
    struct Case {
        const char* name;
        const char* columns;  // besides the key
        const char* field;
        QVariant value;
        const char* more = "";
    };
    const Case cases[] = {
        {"decimal(10,2) given three decimals", "amount decimal(10,2)", "amount", 13.345},
        {"datetime given milliseconds", "seen datetime", "seen", QDateTime(QDate(2026, 3, 5), QTime(10, 0, 1, 567))},
        {"a trigger that trims", "name varchar(30)", "name", QStringLiteral("  สมชาย  "),
         "create trigger trim_kept before insert on kept for each row set new.name = trim(new.name)"},
        {"ON UPDATE CURRENT_TIMESTAMP", "name varchar(30), stamp timestamp(3) null on update current_timestamp(3)",
         "stamp", QDateTime(QDate(2026, 3, 5), QTime(10, 0, 1, 250))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->db.exec(QStringLiteral("drop table if exists kept; create table kept (id int auto_increment primary key, "
                                  "%1) default charset=tis620")
                       .arg(QString::fromLatin1(c.columns)));
        if (*c.more) s->db.exec(QString::fromLatin1(c.more));
        ClientDataSet rows;
        rows.setData(Kevra_GetDataSet("select * from kept"));
        for (int i = 1; i <= 3; ++i) {
            rows.append();
            rows.setValue(QString::fromLatin1(c.field), c.value);
            rows.post();
        }
        proxy.cutReplyTo("COMMIT");
        EXPECT_EQ(Kevra_UpdateDelta(rows, "select * from kept"), 0) << RecordChangedMessage().toStdString();
        EXPECT_NE(RecordChangedMessage(), lostTransactionMessage());
        EXPECT_EQ(rows.changeCount(), 0);
        EXPECT_EQ(s->scalar("select count(*) from kept"), "3");
        EXPECT_EQ(Kevra_UpdateDelta(rows, "select * from kept"), 0);
        EXPECT_EQ(s->scalar("select count(*) from kept"), "3");
        EXPECT_EQ(s->dialogs.calls().size(), 0);
    }
}

// Rows appended to a table whose key the server gives, or that has no key, saved with the
// reply to COMMIT lost.
TEST_F(LostReplySave, LostCommitReplyWithAServerKeyOrNoKeyNeverStoresARowTwice)
{
    // A server-given key: each row is found by the key its INSERT was answered with.
    ClientDataSet autoRows;
    autoRows.setData(Kevra_GetDataSet("select * from lost_auto"));
    for (int i = 1; i <= 3; ++i) {
        autoRows.append();
        autoRows.setValue("name", QStringLiteral("ใหม่ %1").arg(i));
        autoRows.post();
    }
    proxy.cutReplyTo("COMMIT");
    EXPECT_EQ(Kevra_UpdateDelta(autoRows, "select * from lost_auto"), 0) << RecordChangedMessage().toStdString();
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(autoRows.changeCount(), 0);
    EXPECT_EQ(s->scalar("select count(*) from lost_auto"), "4");
    EXPECT_EQ(Kevra_UpdateDelta(autoRows, "select * from lost_auto"), 0);
    EXPECT_EQ(s->scalar("select count(*) from lost_auto"), "4");
    EXPECT_EQ(s->dialogs.calls().size(), 0);

    // No key: the rows cannot be told from others. The user hears "may or may not", never
    // "not stored"; the rows shown are the table's, with the three in doubt over them.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "saved again" : "left out");
        s->db.exec("delete from lost_nokey where name <> 'เดิม'");
        s->dialogs.clear();
        ClientDataSet rows;
        rows.setData(Kevra_GetDataSet("select * from lost_nokey"));
        for (int i = 1; i <= 3; ++i) rows.appendRecord({QStringLiteral("ใหม่ %1").arg(i), i});
        proxy.cutReplyTo("COMMIT");
        EXPECT_EQ(Kevra_UpdateDelta(rows, "select * from lost_nokey"), 3);
        EXPECT_EQ(RecordChangedMessage(), unknownOutcomeMessage());
        EXPECT_NE(RecordChangedMessage(), lostTransactionMessage());
        EXPECT_EQ(s->scalar("select count(*) from lost_nokey"), "4");
        EXPECT_EQ(rows.inDoubtCount(), 3);
        EXPECT_EQ(rows.recordCount(), 7) << "the four rows of the table and the three in doubt";
        // The next save asks first; No is the default answer.
        again ? s->dialogs.answerYes() : s->dialogs.answerNo();
        EXPECT_EQ(Kevra_UpdateDelta(rows, "select * from lost_nokey"), 0) << RecordChangedMessage().toStdString();
        ASSERT_EQ(s->dialogs.count(ScriptedDialogService::YesNo), 1);
        EXPECT_EQ(s->dialogs.lastText(), RowsInDoubtQuestion().arg(3));
        EXPECT_EQ(rows.changeCount(), 0);
        EXPECT_EQ(rows.inDoubtCount(), 0);
        EXPECT_EQ(s->scalar("select count(*) from lost_nokey"), again ? "7" : "4");
        EXPECT_EQ(rows.recordCount(), again ? 7 : 4);
    }
}

}  // namespace
