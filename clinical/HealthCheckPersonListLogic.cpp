/*
 * Loads the health-check register and its three mapping tables into client data sets, and saves
 * edited mappings back. load fills the visit list. loadMaps fills the parent, sibling and lab
 * maps. setClinic and setLabItem edit those maps one row at a time, and saveMap writes a map and
 * then reloads all of them.
 */
#include "clinical/HealthCheckPersonListLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"

void THealthCheckPersonListLogic::load(const QDate& from, const QDate& to, const QString& hn, bool onlyChecked)
{
    // checkok is 1 only when a healthcheck row joined with a positive id. A visit without one gets
    // 0, because a comparison on NULL is not true.
    QString sql = QStringLiteral(
        "select concat_ws(' ', p.pname, p.fname, p.lname) as patient_name, v.vstdate, v.vsttime, h.healthcheck_id,"
        " v.vn, v.hn, h.save_date, if (h.healthcheck_id>0,1,0) As checkok"
        " from ovst v left outer join healthcheck h on v.vn=h.vn left outer join patient p on v.hn=p.hn"
        " left outer join pttype pt on v.pttype=pt.pttype where ");
    QVariantList params;
    // A trimmed HN that exists replaces the date range entirely; an unknown or blank HN falls back
    // to the dates.
    if (!hn.trimmed().isEmpty() && HNExists(hn.trimmed())) {
        sql += QStringLiteral(" v.hn=?");
        params << hn.trimmed();
    } else {
        sql += QStringLiteral(" v.vstdate between ? and ?");
        params << clinic::IsoDate(from) << clinic::IsoDate(to);
    }
    // A record whose key is still NULL counts as present too: the visit has its row.
    if (onlyChecked) sql += QStringLiteral(" and h.vn is not null");
    // Newest visit dates come first, capped at 5000 rows.
    sql += QStringLiteral(" order by v.vstdate DESC limit 5000 ");
    m_rows.setData(Kevra_GetDataSet(sql, params));
}

void THealthCheckPersonListLogic::loadMaps()
{
    const QString dx = QStringLiteral("select d.*, c.name as clinic_name from healthcheck_dx d"
                                      " left outer join clinic c on c.clinic = d.clinic where d.parent_type = ?"
                                      " order by d.healthcheck_field");
    // The same query serves both relative maps, which differ only in the parent_type value.
    m_parent.setData(Kevra_GetDataSet(dx, {QStringLiteral("PARENT")}));
    m_sibling.setData(Kevra_GetDataSet(dx, {QStringLiteral("SISTER")}));
    m_lab.setData(Kevra_GetDataSet(QStringLiteral("select h.*, i.lab_items_name from healthcheck_lab h"
                                                  " left outer join lab_items i on i.lab_items_code = h.lab_items_code"
                                                  " order by h.lab_field")));
}

QList<QPair<QString, QString>> THealthCheckPersonListLogic::chronicClinics() const
{
    return clinic::CodeNames(QStringLiteral("select clinic, name from clinic where chronic=\"Y\" order by name"));
}

QList<QPair<QString, QString>> THealthCheckPersonListLogic::labItems() const
{
    return clinic::CodeNames(
        QStringLiteral("select lab_items_code, lab_items_name from lab_items order by lab_items_name"));
}

void THealthCheckPersonListLogic::setClinic(ClientDataSet& map, const QString& clinic, const QString& name)
{
    // With no rows there is nothing to set. Otherwise the current row is put into edit, or left in
    // edit if it already is, and posted at once.
    if (map.isEmpty()) return;
    if (!clinic::IsEditing(map)) map.edit();
    map.setValue("clinic", clinic);
    map.setValue("clinic_name", name);
    map.post();
}

void THealthCheckPersonListLogic::setLabItem(const QString& code, const QString& name)
{
    if (m_lab.isEmpty()) return;
    if (!clinic::IsEditing(m_lab)) m_lab.edit();
    // An empty code stores NULL; any other text goes through toInt, which yields 0 for text that
    // is not a number.
    m_lab.setValue("lab_items_code", code.isEmpty() ? QVariant() : QVariant(code.toInt()));
    m_lab.setValue("lab_items_name", name);
    m_lab.post();
}

void THealthCheckPersonListLogic::saveMap(ClientDataSet& map)
{
    clinic::PostPending(map);
    QString sql;
    // The table to write is chosen by the map's address, so only the three members of this object
    // may be passed.
    if (&map == &m_lab)
        sql = QStringLiteral("select * from healthcheck_lab");
    else
        sql = QStringLiteral("select * from healthcheck_dx where parent_type=") +
              (&map == &m_parent ? QStringLiteral("\"PARENT\"") : QStringLiteral("\"SISTER\""));
    clinic::ApplyInOneTransaction({{&map, sql}});
    // Reloading refreshes all three maps, not only the one that was saved.
    loadMaps();
}
