/*
 * Builds the ward inpatient list in one of five views. The optional right and doctor filters are
 * resolved from display names to codes, a ward restriction stored per login is checked, and the
 * rows are numbered and given 28-day revisit marks. The filter box entries come from single-column
 * lookups, with kNone standing for "no filter" in the right and doctor boxes. load replaces m_rows
 * and sets m_open, which statusText reads. The view then stays on the admission that was current
 * before the reload when that admission still exists. registerMiniICNP adds an admission to the
 * micnp table that feeds the list's ICNP mark.
 */
#include "clinical/IPtDiag2Logic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/text/DateFormat.h"

namespace {
// Returns the first column of every row as text, in the query's order; it is empty when there are
// no rows.
QStringList column(const QString& sql, const QVariantList& params = {})
{
    QStringList list;
    const DataPacket p = Kevra_GetDataSet(sql, params);
    for (int r = 0; r < p.rowCount(); ++r) list << p.value(r, 0).toString();
    return list;
}
// This sentinel is the first entry of the right and doctor boxes. load compares against it to skip
// that filter.
const QString kNone = QStringLiteral("---------");
}  // namespace

QString IPtDiag2Logic::caption(View view)
{
    switch (view) {
    case View::AdmitNow:
        return QStringLiteral("แสดงรายการผู้ป่วยที่ Admit ปัจจุบัน");
    case View::DischargeOnDay:
        return QStringLiteral("แสดงรายการผู้ป่วยที่ Discharge ในวัน");
    case View::AdmitInMonth:
        return QStringLiteral("แสดงรายการผู้ป่วยที่ Admit ในเดือน");
    case View::DischargeInMonth:
        return QStringLiteral("แสดงรายการผู้ป่วยที่ Dischage ในเดือน");
    case View::AdmitOnDay:
        return QStringLiteral("แสดงรายการผู้ป่วยที่ Admit ในวันที่");
    }
    return {};
}

QStringList IPtDiag2Logic::rightNames() const
{
    return QStringList{kNone} + column(QStringLiteral("select name from pttype order by name"));
}

QStringList IPtDiag2Logic::doctorNames() const
{
    return QStringList{kNone} + column(QStringLiteral("select name from doctor where active=\"Y\" order by name"));
}

// Ward names carry no sentinel entry and are ordered by ward code, not by name.
QStringList IPtDiag2Logic::wardNames() const { return column(QStringLiteral("select name from ward order by ward")); }

QString IPtDiag2Logic::wardCode(const QString& wardName) const { return GetWardCode(wardName); }

