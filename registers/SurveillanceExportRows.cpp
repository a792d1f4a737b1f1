/*
 * Turns the hospital database into the rows of three export tables: key patients, their chronic
 * enrolments (Patient) and their visits. build runs the steps in a fixed order. keyPatients
 * numbers each exported patient from 1 in HN order and records that number per HN in m_idKeys.
 * enrolments and visits then keep only rows whose HN got a number, linking to it as IdKey or ID.
 * The options can narrow every query to one HN, to patients with a clinic visit, or to a row
 * count. The log, sourceRows and progress callbacks are called only when set.
 */
#include "registers/SurveillanceExportRows.h"

#include "platform/data/Connection.h"

#include <algorithm>

namespace {

// Each HN filter adds one "?" placeholder, so the caller must bind o.hn once for each use of
// filters in a query; the visitOnly clause binds nothing.
QString filters(const SurveillanceOptions& o, const QString& hnColumn)
{
    QString sql;
    if (!o.hn.isEmpty()) sql += QStringLiteral(" and %1 = ?").arg(hnColumn);
    // The patients seen at the card room: clinic_visit keeps the visit, ovst its HN.
    if (o.visitOnly)
        sql += QStringLiteral(" and %1 in (select ov.hn from clinic_visit cv join ovst ov on ov.vn=cv.vn)").arg(hnColumn);
    return sql;
}

QString limit(const SurveillanceOptions& o)
{
    // A recnum of 0 or less means no limit, while 50 gives " limit 50". The limit applies to each
    // query on its own, so a cut key-patient list also drops the enrolments and visits of the
    // patients left out.
    return o.recnum > 0 ? QStringLiteral(" limit ") + QString::number(o.recnum) : QString();
}

// Null reads as empty, so concatenated codes and keys never carry a null.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A number the Access table keeps as an integer (rounded as the original program's field
// assignment did); null stays null.
QVariant whole(const QVariant& v) { return v.isNull() ? QVariant() : QVariant(qRound(v.toDouble())); }

// Counts the whole years completed by day. Born 2000-06-15, the result on 2024-06-14 is 24 - 1 =
// 23 and on 2024-06-15 it is 24. An invalid or missing birthday gives 0.
int yearsBetween(const QDate& birth, const QDate& day)
{
    if (!birth.isValid()) return 0;
    int years = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day())) --years;
    return years;
}

// Seven columns, matching the "limit 7" of the drug query in visits, so each drug row has a
// column.
const QStringList kDrugColumns{"DrugUseI", "DrugUseII", "DrugUseIII", "DrugUseIV", "DrugUseV", "DrugUseVI", "DrugUseVII"};

// The columns of one visit, for both halves of the visit union.
const QString kVisitColumns = QStringLiteral(
    "select lh.lab_order_number,s.bpd,s.bps,s.temperature,s.height,s.bmi,s.fbs,s.pulse,s.rr,s.waist,s.bw,"
    "v.hn,v.vn,v.vstdate,v.main_pdx,c.clinic,c.surveillance_chornic_id,a.nextdate,pt.nhso_code,v.income,"
    "o.visit_type");
// %1 is the alias of the table a half starts from, cv or a, so both halves join the same tables by
// that table's vn.
const QString kVisitJoins = QStringLiteral(
    " join ovst o on o.vn=%1.vn join clinic c on c.clinic=%1.clinic join vn_stat v on v.vn=%1.vn"
    " left outer join opdscreen s on s.vn=v.vn left outer join lab_head lh on lh.vn=v.vn"
    " left outer join pttype pt on pt.pttype=o.pttype");
// Visits without an HN, a date or a main diagnosis, or whose clinic has no surveillance chronic
// id, are left out.
const QString kVisitWhere = QStringLiteral(
    " where coalesce(v.hn,'')<>'' and v.vstdate is not null and v.main_pdx<>' '"
    " and c.surveillance_chornic_id is not null");

}  // namespace

