// A lost server connection is taken up again: a read after a server restart succeeds with
// the session's settings; a transaction cut by the restart fails (never a false success),
// leaves all or none of its rows, and the next call works. These tests stop and start a
// server of their own (tools/db-server in a folder of its own, the same port again), so
// the shared test server of the other suites is never touched.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"
#include "platform/data/ConnectionRecovery.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

class OwnServer {
public:
    OwnServer()
    {
        const QString shared = qEnvironmentVariable("RAVELLE_DB_DIR");
        if (!shared.isEmpty()) m_dir = shared + QStringLiteral("-reconnect");
    }
    bool usable() const { return !m_dir.isEmpty(); }
    // Starts the server; false with the script's output in `error` when it did not start.
    // A test server's own settings: its data is thrown away.
    bool start(QString* error = nullptr) { return run({QStringLiteral("start"), QStringLiteral("--tests")}, error); }
    bool stop() { return run({QStringLiteral("stop")}); }

    ConnectionParams params(const QString& database = {}) const
    {
        ConnectionParams p;
        p.protocol = QStringLiteral("mysql");
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = QStringLiteral("root");
        p.database = database;
        return p;
    }
    int port() const { return m_port; }

private:
    bool run(const QStringList& command, QString* error = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RAVELLE_DB_DIR"), m_dir);
        p.setProcessEnvironment(env);
        p.start(QDir(TestDatabase::fixturePath(QString())).absoluteFilePath(QStringLiteral("../../tools/db-server")), command);
        const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (error) *error = out + QString::fromUtf8(p.readAllStandardError());
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("export RAVELLE_TEST_DB_PORT=")))
                m_port = line.section(QLatin1Char('='), 1).toInt();
        return ok;
    }
    QString m_dir;
    int m_port = 0;
};

class ReconnectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new OwnServer;
        if (!s_server->usable()) return;
        QString error;
        s_started = s_server->start(&error);
        if (!s_started) s_error = error;
    }
    static void TearDownTestSuite()
    {
        if (s_server && s_started) s_server->stop();
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (!s_server->usable()) {
            if (!qEnvironmentVariableIsEmpty("RAVELLE_REQUIRE_TEST_DB")) FAIL() << "RAVELLE_DB_DIR is not set";
            GTEST_SKIP() << "no server folder (run under tools/test)";
        }
        ASSERT_TRUE(s_started) << s_error.toStdString();
        Connection admin(s_server->params());
        admin.execute("drop database if exists reconnect_test");
        admin.execute("create database reconnect_test default charset tis620");
        conn = std::make_unique<Connection>(s_server->params("reconnect_test"));
        setConnectionStateHook(*conn, [this](ConnectionState s) { states.append(s); });
    }
    void restart()
    {
        const int port = s_server->port();
        ASSERT_TRUE(s_server->stop());
        QString error;
        ASSERT_TRUE(s_server->start(&error)) << error.toStdString();
        ASSERT_EQ(s_server->port(), port) << "the server came back on another port";
    }

    static inline OwnServer* s_server = nullptr;
    static inline bool s_started = false;
    static inline QString s_error;
    std::unique_ptr<Connection> conn;
    QList<ConnectionState> states;
};

TEST_F(ReconnectTest, ReadAfterAServerRestartSucceedsWithTheSameSessionSettings)
{
    conn->execute("set session time_zone = '+07:00'");
    EXPECT_EQ(conn->query("select 1").value(0, 0).toInt(), 1);
    restart();
    // The second read: the connection opens again and the statement is sent once more.
    const DataPacket p = conn->query("select 2, @@session.time_zone, @@character_set_client, @@session.sql_mode");
    EXPECT_EQ(p.value(0, 0).toInt(), 2);
    EXPECT_EQ(p.value(0, 1).toString(), "+07:00");
    EXPECT_EQ(p.value(0, 2).toString(), "tis620");
    EXPECT_EQ(p.value(0, 3).toString(), Connection::sessionSqlMode("STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"));
    EXPECT_EQ(states, (QList<ConnectionState>{ConnectionState::Reconnecting, ConnectionState::Connected}));

    // A write after a restart is safe to send as well: the server had closed the connection
    // before anything of it was sent.
    conn->execute("create table t (id int primary key)");
    restart();
    EXPECT_EQ(conn->execute("insert into t values (1)"), 1);
    EXPECT_EQ(conn->query("select count(*) from t").value(0, 0).toInt(), 1);
}

TEST_F(ReconnectTest, ApplyCutByARestartFailsLeavesNoRowAndTheNextCallWorks)
{
    constexpr int kRows = 10000;
    conn->execute("create table rows10k (id int not null primary key, name varchar(40)) default charset=tis620");
    ClientDataSet ds;
    ds.setData(conn->query("select * from rows10k"));
    for (int i = 1; i <= kRows; ++i) {
        ds.append();
        ds.setValue("id", i);
        ds.setValue("name", QStringLiteral("แถว %1").arg(i));
        ds.post();
    }
    // The server goes away after the third round trip of the apply's transaction.
    int batches = 0;
    bool stopped = false;
    const int monitor = Connection::addMonitor([&](const TraceEvent& ev) {
        if (ev.connection != conn.get() || !ev.sql.startsWith("INSERT")) return;
        if (++batches == 3 && !stopped) {
            stopped = true;
            s_server->stop();
        }
    });
    Resolver r(*conn);
    r.setApplySql("select * from rows10k");
    QStringList messages;
    r.onFailure = [&](const Delta&, const DeltaRow&, UpdateKind, const DataError& e) { messages.append(e.message()); };
    const int failed = r.apply(ds.delta());
    Connection::removeMonitor(monitor);
    ASSERT_TRUE(stopped);
    QString error;
    ASSERT_TRUE(s_server->start(&error)) << error.toStdString();

    EXPECT_EQ(failed, kRows) << "a cut transaction must fail, never look saved";
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), lostTransactionMessage());
    EXPECT_FALSE(conn->inTransaction());
    // The next call connects again; the table holds none of the rows.
    EXPECT_EQ(conn->query("select count(*) from rows10k").value(0, 0).toInt(), 0);

    // And a transaction of the caller's own: the statement after the loss fails with the
    // message, the next call works.
    conn->begin();
    conn->execute("insert into rows10k values (1, 'a')");
    restart();
    try {
        conn->execute("insert into rows10k values (2, 'b')");
        ADD_FAILURE() << "a statement of a lost transaction succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), lostTransactionMessage());
        EXPECT_EQ(databaseErrorCause(e), DatabaseErrorCause::ConnectionLost);
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->query("select count(*) from rows10k").value(0, 0).toInt(), 0);
}

TEST_F(ReconnectTest, AnOutageIsToldLostAndTheNextCallAfterItConnected)
{
    EXPECT_EQ(conn->query("select 1").value(0, 0).toInt(), 1);
    ASSERT_TRUE(s_server->stop());
    try {
        conn->query("select 2");
        ADD_FAILURE() << "a read with the server down succeeded";
    } catch (const DatabaseError& e) {
        // What the staff are told depends on this: the server cannot be reached.
        EXPECT_EQ(databaseErrorCause(e), DatabaseErrorCause::Unreachable) << e.message().toStdString();
    }
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last(), ConnectionState::Lost);
    QString error;
    ASSERT_TRUE(s_server->start(&error)) << error.toStdString();
    EXPECT_EQ(conn->query("select 3").value(0, 0).toInt(), 3);
    EXPECT_EQ(states.last(), ConnectionState::Connected);
}

}  // namespace
