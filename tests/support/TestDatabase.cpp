/*
 * Gives each test its own throwaway database on the private test server. TestServer reads the
 * server's settings from RAVELLE_TEST_DB_* environment variables, with defaults for host and user.
 * connectServer opens a client connection with them, and TestDatabase creates a uniquely named
 * database on it and loads schema files and fixtures through run. The one connection a
 * TestDatabase keeps in m_mysql carries its exec, scalar and load calls, and dropAndClose ends it.
 */
#include "tests/support/TestDatabase.h"

#include <mysql.h>

#include <QCoreApplication>
#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace {
QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

MYSQL* connectServer()
{
    MYSQL* m = mysql_init(nullptr);
    unsigned int timeout = 10;
    // Bounds how long a connect to an unreachable server waits before it fails.
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8();
    // CLIENT_MULTI_STATEMENTS lets one query hold a whole schema or fixture file. An empty socket
    // setting passes null, so the client connects by host and port.
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), nullptr,
                            unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(),
                            CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS)) {
        QString err = QString::fromUtf8(mysql_error(m));
        mysql_close(m);
        throw std::runtime_error("test server: " + err.toStdString());
    }
    // UTF-8 SQL from the files is sent as utf8mb4, and scalar's bytes come back in it.
    mysql_set_character_set(m, "utf8mb4");
    return m;
}

void run(MYSQL* m, const QString& sql)
{
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0)
        throw std::runtime_error(
            ("test sql failed: " + QString::fromUtf8(mysql_error(m)) + "\n" + sql.left(300)).toStdString());
    // Every result of a batch must be drained and freed before the connection takes another query.
    // mysql_next_result returns 0 while more results follow.
    do {
        if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    // An error in a later statement of the batch ends the loop and shows only here, through the
    // error number.
    if (mysql_errno(m))
        throw std::runtime_error(("test sql failed: " + QString::fromUtf8(mysql_error(m))).toStdString());
}
}  // namespace

bool TestServer::available()
{
    // Only the settings are checked; the server is not contacted.
    return !env("RAVELLE_TEST_DB_PORT").isEmpty() || !env("RAVELLE_TEST_DB_SOCKET").isEmpty();
}
QString TestServer::host()
{
    QString h = env("RAVELLE_TEST_DB_HOST");
    return h.isEmpty() ? "127.0.0.1" : h;
}
int TestServer::port() { return env("RAVELLE_TEST_DB_PORT").toInt(); }
QString TestServer::socket() { return env("RAVELLE_TEST_DB_SOCKET"); }
QString TestServer::user()
{
    QString u = env("RAVELLE_TEST_DB_USER");
    return u.isEmpty() ? "root" : u;
}
QString TestServer::password() { return env("RAVELLE_TEST_DB_PASSWORD"); }

TestDatabase::TestDatabase(const QString& prefix, const QStringList& fixtures, TestSchema schema)
{
    // For the prefix "win", this gives "rt_win_" followed by the first 12 hex digits of a UUID's
    // undashed form.
    m_name = QString("rt_%1_%2").arg(prefix).arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    MYSQL* m = connectServer();
    // Stored before anything can throw, so the catch below finds the connection to drop and close.
    m_mysql = m;
    try {
        run(m, QString("CREATE DATABASE `%1` DEFAULT CHARACTER SET tis620").arg(m_name));
        if (mysql_select_db(m, m_name.toUtf8().constData()) != 0)
            throw std::runtime_error("cannot select test database");
        // Dw loads hospital.sql and then dw.sql; None loads neither.
        if (schema != TestSchema::None) execFile(schemaPath(QStringLiteral("hospital.sql")));
        if (schema == TestSchema::Dw) execFile(schemaPath(QStringLiteral("dw.sql")));
        for (const QString& f : fixtures) load(f);
    } catch (...) {
        // The destructor does not run for a half-made database: drop it here.
        dropAndClose();
        throw;
    }
}

TestDatabase::~TestDatabase() { dropAndClose(); }

void TestDatabase::dropAndClose()
{
    auto* m = static_cast<MYSQL*>(m_mysql);
    // A null handle means it is already closed, so a second call does nothing.
    if (!m) return;
    const QByteArray q = QString("DROP DATABASE IF EXISTS `%1`").arg(m_name).toUtf8();
    // The drop's result is ignored: the connection closes whether or not the drop succeeds.
    mysql_real_query(m, q.constData(), q.size());
    mysql_close(m);
    m_mysql = nullptr;
}

void TestDatabase::exec(const QString& sql) { run(static_cast<MYSQL*>(m_mysql), sql); }

QByteArray TestDatabase::scalar(const QString& sql)
{
    auto* m = static_cast<MYSQL*>(m_mysql);
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0)
        throw std::runtime_error(("test sql failed: " + QString::fromUtf8(mysql_error(m))).toStdString());
    // A statement with no result set, no rows or a NULL first column yields an empty array.
    MYSQL_RES* r = mysql_store_result(m);
    QByteArray out;
    if (r) {
        if (MYSQL_ROW row = mysql_fetch_row(r)) {
            unsigned long* len = mysql_fetch_lengths(r);
            // The length is taken from the server, so zero bytes inside the value are kept.
            if (row[0]) out = QByteArray(row[0], qsizetype(len[0]));
        }
        mysql_free_result(r);
    }
    return out;
}

QString TestDatabase::fixturePath(const QString& name)
{
    // RAVELLE_SOURCE_DIR is fixed at build time, so fixtures are read from the source tree.
    return QStringLiteral(RAVELLE_SOURCE_DIR) + "/tests/fixtures/" + name;
}

QString TestDatabase::schemaPath(const QString& name)
{
    return QStringLiteral(RAVELLE_SOURCE_DIR) + "/share/schema/" + name;
}

void TestDatabase::load(const QString& fixture) { execFile(fixturePath(fixture)); }

void TestDatabase::execFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("missing SQL file " + path).toStdString());
    // The whole file is decoded as UTF-8 and sent as one batch.
    exec(QString::fromUtf8(f.readAll()));
}