QVariant FirstValue(const DataPacket& packet)
{
    // Returns null when the result has no row or no column.
    return packet.rowCount() > 0 && packet.fieldCount() > 0 ? packet.value(0, 0) : QVariant();
}

SurveillanceExportRows::SurveillanceExportRows(Connection& db, QStringList visitColumns,
                                               QMap<int, QString> chronicNames)
    : m_db(db)
    , m_visitColumns(std::move(visitColumns))
    , m_chronicNames(std::move(chronicNames))
{}

// A comorbidity idcode above 1 is used as it is; otherwise the chronic's default code is taken.
// patientSql turns a missing or non-positive idcode into 1, so idcode 1 with chornic 2 gives 9,
// and a chornic outside 1 to 5 gives null.
QVariant SurveillanceExportRows::enrolmentCode(int idcode, int chornic)
{
    if (idcode > 1) return idcode;
    static const QMap<int, int> defaults{{1, 1}, {2, 9}, {3, 15}, {4, 19}, {5, 24}};
    return defaults.contains(chornic) ? QVariant(defaults.value(chornic)) : QVariant();
}

// Selects the key patients: clinic members with nationality '99' whose names, address codes, CID,
// sex and HN are all filled in, in HN order. Two subqueries add the latest recorded death date and
// its cause.
QString SurveillanceExportRows::keyPatientSql(const SurveillanceOptions& o)
{
    return QStringLiteral(
               "select p.hn,p.chwpart,p.amppart,p.tmbpart,p.firstday,p.cid,p.pname,p.fname,p.lname,p.birthday,"
               "p.sex,p.height,p.addrpart,p.moopart,c.surveillance_occupation_id,"
               "(select d.death_date from death d where d.hn=p.hn and d.death_date is not null"
               " order by d.death_date desc limit 1) as death_date,"
               "(select d.death_cause from death d where d.hn=p.hn and d.death_date is not null"
               " order by d.death_date desc limit 1) as death_cause"
               " from patient p left outer join occupation c on c.occupation=p.occupation"
               " where coalesce(p.cid,'')<>'' and coalesce(p.chwpart,'')<>'' and coalesce(p.amppart,'')<>''"
               " and coalesce(p.tmbpart,'')<>'' and coalesce(p.lname,'')<>'' and coalesce(p.fname,'')<>''"
               " and coalesce(p.pname,'')<>'' and coalesce(p.sex,'')<>'' and coalesce(p.hn,'')<>''"
               " and p.nationality='99' and p.hn in (select hn from clinicmember)") +
           filters(o, QStringLiteral("p.hn")) + QStringLiteral(" order by p.hn") + limit(o);
}

// Gives one row per clinic membership and comorbidity. A membership without a comorbidity still
// gives one row, with idcode 1. The order is HN, clinic, then comorbidity, so when several rows
// end up with the same key in enrolments, the last comorbidity wins.
QString SurveillanceExportRows::patientSql(const SurveillanceOptions& o)
{
    return QStringLiteral(
               "select m.hn,m.clinic,if(cc.idcode>0,cc.idcode,1) as idcode,c.surveillance_chornic_id,"
               "m.regdate as DateDiag,m.next_app_date,m.note,dt.begin_date from clinicmember m"
               " left outer join clinic c on m.clinic=c.clinic"
               " left outer join clinic_cormobidity_list dt on m.hn=dt.hn and m.clinic=dt.clinic"
               " left outer join clinic_cormobidity cc on dt.cormobidity=cc.cormobidity and m.clinic=cc.clinic"
               " where 1=1") +
           filters(o, QStringLiteral("m.hn")) + QStringLiteral(" order by m.hn,m.clinic,dt.cormobidity") + limit(o);
}

