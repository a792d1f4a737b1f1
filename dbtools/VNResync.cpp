/*
 * Rebuilds the derived data of outpatient visits from their source rows: item line corrections and
 * fee lines, the item summary, incoth income rows, the vn_stat and inc_opd_stat summaries,
 * fbshistory and opd_monitor results. loadRunData caches prices, income groups, target column sets
 * and monitoring criteria in a Run that serves every visit of one pass. Execute locks a visit
 * through the Services callbacks, then runs rebuild in one transaction with the visit row selected
 * for update. ExecuteRange walks a VN range and counts failures instead of stopping. MakeVNResync
 * builds a resync on its own connection, with locking, serial numbers and settings taken from the
 * program's globals.
 */
#include "dbtools/VNResync.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// Map NULL to an empty string and to 0.0, the values the rebuild compares and adds with.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
double number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
// First cell of a result, or an invalid QVariant when the query gave no row or no column, so
// single-value lookups can be tested with isNull.
QVariant first(const DataPacket& p) { return p.rowCount() > 0 && p.fieldCount() > 0 ? p.value(0, 0) : QVariant(); }
// Money is added as integer ten-thousandths to keep float error out of totals: 12.3456 becomes
// 123456.
qint64 tenThousandths(double amount) { return qint64(std::llround(amount * 10000.0)); }

// Splits a comma list and strips every double and single quote, so "'01','03', " gives 01 and 03;
// empty items are dropped.
QStringList unquotedCodes(const QString& list)
{
    QStringList out;
    for (QString c : list.split(QLatin1Char(','))) {
        c.remove(QLatin1Char('"'));
        c.remove(QLatin1Char('\''));
        c = c.trimmed();
        if (!c.isEmpty()) out << c;
    }
    return out;
}

// Calendar difference from a to b (a <= b) in years, months and days: a month is borrowed
// when b's month is smaller, the days of a's month when b's day is smaller.
void calendarDiff(QDate a, QDate b, int& y, int& m, int& d)
{
    // Example: a = 2000-01-31, b = 2000-03-01 gives y 0, m 2, d -30. d becomes 1 after adding
    // January's 31 days and m drops to 1, so the result is 0 years, 1 month and 1 day. The swap
    // lets callers pass the dates in either order.
    if (a > b) std::swap(a, b);
    y = b.year() - a.year();
    m = b.month() - a.month();
    d = b.day() - a.day();
    if (d < 0) {
        d += a.daysInMonth();
        --m;
    }
    if (m < 0) {
        m += 12;
        --y;
    }
}

// Throws a DataError naming the step when a statement touched a different number of rows than
// required, which makes Execute roll the visit back.
void expectRows(qint64 actual, qint64 expected, const char* what)
{
    if (actual != expected)
        throw DataError(QStringLiteral("Visit resync: %1 changed %2 row(s), expected %3")
                            .arg(QLatin1String(what))
                            .arg(actual)
                            .arg(expected));
}

// One opitemrece row as loaded by rebuild. sumPrice is recomputed, and rxdate, pttype, subType,
// paidst, income and cost may be corrected, before the row is written back, only when something
// changed.
struct Line {
    QString guid, icode, pttype, subType, paidst, income, financeNumber;
    QVariant vstdate, rxdate, cost, nodeId;
    double qty = 0, unitprice = 0, sumPrice = 0, discount = 0;
};

// One incoth row being assembled, found by its paidst and income; amount is in money units.
struct IncothRow {
    QString paidst, income;
    QVariant pttype, hn;
    double amount = 0;
};

}  // namespace

// Data read once per pass and reused for every visit: item incomes and costs by icode, the group
// of each income, the lower-case column names of the target tables and the monitoring criteria in
// id order.
struct TVNResync::Run {
    struct Price {
        QString income;
        QVariant cost;
    };
    QHash<QString, Price> prices;
    QHash<QString, QString> incomeGroup;  // income -> group
    QSet<QString> vnStatColumns, incOpdStatColumns;
    QStringList itemColumns;
    QList<QPair<int, QString>> criteria;
};

// Copies the program globals into a Settings value, so a resync keeps the values it was made with;
// the income code lists are split into unquoted codes.
TVNResync::Settings TVNResync::Settings::FromGlobals()
{
    Settings s;
    s.hospitalCode = HospitalCode;
    s.visitHospCode = VisitHospCode;
    s.dmClinicCode = DMClinicCode;
    s.drugIncomeCodes = unquotedCodes(DrugIncomeCodes);
    s.nonDrugIncomeCodes = unquotedCodes(NonDrugIncomeCodes);
    s.drugIncomeList = DrugIncomeList;
    s.nonDrugAccountIncome = NonDrugAccountIncome;
    // Items whose icode does not start with 1 and have no cached income get group14Income, so an
    // empty global is replaced by 00.
    s.group14Income = Group14Income.isEmpty() ? QStringLiteral("00") : Group14Income;
    s.useDrugAccountIncome = UseDrugAccountIncome;
    return s;
}

TVNResync::TVNResync(Connection& db, Settings settings, Services services)
    : m_db(db)
    , m_settings(std::move(settings))
    , m_services(std::move(services))
{}

TVNResync::~TVNResync() = default;

// Rounds an amount in ten-thousandths to a whole money unit, halves away from zero: 12345000
// (1234.5) gives 12350000, 12344999 gives 12340000, and -15000 gives -20000.
qint64 TVNResync::RoundMoney(qint64 amount)
{
    const qint64 whole = amount / 10000;  // truncates toward zero
    const qint64 frac = amount % 10000;
    if (frac == 0) return amount;
    qint64 r = whole;
    if (frac > 0 && frac >= 5000) r = whole + 1;
    if (frac < 0 && frac <= -5000) r = whole - 1;
    return r * 10000;
}

// Line price rounded to whole money units: qty 3 at 2.5 is 75000 ten-thousandths, rounded to
// 80000, so 8.0.
double TVNResync::LineTotal(double qty, double unitprice)
{
    return double(RoundMoney(qint64(std::llround(qty * unitprice * 10000.0)))) / 10000.0;
}

// Replaces any earlier Run, so each call works on freshly read data.
void TVNResync::loadRunData()
{
    m_run = std::make_unique<Run>();
    Run& r = *m_run;
    const DataPacket prices = m_db.query(QStringLiteral(
        "select icode,income,unitcost as cost from drugitems union select icode,income,unitcost as cost from "
        "nondrugitems"));
    for (int i = 0; i < prices.rowCount(); ++i) {
        // The union merges only identical rows; when an icode still appears twice, the first row
        // returned is kept and later ones are ignored.
        const QString icode = text(prices.value(i, 0));
        if (!r.prices.contains(icode)) r.prices.insert(icode, {text(prices.value(i, 1)), prices.value(i, 2)});
    }
    const DataPacket groups = m_db.query(QStringLiteral("select income,income_group from income"));
    // Groups are trimmed because they are later appended to "inc" and "uinc" to form column names.
    for (int i = 0; i < groups.rowCount(); ++i)
        r.incomeGroup.insert(text(groups.value(i, 0)), text(groups.value(i, 1)).trimmed());
    // The lower-cased names decide which keys of the summary maps the upsert may write, so the
    // keys set in rebuild must be lower case as well.
    for (const auto& c : m_db.columns(QStringLiteral("vn_stat"))) r.vnStatColumns.insert(c.name.toLower());
    for (const auto& c : m_db.columns(QStringLiteral("inc_opd_stat"))) r.incOpdStatColumns.insert(c.name.toLower());
    // Kept as an ordered list: the fee-line copy builds both its column list and its parameters by
    // walking this order.
    for (const auto& c : m_db.columns(QStringLiteral("opitemrece"))) r.itemColumns << c.name.toLower();
    const DataPacket crit = m_db.query(QStringLiteral(
        "select monitor_criteria_id,monitor_criteria_sql from monitor_criteria order by monitor_criteria_id"));
    for (int i = 0; i < crit.rowCount(); ++i) r.criteria.append({crit.value(i, 0).toInt(), text(crit.value(i, 1))});
}

