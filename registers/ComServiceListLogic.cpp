/*
 * Fills the list data set with the maintenance requests whose report date falls in an inclusive
 * range, ordered by date and time. The left joins add the group, priority and importance names and
 * keep requests that lack any of those codes.
 */
#include "registers/ComServiceListLogic.h"

#include "core/KevraDMU.h"

void TComServiceListLogic::load(const QDate& from, const QDate& to)
{
    m_list.setData(Kevra_GetDataSet(
        QStringLiteral("select m.*,g.name As group_name  ,p.name As piority_name,i.name As importance_name from "
                       "it_maintenance m left outer join it_maintenance_group g on(m.maintenance_group_id=g.group_id) "
                       "left outer join it_maintenance_piority p on(m.maintenance_piority_id=p.piority_id) left outer "
                       "join it_maintenance_importance i on(m.maintenance_importance_id=i.importance_id) where "
                       "m.inform_date between ? and ? order by m.inform_date, m.inform_time"),
        QVariantList{from, to}));
}
