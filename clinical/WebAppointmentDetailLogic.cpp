/*
 * Reads one web appointment request and its requesting user from the DW server, and writes back a
 * changed status. load() keeps the request's SELECT in m_sql, and save() passes that text to
 * UpdateDeltaDW, so saving relies on an earlier load.
 */
#include "clinical/WebAppointmentDetailLogic.h"

#include "core/KevraDMU.h"

QList<std::pair<int, QString>> WebAppointmentDetailLogic::statuses() const
{
    QList<std::pair<int, QString>> out;
    const DataPacket p = m_dm.GetDataSetDW(QStringLiteral("select * from www_oapp_status "));
    for (int r = 0; r < p.rowCount(); ++r)
        out.append({p.value(r, QStringLiteral("status_code")).toInt(), p.value(r, QStringLiteral("name")).toString()});
    return out;
}

bool WebAppointmentDetailLogic::load(const QString& reqId)
{
    m_sql = QStringLiteral("select * from www_oapp_request where  req_id=\"") + m_dm.EscapeSQLString(reqId) +
            QStringLiteral("\"");
    m_request.setData(m_dm.GetDataSetDW(m_sql));
    // When there is no request, the user dataset is left as it was.
    if (m_request.isEmpty()) return false;
    m_user.setData(m_dm.GetDataSetDW(
        QStringLiteral("select *,concat(name,\" \",surname) as user_name from www_user where user_id=\"") +
        m_dm.EscapeSQLString(m_request.value(QStringLiteral("user_id")).toString()) + QStringLiteral("\"")));
    return true;
}

void WebAppointmentDetailLogic::save()
{
    if (!m_request.active() || m_request.isEmpty()) return;
    // A pending edit is posted first so that changeCount sees it. With no change, nothing is sent.
    if (m_request.state() != ClientDataSet::State::Browse) m_request.post();
    if (m_request.changeCount() == 0) return;
    // Any positive count from UpdateDeltaDW is raised as a DataError with the record-changed
    // message.
    if (m_dm.UpdateDeltaDW(m_request, m_sql) > 0) throw DataError(RecordChangedMessage());
}

QString WebAppointmentDetailLogic::doctorName() const
{
    if (!m_request.active() || m_request.isEmpty()) return {};
    const DataPacket p = m_dm.GetDataSetDW(
        QStringLiteral("select name from www_doctor where doctor_id=\"") +
        m_dm.EscapeSQLString(m_request.value(QStringLiteral("doctor_id")).toString()) + QStringLiteral("\""));
    // The result is empty when the doctor id has no row on the web doctor list.
    return p.rowCount() > 0 ? p.value(0, 0).toString() : QString();
}