// Returns false when the VN is not in ovst; throws, after rolling back, when the visit cannot be
// locked or any step fails. The run data is loaded here when no pass has loaded it yet.
bool TVNResync::Execute(const QString& vn)
{
    if (!m_run) loadRunData();
    static const QString visitSql = QStringLiteral(
        "select vn,hn,vstdate,vsttime,pttype,pt_subtype,spclty,doctor,hospmain,hospsub,pttypeno,has_insurance "
        "from ovst where vn=?");
    // This first check runs outside any transaction, so a missing VN takes no lock.
    if (m_db.query(visitSql, {vn}).rowCount() == 0) return false;
    if (m_services.started) m_services.started(vn);
    if (m_services.lockVisit && !m_services.lockVisit(vn))
        throw DataError(QStringLiteral("VN ") + vn + QStringLiteral(" is in use on another workstation"));
    // Releases the visit lock on every way out of this method from here on, return or exception.
    // An error while unlocking is swallowed so it cannot replace the exception already in flight.
    struct Unlock {
        const Services& s;
        QString vn;
        ~Unlock()
        {
            try {
                if (s.unlockVisit) s.unlockVisit(vn);
            } catch (...) {}
        }
    } unlock{m_services, vn};
    // The lock is taken before the transaction starts, and Unlock is destroyed only after commit
    // or rollback, so the lock covers the whole transaction.
    m_db.begin();
    try {
        // Re-reading with for update holds the visit row for the transaction; if the row vanished
        // since the first check, the transaction is rolled back and false returned.
        const DataPacket visit = m_db.query(visitSql + QStringLiteral(" for update"), {vn});
        if (visit.rowCount() == 0) {
            m_db.rollback();
            return false;
        }
        rebuild(vn, visit);
        m_db.commit();
    } catch (...) {
        // Any exception rolls back everything rebuild wrote for this visit; a failing rollback is
        // ignored and the original exception is rethrown.
        try {
            m_db.rollback();
        } catch (...) {}
        throw;
    }
    return true;
}

// Resyncs every VN from from to to inclusive, in VN order. An empty bound leaves that side open,
// so two empty strings select all visits.
TVNResync::RangeResult TVNResync::ExecuteRange(const QString& from, const QString& to, const ToolProgress& progress)
{
    loadRunData();  // fresh prices and criteria for every run
    const auto saved = m_services.message;
    // Messages from rebuild go to the progress log for the length of the run; the earlier callback
    // is put back on return and on any exception.
    m_services.message = [&progress](const QString& t) { progress.say(t); };
    RangeResult result;
    const DataPacket vns =
        m_db.query(QStringLiteral("select vn from ovst where (?='' or vn>=?) and (?='' or vn<=?) order by vn"),
                   {from, from, to, to});
    const int n = vns.rowCount();
    try {
        for (int i = 0; i < n; ++i) {
            // A stop request is checked before each visit, so the visit in progress finishes or
            // rolls back first.
            if (progress.stopRequested()) throw ToolCancelled();
            const QString vn = text(vns.value(i, 0));
            progress.step(i + 1, n);
            try {
                // done counts only visits that Execute found; a VN deleted after the list was read
                // is neither done nor failed.
                if (Execute(vn)) ++result.done;
            } catch (const ToolCancelled&) {
                throw;
            } catch (const std::exception& e) {
                ++result.failed;
                progress.say(QStringLiteral("VN:") + vn + QLatin1Char(' ') + QString::fromUtf8(e.what()));
            }
        }
    } catch (...) {
        m_services.message = saved;
        throw;
    }
    m_services.message = saved;
    return result;
}

