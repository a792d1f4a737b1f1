#pragma once
// What happens between the start of the program and the moment a user works in the main
// window, as logic without windows: the login check against `opduser`, the version
// comparison and the automatic version check that hands over to the updater, the online
// user row on the DW server and the greeting. The login dialog and the main window call
// these; the tests drive them directly.
#include <QString>

class TKevraDM;
class ProcessLauncher;
class DialogService;

// The program's file version, four dotted numbers ("1.0.0.1").
QString ProgramFileVersion();
// The running program's file name as the `patch` table keys it.
QString ProgramFileName();
// The updater beside the program.
QString UpdaterPath();

// A dotted version a.b.c.d as one number: the four fields zero-padded to 2, 2, 4 and 4
// characters and joined ("3.51.2.15" -> 35100020015). `ok` is false for anything with fewer
// than four fields, a field that is not a number, or a field wider than its width (a wide
// field would shift the others and make an older version look newer).
qint64 VersionToNumber(const QString& version, bool* ok = nullptr);
// True only when both texts convert and the published one is greater.
bool IsNewerVersion(const QString& published, const QString& current);

// The greeting for an hour of the clock (0-23), with its two trailing blanks.
QString GreetingForHour(int hour);

enum class LoginOutcome {
    Admitted,       // `opduser` is empty: any login is let in, the user globals stay
    Success,        // user and password match; the user globals are set
    UnknownUser,    // no row for the typed name
    WrongPassword,  // the stored encrypted form differs from the typed password's
};
// Steps 2-7 of the login check on an already configured data module: HNDigit from
// "hn_digit", the user count, the user row and the password comparison. Database errors of
// the user count (server unreachable) propagate to the caller.
LoginOutcome CheckLogin(TKevraDM& dm, const QString& loginName, const QString& password);

// Hands an update over to Purlin; the one routine that starts the updater, for the
// automatic version check and the "Download" button alike. In order: a missing updater
// shows "Not found file  " and its path; an empty address stops silently; an update that
// Purlin would refuse (no publisher key, no signed manifest, a signature that does not
// match, a version not newer than this one) is said in a warning and refused, so Ravelle
// never closes into an update that cannot start; `announce`, when given, is shown; Purlin
// starts with the address as its only argument, and a failed start is reported. True only
// when Purlin was started: the caller then closes the program.
bool StartUpdater(const QString& installerUrl, ProcessLauncher& launcher, DialogService& dialogs,
                  const QString& announce = {});
// Why Purlin would refuse the installer at this address, or "" when its signed manifest
// ("<address>.manifest", fetched here) verifies against UPDATE_PUBLISHER_KEY, names this
// product and is newer than ProgramFileVersion().
QString UpdateVerificationProblem(const QString& installerUrl);

// The automatic version check. Reads the `patch` row of the program and compares versions;
// when a newer one is published, hands over through StartUpdater with the announcement
// "New Version Update " and returns what it returns (true: the caller closes the program).
// Sets AppVersion.
bool SmartUpdate(TKevraDM& dm, ProcessLauncher& launcher, DialogService& dialogs);

// Appends the online-user row (`kevmini_online_user`) on the DW server.
void RegisterOnlineUser(TKevraDM& dm);

// The online login against the DW server's `opduser`: the login name found, or "".
QString CheckOnlineLogin(TKevraDM& dm, const QString& loginName, const QString& password);