// Unites clinic visits with appointment visits of chronic clinic members. The appointment half is
// grouped by a.vn, giving one row per such visit. filters runs in both halves, so the query takes
// two HN parameters.
QString SurveillanceExportRows::visitSql(const SurveillanceOptions& o)
{
    // Visits in a defined order, so "the last visit" of a patient is the latest one.
    return kVisitColumns + QStringLiteral(" from clinic_visit cv") + kVisitJoins.arg(QStringLiteral("cv")) +
           QStringLiteral(" left outer join oapp a on a.vn=v.vn") + kVisitWhere + filters(o, QStringLiteral("v.hn")) +
           QStringLiteral(" union ") + kVisitColumns + QStringLiteral(" from oapp a") +
           kVisitJoins.arg(QStringLiteral("a")) + kVisitWhere + QStringLiteral(" and c.surveillance_chornic_id>0") +
           QStringLiteral(" and v.hn in (select hn from clinicmember)") + filters(o, QStringLiteral("v.hn")) +
           QStringLiteral(" group by a.vn order by hn,vstdate,vn,clinic") + limit(o);
}

// Adds one copy of the HN for each "?" that filters added; times is how often the query used
// filters. The list is empty when no HN is set.
QVariantList SurveillanceExportRows::hnParams(const SurveillanceOptions& o, int times) const
{
    QVariantList params;
    if (!o.hn.isEmpty())
        for (int i = 0; i < times; ++i) params << o.hn;
    return params;
}

SurveillanceRows SurveillanceExportRows::build(const SurveillanceOptions& options, const QDate& today)
{
    SurveillanceRows rows;
    m_idKeys.clear();
    // The hospital code comes from the first opdconfig row; with no row it is an empty string.
    m_hospitalCode = text(FirstValue(m_db.query(QStringLiteral("select hospitalcode from opdconfig limit 1"))));
    // keyPatients must run first, because enrolments and visits look patients up in the m_idKeys
    // it fills.
    keyPatients(options, today, rows);
    enrolments(options, rows);
    visits(options, rows);
    return rows;
}

void SurveillanceExportRows::keyPatients(const SurveillanceOptions& o, const QDate& today, SurveillanceRows& out)
{
    if (log) log(QStringLiteral(" Export KeyPatient ..."));
    const DataPacket p = m_db.query(keyPatientSql(o), hnParams(o, 1));
    if (sourceRows) sourceRows(QStringLiteral("KeyPatient"), p);
    for (int r = 0; r < p.rowCount(); ++r) {
        const auto v = [&](const char* f) { return p.value(r, QLatin1String(f)); };
        const QString hn = text(v("hn")), chw = text(v("chwpart")), amp = text(v("amppart")), tmb = text(v("tmbpart"));
        // The patient's latest screening, by date and then visit number, supplies weight, BMI,
        // blood pressure and the fallback height; this costs one query per patient.
        const DataPacket screen = m_db.query(
            QStringLiteral("select * from opdscreen where hn=? order by vstdate desc,vn desc limit 1"), {hn});
        const bool screened = screen.rowCount() > 0;
        const auto s = [&](const char* f) { return screened ? screen.value(0, QLatin1String(f)) : QVariant(); };
        QVariantMap row;
        // idKey is the row's position plus 1, the same number written to RelaT and stored in
        // m_idKeys for the later tables.
        row["idKey"] = r + 1;
        row["HN"] = hn;
        row["Hospital"] = m_hospitalCode;
        // The area codes are joined together: with chwpart "10", amppart "01" and tmbpart "03",
        // IDPv and SelP are "10", SelA is "1001", and SelD and Address are "100103".
        row["IDPv"] = row["SelP"] = chw;
        row["SelA"] = chw + amp;
        row["SelD"] = row["Address"] = chw + amp + tmb;
        row["DateRec"] = v("firstday");
        row["IDCard"] = v("cid");
        row["title"] = v("pname");
        row["NPatient"] = v("fname");
        row["SPatient"] = v("lname");
        row["Birthday"] = v("birthday");
        row["Age"] = yearsBetween(v("birthday").toDate(), today);
        row["Sex"] = text(v("sex")).toInt();
        row["Weight"] = s("bw");
        row["BMI"] = s("bmi");
        // Effect is set only when there is a screening, as systolic over diastolic, for example
        // "120/80".
        if (screened) row["Effect"] = text(s("bps")) + u'/' + text(s("bpd"));
        // The patient record's height is used when it is above 0; otherwise the screening height
        // is rounded, or stays null without a screening.
        row["High"] = v("height").toDouble() > 0 ? v("height") : whole(s("height"));
        row["No"] = v("addrpart");
        row["Moo"] = v("moopart");
        row["Lane"] = row["Road"] = QStringLiteral(" ");
        row["Nation"] = 1;
        const int occupation = v("surveillance_occupation_id").toInt();
        // An occupation id below 1, a null one included, becomes 10.
        row["Occupation"] = occupation >= 1 ? occupation : 10;
        // Death and cause are written only for a patient with a death date.
        if (!v("death_date").isNull()) {
            row["Death"] = v("death_date");
            row["Casue"] = text(v("death_cause")).toInt();
        }
        row["ChkPs"] = 1;
        row["RelaT"] = r + 1;
        out.keyPatients << row;
        m_idKeys.insert(hn, r + 1);
        if (progress) progress(r + 1, p.rowCount());
    }
}