// Recomputes one visit inside the caller's transaction, in a fixed order. Item lines are corrected
// and fee lines added before the credit limit and the summaries. incoth is built from the final
// lines, and the money columns are summed last from incoth and the lines. vs and ios collect
// lower-case column values for vn_stat and inc_opd_stat.
void TVNResync::rebuild(const QString& vn, const DataPacket& visit)
{
    Run& run = *m_run;
    const Settings& S = m_settings;
    auto V = [&](const char* f) { return visit.value(0, QLatin1String(f)); };
    auto one = [&](const QString& sql, const QVariantList& params) { return first(m_db.query(sql, params)); };

    // The visit's right: the first right of pcode "A1" when it has none.
    QString pttype = text(V("pttype")).trimmed();
    // The chosen right is also written back to ovst, and that update must hit exactly one row.
    if (pttype.isEmpty()) {
        pttype = text(one(QStringLiteral("select pttype from pttype where pcode='A1' order by pttype limit 1"), {}));
        if (!pttype.isEmpty())
            expectRows(m_db.execute(QStringLiteral("update ovst set pttype=? where vn=?"), {pttype, vn}), 1,
                       "the visit's right");
    }
    const QString hn = text(V("hn"));
    const QDate vstdate = V("vstdate").toDate();
    const QVariant vsttime = V("vsttime");
    // An invalid visit date becomes NULL wherever it is written.
    const QVariant vstdateV = vstdate.isValid() ? QVariant(vstdate) : QVariant();

    // Patient's last visit; a patient without dated visits keeps what he had.
    const QVariant maxDate = one(QStringLiteral("select max(vstdate) from ovst where hn=?"), {hn});
    // last_visit is only overwritten with a valid date.
    if (!maxDate.isNull() && maxDate.toDate().isValid())
        m_db.execute(QStringLiteral("update patient set last_visit=? where hn=?"), {maxDate.toDate(), hn});

    // Blood-sugar history of the members of the diabetes clinic.
    if (!S.dmClinicCode.trimmed().isEmpty() && vstdate.isValid() &&
        one(QStringLiteral("select count(*) from clinicmember where hn=? and clinic=?"), {hn, S.dmClinicCode})
                .toLongLong() > 0) {
        // The six fbs values use four-character prefixes compared with the first four VN
        // characters; yr is the year plus 543, cut to two digits. For a visit in March 2024, i = 1
        // and 2 both use 6703, then come 6702, 6701, 6612 and 6611.
        int mo = vstdate.month(), yr = vstdate.year() + 543;
        QVariantList vals{vn, hn};
        for (int i = 1; i <= 6; ++i) {
            if (i > 2 && --mo == 0) {
                mo = 12;
                --yr;
            }
            const QString prefix =
                QStringLiteral("%1%2").arg(yr % 100, 2, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0'));
            // Each value is the mean fbs of that prefix's screenings with a positive fbs; with
            // none, the query gives NULL, which number turns into 0.
            vals << number(one(QStringLiteral("select sum(fbs)/count(vn) from opdscreen where hn=? and left(vn,4)=? "
                                              "and fbs>0"),
                               {hn, prefix}));
        }
        // Inserts the history row, or on a duplicate key replaces every value but vn.
        m_db.execute(QStringLiteral("insert into fbshistory (vn,hn,fbs1mo,fbs2mo,fbs3mo,fbs4mo,fbs5mo,fbs6mo) values "
                                    "(?,?,?,?,?,?,?,?) on duplicate key update hn=values(hn),fbs1mo=values(fbs1mo),"
                                    "fbs2mo=values(fbs2mo),fbs3mo=values(fbs3mo),fbs4mo=values(fbs4mo),"
                                    "fbs5mo=values(fbs5mo),fbs6mo=values(fbs6mo)"),
                     vals);
    }

    // pdx is the first diagnosis of diagtype 1 by ovst_diag_id, trimmed; it is empty when there is
    // none.
    const QString pdx =
        text(one(QStringLiteral("select icd10 from ovstdiag where vn=? and diagtype='1' order by ovst_diag_id limit 1"),
                 {vn}))
            .trimmed();
    // The old summary row supplies the starting cid and pcode, so values already there can survive
    // the rebuild.
    const DataPacket oldStat = m_db.query(QStringLiteral("select cid,pcode from vn_stat where vn=?"), {vn});
    QVariantMap vs, ios;  // the columns written to vn_stat and inc_opd_stat

    // Sequence row.
    if (m_db.query(QStringLiteral("select vn from ovst_seq where vn=?"), {vn}).rowCount() == 0) {
        // A missing ovst_seq row is created with the next serial, or with 0 when no serialNumber
        // service was given.
        const int seq = m_services.serialNumber ? m_services.serialNumber(QStringLiteral("ovst_seq_id")) : 0;
        expectRows(m_db.execute(QStringLiteral("insert into ovst_seq (vn,seq_id) values (?,?)"), {vn, seq}), 1,
                   "the sequence row");
    }
    vs[QStringLiteral("vn")] = vn;
    ios[QStringLiteral("vn")] = vn;
    vs[QStringLiteral("pdx")] = pdx;
    vs[QStringLiteral("main_pdx")] = pdx.left(3);
    vs[QStringLiteral("hn")] = hn;
    ios[QStringLiteral("hn")] = hn;
    // A NULL pt_subtype is stored as 0.
    vs[QStringLiteral("pt_subtype")] = V("pt_subtype").isNull() ? 0 : V("pt_subtype").toInt();
    vs[QStringLiteral("pttype")] = pttype;
    ios[QStringLiteral("pttype")] = pttype;
    vs[QStringLiteral("spclty")] = V("spclty");
    vs[QStringLiteral("dx_doctor")] = V("doctor");

    // Runs sql with the VN bound twice, once for the main query and once for its subquery, and
    // joins the first column with commas, quoting each item when quoted is set: receipts 12 and 15
    // give '12','15'.
    auto joined = [&](const QString& sql, bool quoted) {
        const DataPacket p = m_db.query(sql, {vn, vn});
        QStringList items;
        for (int i = 0; i < p.rowCount(); ++i) {
            const QString t = text(p.value(i, 0));
            items << (quoted ? QLatin1Char('\'') + t + QLatin1Char('\'') : t);
        }
        return items.join(QLatin1Char(','));  // no receipt, no debt: an empty list, never a mark
    };
    vs[QStringLiteral("rcpno_list")] = joined(
        QStringLiteral("select rcpno from rcpt_print where vn=? and rcpno is not null and rcpno not in (select rcpno "
                       "from rcpt_abort where vn=?) order by rcpno"),
        true);
    vs[QStringLiteral("debt_id_list")] =
        joined(QStringLiteral("select debt_id from rcpt_debt where vn=? and debt_id not in (select debt_id from "
                              "rcpt_debt_cancel where vn=?) order by debt_id"),
               false);
    const QString ill =
        text(one(QStringLiteral("select ill_visit from spclty where spclty=?"), {V("spclty")})).trimmed();
    // A specialty with no ill_visit value counts as Y.
    vs[QStringLiteral("ill_visit")] = ill.isEmpty() ? QStringLiteral("Y") : ill;

    QString hospmain = text(V("hospmain")), hospsub = text(V("hospsub")), pttypeno = text(V("pttypeno"));
    // Empty hospmain and hospsub are filled with this hospital's code only for pttype 10 or 20.
    const bool uc = pttype == QLatin1String("10") || pttype == QLatin1String("20");
    if (hospmain.trimmed().isEmpty() && uc) hospmain = S.hospitalCode;
    if (hospsub.trimmed().isEmpty() && uc) hospsub = S.hospitalCode;
    // An empty pttypeno is taken from the patient's history for the same right, the lowest first.
    if (pttypeno.isEmpty())
        pttypeno = text(one(QStringLiteral("select pttypeno from pttypehistory where hn=? and pttype=? order by "
                                           "pttypeno limit 1"),
                            {hn, pttype}));
    vs[QStringLiteral("hospmain")] = hospmain;
    vs[QStringLiteral("hospsub")] = hospsub;
    vs[QStringLiteral("pttypeno")] = pttypeno;
    vs[QStringLiteral("hcode")] = S.hospitalCode;
    // The right's dates are looked up with the pttypeno stored on the visit, not with the one
    // filled in above.
    const DataPacket hist = m_db.query(
        QStringLiteral("select expiredate,begindate from pttypehistory where hn=? and pttype=? and pttypeno=?"),
        {hn, pttype, text(V("pttypeno"))});
    if (hist.rowCount() > 0) {
        // Only real dates are written; an unknown date leaves the old value.
        if (hist.value(0, 0).toDate().isValid()) vs[QStringLiteral("pttype_expire")] = hist.value(0, 0).toDate();
        if (hist.value(0, 1).toDate().isValid()) vs[QStringLiteral("pttype_begin")] = hist.value(0, 1).toDate();
    }
    const DataPacket patient = m_db.query(
        QStringLiteral("select hn,sex,chwpart,amppart,tmbpart,birthday,moopart,cid,inregion from patient where hn=?"),
        {hn});
    auto P = [&](const char* f) { return patient.rowCount() ? patient.value(0, QLatin1String(f)) : QVariant(); };
    QString cid = oldStat.rowCount() ? text(oldStat.value(0, 0)) : QString();
    // The stored cid is replaced by the patient's card of type 01, dashes removed, when it is
    // empty, equals one of these two fixed values or contains a dash; without such a card it stays
    // as it was.
    if (cid.trimmed().isEmpty() || cid == QLatin1String("1111111111111") || cid == QLatin1String("9999999999999") ||
        cid.contains(QLatin1Char('-'))) {
        const DataPacket card =
            m_db.query(QStringLiteral("select cardno from ptcardno where hn=? and cardtype='01'"), {hn});
        if (card.rowCount() > 0) cid = text(card.value(0, 0)).remove(QLatin1Char('-'));
    }
    vs[QStringLiteral("cid")] = cid;
    // The patient's own cid is updated only when it fails CheckCID and the summary cid passes it.
    if (patient.rowCount() && !CheckCID(text(P("cid"))) && CheckCID(cid))
        m_db.execute(QStringLiteral("update patient set cid=? where hn=?"),
                     {QString(cid).remove(QLatin1Char('-')), hn});
    vs[QStringLiteral("vstdate")] = vstdateV;
    // ym is the visit month as yyyy-MM, for example 2024-03.
    vs[QStringLiteral("ym")] = vstdate.isValid() ? QVariant(vstdate.toString(QStringLiteral("yyyy-MM"))) : QVariant();
    ios[QStringLiteral("vstdate")] = vstdateV;

    // Diagnoses and procedures: cleared, then placed in the first free slot of their kind.
    QStringList dx(6), op(6);
    {
        const DataPacket diags = m_db.query(
            QStringLiteral("select icd10 from ovstdiag where vn=? and ifnull(diagtype,'')<>'1' order by ovst_diag_id"),
            {vn});
        for (int i = 0; i < diags.rowCount(); ++i) {
            const QString code = text(diags.value(i, 0)).trimmed();
            if (code.isEmpty()) continue;
            // A code starting with an ASCII digit goes to op, anything else to dx. Each list has
            // six slots filled in order; the principal diagnosis was excluded by the query and is
            // kept apart.
            QStringList& free = code.at(0).isDigit() && code.at(0).unicode() < 128 ? op : dx;
            for (QString& s : free)
                if (s.isEmpty()) {
                    s = code;
                    break;
                }  // a seventh code of a kind is dropped
        }
    }
    QStringList diagnoses;
    if (!pdx.isEmpty()) diagnoses << pdx;
    // All six dx and op columns are written, empty ones too, so slots emptied since the last run
    // are cleared.
    for (int i = 0; i < 6; ++i) {
        vs[QStringLiteral("dx%1").arg(i)] = dx[i];
        vs[QStringLiteral("op%1").arg(i)] = op[i];
        if (!dx[i].isEmpty()) diagnoses << dx[i];
    }
    // inc01 to inc17 and uinc01 to uinc17 start at zero, so a group with no income this time is
    // cleared instead of keeping an earlier value.
    for (int n = 1; n <= 17; ++n) {
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        vs[QStringLiteral("inc") + nn] = 0.0;
        ios[QStringLiteral("inc") + nn] = 0.0;
        ios[QStringLiteral("uinc") + nn] = 0.0;
    }

    // Gap to the previous visit with one of these diagnoses (any diagnosed visit when none).
    {
        // Finds the patient's latest earlier visit, by VN, that shares any of this visit's
        // diagnoses, or any earlier diagnosed visit when this one has none. Without a valid visit
        // date the search is skipped.
        QString sql = QStringLiteral("select vn from ovstdiag where hn=? and vstdate<?");
        QVariantList params{hn, vstdateV};
        if (!diagnoses.isEmpty()) {
            sql += QStringLiteral(" and icd10 in (") + QStringList(diagnoses.size(), QStringLiteral("?")).join(',') +
                   QLatin1Char(')');
            for (const QString& d : diagnoses) params << d;
        }
        const QString prev =
            vstdate.isValid() ? text(one(sql + QStringLiteral(" order by vn desc limit 1"), params)) : QString();
        const DataPacket pv = prev.isEmpty()
                                  ? DataPacket()
                                  : m_db.query(QStringLiteral("select vstdate,vsttime from ovst where vn=?"), {prev});
        // lastvisit is 999 when there is no such visit or it has no valid date; lastvisit_hour and
        // old_diagnosis are then not written.
        if (pv.rowCount() == 0 || !pv.value(0, 0).toDate().isValid()) {
            vs[QStringLiteral("lastvisit")] = 999;
        } else {
            const QDate pd = pv.value(0, 0).toDate();
            // Whole hours between the two visits, a remainder above 30 minutes counting as
            // one more; no 16-bit limit, so a gap of years does not wrap into a small one.
            const QDateTime a(vstdate, vsttime.isNull() ? QTime(0, 0) : vsttime.toTime());
            const QDateTime b(pd, pv.value(0, 1).isNull() ? QTime(0, 0) : pv.value(0, 1).toTime());
            // Example: visits 50 h 31 min apart give 3031 minutes, h 50 with remainder 31, so 51
            // hours and lastvisit 2 days; exactly 50 h 30 min stays at 50 hours. lastvisit is
            // capped at 30000 days.
            const qint64 mins = std::llabs(a.secsTo(b)) / 60;
            qint64 h = mins / 60;
            if (mins % 60 > 30) ++h;
            vs[QStringLiteral("lastvisit_hour")] = h;
            vs[QStringLiteral("lastvisit")] = int(qMin<qint64>(h / 24, 30000));
            // old_diagnosis is Y when the previous summary's pdx shares its first three characters
            // with this pdx or with dx0 to dx4.
            const QString p =
                text(one(QStringLiteral("select pdx from vn_stat where hn=? and vn<? order by vn desc limit 1"),
                         {hn, vn}))
                    .left(3);
            bool same = false;
            if (!p.isEmpty()) {
                same = p == pdx.left(3);
                for (int i = 0; i < 5 && !same; ++i) same = p == dx[i].left(3);
            }
            vs[QStringLiteral("old_diagnosis")] = BoolToYN(same);
        }
    }

    // Patient data and age at the visit.
    const QString chw = text(P("chwpart")), amp = text(P("amppart"));
    // A pcode of UB becomes an age class at the visit: 12 and under AA, 13 to 15 AC, 16 to 59 AB,
    // 60 and over AG. The pcode of the right, read further down, replaces this whenever the right
    // exists.
    QString pcode = oldStat.rowCount() ? text(oldStat.value(0, 1)) : QString();
    if (patient.rowCount() && !hn.isEmpty()) {
        vs[QStringLiteral("sex")] = P("sex");
        // aid is chwpart, amppart and tmbpart joined; age and moopart are only written when the
        // patient row exists.
        vs[QStringLiteral("aid")] = chw + amp + text(P("tmbpart"));
        const QDate birth = P("birthday").toDate();
        if (birth.isValid() && vstdate.isValid()) {
            int y, m, d;
            calendarDiff(birth, vstdate, y, m, d);
            vs[QStringLiteral("age_y")] = y;
            vs[QStringLiteral("age_m")] = m;
            vs[QStringLiteral("age_d")] = d;
            if (pcode == QLatin1String("UB"))
                pcode = y <= 12   ? QStringLiteral("AA")
                        : y <= 15 ? QStringLiteral("AC")
                        : y <= 59 ? QStringLiteral("AB")
                                  : QStringLiteral("AG");
        }
        vs[QStringLiteral("moopart")] = P("moopart");
    }
    {
        // Counts the patient's earlier visits (lower VN) that share the first four VN characters,
        // the first two, and the visit date; each sum adds 1 for every row whose comparison is
        // true.
        const DataPacket c = m_db.query(
            QStringLiteral("select sum(left(vn,4)=?),sum(left(vn,2)=?),sum(vstdate=?) from ovst where hn=? and vn<?"),
            {vn.left(4), vn.left(2), vstdateV, hn, vn});
        vs[QStringLiteral("count_in_month")] = c.rowCount() ? c.value(0, 0).toInt() : 0;
        vs[QStringLiteral("count_in_year")] = c.rowCount() ? c.value(0, 1).toInt() : 0;
        vs[QStringLiteral("count_in_day")] = c.rowCount() ? c.value(0, 2).toInt() : 0;
    }

    // Region flags from the right.
    const DataPacket right = m_db.query(
        QStringLiteral(
            "select pcode,region_type,paidst,debtor,use_contract_id,max_debt_money from pttype where pttype=?"),
        {pttype});
    auto R = [&](const char* f) { return right.rowCount() ? right.value(0, QLatin1String(f)) : QVariant(); };
    {
        bool ok = false;
        // A region_type that is NULL or not a number counts as 1.
        int regionType = R("region_type").toInt(&ok);
        if (!ok) regionType = 1;
        if (right.rowCount()) pcode = text(R("pcode"));
        // UA is stored as UC.
        if (pcode == QLatin1String("UA")) pcode = QStringLiteral("UC");
        vs[QStringLiteral("pcode")] = pcode;
        const QString vm = text(V("hospmain")), vsub = text(V("hospsub"));
        // Uses the hospmain and hospsub stored on the visit, not the values filled in for pttype
        // 10 or 20.
        const bool inChw =
            (!vm.isEmpty() && S.visitHospCode.contains(vm)) || (!vsub.isEmpty() && S.visitHospCode.contains(vsub));
        vs[QStringLiteral("pttype_in_chwpart")] = BoolToYN(inChw);
        QString inRegion = QStringLiteral("N");
        // Region rule: 1 gives Y when the visit names this hospital as main or sub; 2 when aid
        // starts with the patient's chwpart and amppart; 3 takes the patient's inregion flag; 4
        // gives Y; any other value gives N.
        switch (regionType) {
        case 1:
            inRegion = BoolToYN(vm == S.hospitalCode || vsub == S.hospitalCode);
            break;
        case 2:
            inRegion = BoolToYN(vs.value(QStringLiteral("aid")).toString().left(4) == chw + amp);
            break;
        case 3:
            inRegion = BoolToYN(text(P("inregion")) == QLatin1String("Y"));
            break;
        case 4:
            inRegion = QStringLiteral("Y");
            break;
        default:
            break;
        }
        vs[QStringLiteral("pttype_in_region")] = inRegion;
    }

    // ---- Billing ------------------------------------------------------------------------
    QString rightPaidst = text(R("paidst")).trimmed();
    // A right without paidst gets 02 unless its debtor flag is N, then 01. Values outside 01 to 03
    // are reported through the message callback but kept.
    if (rightPaidst.isEmpty())
        rightPaidst = text(R("debtor")) != QLatin1String("N") ? QStringLiteral("02") : QStringLiteral("01");
    if (rightPaidst != QLatin1String("01") && rightPaidst != QLatin1String("02") &&
        rightPaidst != QLatin1String("03") && m_services.message)
        m_services.message(QStringLiteral("Invalid Paidst ") + rightPaidst + QStringLiteral(" pttype=") + pttype);

    static const QString lineSql = QStringLiteral(
        "select kev_guid,icode,vstdate,rxdate,pttype,sub_type,paidst,income,qty,unitprice,sum_price,cost,discount,"
        "finance_number,node_id from opitemrece where vn=? order by kev_guid");
    // Reads every item line of the visit ordered by kev_guid; called again after fee lines are
    // inserted.
    auto loadLines = [&]() {
        const DataPacket p = m_db.query(lineSql, {vn});
        QList<Line> out;
        for (int i = 0; i < p.rowCount(); ++i) {
            Line l;
            l.guid = text(p.value(i, 0));
            l.icode = text(p.value(i, 1));
            l.vstdate = p.value(i, 2);
            l.rxdate = p.value(i, 3);
            l.pttype = text(p.value(i, 4));
            l.subType = text(p.value(i, 5));
            l.paidst = text(p.value(i, 6));
            l.income = text(p.value(i, 7));
            l.qty = number(p.value(i, 8));
            l.unitprice = number(p.value(i, 9));
            l.sumPrice = number(p.value(i, 10));
            l.cost = p.value(i, 11);
            l.discount = number(p.value(i, 12));
            l.financeNumber = text(p.value(i, 13));
            l.nodeId = p.value(i, 14);
            out << l;
        }
        return out;
    };
    QList<Line> lines = loadLines();
    // On insured visits every line's paidst ends up 01, whatever the rules below chose.
    const bool insured = text(V("has_insurance")) == QLatin1String("Y");
    {
        QHash<QString, QPair<QString, QString>> sdrug;  // icode -> must_paid, paidst
        const DataPacket sd = m_db.query(QStringLiteral("select icode,must_paid,paidst from s_drugitems where icode in "
                                                        "(select icode from opitemrece where vn=?)"),
                                         {vn});
        for (int i = 0; i < sd.rowCount(); ++i)
            sdrug.insert(text(sd.value(i, 0)), {text(sd.value(i, 1)), text(sd.value(i, 2))});
        // payAny holds items with any service_pay row, payRight only those with a row for this
        // visit's right.
        QSet<QString> payAny, payRight;
        const DataPacket sp = m_db.query(
            QStringLiteral(
                "select pttype,icode from service_pay where icode in (select icode from opitemrece where vn=?)"),
            {vn});
        for (int i = 0; i < sp.rowCount(); ++i) {
            payAny.insert(text(sp.value(i, 1)));
            if (text(sp.value(i, 0)) == pttype) payRight.insert(text(sp.value(i, 1)));
        }
        // Lines are corrected in memory and each is compared with its copy taken before, so only
        // changed lines are written back.
        for (Line& l : lines) {
            const Line before = l;
            // rxdate is set to the line's own vstdate.
            l.rxdate = l.vstdate;
            if (l.pttype.trimmed().isEmpty()) l.pttype = pttype;
            // An empty sub_type becomes 1 for icodes starting with 1, otherwise 3.
            if (l.subType.trimmed().isEmpty())
                l.subType = l.icode.startsWith(QLatin1Char('1')) ? QStringLiteral("1") : QStringLiteral("3");
            // Empty paidst: when the item must be paid or the right's paidst is 01 or 03, it comes
            // from s_drugitems, unless the item has service_pay rows for other rights only, which
            // gives the right's paidst. Whatever is still empty takes the right's paidst:
            // must_paid N under a 02 right skips to that fallback and gets 02.
            if (l.paidst.trimmed().isEmpty()) {
                const auto item = sdrug.value(l.icode);
                if (item.first == QLatin1String("Y") || rightPaidst == QLatin1String("01") ||
                    rightPaidst == QLatin1String("03")) {
                    if (payRight.contains(l.icode))
                        l.paidst = item.second;
                    else if (payAny.contains(l.icode))
                        l.paidst = rightPaidst;
                    else
                        l.paidst = item.second;
                }
                if (l.paidst.trimmed().isEmpty()) l.paidst = rightPaidst;
            }
            if (insured) l.paidst = QStringLiteral("01");
            const auto price = run.prices.constFind(l.icode);
            const QString cached = price != run.prices.constEnd() ? price->income.trimmed() : QString();
            // Income: icodes not starting with 1 take the cached income or group14Income. Others
            // take the cached income. Without one, and with useDrugAccountIncome set, they take
            // drugIncomeList when drugitems has a drugaccount and the unquoted
            // nonDrugAccountIncome when not. Otherwise they take drugIncomeList.
            if (!l.icode.startsWith(QLatin1Char('1'))) {
                l.income = cached.isEmpty() ? S.group14Income : cached;
            } else if (!cached.isEmpty()) {
                l.income = cached;
            } else if (S.useDrugAccountIncome) {
                const QString account =
                    text(one(QStringLiteral("select drugaccount from drugitems where icode=?"), {l.icode})).trimmed();
                l.income = !account.isEmpty() ? S.drugIncomeList
                                              : QString(S.nonDrugAccountIncome).remove(QLatin1Char('"')).trimmed();
            } else {
                l.income = S.drugIncomeList;
            }
            // sum_price is recomputed for each line from qty and unitprice, rounded to whole
            // units; a NULL cost takes the cached cost.
            l.sumPrice = LineTotal(l.qty, l.unitprice);
            if (l.cost.isNull() && price != run.prices.constEnd()) l.cost = price->cost;
            const bool changed = !sameValue(before.rxdate, l.rxdate) || before.pttype != l.pttype ||
                                 before.subType != l.subType || before.paidst != l.paidst ||
                                 before.income != l.income || before.sumPrice != l.sumPrice ||
                                 !sameValue(before.cost, l.cost);
            if (changed)
                m_db.execute(QStringLiteral("update opitemrece set rxdate=?,pttype=?,sub_type=?,paidst=?,income=?,"
                                            "sum_price=?,cost=? where kev_guid=?"),
                             {l.rxdate, l.pttype, l.subType, l.paidst, l.income, l.sumPrice, l.cost, l.guid});
        }
    }

    // Fee lines that an item carries under the visit's right, each item examined once.
    if (one(QStringLiteral("select count(*) from ovst_finance where vn=? and finance_status<9"), {vn}).toLongLong() >
        0) {
        // Fee lines are added only when the visit has an ovst_finance row with finance_status
        // below 9. handled holds lines already examined and feeLines the fee lines made for them,
        // so neither gets another fee.
        QSet<QString> handled, feeLines;
        const DataPacket ch =
            m_db.query(QStringLiteral("select kev_guid,charge_guid from opitemrece_charge where vn=?"), {vn});
        for (int i = 0; i < ch.rowCount(); ++i) {
            handled.insert(text(ch.value(i, 0)));
            if (!ch.value(i, 1).isNull()) feeLines.insert(text(ch.value(i, 1)));
        }
        bool added = false;
        // Iterates a copy because fee lines are inserted into the table during the loop; lines is
        // reloaded afterwards.
        const QList<Line> current = lines;
        for (const Line& l : current) {
            if (!(l.paidst == QLatin1String("01") || l.paidst == QLatin1String("02") ||
                  l.paidst == QLatin1String("03")))
                continue;
            if (handled.contains(l.guid) || feeLines.contains(l.guid)) continue;
            const DataPacket rule = m_db.query(
                QStringLiteral("select charge_icode,charge_money from nondrug_charge where icode=? and pttype=?"),
                {l.icode, pttype});
            QVariant chargeGuid, chargeMoney;
            if (rule.rowCount() > 0) {
                const QString newGuid = GetNewGUID();
                const QString icode = text(rule.value(0, 0));
                const double money = number(rule.value(0, 1));
                QString paid =
                    text(one(QStringLiteral("select charge_paidst from nondrugitems where icode=?"), {icode}))
                        .trimmed();
                // A fee item without charge_paidst is billed as 03. Its income is the fee item's
                // cached income, else the source line's.
                if (paid.isEmpty()) paid = QStringLiteral("03");
                const auto price = run.prices.constFind(icode);
                const QString income =
                    price != run.prices.constEnd() && !price->income.trimmed().isEmpty() ? price->income : l.income;
                // The fee line is a copy of the item line with its own key, item, price and status.
                QStringList sel;
                QVariantList params;
                // The insert copies the source row column by column, with ? in place of the six
                // columns the fee line sets itself. Both loops walk itemColumns in the same order,
                // so the parameters line up, and the source kev_guid goes last for the where
                // clause.
                for (const QString& c : run.itemColumns) {
                    static const QSet<QString> own{"kev_guid", "icode", "unitprice", "paidst", "sum_price", "income"};
                    sel << (own.contains(c) ? QStringLiteral("?") : c);
                }
                for (const QString& c : run.itemColumns) {
                    if (c == QLatin1String("kev_guid"))
                        params << newGuid;
                    else if (c == QLatin1String("icode"))
                        params << icode;
                    else if (c == QLatin1String("unitprice"))
                        params << money;
                    else if (c == QLatin1String("paidst"))
                        params << paid;
                    else if (c == QLatin1String("sum_price"))
                        params << LineTotal(l.qty, money);
                    else if (c == QLatin1String("income"))
                        params << income;
                }
                params << l.guid;
                expectRows(m_db.execute(QStringLiteral("insert into opitemrece (") + run.itemColumns.join(',') +
                                            QStringLiteral(") select ") + sel.join(',') +
                                            QStringLiteral(" from opitemrece where kev_guid=?"),
                                        params),
                           1, "the fee line");
                // The source line's unit price drops by the fee, not below zero, and its total is
                // recomputed: 100 with a fee of 30 becomes 70, and qty 2 gives 140.
                const double price2 = qMax(0.0, l.unitprice - money);
                m_db.execute(QStringLiteral("update opitemrece set unitprice=?,sum_price=? where kev_guid=?"),
                             {price2, LineTotal(l.qty, price2), l.guid});
                chargeGuid = newGuid;
                chargeMoney = money;
                added = true;
            }
            // A charge record is written for every examined line, with NULL guid and money when no
            // rule applies, so the line counts as handled on later runs.
            expectRows(m_db.execute(QStringLiteral("insert into opitemrece_charge (kev_guid,vn,icode,charge_guid,"
                                                   "charge_money) values (?,?,?,?,?)"),
                                    {l.guid, vn, l.icode, chargeGuid, chargeMoney}),
                       1, "the fee record");
            handled.insert(l.guid);
        }
        // Reloaded only when a fee line was added, so the credit limit and the totals below
        // include it.
        if (added) lines = loadLines();
    }

    // Credit limit of the right: debtor lines beyond it are paid by the patient.
    {
        // The limit is the visit's contract max_debt_money when the right uses contracts. When the
        // right does not, or that value is 0, it is the right's own max_debt_money. A limit of 0
        // or less means no limit is applied.
        double maxDebt = 0;
        if (text(R("use_contract_id")) == QLatin1String("Y"))
            maxDebt = number(one(QStringLiteral("select max_debt_money from ovst_business_contact where vn=?"), {vn}));
        if (maxDebt == 0) maxDebt = number(R("max_debt_money"));
        if (maxDebt > 0) {
            QList<Line*> order;
            for (Line& l : lines) order << &l;
            // Debtor lines are charged against the limit by icode, cheapest first within an icode;
            // stable_sort keeps the kev_guid order for ties.
            std::stable_sort(order.begin(), order.end(), [](const Line* a, const Line* b) {
                return a->icode != b->icode ? a->icode < b->icode : a->sumPrice < b->sumPrice;
            });
            const qint64 limit = tenThousandths(maxDebt);
            qint64 used = 0;
            // Example with a limit of 100 and 02 lines of 30, 50 and 60 on one icode: 30 and 50
            // use 80, the 60 would reach 140 and becomes 01. A later, smaller line may still fit.
            for (Line* l : order) {
                if (l->paidst != QLatin1String("02")) continue;
                const qint64 amount = tenThousandths(l->sumPrice);
                if (used + amount > limit) {
                    l->paidst = QStringLiteral("01");
                    expectRows(
                        m_db.execute(QStringLiteral("update opitemrece set paidst='01' where kev_guid=?"), {l->guid}),
                        1, "the debtor line");
                } else {
                    used += amount;
                }
            }
        }
    }

    // Item summary: one row per line, none for a line that is gone.
    m_db.execute(QStringLiteral("delete from opitemrece_summary where vn=? and kev_guid not in (select kev_guid from "
                                "opitemrece where vn=?)"),
                 {vn, vn});
    // Each line is inserted or refreshed with department OPD, its quantity rounded to a whole
    // number.
    for (const Line& l : lines)
        m_db.execute(QStringLiteral("insert into opitemrece_summary (kev_guid,vn,rxdate,icode,qty,sum_price,department,"
                                    "income) values (?,?,?,?,?,?,'OPD',?) on duplicate key update vn=values(vn),"
                                    "rxdate=values(rxdate),icode=values(icode),qty=values(qty),"
                                    "sum_price=values(sum_price),department=values(department),income=values(income)"),
                     {l.guid, vn, l.vstdate, l.icode, qint64(std::llround(l.qty)), l.sumPrice, l.income});
    // A NULL node_id becomes an empty string.
    m_db.execute(QStringLiteral("update opitemrece set node_id='' where vn=? and node_id is null"), {vn});

    // ---- incoth, rebuilt from nothing ------------------------------------------------------
    QList<IncothRow> inc;
    // incoth is assembled in memory, then replaces the visit's rows. Sources in order: debtor
    // lines as 02, paid amounts from receipts or lines as 01 and 03, receipt details with 04,
    // unpaid arrears as 00. incoth_summary rows, when present, replace all of these. This finder
    // matches paidst and income only, so amounts of different rights merge into one row.
    auto find = [&](const QString& paidst, const QString& income) -> IncothRow* {
        for (IncothRow& r : inc)
            if (r.paidst == paidst && r.income == income) return &r;
        return nullptr;
    };
    auto isPaid = [](const QString& p) { return p == QLatin1String("01") || p == QLatin1String("03"); };
    using Key = std::tuple<QString, QString, QString>;  // pttype, income, paidst
    // Sums sumPrice per pttype, income and paidst in ten-thousandths; std::map keeps the keys
    // sorted, so the rows come out in a fixed order.
    auto groupLines = [&](auto pred) {
        std::map<Key, qint64> g;
        for (const Line& l : lines)
            if (pred(l)) g[{l.pttype, l.income, l.paidst}] += tenThousandths(l.sumPrice);
        return g;
    };
    const QVariant visitHn = hn;
    // A 02 row takes the pttype of the last group merged into it.
    for (const auto& [k, sum] : groupLines([](const Line& l) { return l.paidst == QLatin1String("02"); })) {
        IncothRow* r = find(QStringLiteral("02"), std::get<1>(k));
        if (!r) {
            inc.append({QStringLiteral("02"), std::get<1>(k), {}, visitHn, 0});
            r = &inc.last();
        }
        r->pttype = std::get<0>(k);
        r->amount += sum / 10000.0;
    }
    // With OPD receipts, paid amounts come from the receipt details; without any, from the paid
    // lines.
    const qint64 receipts =
        one(QStringLiteral("select count(*) from rcpt_print where vn=? and department='OPD'"), {vn}).toLongLong();
    auto receiptRows = [&](const QString& paidIn) {
        return m_db.query(QStringLiteral("select r.pttype,d.income,d.paidst,sum(d.rcptamt) from rcpt_print r join "
                                         "rcpt_print_detail d on d.finance_number=r.finance_number where r.vn=? and "
                                         "d.paidst in (") +
                              paidIn + QStringLiteral(") group by r.pttype,d.income,d.paidst order by 1,2,3"),
                          {vn});
    };
    // A NULL pttype keeps the row's earlier one.
    auto addPaid = [&](const QVariant& pt, const QString& income, const QString& paidst, double sum) {
        // The amounts of one income and status add up across rights.
        IncothRow* r = find(paidst, income);
        if (!r) {
            inc.append({paidst, income, pt, visitHn, 0});
            r = &inc.last();
        }
        if (!pt.isNull()) r->pttype = pt;
        r->amount += sum;
    };
    if (receipts != 0) {
        const DataPacket src = receiptRows(QStringLiteral("'01','03'"));
        for (int i = 0; i < src.rowCount(); ++i)
            addPaid(src.value(i, 0), text(src.value(i, 1)), text(src.value(i, 2)), number(src.value(i, 3)));
        // Paid lines without a finance_number are not on a receipt yet; their sums by income and
        // paidst are added on top.
        std::map<std::pair<QString, QString>, qint64> open;
        for (const Line& l : lines)
            if (isPaid(l.paidst) && l.financeNumber.trimmed().isEmpty())
                open[{l.income, l.paidst}] += tenThousandths(l.sumPrice);
        // Unreceipted lines add to the receipt's row without touching its right: the row keeps
        // the right its receipts were made under. A row of their own takes the visit's right.
        for (const auto& [k, sum] : open) {
            if (IncothRow* r = find(k.second, k.first))
                r->amount += sum / 10000.0;
            else
                addPaid(QVariant(pttype), k.first, k.second, sum / 10000.0);
        }
    } else {
        for (const auto& [k, sum] : groupLines([&](const Line& l) { return isPaid(l.paidst); }))
            addPaid(std::get<0>(k), std::get<1>(k), std::get<2>(k), sum / 10000.0);
    }
    {
        // 04 rows are appended one per group, without merging into existing rows.
        const DataPacket src = receiptRows(QStringLiteral("'04'"));
        for (int i = 0; i < src.rowCount(); ++i)
            inc.append(
                {text(src.value(i, 2)), text(src.value(i, 1)), src.value(i, 0), visitHn, number(src.value(i, 3))});
    }
    {
        const DataPacket src = m_db.query(
            QStringLiteral(
                "select d.income,sum(d.amount) from rcpt_arrear a join rcpt_arrear_detail d on "
                "d.arrear_id=a.arrear_id where a.vn=? and ifnull(a.paid,'')<>'Y' group by d.income order by 1"),
            {vn});
        // Unpaid arrears go in as paidst 00 under the visit's right.
        for (int i = 0; i < src.rowCount(); ++i)
            inc.append({QStringLiteral("00"), text(src.value(i, 0)), pttype, visitHn, number(src.value(i, 1))});
    }
    {
        const DataPacket src = m_db.query(QStringLiteral("select income,paidst,sum(rcptamt) from incoth_summary where "
                                                         "vn=? group by income,paidst order by 1,2"),
                                          {vn});
        if (src.rowCount() > 0) {
            inc.clear();  // the summary table replaces everything above
            for (int i = 0; i < src.rowCount(); ++i)
                inc.append({text(src.value(i, 1)), text(src.value(i, 0)), {}, visitHn, number(src.value(i, 2))});
        }
    }
    if (inc.isEmpty())
        for (const auto& [k, sum] : groupLines([](const Line&) { return true; }))
            inc.append({std::get<2>(k), std::get<1>(k), std::get<0>(k), visitHn, sum / 10000.0});
    // The old rows are deleted, then the new ones inserted in one statement that must add exactly
    // inc.size() rows. verify is N, and the bill and income date and time are the visit's.
    m_db.execute(QStringLiteral("delete from incoth where vn=?"), {vn});
    if (!inc.isEmpty()) {
        QStringList rows;
        QVariantList params;
        for (const IncothRow& r : inc) {
            rows << QStringLiteral("(?,?,?,?,?,?,'N',?,?,?,?)");
            params << vn << vstdateV << vsttime << vstdateV << vsttime << r.hn << r.paidst << r.pttype << r.income
                   << r.amount;
        }
        expectRows(m_db.execute(QStringLiteral("insert into incoth (vn,billdate,billtime,incdate,inctime,hn,verify,"
                                               "paidst,pttype,income,rcptamt) values ") +
                                    rows.join(','),
                                params),
                   inc.size(), "the income rows");
    }

    // ---- Money columns ----------------------------------------------------------------------
    auto sumInc = [&](auto pred) {
        // sumInc and sumLines add amounts in ten-thousandths and return money units.
        qint64 s = 0;
        for (const IncothRow& r : inc)
            if (pred(r)) s += tenThousandths(r.amount);
        return s / 10000.0;
    };
    auto sumLines = [&](auto pred) {
        qint64 s = 0;
        for (const Line& l : lines)
            if (pred(l)) s += tenThousandths(l.sumPrice);
        return s / 10000.0;
    };
    // Drug income codes also include the codes of nonDrugAccountIncome, the income given to drug
    // icodes without a drug account.
    const QStringList drugCodes = S.drugIncomeCodes + unquotedCodes(S.nonDrugAccountIncome);
    const QStringList& nondrugCodes = S.nonDrugIncomeCodes;
    // uc_money is the 02 incoth total; paid_money is the total of lines with 01 or 03.
    const double ucMoney = sumInc([](const IncothRow& r) { return r.paidst == QLatin1String("02"); });
    const double paidMoney = sumLines([&](const Line& l) { return isPaid(l.paidst); });
    const DataPacket rc = m_db.query(
        QStringLiteral("select ifnull(sum(bill_amount),0),ifnull(sum(discount),0) from rcpt_print where vn=?"), {vn});
    const double remain = number(
        one(QStringLiteral("select ifnull(sum(amount),0) from rcpt_arrear where vn=? and ifnull(paid,'')<>'Y'"), {vn}));
    // The discount is the receipts' total discount, or the sum of the lines' own discounts when
    // that is 0.
    double discount = number(rc.value(0, 1));
    if (discount == 0) {
        qint64 s = 0;
        for (const Line& l : lines) s += tenThousandths(l.discount);
        discount = s / 10000.0;
    }
    vs[QStringLiteral("income")] = sumInc([](const IncothRow&) { return true; });
    vs[QStringLiteral("uc_money")] = ucMoney;
    vs[QStringLiteral("paid_money")] = paidMoney;
    vs[QStringLiteral("rcpt_money")] = number(rc.value(0, 0));
    vs[QStringLiteral("remain_money")] = remain;
    vs[QStringLiteral("discount_money")] = discount;
    vs[QStringLiteral("item_money")] = sumLines([](const Line&) { return true; });
    vs[QStringLiteral("inc_drug")] = sumLines([&](const Line& l) { return drugCodes.contains(l.income); });
    vs[QStringLiteral("inc_nondrug")] = sumLines([&](const Line& l) { return nondrugCodes.contains(l.income); });
    ios[QStringLiteral("income")] = paidMoney;
    // uincome adds the unpaid arrears to the 02 total.
    ios[QStringLiteral("uincome")] = ucMoney + remain;
    // Each income group found in incoth fills its own columns, for example group 05 writes inc05.
    // For inc_opd_stat, paid means 01 or 03 and unpaid 00 or 02, so 04 rows count only in the
    // vn_stat column. A group with no name writes nothing.
    QSet<QString> groups;
    for (const IncothRow& r : inc) groups.insert(run.incomeGroup.value(r.income));
    auto isUnpaid = [](const QString& p) { return p == QLatin1String("00") || p == QLatin1String("02"); };
    for (const QString& g : groups) {
        if (g.isEmpty()) continue;
        auto inGroup = [&](const IncothRow& r) { return run.incomeGroup.value(r.income) == g; };
        vs[QStringLiteral("inc") + g] = sumInc(inGroup);
        ios[QStringLiteral("inc") + g] = sumInc([&](const IncothRow& r) { return inGroup(r) && isPaid(r.paidst); });
        ios[QStringLiteral("uinc") + g] = sumInc([&](const IncothRow& r) { return inGroup(r) && isUnpaid(r.paidst); });
    }
    ios[QStringLiteral("inc_drug")] =
        sumInc([&](const IncothRow& r) { return isPaid(r.paidst) && drugCodes.contains(r.income); });
    ios[QStringLiteral("inc_nondrug")] =
        sumInc([&](const IncothRow& r) { return isPaid(r.paidst) && nondrugCodes.contains(r.income); });
    ios[QStringLiteral("uinc_drug")] =
        sumInc([&](const IncothRow& r) { return isUnpaid(r.paidst) && drugCodes.contains(r.income); });
    ios[QStringLiteral("uinc_nondrug")] =
        sumInc([&](const IncothRow& r) { return isUnpaid(r.paidst) && nondrugCodes.contains(r.income); });

    // Writes only keys that exist as columns of the target table, inserting the row or, on a
    // duplicate key, updating every written column but vn.
    auto upsert = [&](const QString& table, const QVariantMap& values, const QSet<QString>& columns) {
        QStringList cols, marks, updates;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!columns.contains(it.key())) continue;  // a column this site does not have
            cols << it.key();
            marks << QStringLiteral("?");
            if (it.key() != QLatin1String("vn")) updates << it.key() + QStringLiteral("=values(") + it.key() + ')';
            params << it.value();
        }
        const qint64 n = m_db.execute(QStringLiteral("insert into ") + table + QStringLiteral(" (") + cols.join(',') +
                                          QStringLiteral(") values (") + marks.join(',') +
                                          QStringLiteral(") on duplicate key update ") + updates.join(','),
                                      params);
        // MySQL reports 1 for a new row, 2 for an updated one and 0 when the values were already
        // the same; any other count goes to expectRows, which throws.
        if (n < 0 || n > 2) expectRows(n, 1, "the visit summary");
    };
    upsert(QStringLiteral("vn_stat"), vs, run.vnStatColumns);
    upsert(QStringLiteral("inc_opd_stat"), ios, run.incOpdStatColumns);

    // Monitoring results. The criteria are the hospital's own SQL; the VN put into them is
    // escaped so that it cannot change the statement.
    for (const auto& [id, sql] : run.criteria) {
        // [VN] in a criterion's SQL is replaced with the escaped VN before it runs. A NULL result
        // counts as 0; a result that is not a whole number throws.
        const QVariant v = first(m_db.query(QString(sql).replace(QStringLiteral("[VN]"), m_db.escapeString(vn))));
        bool ok = false;
        const qint64 result = v.isNull() ? 0 : v.toString().trimmed().toLongLong(&ok);
        if (!v.isNull() && !ok)
            throw DataError(QStringLiteral("Monitoring criterion %1 gives no whole number: %2").arg(id).arg(text(v)));
        // A positive count is stored, updating the visit's row for the criterion or inserting one
        // with a new serial. 0 deletes that row, and a negative count leaves it as it is.
        if (result > 0) {
            const QVariant have = one(QStringLiteral("select monitor_id from opd_monitor where vn=? and "
                                                     "monitor_criteria_id=?"),
                                      {vn, id});
            if (!have.isNull())
                m_db.execute(QStringLiteral("update opd_monitor set result_count=? where monitor_id=?"),
                             {result, have});
            else
                expectRows(m_db.execute(QStringLiteral("insert into opd_monitor (monitor_id,vn,monitor_criteria_id,"
                                                       "result_count) values (?,?,?,?)"),
                                        {m_services.serialNumber(QStringLiteral("opd_monitor_id")), vn, id, result}),
                           1, "the monitoring result");
        } else if (result == 0) {
            m_db.execute(QStringLiteral("delete from opd_monitor where vn=? and monitor_criteria_id=?"), {vn, id});
        }
    }
}

