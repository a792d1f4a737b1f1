// Sets up the demo hospital database and the program's settings in the data folder.
//   ravelle-demo-setup --port N [--host H] [--socket PATH] [--user U] [--database NAME]
//                      [--account NAME] [--today YYYY-MM-DD] [--reset]
// The administrator's password, when the server needs one, comes from the environment
// variable RAVELLE_DEMO_DB_PASSWORD (never the command line, which others can read).
#include "app/DemoSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <exception>

int main(int argc, char** argv)
{
    // The application object comes first: findDemoDbDir searches upwards from the program's folder
    // only when one exists.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ravelle-demo-setup"));
    QTextStream out(stdout), err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sets up the Ravelle demo database and settings."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host."), QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."), QStringLiteral("port"),
                                  QStringLiteral("3306"));
    const QCommandLineOption socket(QStringLiteral("socket"), QStringLiteral("Server socket for the set-up."),
                                    QStringLiteral("path"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Administrator account."),
                                  QStringLiteral("user"), QStringLiteral("root"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Demo database name."),
                                      QStringLiteral("name"), QStringLiteral("ravelle_demo"));
    const QCommandLineOption account(QStringLiteral("account"), QStringLiteral("The program's MariaDB account."),
                                     QStringLiteral("name"), QStringLiteral("ravelle"));
    const QCommandLineOption today(QStringLiteral("today"), QStringLiteral("Day the demo data centres on."),
                                   QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption reset(QStringLiteral("reset"), QStringLiteral("Drop and reload the demo database."));
    parser.addOptions({host, port, socket, user, database, account, today, reset});
    // process() answers --help and ends the program on an unknown option or a missing value,
    // before any option is read.
    parser.process(app);

    DemoSetupOptions o;
    o.host = parser.value(host);
    bool ok = false;
    // Only whether it is a number is checked here; run() checks the range 1 to 65535, so --port
    // 70000 ends with exit code 1 rather than 2.
    o.port = parser.value(port).toInt(&ok);
    if (!ok) {
        err << "ravelle-demo-setup: the port must be a number\n";
        return 2;
    }
    o.socket = parser.value(socket);
    o.adminUser = parser.value(user);
    // An unset variable gives an empty administrator password.
    o.adminPassword = qEnvironmentVariable("RAVELLE_DEMO_DB_PASSWORD");
    o.database = parser.value(database);
    o.account = parser.value(account);
    o.reset = parser.isSet(reset);
    // Without --today the date stays invalid and run() uses the clock's day; a value such as
    // 2024-02-30 is not a valid date and exits with 2.
    if (parser.isSet(today)) {
        o.today = QDate::fromString(parser.value(today), Qt::ISODate);
        if (!o.today.isValid()) {
            err << "ravelle-demo-setup: --today needs a date as yyyy-mm-dd\n";
            return 2;
        }
    }

    try {
        // Any failure inside run(), from a refused name to a server error, arrives below as
        // std::exception and gives exit code 1.
        const DemoSetupResult r = DemoSetup::run(o);
        out << (r.databaseCreated ? "Loaded the demo database " : "Kept the demo database ") << o.database << "\n";
        out << "Settings: " << r.settingsFile << "\n";
        out << "Site settings: " << r.siteFile << (r.passPhraseCreated ? " (new pass phrase)" : "") << "\n";
        out << "Demo logins (user / password):\n";
        // The demo passwords are printed in plain text; each equals its login name.
        for (const auto& [login, password] : r.logins) out << "  " << login << " / " << password << "\n";
        // Only when neither the database nor the pass phrase is new can some demo passwords have
        // been left as they were.
        if (!r.databaseCreated && !r.passPhraseCreated)
            out << "(passwords changed in the program since the first set-up stay as they are)\n";
        return 0;
    } catch (const std::exception& e) {
        err << "ravelle-demo-setup: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}
