/*
 * Edits one IT maintenance request. CodeTable and Departments supply the lookup values for the
 * request's fields. open loads a request by id, or starts a new row filled with the receiving user
 * and the current date and time. save gives a request without a key a number from the
 * maintenance_id counter and stores it. remove deletes a stored request and restores the row if
 * storing fails. discard drops pending edits.
 */
#include "registers/ComServiceEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/ui/Clock.h"
#include "registers/RegisterApply.h"

namespace {
// The query save and remove pass to ApplyTogether for the request's data set.
const QString kSql = QStringLiteral("select * from it_maintenance");
}

DataPacket TComServiceEditLogic::CodeTable(const QString& table)
{
    if (table == QLatin1String("it_maintenance_piority"))
        return Kevra_GetDataSet(
            QStringLiteral("select piority_id, name from it_maintenance_piority order by piority_id"));
    if (table == QLatin1String("it_maintenance_importance"))
        return Kevra_GetDataSet(
            QStringLiteral("select importance_id, name from it_maintenance_importance order by importance_id"));
    if (table == QLatin1String("it_maintenance_group"))
        return Kevra_GetDataSet(
            QStringLiteral("select group_id, concat(group_id, ' ', coalesce(name, '')) as group_name "
                           "from it_maintenance_group order by group_id"));
    // Any other table name gives an empty packet, which yields no choices.
    return {};
}

QStringList TComServiceEditLogic::Departments()
{
    return GetListFromQuery(QStringLiteral("select name from hospital_department order by name"));
}

void TComServiceEditLogic::open(int maintenanceId)
{
    // Pending changes of the previously opened request are dropped before the new one is loaded.
    discard();
    m_request.setData(Kevra_GetDataSet(QStringLiteral("select * from it_maintenance where maintenance_id = ?"),
                                       QVariantList{maintenanceId}));
    // An id that matches no row, for example 0, starts a new request.
    m_new = m_request.isEmpty();
    if (!m_new) return;
    const QDateTime now = Clock::instance().now();
    m_request.append();
    m_request.setValue(QStringLiteral("maintenance_id"), 0);
    m_request.setValue(QStringLiteral("recieve_by"), CurrentUserName);
    m_request.setValue(QStringLiteral("inform_date"), now.date());
    // Built from hour, minute and second, so the milliseconds of now are dropped.
    m_request.setValue(QStringLiteral("inform_time"),
                       QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

void TComServiceEditLogic::save()
{
    PostOrDrop(m_request);
    // If the row was dropped, there is nothing to store.
    if (m_request.isEmpty()) return;
    // A number is drawn only when the key is missing, so saving a stored request again keeps its
    // number.
    if (KeyMissing(m_request.value(QStringLiteral("maintenance_id")))) {
        m_request.edit();
        m_request.setValue(QStringLiteral("maintenance_id"), GetSerialNumber(QStringLiteral("maintenance_id")));
        m_request.post();
    }
    ApplyTogether({{&m_request, kSql}});
    // Reached only if ApplyTogether does not throw; after a failure m_new is left as it was.
    m_new = false;
}

void TComServiceEditLogic::remove()
{
    // A new or empty request has no stored row to delete.
    if (m_new || m_request.isEmpty()) return;
    // Other pending edits are dropped first, so that only the deletion is sent.
    discard();
    m_request.remove();
    try {
        ApplyTogether({{&m_request, kSql}});
    } catch (...) {
        // The deletion is cancelled so the row is back in the data set, and the error then goes on
        // to the caller.
        m_request.cancelUpdates();
        throw;
    }
}

void TComServiceEditLogic::discard()
{
    if (!m_request.active()) return;
    // An open edit or insert is cancelled before cancelUpdates drops the changes already posted.
    if (m_request.state() != ClientDataSet::State::Browse) m_request.cancel();
    m_request.cancelUpdates();
}
