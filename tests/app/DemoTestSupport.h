#pragma once
// The demo set-up on the private test server: a throw-away data folder and a uniquely named
// demo database and account, dropped at the end.
#include "app/DemoSetup.h"
#include "platform/data/Connection.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestDatabase.h"

#include <QUuid>

inline DemoSetupOptions demoServerOptions()
{
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    DemoSetupOptions o;
    o.host = TestServer::host();
    o.port = TestServer::port();
    o.socket = TestServer::socket();
    o.adminUser = TestServer::user();
    o.adminPassword = TestServer::password();
    o.database = QStringLiteral("rt_demo_") + id;
    o.account = QStringLiteral("rvd_") + id;
    o.today = QDate(2026, 12, 14);
    return o;
}

// The set-up's administrator account on the test server.
inline ConnectionParams demoAdminParams(const DemoSetupOptions& o, const QString& database = {})
{
    ConnectionParams p;
    p.protocol = QStringLiteral("mysql");
    p.host = o.host;
    p.port = o.port;
    p.socket = o.socket;
    p.user = o.adminUser;
    p.password = o.adminPassword;
    p.database = database;
    return p;
}

struct DemoDropAtEnd {
    DemoSetupOptions o;
    ~DemoDropAtEnd()
    {
        try {
            DemoSetup::dropDemo(o);
        } catch (...) {}
    }
};
