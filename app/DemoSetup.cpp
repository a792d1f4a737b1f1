/*
 * Builds or refreshes the demo hospital on a MariaDB server through an administrator connection.
 * run() checks the names and port, and makes or reads the installation's pass phrase in the site
 * settings. It loads the hospital database and its "_dw" companion from the schema files plus the
 * python generator's SQL, writes a dBase visit file for the TTM import, and sets up the program's
 * and the DW server's accounts. It then sets the demo users' encrypted passwords and writes the
 * program's owner-only settings file. Databases, the pass phrase and the visit file are kept when
 * already present, so later runs mostly refresh accounts, passwords and settings; dropDemo()
 * removes the databases and accounts.
 */
#include "app/DemoSetup.h"

#include "core/KevraDMUText.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// Read and write for the owner only; used for the site settings, which hold the pass phrase and
// the DW password, and for the program's settings file, which holds the encrypted account
// password.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kSecurity = QStringLiteral("SECURITY");
const QString kPassPhraseKey = QStringLiteral("CIPHER_PASSPHRASE");
constexpr int kPassPhraseLength = 25;

// The file's own checks report through here as std::runtime_error, with the message available from
// what() as UTF-8.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Names go into SQL as identifiers and account names: letters, digits and "_" only.
void checkName(const QString& what, const QString& name, int maxLength)
{
    // The "+" makes an empty name fail too, so the accepted length is 1 to maxLength; a name such
    // as "my-db" is refused before it can reach a backquoted identifier or a quoted account.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (name.size() > maxLength || !plain.match(name).hasMatch())
        fail(QStringLiteral("The %1 \"%2\" must be 1 to %3 letters, digits or \"_\"").arg(what, name).arg(maxLength));
}

// A file that cannot be opened throws, so a missing schema stops loadDatabase before its CREATE
// DATABASE runs.
QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// The generator's SQL for `today` (UTF-8), run without a shell; `part` "dw" gives the DW
// server's rows.
QString generatedData(const QString& dir, const QDate& today, const QString& part = {})
{
    QProcess python;
    python.setProgram(QStringLiteral("python3"));
    // Arguments are the script path, the day as yyyy-MM-dd (e.g. 2024-03-05) and, only when given,
    // the part name.
    QStringList arguments{dir + QStringLiteral("/generate.py"), today.toString(Qt::ISODate)};
    if (!part.isEmpty()) arguments << part;
    python.setArguments(arguments);
    python.start();
    // Ten seconds to start and two minutes to finish; a timeout, a crash or a non-zero exit code
    // throws with the generator's error output as the message.
    if (!python.waitForStarted(10000)) fail(QStringLiteral("Cannot start python3 for the demo data"));
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        fail(QStringLiteral("The demo data generator failed: %1")
                 .arg(QString::fromUtf8(python.readAllStandardError()).trimmed()));
    // Only standard output is taken as SQL; error output is ignored once the exit code is 0.
    return QString::fromUtf8(python.readAllStandardOutput());
}

bool databaseExists(Connection& c, const QString& name)
{
    // The name is passed as a bound parameter; true when the server lists a schema with exactly
    // this name.
    return c.query(QStringLiteral("select schema_name from information_schema.schemata where schema_name = ?"), {name})
               .rowCount() > 0;
}

bool tableExists(Connection& c, const QString& database, const QString& table)
{
    return c.query(QStringLiteral("select table_name from information_schema.tables "
                                  "where table_schema = ? and table_name = ?"),
                   {database, table})
               .rowCount() > 0;
}

// The demo's DW server: a second database beside the hospital's.
QString dwDatabase(const DemoSetupOptions& o) { return o.database + QStringLiteral("_dw"); }

