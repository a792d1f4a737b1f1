/*
 * Reads and writes one opduser row on behalf of the user-information dialog through TKevraDM. load
 * turns the row into a UserInfo: Y/N columns become bools, and a right counts as held when its
 * rightname appears in square brackets inside the user's accessright text. save checks the input
 * and writes the edited fields back through a ClientDataSet loaded by the same select, so it needs
 * a login that matches exactly one row.
 */
#include "core/ZNBUserInfoDlgLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUText.h"
#include "core/UserManagerLogic.h"

#include <algorithm>

namespace {
// The flag columns store Y or N. load reads anything other than Y as false.
QString yn(bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); }
QString cell(const DataPacket& p, const char* field)
{
    const QVariant v = p.value(0, QString::fromLatin1(field));
    // Null reads as an empty string, so a null flag loads as false and a null text loads as empty.
    return v.isNull() ? QString() : v.toString();
}
QString userSelect(TKevraDM& dm, const QString& login)
{
    // The login is escaped and placed in double quotes. save reuses this same text as the source
    // select for its update.
    return QStringLiteral("select * from opduser where loginname=\"") + dm.EscapeSQLString(login) + QLatin1Char('"');
}
DataError notFound(const QString& login)
{
    return DataError(QStringLiteral("Fatal Error : User ") + login + QStringLiteral(" Not Found !"));
}
}  // namespace

UserInfo ZNBUserInfoDlgLogic::load(const QString& loginName) const
{
    const DataPacket p = m_dm.Kevra_GetDataSet(userSelect(m_dm, loginName));
    // No matching row and several matching rows both count as not found.
    if (p.rowCount() != 1) throw notFound(loginName);
    UserInfo u;
    u.loginName = cell(p, "loginname");
    u.name = cell(p, "name");
    u.entryPosition = cell(p, "entryposition");
    u.department = cell(p, "department");
    u.departmentPosition = cell(p, "departmentposition");
    u.startFullScreen = cell(p, "startfullscreen") == QLatin1String("Y");
    u.showTip = cell(p, "show_tip") == QLatin1String("Y");
    u.noLabResultDisplay = cell(p, "no_lab_result_display") == QLatin1String("Y");
    u.noDoctorConsultDisplay = cell(p, "no_doctor_consult_display") == QLatin1String("Y");
    u.noAnnounceDisplay = cell(p, "no_announce_display") == QLatin1String("Y");
    const QString rights = cell(p, "accessright");
    const DataPacket names =
        m_dm.Kevra_GetDataSet(QStringLiteral("select rightname,accessname from accessoperation order by rightname"));
    for (int r = 0; r < names.rowCount(); ++r) {
        const QString right = names.value(r, 0).toString();
        // Example: with accessright "[A1][B2]", rightname "a1" matches because the check ignores
        // case, and its accessname is added. An empty rightname is skipped.
        if (!right.isEmpty() && rights.contains(QLatin1Char('[') + right + QLatin1Char(']'), Qt::CaseInsensitive))
            u.rights << names.value(r, 1).toString();
    }
    // The list is sorted by access name, not by the rightname order of the query.
    std::sort(u.rights.begin(), u.rights.end());
    return u;
}

DataPacket ZNBUserInfoDlgLogic::activityLog(const QString& loginName) const
{
    return m_dm.Kevra_GetDataSet(QStringLiteral("select * from znblog where loginname=? order by logtime desc  "),
                                 QVariantList{loginName});
}

void ZNBUserInfoDlgLogic::save(const UserInfo& info, const QString& password, const QString& confirm)
{
    // A name or position made only of spaces counts as incomplete. Both checks run before any
    // database read.
    if (info.name.trimmed().isEmpty() || info.entryPosition.trimmed().isEmpty())
        throw DataError(QStringLiteral("Data not complete !"));
    if (password != confirm) throw DataError(QStringLiteral("New Password Not Match !"));

    const QString select = userSelect(m_dm, info.loginName);
    ClientDataSet ds;
    ds.setData(m_dm.Kevra_GetDataSet(select));
    if (ds.recordCount() != 1) throw notFound(info.loginName);
    ds.edit();
    ds.setValue(QStringLiteral("name"), info.name);
    ds.setValue(QStringLiteral("entryposition"), info.entryPosition);
    ds.setValue(QStringLiteral("department"), info.department);
    ds.setValue(QStringLiteral("departmentposition"), info.departmentPosition);
    ds.setValue(QStringLiteral("startfullscreen"), yn(info.startFullScreen));
    ds.setValue(QStringLiteral("show_tip"), yn(info.showTip));
    ds.setValue(QStringLiteral("no_lab_result_display"), yn(info.noLabResultDisplay));
    ds.setValue(QStringLiteral("no_doctor_consult_display"), yn(info.noDoctorConsultDisplay));
    ds.setValue(QStringLiteral("no_announce_display"), yn(info.noAnnounceDisplay));
    // With an empty password, the stored password and its web digest stay as they are.
    if (!password.isEmpty()) {
        ds.setValue(QStringLiteral("password"), KevraDMU::EncryptString(password));
        ds.setValue(QStringLiteral("passweb"), UserManagerLogic::WebPasswordDigest(password));
    }
    ds.post();
    // A positive return is treated as a failed update. The local edits are cancelled and the error
    // carries RecordChangedMessage().
    if (m_dm.Kevra_UpdateDelta(ds, select) > 0) {
        ds.cancelUpdates();
        throw DataError(QStringLiteral("Save failed: ") + RecordChangedMessage());
    }
}
