/*
 * Builds the DW queries for the area's chronic-clinic patients. clinics() fetches the area list
 * through AreaList() and keeps it in m_area. search() reuses that list and fetches it itself only
 * while m_area is still empty. Both hand the SQL text back through an optional pointer.
 */
#include "clinical/SurveillanceOnlineListLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"

QStringList SurveillanceOnlineListLogic::clinics(QString* sql)
{
    m_area = AreaList();
    const QString text = QStringLiteral("select distinct(clinic_name) from surveillance_patient  where "
                                        "concat(chwpart,amppart,tmbpart) in (") +
                         m_area + QStringLiteral(") ");
    if (sql) *sql = text;
    const DataPacket p = m_dm.GetDataSetDW(text);
    QStringList out;
    // Only the first column of each row, the distinct clinic_name, is kept.
    for (int r = 0; r < p.rowCount(); ++r) out << p.value(r, 0).toString();
    return out;
}

bool SurveillanceOnlineListLogic::search(const QString& clinic, QString* sql)
{
    if (m_area.isEmpty()) m_area = AreaList();
    const QString text =
        QStringLiteral("select * from surveillance_patient where concat(chwpart,amppart,tmbpart) in (") + m_area +
        QStringLiteral(")  and clinic_name=\"") + m_dm.EscapeSQLString(clinic) + QStringLiteral("\" ");
    if (sql) *sql = text;
    m_rows.setData(m_dm.GetDataSetDW(text));
    return !m_rows.isEmpty();
}
