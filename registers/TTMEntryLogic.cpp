/*
 * Builds the Thai traditional medicine queue from the database: the specialty and room box items,
 * the day's visit list for a Filter, and the visit lock taken before a visit opens. load()
 * composes one query whose placeholders are filled in the same order its condition text is built.
 * It refuses to run while another load, in this or any other instance, or an open entry window is
 * active. takeVisit() first frees this workstation's locks and then tries to lock the chosen
 * visit.
 */
#include "registers/TTMEntryLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"

namespace {

// The specialty code of the box text: the part before ":"; empty when there is no ":".
QString specialtyCode(const QString& text)
{
    return text.contains(QLatin1Char(':')) ? KevraDMU::ExtractField(text, 1).trimmed() : QString();
}

// Sets both flags on construction and clears both on destruction, so a query that throws still
// clears them and a later load can run.
struct LoadingFlags {
    bool& own;
    bool& shared;
    LoadingFlags(bool& o, bool& s) : own(o), shared(s) { own = shared = true; }
    ~LoadingFlags() { own = shared = false; }
};

}  // namespace

QStringList TTMEntryLogic::specialtyItems() const
{
    // The "all" item comes first, so it is the box's first entry.
    QStringList items{QString::fromLatin1(AllSpecialties)};
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(QStringLiteral("select spclty, name from spclty order by spclty")));
    for (ds.first(); !ds.eof(); ds.next())
        items << ds.value("spclty").toString() + QStringLiteral(": ") + ds.value("name").toString();
    return items;
}

QStringList TTMEntryLogic::roomItems() const
{
    return QStringList{QString::fromLatin1(NoRoom)} +
           GetListFromQuery(QStringLiteral("select department from znbdepartment order by department"));
}

bool TTMEntryLogic::load(const Filter& f)
{
    // Shared by every TTMEntryLogic instance, so a load in one queue window blocks loads in the
    // others.
    static bool sharedLoading = false;
    if (m_loading || sharedLoading || s_busy) return false;
    LoadingFlags flags(m_loading, sharedLoading);

    QVariantList params;
    const QString date = f.date.toString(Qt::ISODate);
    const QString inService =
        QStringLiteral("o.vn in (select d.vn from dtmain d where d.vstdate = ? and d.vn is not null)");

    // S: the day's visits of the specialty ("00" every specialty, no code none).
    const QString code = specialtyCode(f.specialty);
    // A "00" code matches every visit of the day; a text without ":" gives an empty code and
    // matches none by specialty.
    QString bySpecialty;
    QVariantList specialtyParams;
    if (code == QLatin1String("00")) {
        bySpecialty = QStringLiteral("1=1");
    } else if (code.isEmpty()) {
        bySpecialty = QStringLiteral("1=0");
    } else {
        bySpecialty = QStringLiteral("o.spclty = ?");
        specialtyParams << code;
    }

    // The params order must follow the placeholder order in the condition text. Example: code "11"
    // with onlyUnexamined gives "(o.spclty = ? and not o.vn in (... vstdate = ?))", so the params
    // are ["11", date].
    QString condition;
    if (f.onlyUnexamined) {
        condition = QStringLiteral("(") + bySpecialty + QStringLiteral(" and not ") + inService + QLatin1Char(')');
        params << specialtyParams << date;
    } else {
        // Visits that already have a service record on the date appear whatever the specialty, so
        // with no specialty code only those visits are shown.
        condition = QStringLiteral("(") + inService + QStringLiteral(" or ") + bySpecialty + QLatin1Char(')');
        params << date << specialtyParams;
    }
    const QString room = f.room.trimmed();
    if (!room.isEmpty() && room != QLatin1String(NoRoom)) {
        // A room name that is not found matches no visit.
        condition +=
            QStringLiteral(" and o.cur_dep = (select min(z.depcode) from znbdepartment z where z.department = ?)");
        params << room;
    }

    const QString sql =
        QStringLiteral(
            "select o.*, left(concat(ifnull(os.name, \"\"), \" [\", ifnull(sp.name, \"\"), \"]\"), 250) as ovstname, "
            "vs.pdx as icdcode, i.name as icdname, p.birthday, "
            "concat(ifnull(p.pname, \"\"), \" \", ifnull(p.fname, \"\"), \" \", ifnull(p.lname, \"\")) as ptname, "
            "(select max(r.vn) from rx_operator r where r.vn = o.vn and r.pay = \"Y\") as rx_vn, "
            "k.department as department_name, vs.rcpno_list, "
            "(select min(d.dn) from dtmain d where d.vn = o.vn and d.tm_no = 1) as dn, "
            "(select group_concat(l.dt_list separator \", \") from dt_list l where l.vn = o.vn) as dt_list, "
            "pt.name as pttype_name "
            "from ovst o "
            "left join vn_stat vs on vs.vn = o.vn "
            "left join spclty sp on sp.spclty = o.spclty "
            "left join patient p on p.hn = o.hn "
            "left join ovstost os on os.ovstost = o.ovstost "
            "left join icd101 i on i.code = vs.main_pdx "
            "left join pttype pt on pt.pttype = o.pttype "
            "left join znbdepartment k on k.depcode = o.cur_dep "
            "where o.vstdate = ? and ") +
        condition + QStringLiteral(" order by o.pt_priority desc, o.cur_dep_time, o.vsttime");
    // The outer "o.vstdate = ?" comes first in the SQL, so the date leads the list. Example: code
    // "11" without onlyUnexamined gives [date, date, "11"]. The queue is replaced only after the
    // query returns.
    m_queue.setData(Kevra_GetDataSet(sql, QVariantList{date} + params));
    return true;
}

std::optional<QString> TTMEntryLogic::takeVisit(const QString& vn)
{
    // Frees this workstation's earlier visit locks before the new lock is taken.
    UnlockVN();
    if (GetSQLData(QStringLiteral("select count(*) from ovst where vn = ?"), {vn}).toInt() == 0) return std::nullopt;
    // A true result means the lock was taken here. Otherwise the holder's workstation name is read
    // and returned.
    if (LockVN(vn)) return std::nullopt;
    return GetSQLData(QStringLiteral("select lock_computer from vn_lock where vn = ?"), {vn}).toString();
}