void SurveillanceExportRows::enrolments(const SurveillanceOptions& o, SurveillanceRows& out)
{
    if (log) log(QStringLiteral(" Export Patient ..."));
    const DataPacket p = m_db.query(patientSql(o), hnParams(o, 1));
    if (sourceRows) sourceRows(QStringLiteral("Patient"), p);
    QMap<QString, int> byKey;  // "IdKey/Chornic/Code" -> row in out.patients
    for (int r = 0; r < p.rowCount(); ++r) {
        if (progress) progress(r + 1, p.rowCount());
        const auto v = [&](const char* f) { return p.value(r, QLatin1String(f)); };
        const int chornic = v("surveillance_chornic_id").toInt();
        const QString hn = text(v("hn"));
        // Rows without a positive chronic id, or for an HN that keyPatients did not export because
        // it was filtered out or cut by the limit, are skipped.
        if (chornic <= 0 || !m_idKeys.contains(hn)) continue;
        const int idKey = m_idKeys.value(hn);
        const QVariant code = enrolmentCode(v("idcode").toInt(), chornic);
        QVariantMap row;
        row["IdKey"] = idKey;
        row["Chornic"] = chornic;
        row["Code"] = code;
        // ReDate is the next appointment, or the diagnosis date when there is none.
        row["ReDate"] = v("next_app_date").isNull() ? v("DateDiag") : v("next_app_date");
        row["DateDiag"] = v("DateDiag");
        row["Diagnosis"] = v("note");
        row["Remark"] = QString();
        // Chk_KCh is the duplicate key: idKey 3, chornic 2 and code 9 give "3/2/9", and a null
        // code gives "3/2/".
        row["Chk_KCh"] = QStringLiteral("%1/%2/%3").arg(idKey).arg(chornic).arg(text(code));
        const QString key = row["Chk_KCh"].toString();
        // A later row with the same key replaces the earlier one in place, so the entry keeps its
        // first position and takes the last row's values.
        if (byKey.contains(key)) {
            out.patients[byKey.value(key)] = row;
        } else {
            byKey.insert(key, int(out.patients.size()));
            out.patients << row;
        }
    }
}