// Opens a separate Connection with the main connection's parameters and hands it back through
// connection. The resync keeps a reference to it, so the caller must keep it alive as long as the
// resync. Locking and unlocking go through the main connection and this computer's name.
std::unique_ptr<TVNResync> MakeVNResync(std::unique_ptr<Connection>& connection,
                                        std::function<void(const QString&)> message,
                                        std::function<void(const QString&)> started)
{
    connection = std::make_unique<Connection>(GetMainConnection().params());
    TVNResync::Services services;
    const QString computer = GetComputerName();
    // A lock this workstation already held (another window open on the visit) stays.
    auto kept = std::make_shared<QSet<QString>>();
    // kept is shared by both callbacks: a VN this computer already had locked before lockVisit ran
    // is remembered, and unlockVisit then leaves its vn_lock row in place.
    services.lockVisit = [computer, kept](const QString& vn) {
        if (GetMainConnection()
                .query(QStringLiteral("select vn from vn_lock where vn=? and lock_computer=?"), {vn, computer})
                .rowCount() > 0)
            kept->insert(vn);
        return LockVN(vn);
    };
    services.unlockVisit = [computer, kept](const QString& vn) {
        if (kept->remove(vn)) return;
        GetMainConnection().execute(QStringLiteral("delete from vn_lock where vn=? and lock_computer=?"),
                                    {vn, computer});
    };
    // Serial numbers are fetched by name through GetSerialNumber.
    services.serialNumber = [](const QString& name) { return GetSerialNumber(name); };
    services.message = std::move(message);
    services.started = std::move(started);
    return std::make_unique<TVNResync>(*connection, TVNResync::Settings::FromGlobals(), std::move(services));
}