// Creates database `name` and fills it, schema first so the tables exist before the generator's
// rows go in. With dw set, dw.sql follows the hospital schema and the generator is asked for its
// "dw" part. The database must not exist yet, as CREATE DATABASE has no IF NOT EXISTS.
void loadDatabase(const DemoSetupOptions& o, const QString& dir, Connection& admin, const QString& name, bool dw)
{
    QString schema = readFile(DemoSetup::hospitalSchemaPath());
    if (dw) schema += QLatin1Char('\n') + readFile(AppPaths::shareDir() + QStringLiteral("/schema/dw.sql"));
    // An invalid o.today falls back to the program clock's day.
    QString data = generatedData(dir, o.today.isValid() ? o.today : Clock::instance().today(),
                                 dw ? QStringLiteral("dw") : QString());
    // The connection speaks code page 874 itself; the generator's character-set line
    // would make the server read our bytes as UTF-8.
    data.remove(QRegularExpression(QStringLiteral("^\\s*SET NAMES [^;]*;"),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption));
    // The name is backquoted without escaping; checkName has already limited the base name to
    // letters, digits and "_", and the "_dw" suffix keeps to the same set.
    admin.execute(QStringLiteral("CREATE DATABASE `%1` DEFAULT CHARACTER SET tis620").arg(name));
    try {
        // A second connection opened on `name` as its default database, so the scripts need no
        // USE; the admin connection stays on no database.
        Connection c(DemoSetup::adminParams(o, name));
        c.executeScript(schema);
        c.executeScript(data);
    } catch (...) {
        // Half a database would be kept by the next run: leave none.
        try {
            // A failing drop is swallowed so that the rethrow below passes on the load's own
            // error.
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        } catch (...) {}
        throw;
    }
}

// The program's account keeps its password across runs when the settings file still
// holds one we can read; otherwise it gets a new random one.
QString accountPassword(const QString& settingsFile, const QString& account, const QString& passPhrase,
                        bool newPassPhrase)
{
    // A pass phrase made just now cannot read what an earlier one encrypted.
    if (newPassPhrase) return DemoSetup::randomText(24);
    // Reuse needs a stored PASSWORD and a USERNAME equal to this account; running with a different
    // account name gives a new password.
    IniFile ini(settingsFile);
    const QString stored = ini.readString(kSecurity, QStringLiteral("PASSWORD"));
    if (stored.isEmpty() || ini.readString(kSecurity, QStringLiteral("USERNAME")) != account)
        return DemoSetup::randomText(24);
    // An empty result from decryption also leads to a new random password, which setUpAccount then
    // gives the account.
    const QString plain = KevraDMU::DecryptString(stored, passPhrase);
    return plain.isEmpty() ? DemoSetup::randomText(24) : plain;
}

void setUpAccount(Connection& admin, const DemoSetupOptions& o, const QString& password)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const QString who =
            QStringLiteral("%1@%2").arg(admin.quoteString(o.account), admin.quoteString(QLatin1String(host)));
        const QString pw = admin.quoteString(password);
        admin.execute(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(who, pw));
        // ALTER after CREATE IF NOT EXISTS: an account left by an earlier run still gets this
        // run's password, which run() stores in the settings file afterwards.
        admin.execute(QStringLiteral("ALTER USER %1 IDENTIFIED BY %2").arg(who, pw));
        // Privileges reach only the demo database, named with the same backquoting as in
        // loadDatabase.
        admin.execute(QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO %2").arg(o.database, who));
    }
}

// The DW server's own account: granted the DW database only, its password kept in the
// owner-only site settings as the DW connection reads it.
QString dwAccount(const DemoSetupOptions& o) { return o.account + QStringLiteral("_dw"); }

