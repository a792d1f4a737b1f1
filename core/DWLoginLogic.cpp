#include "core/DWLoginLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/RemoteData.h"

QString DWLoginLogic::CleanUserName(const QString& name)
{
    QString out = name;
    out.remove(u'\'');
    out.remove(u'\\');
    return out;
}

QString DWLoginLogic::CheckSql(const QString& userName, const QString& password)
{
    // The service runs MySQL; both values are escaped literals.
    return QStringLiteral("select count(*) as cc from web_user where user_name = \"") +
           EscapeSQLStringFor(SqlDialect::MySql, CleanUserName(userName)) +
           QStringLiteral("\" and user_password = binary \"") + EscapeSQLStringFor(SqlDialect::MySql, password) +
           QStringLiteral("\"");
}

bool DWLoginLogic::Login(const QString& userName, const QString& password)
{
    DWLoggedIn = false;
    if (CleanUserName(userName).isEmpty() || password.isEmpty()) return false;
    const DataPacket p = RemoteGetData(CheckSql(userName, password));
    DWLoggedIn = p.rowCount() > 0 && p.value(0, 0).toLongLong() > 0;
    return DWLoggedIn;
}
