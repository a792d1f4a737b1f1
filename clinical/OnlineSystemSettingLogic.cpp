/*
 * Keeps the DW server's opduser row for the current login and this hospital, or a new row built in
 * memory when there is none. check loads it and records whether it exists, and request stores that
 * new row with status 1. The form must call check before request, because request only inserts
 * while check's new row is still in insert state. Every load reuses select(), so reads and writes
 * target the same row.
 */
#include "clinical/OnlineSystemSettingLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"

namespace {
// Escapes the value through the data module and wraps it in double quotes for the SQL text.
QString q(TKevraDM& dm, const QString& v) { return QLatin1Char('"') + dm.EscapeSQLString(v) + QLatin1Char('"'); }
}  // namespace

QMap<int, QString> OnlineSystemSettingLogic::statusNames() const
{
    QMap<int, QString> out;
    // Rows with a repeated id overwrite earlier ones, so the last name for an id wins.
    const DataPacket p = m_dm.GetDataSetDW(QStringLiteral("select * from online_status "));
    for (int r = 0; r < p.rowCount(); ++r)
        out[p.value(r, QStringLiteral("online_status_id")).toInt()] = p.value(r, QStringLiteral("name")).toString();
    return out;
}

QString OnlineSystemSettingLogic::select() const
{
    // Both the login and the hospital code are escaped, and UpdateDeltaDW uses the same text to
    // find the row it writes.
    return QStringLiteral("select * from opduser where  loginname=") + q(m_dm, CurrentLoginName) +
           QStringLiteral(" and hospcode=") + q(m_dm, LocalHospitalCode()) + QLatin1Char(' ');
}

bool OnlineSystemSettingLogic::check(const QString& computerName, const QString& localIp)
{
    m_row.setData(m_dm.GetDataSetDW(select()));
    m_exists = !m_row.isEmpty();
    if (!m_exists) {
        // The new row is only appended, not posted: nothing reaches the server until request.
        m_row.append();
        m_row.setValue(QStringLiteral("online_status"), 0);
        m_row.setValue(QStringLiteral("harddisk_no"), GetVolumeSerial(u'C'));
        m_row.setValue(QStringLiteral("loginname"), CurrentLoginName);
        m_row.setValue(QStringLiteral("mac_address"), GetMACAddress());
        m_row.setValue(QStringLiteral("computer_name"), computerName);
        m_row.setValue(QStringLiteral("hospcode"), LocalHospitalCode());
        m_row.setValue(QStringLiteral("local_ip"), localIp);
    }
    return m_exists;
}

void OnlineSystemSettingLogic::request(const QString& computerName, const QString& localIp)
{
    // This branch runs only after a check that found no account and left its new row unsaved.
    if (!m_exists && m_row.state() == ClientDataSet::State::Insert) {
        m_row.setValue(QStringLiteral("online_status"), 1);
        m_row.post();
        // A positive count is taken as failure. The pending insert is then discarded before the
        // error is raised.
        if (m_dm.UpdateDeltaDW(m_row, select()) > 0) {
            m_row.cancelUpdates();
            throw DataError(QStringLiteral("The request could not be stored: ") + RecordChangedMessage());
        }
    } else if (m_row.state() != ClientDataSet::State::Browse && m_row.active()) {
        // An edit or insert still open on an existing account is cancelled rather than stored.
        m_row.cancel();
    }
    // Reloads the row after a write, so hasAccount reflects what the server now holds.
    check(computerName, localIp);
}
