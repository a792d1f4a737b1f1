/*
 * Loads the referrals this hospital sent within a date range from the DW tables, and marks a
 * listed person's referrals as received. search stores its range so that confirmReceived can
 * reload the same list after saving. Both methods read the local hospital code, and the grid shows
 * m_rows directly.
 */
#include "clinical/DwReferListLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"

bool DwReferListLogic::search(const QDate& from, const QDate& to)
{
    m_from = from;
    m_to = to;
    const QString code = LocalHospitalCode();
    // Without a local code no query runs and m_rows keeps what it held before, but the new range
    // is still stored.
    if (code.isEmpty()) return false;
    const QString iso = QStringLiteral("yyyy-MM-dd");
    // The joins add the display names. cid2 keeps the first nine characters of the cid followed by
    // XXXX, and ptname keeps only the first three letters of lname.
    m_rows.setData(m_dm.GetDataSetDW(
        QStringLiteral(
            "select r.*,p.pname,p.fname,p.lname,p.birthdate,c.person_refer_cause_name,pp.person_refer_point_name,"
            "s.person_refer_status_name,ty.person_refer_type_name,t.name as pttype_name,"
            "concat(h.hosptype,\" \",h.name) as from_hospname,concat(h2.hosptype,\" \",h2.name) as to_hospname,"
            "concat(left(r.cid,9),\"XXXX\") as cid2,concat(p.pname,p.fname,\" \",left(p.lname,3),\"XXX\") as ptname "
            "from dw_refer_person p left outer join dw_refer_person_refer r on r.person_guid=p.person_guid "
            "left outer join dw_refer_person_refer_cause c on c.person_refer_cause_id=r.person_refer_cause_id "
            "left outer join dw_refer_person_refer_point pp on pp.person_refer_point_id=r.person_refer_point_id "
            "left outer join dw_refer_person_refer_status s on s.person_refer_status_id=r.person_refer_status_id "
            "left outer join dw_refer_person_refer_type ty on ty.person_refer_type_id=r.person_refer_type_id "
            "left outer join pttype t on t.pttype=r.pttype "
            "left outer join hospcode h on h.hospcode=r.refer_from_hospcode "
            "left outer join hospcode h2 on h2.hospcode=r.refer_to_hospcode "
            "where r.refer_from_hospcode=\"") +
        m_dm.EscapeSQLString(code) + QStringLiteral("\" and r.refer_date between \"") + from.toString(iso) +
        QStringLiteral("\" and \"") + to.toString(iso) + QStringLiteral("\" order by r.refer_date,r.refer_time")));
    return !m_rows.isEmpty();
}

void DwReferListLogic::confirmReceived()
{
    if (m_rows.isEmpty()) return;
    if (m_rows.value(QStringLiteral("refer_from_hospcode")).toString() == LocalHospitalCode())
        throw DataError(QStringLiteral("เฉพาะสถานพยาบาลที่ส่งไปทำรายการได้เท่านั้น"));
    // Selects every referral row with the current person's guid, so all of them get status 2, not
    // only the current one.
    const QString select = QStringLiteral("select * from dw_refer_person_refer where person_guid=\"") +
                           m_dm.EscapeSQLString(m_rows.value(QStringLiteral("person_guid")).toString()) +
                           QStringLiteral("\"");
    ClientDataSet ds;
    ds.setData(m_dm.GetDataSetDW(select));
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue(QStringLiteral("person_refer_status_id"), 2);
        ds.post();
    }
    // A positive count from UpdateDeltaDW is raised as the record-changed error, and in that case
    // the list is not reloaded.
    if (m_dm.UpdateDeltaDW(ds, select) > 0) throw DataError(RecordChangedMessage());
    search(m_from, m_to);
}
