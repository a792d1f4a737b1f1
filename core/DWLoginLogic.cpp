#include "core/DWLoginLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/RemoteData.h"
#include "platform/text/Cp874.h"

QString DWLoginLogic::CleanUserName(const QString& name)
{
    QString out = name;
    out.remove(u'\'');
    out.remove(u'\\');
    return out;
}

QString DWLoginLogic::CheckSql(const QString& userName, const QString& password)
{
    // Both values travel as hex of their code page 874 bytes: no quoting to escape, and the
    // SOAP path's quote rewrite cannot change them (a password may hold any character).
    auto hex = [](const QString& text) {
        return QStringLiteral("unhex('") + QString::fromLatin1(Cp874::encode(text).toHex()) + QStringLiteral("')");
    };
    return QStringLiteral("select count(*) as cc from web_user where user_name = convert(") +
           hex(CleanUserName(userName)) + QStringLiteral(" using tis620) and user_password = binary ") +
           hex(password);
}

bool DWLoginLogic::Login(const QString& userName, const QString& password)
{
    DWLoggedIn = false;
    // An empty password is asked for like any other: it matches only a stored empty one.
    if (CleanUserName(userName).isEmpty()) return false;
    const DataPacket p = RemoteGetData(CheckSql(userName, password));
    DWLoggedIn = p.rowCount() > 0 && p.value(0, 0).toLongLong() > 0;
    return DWLoggedIn;
}
