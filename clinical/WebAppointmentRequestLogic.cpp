/*
 * Works on the hospital's web appointment data on the DW server. It lists the web doctors, lists
 * requests in a date range with the doctor and user names joined in, and copies local doctors onto
 * the web doctor list. All three filter by HospitalCode, and q() escapes and double-quotes each
 * value placed into the SQL.
 */
#include "clinical/WebAppointmentRequestLogic.h"

#include "core/KevraDMU.h"

#include <QCoreApplication>

namespace {
QString q(TKevraDM& dm, const QString& v) { return QLatin1Char('"') + dm.EscapeSQLString(v) + QLatin1Char('"'); }
}  // namespace

void WebAppointmentRequestLogic::loadDoctors()
{
    m_doctors.setData(
        m_dm.GetDataSetDW(QStringLiteral("select * from www_doctor where hospcode=") + q(m_dm, HospitalCode)));
}

QString WebAppointmentRequestLogic::search(const QDate& from, const QDate& to)
{
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // Only requests whose whole range lies inside the two dates are taken: from_date on or after
    // from, and to_date on or before to, both written as yyyy-MM-dd. The left joins keep requests
    // whose doctor or user is missing, with null names.
    const QString sql =
        QStringLiteral("select o.*,d.name As doctor_name,concat(u.name,\" \",u.surname) As user_name from "
                       "www_oapp_request o  left outer join www_doctor d on(o.doctor_id=d.doctor_id)  left outer join "
                       "www_user u on(o.user_id=u.user_id) where  o.from_date>=\"") +
        from.toString(iso) + QStringLiteral("\" and o.to_date<=\"") + to.toString(iso) +
        QStringLiteral("\"  and o.hospcode=") + q(m_dm, HospitalCode);
    m_requests.setData(m_dm.GetDataSetDW(sql));
    return sql;
}

int WebAppointmentRequestLogic::syncDoctors(const std::function<void(int, int)>& progress)
{
    // Only local doctors with position_id 1 take part, in code order.
    const DataPacket local =
        m_dm.Kevra_GetDataSet(QStringLiteral("select code,name,active from doctor where position_id=1 order by code"));
    int written = 0;
    for (int r = 0; r < local.rowCount(); ++r) {
        const QString code = local.value(r, QStringLiteral("code")).toString();
        const bool active = local.value(r, QStringLiteral("active")).toString() == QLatin1String("Y");
        const QString select = QStringLiteral("select * from www_doctor where  code=") + q(m_dm, code) +
                               QStringLiteral(" and hospcode=") + q(m_dm, HospitalCode) + QLatin1Char(' ');
        ClientDataSet ds;
        ds.setData(m_dm.GetDataSetDW(select));
        // A local doctor missing from the web list is added only when active. Inactive ones are
        // skipped but still reported to progress.
        if (ds.isEmpty()) {
            if (!active) {
                if (progress) progress(r + 1, int(local.rowCount()));
                continue;
            }
            ds.append();
            // A new web row takes its doctor_id from the DW serial "www_doctor_id".
            ds.setValue(QStringLiteral("doctor_id"), m_dm.GetSerialNumberDW(QStringLiteral("www_doctor_id")));
            ds.setValue(QStringLiteral("hospcode"), HospitalCode);
            ds.setValue(QStringLiteral("code"), code);
        } else {
            ds.edit();
        }
        ds.setValue(QStringLiteral("name"), local.value(r, QStringLiteral("name")));
        // The name and the Y/N flag are written on both paths. A doctor deactivated locally is
        // therefore marked N on the web rather than removed.
        ds.setValue(QStringLiteral("active"), active ? QStringLiteral("Y") : QStringLiteral("N"));
        ds.post();
        // Only rows with pending changes are sent and counted in written. A positive UpdateDeltaDW
        // result stops the whole sync with the doctor's code in the message, and doctors already
        // written stay written.
        if (ds.changeCount() > 0) {
            if (m_dm.UpdateDeltaDW(ds, select) > 0)
                throw DataError(QStringLiteral("Doctor Sync Web: ") + code + QStringLiteral(" ") +
                                RecordChangedMessage());
            ++written;
        }
        // progress receives the count done and the total; for example, (3, 10) after the third of
        // ten local doctors.
        if (progress) progress(r + 1, int(local.rowCount()));
        // Lets pending events run between doctors while the loop holds the caller's thread.
        QCoreApplication::processEvents();
    }
    return written;
}
