#pragma once
// The private MariaDB server that tools/test starts, as the tests see it.
// Each TestDatabase is a fresh database with a unique name, dropped when it goes away.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TestServer {
    static bool available();  // RAVELLE_TEST_DB_PORT or _SOCKET is set and answers
    static QString host();
    static int port();
    static QString socket();
    static QString user();
    static QString password();
};

// The tables a new test database starts with, from the schema files the demo uses too
// (share/schema): the hospital's, the hospital's and the DW server's (a DW stand-in), or
// none (the platform layer's suites, which know no hospital table, bring their own).
enum class TestSchema { Hospital, Dw, None };

class TestDatabase {
public:
    // `prefix` names the suite. The schema is created first, then `fixtures` (file names
    // under tests/fixtures: UTF-8 SQL, rows only) are loaded in order.
    explicit TestDatabase(const QString& prefix, const QStringList& fixtures = {},
                          TestSchema schema = TestSchema::Hospital);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }
    // Runs UTF-8 SQL (several statements allowed) on a side connection; throws on error.
    void exec(const QString& sql);
    // First column of the first row as raw bytes of the server's answer (utf8mb4 session).
    QByteArray scalar(const QString& sql);
    // Loads one fixture file.
    void load(const QString& fixture);

    static QString fixturePath(const QString& name);
    // A schema file of share/schema ("hospital.sql", "dw.sql").
    static QString schemaPath(const QString& name);

private:
    void execFile(const QString& path);
    void dropAndClose();

    QString m_name;
    void* m_mysql = nullptr;  // MYSQL*
};

// Skips the current test when no server is configured (running a test binary by hand);
// under tools/test (RAVELLE_REQUIRE_TEST_DB set) a missing server is a failure instead.
#define REQUIRE_TEST_SERVER()                                                                                          \
    do {                                                                                                               \
        if (!TestServer::available()) {                                                                                \
            if (!qEnvironmentVariableIsEmpty("RAVELLE_REQUIRE_TEST_DB"))                                               \
                FAIL() << "the test MariaDB server is not configured (RAVELLE_TEST_DB_*)";                             \
            GTEST_SKIP() << "no test MariaDB server";                                                                  \
        }                                                                                                              \
    } while (0)
