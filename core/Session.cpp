/*
 * Startup logic without windows: version texts and their numeric comparison, the login check
 * against opduser, the hand-over to the updater once its signed manifest verifies, and the
 * online-user row and online login on the DW server. CheckLogin sets HNDigit, CurrentLoginName,
 * CurrentUserName and LoginOnlineID, and SmartUpdate sets AppVersion. StartUpdater is the only
 * routine here that starts the updater, and it runs UpdateVerificationProblem first.
 */
#include "core/Session.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/MiscUtil.h"
#include "platform/text/AppPaths.h"
#include "platform/text/SiteSettings.h"
#include "platform/text/UpdateManifest.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HttpClient.h"
#include "platform/ui/ProcessLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ProgramFileVersion()
{
    QString v = QCoreApplication::applicationVersion();
    // The program sets its version from the build; anything else running this code (tests,
    // the demo's pictures) shows the build's version too.
    if (v.isEmpty()) v = QStringLiteral(RAVELLE_VERSION);
    // Always four fields, as a version resource gives them.
    QStringList parts = v.split('.');
    while (parts.size() < 4) parts << QStringLiteral("0");
    return parts.mid(0, 4).join('.');
}

QString ProgramFileName()
{
    const QString path = QCoreApplication::applicationFilePath();
    // Falls back to "ravelle" when no application path is known.
    return path.isEmpty() ? QStringLiteral("ravelle") : QFileInfo(path).fileName();
}

QString UpdaterPath() { return AppPaths::programDir() + QStringLiteral("/purlin"); }

qint64 VersionToNumber(const QString& version, bool* ok)
{
    if (ok) *ok = false;
    const QString colons = ReplaceStr(version, QStringLiteral("."), QStringLiteral(":"));
    static const int widths[4] = {2, 2, 4, 4};
    QString joined;
    for (int i = 0; i < 4; ++i) {
        const QString field = MiscUtil::ExtractField(colons, i + 1);
        if (field.size() > widths[i]) return 0;
        joined += MiscUtil::ZeroPadLeft(field, widths[i]);
    }
    // isDigit also accepts digits of other scripts, so the second test keeps only ASCII 0-9.
    for (QChar c : joined)
        if (!c.isDigit() || c.unicode() > '9') return 0;
    bool good = false;
    const qint64 n = joined.toLongLong(&good);
    if (ok) *ok = good;
    return good ? n : 0;
}

bool IsNewerVersion(const QString& published, const QString& current)
{
    bool okPublished = false, okCurrent = false;
    const qint64 p = VersionToNumber(published, &okPublished);
    const qint64 c = VersionToNumber(current, &okCurrent);
    // A version that fails to convert on either side never counts as newer, so a malformed patch
    // row starts no update.
    return okPublished && okCurrent && p > c;
}

QString GreetingForHour(int hour)
{
    // Hours 6-11, 12-19 and 20-23 each have their own greeting. Hours 0-5, and any hour outside
    // 0-23, get the last one.
    if (hour >= 6 && hour <= 11) return QStringLiteral("สวัสดีตอนเช้า  ");
    if (hour >= 12 && hour <= 19) return QStringLiteral("สวัสดีตอนบ่าย  ");
    if (hour >= 20 && hour <= 23) return QStringLiteral("สวัสดีตอนดึก  ");
    return QStringLiteral("ยังไม่นอนอีกเหรอ  ");
}

LoginOutcome CheckLogin(TKevraDM& dm, const QString& loginName, const QString& password)
{
    try {
        bool ok = false;
        // Falls back to 7 when hn_digit is not a number or reading it throws.
        const int digits = dm.GetSysVar(QStringLiteral("hn_digit")).trimmed().toInt(&ok);
        HNDigit = ok ? digits : 7;
    } catch (...) {
        HNDigit = 7;
    }
    const QVariant count = dm.GetSQLData(QStringLiteral("select count(*) As cc from opduser"));
    // An empty user table admits anyone and leaves the user globals untouched.
    if (count.toLongLong() == 0) return LoginOutcome::Admitted;

    const DataPacket user = dm.Kevra_GetDataSet(QStringLiteral("select * from opduser where loginname=\"") +
                                                dm.EscapeSQLString(loginName) + QStringLiteral("\""));
    if (user.rowCount() == 0) return LoginOutcome::UnknownUser;
    const QString stored = user.value(0, QStringLiteral("password")).toString();
    // The typed password is encrypted and then compared with the stored text.
    if (stored != KevraDMU::EncryptString(password)) return LoginOutcome::WrongPassword;

    CurrentLoginName = loginName;
    CurrentUserName = user.value(0, QStringLiteral("name")).toString();
    // Each successful login gets a fresh GUID-based online ID.
    LoginOnlineID = QStringLiteral("ID-") + GetNewGUID();
    return LoginOutcome::Success;
}

