#pragma once
// Sets up the demo hospital on a MariaDB server: the database with its tables and data,
// a MariaDB account for the program limited to that database, the site's pass phrase and
// the program's connection settings in the data folder, and the demo users' passwords.
//
// Running it again keeps what is there (database, pass phrase, passwords) and only brings
// the settings up to date (the private server listens on a new port each time it starts);
// `reset` drops the database and loads it afresh.
#include "platform/data/Connection.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

struct DemoSetupOptions {
    // The server, reached with an account that may create databases and accounts.
    QString host = QStringLiteral("127.0.0.1");
    int port = 3306;  // also what the program's settings name
    QString socket;   // used for the set-up itself when not empty
    QString adminUser = QStringLiteral("root");
    QString adminPassword;

    QString database = QStringLiteral("ravelle_demo");
    // The program's own MariaDB account (granted the demo database only).
    QString account = QStringLiteral("ravelle");
    bool reset = false;
    // Visits and appointments lie around this day; invalid means today.
    QDate today;
    // The folder holding generate.py; empty means found automatically. The tables come
    // from the hospital schema in the share folder, as for every test database.
    QString demoDbDir;
};

struct DemoSetupResult {
    bool databaseCreated = false;           // loaded in this run
    bool passPhraseCreated = false;         // a new pass phrase was made in this run
    bool passwordsSet = false;              // the demo users' passwords were (re)written
    QString settingsFile;                   // Kevmini-WIN32.ini
    QString siteFile;                       // ravelle-site.ini
    QList<QPair<QString, QString>> logins;  // demo login name and password
};

namespace DemoSetup {

// The demo users and their passwords.
QList<QPair<QString, QString>> demoLogins();
// The folder with generate.py: beside the sources of this build, or found upwards from the
// program; "" when there is none.
QString findDemoDbDir();
// The hospital schema (share/schema/hospital.sql) the demo database is created from.
QString hospitalSchemaPath();
// A random text of `length` letters and digits from the system's random source.
QString randomText(int length);
// Does all of it; throws std::exception (DataError, std::runtime_error) with a message.
DemoSetupResult run(const DemoSetupOptions& options);
// Drops the database and the program's account (for tests and clean-ups).
void dropDemo(const DemoSetupOptions& options);
// The set-up's administrator account on the server, on `database` ("" for none).
ConnectionParams adminParams(const DemoSetupOptions& options, const QString& database = {});

}  // namespace DemoSetup