void setUpDwAccount(Connection& admin, const DemoSetupOptions& o)
{
    // The DW password comes from and goes back to the site settings; it is reused only while
    // DW_USER still names this account.
    QString password = SiteSettings::value(QStringLiteral("DW_PASSWORD"));
    if (password.isEmpty() || SiteSettings::value(QStringLiteral("DW_USER")) != dwAccount(o))
        password = DemoSetup::randomText(24);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const QString who =
            QStringLiteral("%1@%2").arg(admin.quoteString(dwAccount(o)), admin.quoteString(QLatin1String(host)));
        const QString pw = admin.quoteString(password);
        admin.execute(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(who, pw));
        admin.execute(QStringLiteral("ALTER USER %1 IDENTIFIED BY %2").arg(who, pw));
        admin.execute(QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO %2").arg(dwDatabase(o), who));
    }
    // Written only after both host accounts exist, so a failing statement above leaves the
    // previous DW settings as they were.
    SiteSettings::setValue(QStringLiteral("DW_HOST"), QStringLiteral("127.0.0.1"));
    SiteSettings::setValue(QStringLiteral("DW_PORT"), QString::number(o.port));
    SiteSettings::setValue(QStringLiteral("DW_DATABASE"), dwDatabase(o));
    SiteSettings::setValue(QStringLiteral("DW_USER"), dwAccount(o));
    SiteSettings::setValue(QStringLiteral("DW_PASSWORD"), password);
}

}  // namespace

namespace DemoSetup {

QList<QPair<QString, QString>> demoLogins()
{
    // Each demo password equals its login name; run() stores them encrypted and the set-up program
    // prints them.
    return {{QStringLiteral("admin"), QStringLiteral("admin")},
            {QStringLiteral("nurse"), QStringLiteral("nurse")},
            {QStringLiteral("doctor"), QStringLiteral("doctor")}};
}

QString findDemoDbDir()
{
    // RAVELLE_SOURCE_DIR, defined by the build, is tried first.
    QStringList candidates{QStringLiteral(RAVELLE_SOURCE_DIR)};
    // Without a QCoreApplication there is no program folder, so only the source folder is tried.
    if (QCoreApplication::instance()) {
        // build/<name>/app/<program> in a build tree.
        QDir up(QCoreApplication::applicationDirPath());
        // Up to four parents of the program's folder: for /x/build/dev/app that is /x/build/dev,
        // /x/build, /x and /; the first candidate holding tools/demo-db/generate.py wins.
        for (int i = 0; i < 4 && up.cdUp(); ++i) candidates << up.absolutePath();
    }
    for (const QString& root : candidates) {
        const QString dir = root + QStringLiteral("/tools/demo-db");
        if (QFileInfo::exists(dir + QStringLiteral("/generate.py"))) return QDir::cleanPath(dir);
    }
    return {};
}

QString hospitalSchemaPath() { return AppPaths::shareDir() + QStringLiteral("/schema/hospital.sql"); }

QString randomText(int length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) out += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return out;
}

