/*
 * Asks the DW server's missed-appointment table for patients whose joined area code is in
 * AreaList() and whose next date lies in the range, with dates sent as yyyy-MM-dd text. Names and
 * citizen numbers are masked before the grid reads the rows.
 */
#include "clinical/AppointmentCheckOnlineLogic.h"

#include "clinical/OnlineLookups.h"
#include "clinical/PatientAllergyCheckOnlineLogic.h"
#include "core/KevraDMU.h"

bool AppointmentCheckOnlineLogic::search(const QDate& from, const QDate& to)
{
    const QString iso = QStringLiteral("yyyy-MM-dd");
    m_rows.setData(m_dm.GetDataSetDW(QStringLiteral("select * from not_appointment o where "
                                                    "concat(chwpart,amppart,tmbpart) in (") +
                                     AreaList() + QStringLiteral(") and  o.nextdate between \"") + from.toString(iso) +
                                     QStringLiteral("\" and \"") + to.toString(iso) + QStringLiteral("\" ")));
    MaskColumn(m_rows, QStringLiteral("ptname"), MaskPatientName);
    MaskColumn(m_rows, QStringLiteral("cid"), MaskCid);
    return !m_rows.isEmpty();
}
