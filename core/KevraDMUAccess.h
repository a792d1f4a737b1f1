#pragma once
// Access rights, the visit lock and the small utilities that travel with them.
//
// A right is a name ("ADMIN", "ICNP_CONFIG"); table `accessoperation` lists the known ones
// and `opduser`.`accessright` holds the names granted to a login. A right is granted only
// when its whole name, or "ADMIN", stands in the rights text (case does not matter): the
// text may be the "[]" + "[NAME]"... form or an older list separated by commas or blanks.
// "PABX_ADMIN" therefore does not grant ADMIN, nor "ONLINE_X" grant X.
//
// The visit lock (`vn_lock`) is taken atomically under a server-side named lock and dated
// with the server's clock, so two workstations cannot both hold one visit.
#include "core/Hooks.h"
#include "platform/data/DataError.h"

#include <QString>
#include <QStringList>
#include <functional>

class TKevraDM;
class Connection;

// The right most recently tested by either check; the error boxes name it.
inline QString LastRightName;
// Tick (Clock::msecsSinceStart) of the last purge of stale visit locks; -1 before the first
// purge, so the first unlock of a session purges.
inline qint64 LastLockPurgeTick = -1;
// A keyboard layout the finder dialog switches to before it shows; cleared when it closes.
inline QString FindKeyboardLayout;


// Whether a rights text grants the right: its name anywhere in the text, or the whole
// bracketed name "[ADMIN]", which alone grants ADMIN itself (any case).
bool RightsTextGrants(const QString& rightsText, const QString& RightName);

bool CheckAccessRight(const QString& RightName);
bool CheckAccessRight(TKevraDM& dm, const QString& RightName);
bool CheckOnlineAccessRight(const QString& RightName);
bool CheckOnlineAccessRight(TKevraDM& dm, const QString& RightName);
void ShowAccessDenied();
void ShowOnlineAccessDenied();
// "[" + right name + "]" of the access name, "[]" when `accessoperation` has no such row.
QString GetAccessRightName(const QString& AccessName);

// This workstation's name as the visit lock records it (the host name, at most 15
// characters, like a NetBIOS name).
QString GetComputerName();

// Seconds LockVN waits for the server's lock-taking lock while another workstation holds it.
inline int VNLockWaitSeconds = 10;

// LockVN could not take the server's lock-taking lock in time (or the server refused it):
// whether the visit is free is not known, which is not the same as "locked by another user".
class VNLockBusy : public DataError {
public:
    VNLockBusy();
};

// Takes the visit for this workstation; false when another workstation holds a lock younger
// than VNLockAge minutes. Throws VNLockBusy when the lock-taking lock stays with another
// workstation past VNLockWaitSeconds.
bool LockVN(const QString& VN);
bool LockVN(TKevraDM& dm, const QString& ComputerName, const QString& VN);
// Drops this workstation's locks; at most once an hour also the locks older than 15 minutes.
void UnlockVN();
void UnlockVN(TKevraDM& dm, const QString& ComputerName);

void ResyncVN(const QString& VN);
QString BoolToYN(bool B);
// A new GUID, upper-case hexadecimal in braces (38 characters).
QString GetNewGUID();
// Nothing to do: idle time is measured from the input events themselves.
void RefreshIdleTime();