// The outside Thai traditional medicine program's visit table, as that program keeps it (a
// dBase file in its folder), so the demo's TTM import has visits to take. Made once; the
// folder setting is set only where none is.
static void writeTtmVisits()
{
    // The file is made only when missing, so a file left by an earlier run keeps its rows and
    // their dates.
    const QString folder = AppPaths::dataDir() + QStringLiteral("/demo-ttm");
    const QString path = folder + QStringLiteral("/OPDVISIT.DBF");
    if (!QFile::exists(path)) {
        QDir().mkpath(folder);
        // The field order here fixes the indices setValue uses below: 0 is VID, 1 HN, and so on to
        // 7, NURSE_NOTE.
        DbfTable::create(path, {{"VID", 'N', 10, 0},
                                {"HN", 'C', 9, 0},
                                {"DOV", 'D', 8, 0},
                                {"DTIME", 'C', 8, 0},
                                {"DOCCODE", 'N', 5, 0},
                                {"SERVICE", 'N', 3, 0},
                                {"DX1", 'C', 7, 0},
                                {"NURSE_NOTE", 'C', 40, 0}});
        DbfTable t;
        t.open(path);
        const QDate today = Clock::instance().now().date();
        const char* notes[] = {"นวดไทย", "ประคบสมุนไพร", "อบไอน้ำสมุนไพร"};
        // Six visits on today and the five days before; for i = 4: VID 9005, HN "0000005", DOV
        // four days ago, DTIME "13:30", DOCCODE 1, SERVICE 2 and the second note.
        for (int i = 0; i < 6; ++i) {
            t.append();
            t.setValue(0, 9001 + i);
            t.setValue(1, QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0')));
            t.setValue(2, today.addDays(-i));
            t.setValue(3, QStringLiteral("%1:30").arg(9 + i, 2, 10, QLatin1Char('0')));
            t.setValue(4, 1 + i % 2);
            t.setValue(5, 1 + i % 3);
            t.setValue(6, QStringLiteral("U5710"));
            t.setValue(7, QString::fromUtf8(notes[i % 3]));
            t.post();
        }
    }
    // A TTM_FOLDER already set is kept; only an empty setting is pointed at the demo folder.
    if (SiteSettings::value(QStringLiteral("TTM_FOLDER")).isEmpty())
        SiteSettings::setValue(QStringLiteral("TTM_FOLDER"), folder);
}

DemoSetupResult run(const DemoSetupOptions& o)
{
    // 61 and 29 leave room for the "_dw" suffix: 61 + 3 = 64 characters, the server's identifier
    // limit, for the DW database, and 29 + 3 = 32 for the DW account.
    checkName(QStringLiteral("database name"), o.database, 61);
    checkName(QStringLiteral("account name"), o.account, 29);
    // Checked before anything is touched, so port 0 or 70000 fails with no change on the server or
    // in the settings.
    if (o.port <= 0 || o.port > 65535) fail(QStringLiteral("The server port %1 is not valid").arg(o.port));
    // A folder given in the options is used as it is; a wrong one fails only when a database has
    // to be loaded and python cannot run its generate.py.
    const QString dir = o.demoDbDir.isEmpty() ? findDemoDbDir() : o.demoDbDir;
    if (dir.isEmpty()) fail(QStringLiteral("The demo database files (tools/demo-db) were not found"));

    DemoSetupResult r;
    r.siteFile = SiteSettings::path();
    r.settingsFile = AppPaths::dataDir() + QStringLiteral("/Kevmini-WIN32.ini");
    r.logins = demoLogins();

    // The pass phrase belongs to this installation: made once, kept afterwards.
    QString passPhrase = SiteSettings::value(kPassPhraseKey);
    // Stored at once; passPhraseCreated then makes this run rewrite every demo password and the
    // account password, because values encrypted under an earlier phrase cannot be read with it.
    if (passPhrase.isEmpty()) {
        passPhrase = randomText(kPassPhraseLength);
        SiteSettings::setValue(kPassPhraseKey, passPhrase);
        r.passPhraseCreated = true;
    }
    QFile::setPermissions(r.siteFile, kOwnerOnly);

    Connection admin(adminParams(o));
    // With reset the database is dropped first, so the checks below find it missing and load it
    // afresh.
    if (o.reset) admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(o.database));
    // A database without an opduser table is refused rather than changed, unless reset is given.
    if (databaseExists(admin, o.database) && !tableExists(admin, o.database, QStringLiteral("opduser")))
        fail(QStringLiteral(
                 "The database \"%1\" exists but is not a demo database; run again with --reset to replace it")
                 .arg(o.database));
    if (!databaseExists(admin, o.database)) {
        loadDatabase(o, dir, admin, o.database, false);
        r.databaseCreated = true;
    }
    // The DW database is reset together with the main one; otherwise it is loaded only when
    // missing, with no check of its tables.
    if (o.reset) admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(dwDatabase(o)));
    if (!databaseExists(admin, dwDatabase(o))) loadDatabase(o, dir, admin, dwDatabase(o), true);

    writeTtmVisits();

    // Must follow the pass phrase step: r.passPhraseCreated keeps accountPassword from decrypting
    // with a phrase that did not encrypt the stored value.
    const QString password = accountPassword(r.settingsFile, o.account, passPhrase, r.passPhraseCreated);
    setUpAccount(admin, o, password);

    {
        Connection db(adminParams(o, o.database));
        // New data or a new pass phrase: every demo user gets the demo password. Otherwise
        // only users without one do, so passwords changed in the program stay.
        const bool all = r.databaseCreated || r.passPhraseCreated;
        for (const auto& [login, plain] : r.logins) {
            const QString sql = all ? QStringLiteral("update opduser set password = ? where loginname = ?")
                                    : QStringLiteral("update opduser set password = ? where loginname = ? "
                                                     "and (password is null or password = '')");
            // passwordsSet becomes true when any update reports more than zero rows.
            if (db.execute(sql, {KevraDMU::EncryptString(plain, passPhrase), login}) > 0) r.passwordsSet = true;
        }
    }

    // The program's connection settings; the password only in its encrypted form.
    if (!QFile::exists(r.settingsFile)) {
        // An empty file is made first so it is owner-only before the encrypted password is written
        // into it.
        QFile f(r.settingsFile);
        if (f.open(QIODevice::WriteOnly)) f.close();
    }
    QFile::setPermissions(r.settingsFile, kOwnerOnly);
    IniFile ini(r.settingsFile);
    ini.setPermissions(kOwnerOnly);
    // The && chain stops at the first write that fails, and any failure throws with the file's
    // path; the account password is stored only as EncryptString's output under the site pass
    // phrase.
    const bool written =
        ini.writeString(kSecurity, QStringLiteral("DB_SERVER"), QStringLiteral("127.0.0.1")) &&
        ini.writeString(kSecurity, QStringLiteral("DB_NAME"), o.database) &&
        ini.writeString(kSecurity, QStringLiteral("USERNAME"), o.account) &&
        ini.writeString(kSecurity, QStringLiteral("PASSWORD"), KevraDMU::EncryptString(password, passPhrase)) &&
        ini.writeInteger(kSecurity, QStringLiteral("DB_PORT"), o.port) &&
        ini.writeString(kSecurity, QStringLiteral("PROTOCOL"), QStringLiteral("mysql-4.1"));
    if (!written) fail(QStringLiteral("Cannot write %1").arg(r.settingsFile));
    // The demo's DW server is a second database on the same server.
    setUpDwAccount(admin, o);
    // Owner-only again, now that setUpDwAccount has written the DW password to the site settings.
    QFile::setPermissions(r.siteFile, kOwnerOnly);
    return r;
}

