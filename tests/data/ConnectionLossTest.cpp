// Connections cut by a proxy at chosen points: a session that holds state (a transaction
// however begun, autocommit off, a lock of any kind, a temporary object, a generated key,
// a setting that is not replayed) never goes on silently on a new session; a statement
// that reached the server is never sent again, nor replayed as a setting; a lost COMMIT
// reply is "not known" until the lost session is gone, then the table tells. Rows and the
// key counter are counted before and after each cut.
#include "platform/data/ConnectionRecovery.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/CuttingProxy.h"

#include <gtest/gtest.h>

namespace {

class ConnectionLossTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("loss"), QStringList{}, TestSchema::None);
        direct = std::make_unique<Connection>(testParams(*db));
        direct->execute("create table t (id int primary key, name varchar(20)) engine=InnoDB default charset=tis620");
        direct->execute("create table serial (name varchar(150) primary key, serial_no int) engine=InnoDB");
        direct->execute("insert into serial values ('hn', 100)");
        direct->execute("create table a (id int auto_increment primary key, name varchar(20)) engine=InnoDB");
        direct->execute("create function get_serialnumber(n varchar(150)) returns int begin "
                        "update serial set serial_no = serial_no + 1 where name = n; "
                        "return (select serial_no from serial where name = n); end");
        ConnectionParams p = testParams(*db);
        p.host = QStringLiteral("127.0.0.1");
        p.port = proxy.port();
        p.socket.clear();
        conn = std::make_unique<Connection>(p);
        setConnectionStateHook(*conn, [this](ConnectionState s) { states.append(s); });
    }
    int rows() { return direct->query("select count(*) from t").value(0, 0).toInt(); }
    int counter() { return direct->query("select serial_no from serial where name = 'hn'").value(0, 0).toInt(); }
    // The message a call fails with; "" when it succeeded.
    template <typename F>
    static QString failure(F&& f)
    {
        try {
            f();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(databaseErrorCause(e), DatabaseErrorCause::ConnectionLost) << e.message().toStdString();
            return e.message();
        }
        return {};
    }

    CuttingProxy proxy;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> direct, conn;
    QList<ConnectionState> states;
};