void SurveillanceExportRows::visits(const SurveillanceOptions& o, SurveillanceRows& out)
{
    if (log) log(QStringLiteral(" Export Visit ..."));
    // Lab items whose column the Visit table really has, with the column's own spelling.
    QList<QPair<QVariant, QString>> labs;
    // Only lab items mapped to a surveillance column are read.
    const DataPacket items = m_db.query(QStringLiteral(
        "select lab_items_code,surveillance_lab from lab_items where coalesce(surveillance_lab,'')<>''"
        " order by lab_items_code"));
    for (int i = 0; i < items.rowCount(); ++i) {
        // The mapped name is trimmed and compared without regard to case; the Visit table's own
        // spelling is kept as the row key.
        const QString wanted = text(items.value(i, 1)).trimmed();
        const auto it = std::find_if(m_visitColumns.begin(), m_visitColumns.end(),
                                     [&](const QString& c) { return c.compare(wanted, Qt::CaseInsensitive) == 0; });
        if (it == m_visitColumns.end()) {
            if (log) log(QStringLiteral(" Lab item %1: the Visit table has no column \"%2\"; skipped")
                             .arg(text(items.value(i, 0)), wanted));
            continue;
        }
        labs << qMakePair(items.value(i, 0), *it);
    }

    // Passes two HN copies, one for each half of the union.
    const DataPacket p = m_db.query(visitSql(o), hnParams(o, 2));
    if (sourceRows) sourceRows(QStringLiteral("Visit"), p);
    QMap<int, int> byId;  // idKey -> row in out.visits
    for (int r = 0; r < p.rowCount(); ++r) {
        if (progress) progress(r + 1, p.rowCount());
        const auto v = [&](const char* f) { return p.value(r, QLatin1String(f)); };
        const QString hn = text(v("hn"));
        const int chornic = v("surveillance_chornic_id").toInt();
        // A visit counts only for an exported patient and for a chronic id that has a name in
        // m_chronicNames.
        if (!m_idKeys.contains(hn) || !m_chronicNames.contains(chornic)) continue;
        const int idKey = m_idKeys.value(hn);
        QVariantMap row;  // a fresh row: nothing of the patient's earlier visit stays
        row["ID"] = idKey;
        row["VisitDate"] = v("vstdate");
        row["DIAGICD10"] = v("main_pdx");
        row["DIAGCLINIC"] = m_chronicNames.value(chornic);
        row["DATEAPP"] = v("nextdate");
        row["WT"] = v("bw");
        row["BMI"] = v("bmi");
        row["HT"] = whole(v("height"));
        row["Temp"] = whole(v("temperature"));
        row["BPH"] = whole(v("bps"));
        row["BPL"] = whole(v("bpd"));
        row["WAISTCM"] = whole(v("waist"));
        row["PR"] = whole(v("pulse"));
        row["R"] = whole(v("rr"));
        row["FBS"] = whole(v("fbs"));
        row["INSCL"] = v("nhso_code");
        row["Expense"] = whole(v("income"));
        // Only "I" counts as inpatient; anything else, null included, is OPD.
        row["OPD/IPD"] = text(v("visit_type")) == QLatin1String("I") ? QStringLiteral("IPD") : QStringLiteral("OPD");
        // Reads up to seven active drugs of the visit in prescription order, with one query per
        // visit.
        const DataPacket drugs = m_db.query(
            QStringLiteral("select d.name from opitemrece o join drugitems d on o.icode=d.icode"
                           " where d.istatus='Y' and o.vn=? order by o.rxdate,o.kev_guid limit 7"),
            {v("vn")});
        // With fewer than seven drugs, the later drug columns stay unset.
        for (int d = 0; d < drugs.rowCount(); ++d) row[kDrugColumns[d]] = drugs.value(d, 0);
        // Lab results are read only for a visit with a lab order, with one query per mapped lab
        // item.
        if (!v("lab_order_number").isNull()) {
            for (const auto& [code, column] : labs) {
                const QVariant result = FirstValue(m_db.query(QStringLiteral("select lab_order_result from lab_order"
                                                                  " where lab_order_number=? and lab_items_code=?"),
                                                   {v("lab_order_number"), code}));
                bool ok = false;
                // Trimming lets " 126 " parse as 126.0.
                const double number = text(result).trimmed().toDouble(&ok);
                if (ok) row[column] = number;  // a result that is not a number is skipped
            }
        }
        // Keeps one row per patient: a later visit replaces the earlier one in place, and because
        // visitSql orders by HN and then date, the row left is the latest visit.
        if (byId.contains(idKey)) {
            out.visits[byId.value(idKey)] = row;
        } else {
            byId.insert(idKey, int(out.visits.size()));
            out.visits << row;
        }
    }
}