// Checks the names as run() does before they go into SQL. Every drop uses IF EXISTS, so a demo
// that is partly set up or absent is also handled; four DROP USER statements cover both accounts
// at both hosts.
void dropDemo(const DemoSetupOptions& o)
{
    checkName(QStringLiteral("database name"), o.database, 61);
    checkName(QStringLiteral("account name"), o.account, 29);
    Connection admin(adminParams(o));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(o.database));
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(dwDatabase(o)));
    for (const char* host : {"127.0.0.1", "localhost"})
        for (const QString& account : {o.account, dwAccount(o)})
            admin.execute(QStringLiteral("DROP USER IF EXISTS %1@%2")
                              .arg(admin.quoteString(account), admin.quoteString(QLatin1String(host))));
}

}  // namespace DemoSetup

// An empty database connects without a default database, as run() needs for CREATE and DROP
// DATABASE; the socket is passed along with host and port, and connecting gives up after 10
// seconds.
ConnectionParams DemoSetup::adminParams(const DemoSetupOptions& o, const QString& database)
{
    ConnectionParams p;
    p.protocol = QStringLiteral("mysql");
    p.host = o.host;
    p.port = o.port;
    p.socket = o.socket;
    p.user = o.adminUser;
    p.password = o.adminPassword;
    p.database = database;
    p.connectTimeoutSeconds = 10;
    return p;
}
