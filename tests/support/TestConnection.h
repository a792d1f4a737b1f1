#pragma once
// Connection settings of the private test server for one database.
#include "platform/data/Connection.h"
#include "tests/support/TestDatabase.h"

inline ConnectionParams testConnectionParams(const QString& database, const QString& protocol = QStringLiteral("mysql"))
{
    ConnectionParams p;
    p.protocol = protocol;
    p.host = TestServer::host();
    p.port = TestServer::port();
    p.socket = TestServer::socket();
    p.user = TestServer::user();
    p.password = TestServer::password();
    p.database = database;
    return p;
}
