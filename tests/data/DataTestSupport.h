#pragma once
// Shared pieces of the data layer tests: a connection to a fresh test database.
#include "platform/data/Connection.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <memory>

// Upper-case hex of a text's code page 874 bytes, as HEX() on the server shows it.
inline QByteArray Cp874Hex(const QString& s) { return Cp874::encode(s).toHex().toUpper(); }

inline ConnectionParams testParams(const TestDatabase& db)
{
    return testConnectionParams(db.name(), QStringLiteral("mysql-5"));
}

// Fixture base: a fresh database with the data layer's tables and a connection to it.
class DataDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("data"), QStringList{QStringLiteral("data_layer.sql")},
                                            TestSchema::None);
        conn = std::make_unique<Connection>(testParams(*db));
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
};