QString UpdateVerificationProblem(const QString& installerUrl)
{
    const QString key = SiteSettings::value(QStringLiteral("UPDATE_PUBLISHER_KEY"));
    // The key is looked at first: without one nothing can be verified, whatever is published.
    UpdateManifest::Result result = UpdateManifest::check({}, key, ProgramFileVersion());
    if (result.status == UpdateManifest::Status::NoKey || result.status == UpdateManifest::Status::BadKey)
        return result.reason;
    const QUrl address = UpdateManifest::manifestUrl(QUrl(installerUrl));
    const HttpReply reply = HttpClient::instance().get(address, 15000);
    // 404 and 410 mean nothing is published. Any other failed fetch reports its HTTP error, after
    // a limit of 15 seconds.
    if (reply.status == 404 || reply.status == 410)
        return QStringLiteral("no signed manifest is published for it (%1)").arg(address.toString());
    if (!reply.ok())
        return QStringLiteral("its signed manifest could not be fetched (%1: %2)").arg(address.toString(), reply.error);
    result = UpdateManifest::check(reply.body, key, ProgramFileVersion());
    return result.reason;
}

bool StartUpdater(const QString& installerUrl, ProcessLauncher& launcher, DialogService& dialogs,
                  const QString& announce)
{
    const QString updater = UpdaterPath();
    // A missing updater is reported before the address is even looked at.
    if (!QFileInfo(updater).isFile()) {
        dialogs.showMessage(QStringLiteral("Not found file  ") + updater);
        return false;
    }
    // A blank address stops without any message.
    if (installerUrl.trimmed().isEmpty()) return false;
    // Purlin starts nothing it cannot verify. Closing for such an update would only bring the
    // user back to the same update at the next login, so it is said here and Ravelle goes on.
    if (const QString problem = UpdateVerificationProblem(installerUrl); !problem.isEmpty()) {
        dialogs.showWarning(QStringLiteral("A newer version is published, but the update cannot be verified: %1. "
                                           "Ravelle goes on without updating.")
                                .arg(problem));
        return false;
    }
    // The announcement is shown before the launch, while the program is still open.
    if (!announce.isEmpty()) dialogs.showMessage(announce);
    // The address is handed over as one argument; no shell sees it.
    if (!launcher.startDetached(updater, {installerUrl})) {
        dialogs.showError(QStringLiteral("Cannot start the updater ") + updater);
        return false;
    }
    return true;
}

bool SmartUpdate(TKevraDM& dm, ProcessLauncher& launcher, DialogService& dialogs)
{
    const QString fileName = ProgramFileName();
    const QString programVersion = ProgramFileVersion();
    // AppVersion is set even when no update follows.
    AppVersion = programVersion;
    const QString quoted = QStringLiteral("\"") + dm.EscapeSQLString(fileName) + QStringLiteral("\"");
    // Version and url come from two queries on the same escaped file name. An empty version means
    // no update.
    const QString published =
        dm.GetSQLData(QStringLiteral("select version from patch where filename=") + quoted).toString();
    const QString url = dm.GetSQLData(QStringLiteral("select url from patch where filename=") + quoted).toString();
    if (published.trimmed().isEmpty() || !IsNewerVersion(published, programVersion)) return false;
    return StartUpdater(url, launcher, dialogs, QStringLiteral("New Version Update "));
}

void RegisterOnlineUser(TKevraDM& dm)
{
    const QString hospcode = dm.GetSQLData(QStringLiteral("select hospitalcode from opdconfig")).toString();
    const QString hospname = dm.GetSQLData(QStringLiteral("select hospitalname from opdconfig")).toString();
    // Date and time come from one reading of the clock, so the two columns always agree with each
    // other.
    const QDateTime now = Clock::instance().now();
    Connection& dw = dm.DWConnection();
    dw.execute(QStringLiteral("insert into kevmini_online_user (hospcode,hospname,login,name,online_date,online_time) "
                              "values (?,?,?,?,?,?)"),
               {hospcode, hospname, CurrentLoginName, CurrentUserName, now.date(), now.time()});
}

QString CheckOnlineLogin(TKevraDM& dm, const QString& loginName, const QString& password)
{
    // The name and the encrypted password are both escaped for MySQL and matched inside the query,
    // so any returned row means the login matched.
    const DataPacket row = dm.GetDataSetDW(
        QStringLiteral("select loginname from opduser where loginname=\"") +
        EscapeSQLStringFor(SqlDialect::MySql, loginName) + QStringLiteral("\" and password=\"") +
        EscapeSQLStringFor(SqlDialect::MySql, KevraDMU::EncryptString(password)) + QStringLiteral("\""));
    return row.rowCount() > 0 ? row.value(0, 0).toString() : QString();
}