// A session holding state, cut while idle: the next statement fails and is not sent; the
// one after it runs on a new session without that state, and nothing of the old session's
// statements runs again there (a second cut goes by silently and changes nothing).
TEST_F(ConnectionLossTest, SessionStateCutWhileIdleIsAnErrorAndTheNextCallReconnects)
{
    struct Case {
        const char* name;
        QStringList opening;  // statements that make the session hold something
        int storedBefore;      // rows of the opening kept by the server after the cut
        int counterAfter = 100;
    };
    const Case cases[] = {
        {"transaction by statement text", {"START TRANSACTION", "insert into t values (1, 'a')"}, 0},
        {"autocommit off", {"SET autocommit = 0", "insert into t values (1, 'a')"}, 0},
        {"BEGIN", {"begin", "insert into t values (1, 'a')"}, 0},
        {"named lock", {"select get_lock('ravelle_loss', 0)", "insert into t values (1, 'a')"}, 1},
        {"named lock, quoted name", {"SELECT `GET_LOCK`('ravelle_loss', 0)", "insert into t values (1, 'a')"}, 1},
        {"named lock, comment and case", {"select /* x */ `get_lock` /**/ ('ravelle_loss', 0)"}, 0},
        {"named lock from a function's value", {"select if(1, get_lock('ravelle_loss', 0), 0) + 0"}, 0},
        {"table lock", {"lock tables t write", "insert into t values (1, 'a')"}, 1},
        {"global read lock", {"flush tables with read lock"}, 0},
        {"global read lock, lower case and comment", {"FLUSH /* all */ tables WITH read lock"}, 0},
        {"backup stage", {"insert into t values (1, 'a')", "BACKUP STAGE START"}, 1},
        {"user variable", {"set @visit = 1", "insert into t values (1, 'a')"}, 1},
        {"user variable by a read", {"select @visit := 1", "insert into t values (1, 'a')"}, 1},
        {"temporary table", {"create temporary table scratch (x int)", "insert into t values (1, 'a')"}, 1},
        {"temporary sequence", {"create temporary sequence s_loss", "select nextval(s_loss)"}, 0},
        {"sequence value", {"create sequence s_kept", "select NEXTVAL /* next */ (`s_kept`)"}, 0},
        {"generated key", {"insert into a (name) values ('x')"}, 0},
        {"SET STATEMENT ... FOR a write",
         {"SET STATEMENT max_statement_time = 100 FOR INSERT INTO t VALUES (1, 'a')"},
         1},
        {"SET whose value calls a function",
         {"SET SESSION sql_mode = IF(get_serialnumber('hn') > 0, @@sql_mode, '')"},
         0,
         101},
        {"SET from a table", {"SET SESSION time_zone = (select '+07:00' from serial limit 1)"}, 0},
        {"SET of a transaction", {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"}, 0},
        {"SET of a quoting mode", {"SET SESSION sql_mode = 'ANSI_QUOTES'"}, 0},
        {"SET in code only some servers run", {"SET /*!99999 SESSION sql_mode = 'ANSI_QUOTES', */ time_zone = '+07:00'"}, 0},
        {"another database chosen", {"use mysql"}, 0},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn->close();  // a fresh session for each case
        direct->execute("delete from t");
        direct->execute("drop sequence if exists s_kept");
        direct->execute("update serial set serial_no = 100");
        // A lock name of its own: a cut session may not have let go of the last one yet.
        const QString lock = QStringLiteral("ravelle_loss_%1").arg(++k);
        for (QString s : c.opening) conn->execute(s.replace(QLatin1String("ravelle_loss"), lock));
        EXPECT_TRUE(holdsSessionState(*conn));
        proxy.cutAll();
        EXPECT_EQ(failure([&] { conn->execute("insert into t values (2, 'b')"); }), lostTransactionMessage());
        EXPECT_EQ(rows(), c.storedBefore) << "the second insert must not be stored on its own";
        EXPECT_FALSE(conn->inTransaction());
        // The next call reconnects: a fresh session, autocommit on, no lock held.
        EXPECT_EQ(conn->query("select 1").value(0, 0).toInt(), 1);
        EXPECT_FALSE(holdsSessionState(*conn));
        const DataPacket p = conn->query("select @@autocommit, coalesce(is_used_lock(?) <> connection_id(), 1), "
                                         "@visit is null, last_insert_id(), database()",
                                         QVariantList{lock});
        EXPECT_EQ(p.value(0, 0).toInt(), 1);
        EXPECT_EQ(p.value(0, 1).toInt(), 1);
        EXPECT_EQ(p.value(0, 2).toInt(), 1);
        EXPECT_EQ(p.value(0, 3).toInt(), 0);
        EXPECT_EQ(p.value(0, 4).toString(), db->name());
        EXPECT_EQ(states.mid(states.size() - 3),
                  (QList<ConnectionState>{ConnectionState::Lost, ConnectionState::Reconnecting,
                                          ConnectionState::Connected}));
        // A second loss: the new session holds nothing, so the statement goes again silently,
        // and nothing the old session ran is replayed.
        proxy.cutAll();
        EXPECT_EQ(conn->query("select 2").value(0, 0).toInt(), 2);
        EXPECT_EQ(rows(), c.storedBefore);
        EXPECT_EQ(counter(), c.counterAfter);
        // The server lets go of what the cut sessions held: others can write again.
        direct->execute("insert into t values (9, 'z')");
    }
}

TEST_F(ConnectionLossTest, IdleCutWithoutSessionStateSendsTheStatementOnANewSession)
{
    // Plain settings in the forms callers write them go to each new session, rebuilt.
    conn->execute("set /* zone */ @@session.time_zone='+07:00', SESSION lc_time_names = th_TH");
    conn->execute("SET NAMES 'tis620' COLLATE 'tis620_thai_ci'");
    conn->execute("set session div_precision_increment = 7, sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'");
    // Released locks and a key read back leave nothing behind.
    conn->execute("select get_lock('ravelle_loss', 0)");
    conn->execute("select release_lock('ravelle_loss')");
    conn->execute("insert into a (name) values ('x')");
    EXPECT_TRUE(holdsSessionState(*conn)) << "LAST_INSERT_ID() would answer 0 on a new session";
    EXPECT_EQ(conn->query("select last_insert_id()").value(0, 0).toInt(), 1);
    EXPECT_FALSE(holdsSessionState(*conn));
    for (int cut = 1; cut <= 2; ++cut) {
        SCOPED_TRACE(cut);
        proxy.cutAll();
        EXPECT_EQ(conn->execute(QStringLiteral("insert into t values (%1, 'a')").arg(cut)), 1);
        EXPECT_EQ(rows(), cut);
        const DataPacket p = conn->query("select @@session.time_zone, @@lc_time_names, @@collation_connection, "
                                         "@@div_precision_increment, @@sql_mode");
        EXPECT_EQ(p.value(0, 0).toString(), "+07:00");
        EXPECT_EQ(p.value(0, 1).toString(), "th_TH");
        EXPECT_EQ(p.value(0, 2).toString(), "tis620_thai_ci");
        EXPECT_EQ(p.value(0, 3).toInt(), 7);
        EXPECT_EQ(p.value(0, 4).toString(), "STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION");
    }
    EXPECT_EQ(counter(), 100);
}

// A statement whose reply is lost is never sent again, read or write.
TEST_F(ConnectionLossTest, AStatementThatReachedTheServerIsNotRepeated)
{
    proxy.cutReplyTo("get_serialnumber");
    EXPECT_EQ(failure([&] { conn->query("SELECT get_serialnumber('hn') AS cc"); }), unknownOutcomeMessage());
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_EQ(direct->query("select serial_no from serial").value(0, 0).toInt(), 101) << "the counter moved once";
    EXPECT_EQ(conn->query("SELECT get_serialnumber('hn') AS cc").value(0, 0).toInt(), 102);

    proxy.cutReplyTo("insert into t");
    EXPECT_EQ(failure([&] { conn->execute("insert into t values (1, 'a')"); }), unknownOutcomeMessage());
    EXPECT_EQ(rows(), 1) << "stored once, not twice";

    // Inside a transaction the lost insert was rolled back with everything else.
    conn->begin();
    conn->execute("insert into t values (2, 'b')");
    proxy.cutReplyTo("insert into t values (3");
    EXPECT_EQ(failure([&] { conn->execute("insert into t values (3, 'c')"); }), lostTransactionMessage());
    EXPECT_TRUE(settleLostSession(*conn));
    EXPECT_EQ(rows(), 1);
}

TEST_F(ConnectionLossTest, ALostCommitReplyIsNotKnownUntilTheTableIsAsked)
{
    direct->execute("insert into t values (1, 'a')");
    EXPECT_EQ(rows(), 1);
    conn->begin();
    conn->execute("insert into t values (2, 'b')");
    proxy.cutReplyTo("COMMIT");
    EXPECT_EQ(failure([&] { conn->commit(); }), unknownOutcomeMessage());
    EXPECT_FALSE(conn->inTransaction());
    ASSERT_TRUE(settleLostSession(*conn));
    EXPECT_EQ(rows(), 2) << "the server committed; only its answer was lost";
    // A rollback after the loss succeeds: nothing is open any more.
    EXPECT_NO_THROW(conn->rollback());
    EXPECT_EQ(rows(), 2);
}

}  // namespace
