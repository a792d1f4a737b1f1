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

struct DemoDropAtEnd {
    DemoSetupOptions o;
    ~DemoDropAtEnd()
    {
        try {
            DemoSetup::dropDemo(o);
        } catch (...) {}
    }
};
