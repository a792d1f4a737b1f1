#pragma once
// The XKB groups of an X11 session (see KeyboardLayout). Elsewhere nothing is available.
#include <QString>
#include <QStringList>

namespace XkbSession {
bool available();
// Name of the active group ("Thai"), "" when unknown.
QString activeGroupName();
// Makes the first group whose name contains `part` (ignoring case) the active one; false
// when there is no such group or no X11 session.
bool lockGroupNamed(const QString& part);
}  // namespace XkbSession
