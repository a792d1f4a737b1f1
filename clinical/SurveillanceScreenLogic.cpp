/*
 * Runs the queries for the chronic-clinic screen: the clinic choices for a combo, the members of
 * one clinic or of all clinics, and one member's appointment visits in a clinic. loadMembers
 * empties the visits dataset, so visits of an earlier member never remain beside a new member
 * list.
 */
#include "clinical/SurveillanceScreenLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

QList<QPair<QString, QString>> TSurveillanceScreenLogic::clinics() const
{
    QList<QPair<QString, QString>> list{{QString(), QStringLiteral("---")}};
    for (const auto& [code, name] :
         clinic::CodeNames(QStringLiteral("select clinic, name from clinic where chronic = \"Y\" order by clinic")))
        list.append({code, code + QLatin1Char(':') + name});
    return list;
}

void TSurveillanceScreenLogic::loadMembers(const QString& clinic)
{
    // Members are joined, never listed: a clinic of thousands needs no HN list in the text.
    QString sql = QStringLiteral(
        "select o.hn, concat_ws(' ', p.pname, p.fname, p.lname) as patient_name, max(pt.name) as pttype_name"
        " from ovst o join (select distinct hn from clinicmember where clinic <> ''");
    QVariantList params;
    // With a clinic, its code is bound to the placeholder as a parameter. With "", the subquery
    // takes the members of every non-empty clinic.
    if (!clinic.isEmpty()) {
        sql += QStringLiteral(" and clinic = ?");
        params << clinic;
    }
    // Because the members are inner-joined to ovst and grouped by o.hn, each member with at least
    // one visit gives exactly one row. A member with no visit is not listed, and max(pt.name)
    // picks a single entitlement name per member.
    sql += QStringLiteral(") m on m.hn = o.hn left outer join patient p on p.hn = o.hn"
                          " left outer join pttype pt on pt.pttype = o.pttype group by o.hn order by o.hn");
    m_members.setData(Kevra_GetDataSet(sql, params));
    m_visits.setData(DataPacket());
}

void TSurveillanceScreenLogic::loadVisits(const QString& hn, const QString& clinic)
{
    // Joining clinic_visit and oapp can repeat a visit, which distinct collapses. A clinic of ""
    // matches no a.clinic, so that case yields no rows.
    m_visits.setData(Kevra_GetDataSet(
        QStringLiteral("select distinct a.clinic, o.hn, o.vn, o.vstdate, o.vsttime, pt.name as pttype_name, o.main_dep"
                       " from ovst o join clinic_visit c on c.vn = o.vn join oapp a on a.vn = o.vn"
                       " left outer join pttype pt on pt.pttype = o.pttype"
                       " where o.hn = ? and a.clinic = ? order by o.vstdate desc"),
        {hn, clinic}));
}