QString IPtDiag2Logic::load(const Query& q, const QDate& today)
{
    // The day check runs before anything else, so an admission day after today throws even when no
    // ward is chosen.
    if (q.view == View::AdmitOnDay && q.day > today) throw DataError(QStringLiteral("Invalid Date"));
    // An empty ward code returns here before the list is touched, so whatever list was shown
    // stays.
    if (q.wardCode.trimmed().isEmpty()) return {};
    // A restricted user may see only wards granted by name. The right is checked for the
    // ward whose code the query uses, not for whatever the name box shows.
    const QString restricted =
        GetSQLData(QStringLiteral("select restrict_ward_access from opduser where loginname=?"), {CurrentLoginName})
            .toString();
    if (restricted == QLatin1String("Y")) {
        // A restricted user can never use "show all wards". Both refusals return before the list
        // is cleared, so the old list stays shown.
        if (q.allWards) return QStringLiteral("You can not view all ward");
        const QString name = GetSQLData(QStringLiteral("select name from ward where ward=?"), {q.wardCode}).toString();
        if (!CheckAccessRight(QStringLiteral("VIEW_WARD_") + name))
            return QStringLiteral("Access denied VIEW_WARD_") + name;
    }
    QString extra;
    // When the right or doctor name is kNone, or its lookup finds no code, no condition is added
    // for it.
    const QString right =
        q.rightName == kNone
            ? QString()
            : GetSQLData(QStringLiteral("select pttype from pttype where name=?"), {q.rightName}).toString();
    if (!right.isEmpty()) extra += QStringLiteral(" and ipt.pttype = ") + Quoted(right);
    const QString doctor =
        q.doctorName == kNone
            ? QString()
            : GetSQLData(QStringLiteral("select code from doctor where name=?"), {q.doctorName}).toString();
    if (!doctor.isEmpty()) extra += QStringLiteral(" and ipt.admdoctor = ") + Quoted(doctor);

    // The current AN is remembered so the cursor can go back to the same admission after the
    // reload.
    const QString keep = m_rows.isEmpty() ? QString() : m_rows.value(QStringLiteral("an")).toString();
    m_rows.setData(DataPacket());
    m_open = false;
    const QString wardCond =
        q.allWards ? QStringLiteral(" ipt.ward is not null ") : QStringLiteral(" ipt.ward = ") + Quoted(q.wardCode);
    // day is the ISO date for the one-day views. month is the yyyyMM text compared with
    // date_format(...,'%Y%m') in the month views.
    const QString day = Quoted(DateFormat::isoDate(q.day));
    const QString month = Quoted(q.day.toString(QStringLiteral("yyyyMM")));
    QString where, order = QStringLiteral("ipt.regdate, ipt.regtime");
    switch (q.view) {
    case View::AdmitNow:
        where = wardCond + QStringLiteral(" and ipt.dchstts is null");
        break;
    case View::DischargeOnDay:
        where = wardCond + QStringLiteral(" and ipt.dchstts is not null and ipt.dchdate = ") + day;
        order = QStringLiteral("ipt.regdate, ipt.dchtime");
        break;
    case View::AdmitInMonth:
        where = wardCond + QStringLiteral(" and date_format(ipt.regdate,'%Y%m') = ") + month;
        break;
    case View::DischargeInMonth:
        where =
            wardCond + QStringLiteral(" and ipt.dchstts is not null and date_format(ipt.dchdate,'%Y%m') = ") + month;
        order = QStringLiteral("ipt.regdate, ipt.dchtime");
        break;
    // The ward condition goes into the sub-query of that day's admissions. The outer condition
    // then picks those admissions by AN alone.
    case View::AdmitOnDay: {
        const QString ans = GetSQLSubQueryData(QStringLiteral("select an from ipt where ") + wardCond +
                                               QStringLiteral(" and ipt.regdate = ") + day);
        where = QStringLiteral(" ipt.an in (") + ans + QStringLiteral(")");
        break;
    }
    }
    // A ward code that matches no ward ends the load with an empty, closed list, and the user is
    // not told.
    if (!WardExists(q.wardCode)) return {};
    m_rows.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select ipt.*, 0 as revisit28day, if(m.an is null,0,1) as micnp_status, "
            "concat(coalesce(s.name,''),\" - \",coalesce(w.name,'')) as sname, a.bedno, a.bedtype, a.roomno, "
            "r.name as roomname, dg.icd10, concat(dg.icd10,\" - \",coalesce(i.name,'')) as icdname, "
            "concat(p.pname,p.fname,\" \",p.lname) as pname, st.income, st.admdate, st.age_y, st.paid_money, "
            "st.rcpt_money, st.paid_money-st.rcpt_money as wait_paid_money, st.rcpt_money as ipt_rcpt_money, "
            "pt.pcode as rtcode, pt.name as rtname, d1.name as admdoctor_name, d2.name as incharge_doctor_name, "
            "f.finance_status, fs.name as finance_status_name, f.finance_transfer, f.finance_lock, "
            "dt.name as dchtype_name, ds.name as dchstts_name "
            "from ipt left outer join spclty s on s.spclty=ipt.spclty "
            "left outer join iptadm a on a.an=ipt.an left outer join patient p on p.hn=ipt.hn "
            "left outer join doctor d1 on d1.code=ipt.admdoctor left outer join roomno r on r.roomno=a.roomno "
            "left outer join iptdiag dg on dg.an=ipt.an and dg.diagtype=\"1\" "
            "left outer join icd101 i on i.code=substr(dg.icd10,1,3) left outer join an_stat st on st.an=ipt.an "
            "left outer join ward w on w.ward=ipt.ward left outer join dchtype dt on dt.dchtype=ipt.dchtype "
            "left outer join dchstts ds on ds.dchstts=ipt.dchstts "
            "left outer join ipt_finance_status f on f.an=ipt.an "
            "left outer join finance_status fs on fs.finance_status=f.finance_status "
            "left outer join doctor d2 on d2.code=ipt.incharge_doctor left outer join micnp m on m.an=ipt.an "
            "left outer join pttype pt on pt.pttype=ipt.pttype where ") +
        where + extra + QStringLiteral(" order by ") + order));
    m_open = true;
    // The numbering and revisit passes edit every row between disableControls and enableControls.
    // The cursor is set on the first row, or on the kept AN, before controls are enabled again.
    m_rows.disableControls();
    int n = 0;
    // "ot" numbers the rows from 1 in the query's sort order, so three rows get 1, 2 and 3.
    for (m_rows.first(); !m_rows.eof(); m_rows.next()) {
        m_rows.edit();
        m_rows.setValue(QStringLiteral("ot"), ++n);
        m_rows.post();
    }
    m_rows.mergeChangeLog();
    markRevisits();
    m_rows.first();
    // The kept AN is used only if the admission still exists; otherwise the cursor stays on the
    // first row.
    if (ANExists(keep)) m_rows.locate(QStringLiteral("an"), keep);
    m_rows.enableControls();
    return {};
}

void IPtDiag2Logic::markRevisits()
{
    for (m_rows.first(); !m_rows.eof(); m_rows.next()) {
        // The mark is 0 when CheckReadmit28 gives 0. Otherwise the stored readmit status is used
        // when it is at least 1, else the CheckReadmit28 value: for example, r28 "2" with status
        // "0" gives 2, and with status "1" gives 1.
        QString mark = QStringLiteral("0");
        const QString r28 = CheckReadmit28(m_rows.value(QStringLiteral("hn")).toString(),
                                           m_rows.value(QStringLiteral("regdate")).toDate());
        if (r28.toInt() > 0) {
            mark = GetReadmitStatus(m_rows.value(QStringLiteral("an")).toString());
            if (mark.toInt() < 1) mark = r28;
        }
        m_rows.edit();
        m_rows.setValue(QStringLiteral("revisit28day"), mark.toInt());
        m_rows.post();
    }
    m_rows.mergeChangeLog();
}

QString IPtDiag2Logic::statusText() const
{
    if (!m_open) return QStringLiteral("Please Select Ward");
    return QStringLiteral("Total : ") + QString::number(m_rows.recordCount()) + QStringLiteral(" Patient Display");
}

void IPtDiag2Logic::registerMiniICNP(const QString& an)
{
    // MySQL's insert ignore skips a row that would clash with a unique key rather than raising an
    // error.
    Kevra_GetDataSet(QStringLiteral("insert ignore into micnp (an) values (?)"), {an});
}
