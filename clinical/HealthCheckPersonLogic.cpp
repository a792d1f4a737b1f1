/*
 * Loads and saves the health-check questionnaire of one visit, keeping the questionnaire row, the
 * visit's general data and the patient's siblings in three client data sets. open() loads the
 * visit's row or starts a new one, then runs loadGeneralData before the parents, siblings and lab
 * fill-ins, because those read the parents' HNs and the sibling list it builds. Every write to the
 * row goes through put(), which puts the row into edit state first. save() and remove() apply the
 * row in one transaction, and m_hadRecord decides whether a failed save is reported as a duplicate
 * row.
 */
#include "clinical/HealthCheckPersonLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

namespace {
// The visit condition is appended when saving or deleting: the VN, escaped and in double quotes,
// follows "vn=".
const QString kApply = QStringLiteral("select * from healthcheck  where vn=");
}

// Runs again each time the form is shown, so the fill-ins overwrite the answers they set on an
// existing row as well as on a new one.
void THealthCheckPersonLogic::open(const QString& vn)
{
    VN = vn;
    // An existing row for the visit is edited in place; otherwise a new row is appended and given
    // the save date, the VN and the visit's HN.
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from healthcheck  where vn=?"), {vn}));
    m_hadRecord = !m_record.isEmpty();
    if (m_hadRecord) {
        m_record.edit();
    } else {
        m_record.append();
        m_record.setValue("save_date", Clock::instance().today());
        m_record.setValue("vn", vn);
        m_record.setValue("hn", GetSQLData(QStringLiteral("select hn from ovst where vn=?"), {vn}));
    }
    // The saving user is the current login, even when an existing row is being reopened.
    m_record.setValue("save_by", CurrentLoginName);
    loadGeneralData();
    fillParentsHistory();
    fillSiblingsHistory();
    fillLabResults();
}

QString THealthCheckPersonLogic::patientName() const { return GetPatientName(m_record.value("hn").toString()); }

QString THealthCheckPersonLogic::entitlement() const
{
    // Each part goes through ifnull, so a missing right name or number leaves a blank instead of
    // turning the whole concat into null.
    return GetSQLData(QStringLiteral("select concat(ifnull(pt.name, ''), ' ', ifnull(o.pttypeno, '')) from ovst o"
                                     " left outer join pttype pt on pt.pttype = o.pttype where o.vn = ?"),
                      {VN})
        .toString();
}

// The space(n) columns reserve string columns that are filled below: age, address and the parents'
// HNs.
void THealthCheckPersonLogic::loadGeneralData()
{
    m_visit.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select o.vn, o.hn, o.vstdate, p.cid, p.birthday, p.bloodgrp,"
            " concat(ifnull(p.marrystatus, ''), ' : ', ifnull(m.name, '')) as mstatus_name,"
            " p.father_cid, p.mother_cid, space(9) as father_hn, space(9) as mother_hn, pt.name as ptname,"
            " space(200) as address, space(50) as age, l.lab_order_number, s.bpd, s.bps, s.temperature, s.height,"
            " s.bmi, s.fbs, s.pulse, s.rr, s.waist, s.bw"
            " from ovst o left outer join vn_stat v on v.vn = o.vn left outer join opdscreen s on s.vn = o.vn"
            " left outer join lab_head l on l.vn = o.vn left outer join pttype pt on pt.pttype = o.pttype"
            " left outer join patient p on p.hn = o.hn left outer join marrystatus m on m.code = p.marrystatus"
            " where o.vn = ? limit 1"),
        {VN}));
    // With no visit row the siblings are cleared. fillParentsHistory then returns at once, and
    // fillSiblingsHistory finds no siblings.
    if (m_visit.isEmpty()) {
        m_siblings.setData(DataPacket());
        return;
    }
    const QString hn = m_visit.value("hn").toString();
    const QString father = m_visit.value("father_cid").toString().trimmed();
    const QString mother = m_visit.value("mother_cid").toString().trimmed();
    // Maps a parent's CID to an HN. A blank CID gives a blank HN without running a query.
    const auto hnOf = [](const QString& cid) -> QVariant {
        if (cid.isEmpty()) return QString();
        try {
            return GetSQLData(QStringLiteral("select hn from patient where cid=? and cid<>'' limit 1"), {cid})
                .toString();
        } catch (const DataError&) {
            return QString();  // a failed look-up leaves the parent unknown
        }
    };
    // The computed values are posted and the change log merged, so they read as plain loaded data
    // rather than as pending edits.
    m_visit.edit();
    m_visit.setValue("age", GetAgeText(hn));
    m_visit.setValue("address", GetPatientAddress(hn));
    m_visit.setValue("father_hn", hnOf(father));
    m_visit.setValue("mother_hn", hnOf(mother));
    m_visit.post();
    m_visit.mergeChangeLog();
    // Siblings share both parents' CIDs, and both must be non-blank. The patient's own HN is
    // excluded, and the rows are ordered by birthday.
    m_siblings.setData(Kevra_GetDataSet(
        QStringLiteral("select concat_ws(' ', pname, fname, lname) as sister_name, birthday, hn, cid,"
                       " space(100) as Age, space(200) as cliniclist from patient"
                       " where father_cid = ? and mother_cid = ? and father_cid <> '' and mother_cid <> ''"
                       " and hn <> '' and hn <> ? order by birthday"),
        {father, mother, hn}));
}

void THealthCheckPersonLogic::put(const QString& field, const QVariant& value)
{
    // Only enters edit state when the row is not already being edited or inserted, so a pending
    // insert is not disturbed.
    if (!clinic::IsEditing(m_record)) m_record.edit();
    m_record.setValue(field, value);
}

// Both HNs must come from loadGeneralData. The two halves of the union query the father and the
// mother the same way, and a blank HN matches no row.
void THealthCheckPersonLogic::fillParentsHistory()
{
    if (m_visit.isEmpty()) return;
    const QString father = m_visit.value("father_hn").toString().trimmed();
    const QString mother = m_visit.value("mother_hn").toString().trimmed();
    const DataPacket p = Kevra_GetDataSet(
        QStringLiteral("select d.healthcheck_field from clinicmember m join healthcheck_dx d on d.clinic = m.clinic"
                       " and d.parent_type = 'PARENT' where m.hn = ? and m.hn <> ''"
                       " union all select d.healthcheck_field from clinicmember m join healthcheck_dx d"
                       " on d.clinic = m.clinic and d.parent_type = 'PARENT' where m.hn = ? and m.hn <> ''"),
        {father, mother});
    // When neither parent belongs to a mapped clinic, the "nk" flag is set to N and the "yn" flag
    // to Y.
    if (p.rowCount() == 0) {
        put("family_mathor_nk", "N");
        put("family_mathor_yn", "Y");
    }
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString field = p.value(r, 0).toString().trimmed();
        // Only a parents' disease column of the questionnaire; anything else the mapping
        // names is skipped rather than written into some other column.
        if (IsFamilyHistoryColumn(field, false)) put(field, "Y");
    }
    // This runs last and overrides the flags above. With both HNs blank, the query returns no
    // rows, so the pair first becomes N/Y and then ends as Y/N.
    if (father.isEmpty() && mother.isEmpty()) {
        put("family_mathor_nk", "Y");
        put("family_mathor_yn", "N");
    }
}

// Looks up each sibling's clinics in the 'SISTER' mapping, one query per sibling, and ticks each
// sibling-history column that the mapping names.
void THealthCheckPersonLogic::fillSiblingsHistory()
{
    bool any = false;
    for (int r = 0; r < m_siblings.recordCount(); ++r) {
        const QString hn = m_siblings.valueAt(r, m_siblings.fieldIndex("hn")).toString();
        const DataPacket p = Kevra_GetDataSet(
            QStringLiteral("select d.healthcheck_field from clinicmember m join healthcheck_dx d on d.clinic = m.clinic"
                           " and d.parent_type = 'SISTER' where m.hn = ?"),
            {hn});
        for (int i = 0; i < p.rowCount(); ++i) {
            const QString field = p.value(i, 0).toString().trimmed();
            if (!IsFamilyHistoryColumn(field, true)) continue;
            put(field, "Y");
            any = true;
        }
    }
    // The "nk"/"yn" pair is written only when no column was ticked. With siblings found it becomes
    // N/Y; with none it becomes Y/N.
    if (any) return;
    const bool siblings = m_siblings.recordCount() > 0;
    put("family_sistor_nk", siblings ? "N" : "Y");
    put("family_sistor_yn", siblings ? "Y" : "N");
}

void THealthCheckPersonLogic::fillLabResults()
{
    // Column 2 is the mapped questionnaire field and column 3 the result. Only lab items with a
    // mapped code above 0 are returned.
    const DataPacket p =
        Kevra_GetDataSet(QStringLiteral(" select h.vn, h.hn, c.lab_field, r.lab_order_result from lab_head h"
                                        " left outer join lab_order r on r.lab_order_number = h.lab_order_number"
                                        " left outer join healthcheck_lab c on c.lab_items_code = r.lab_items_code"
                                        " where h.vn = ? and c.lab_items_code > 0 "),
                         {VN});
    // The notes are cleared each run, so they name only the results from the latest fill.
    m_labNotes.clear();
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString field = p.value(r, 2).toString().trimmed();
        // The mapping names a column by data: only the questionnaire's laboratory columns.
        if (!IsHealthCheckLabColumn(field)) continue;
        const QString result = p.value(r, 3).toString();
        // A result longer than the questionnaire's column (results are kept up to 250
        // characters) is left out and named, so the other results are still filled.
        const int size = columnSize(field);
        // A size of 0 means there is no limit. For example, a 30-character result for a column
        // sized 20 is noted as "30" against "20" and is not written.
        if (size > 0 && result.size() > size) {
            const HealthCheckField* f = FindHealthCheckField(field);
            m_labNotes << QStringLiteral("ผล LAB \"%1\" ไม่ได้ใส่ในแบบฟอร์ม (%2): ผลยาว %3 ตัวอักษร "
                                         "ช่องนี้เก็บได้ %4 ตัวอักษร")
                              .arg(result.trimmed(), f ? f->caption : field)
                              .arg(result.size())
                              .arg(size);
            continue;
        }
        put(field, result);
    }
    // For each of lab1_1_1 to lab1_3_1, the matching _2 column is set to N when the _1 column
    // holds text and to Y when it is blank.
    for (int i = 1; i <= 3; ++i) {
        const bool have = !m_record.value(QStringLiteral("lab1_%1_1").arg(i)).toString().trimmed().isEmpty();
        put(QStringLiteral("lab1_%1_2").arg(i), have ? "N" : "Y");
    }
}

bool THealthCheckPersonLogic::isChecked(const QString& field) const
{
    // Only the exact text "Y" counts as ticked. Null, "N" or any other cleared text shows as
    // unticked.
    return m_record.value(field).toString() == QLatin1String("Y");
}

void THealthCheckPersonLogic::setChecked(const QString& field, bool on)
{
    // The cleared text comes from the field list; a field that is not listed uses "N".
    const HealthCheckField* f = FindHealthCheckField(field);
    const QString cleared = f ? f->cleared : QStringLiteral("N");
    const QVariant now = m_record.value(field);
    if (!on && now.isNull()) return;  // a null shows as cleared and stays null
    const QString want = on ? QStringLiteral("Y") : cleared;
    // Writes only on a real change, or to replace a null with "Y". This keeps an unchanged form
    // from putting the row into edit state.
    if (now.toString() != want || now.isNull()) put(field, want);
}

QVariant THealthCheckPersonLogic::answer(const QString& field) const { return m_record.value(field); }

int THealthCheckPersonLogic::columnSize(const QString& field) const
{
    // Returns 0 when the field is not in the row or is not a string column, so those answers are
    // never length-checked.
    const int i = m_record.fieldIndex(field);
    if (i < 0) return 0;
    const FieldDef& f = m_record.fields()[i];
    return f.type == FieldType::String ? f.size : 0;
}

std::optional<ValidationProblem> THealthCheckPersonLogic::checkAnswer(const QString& field, const QString& caption,
                                                                      const QString& typed) const
{
    const int size = columnSize(field);
    // For example, with a column size of 10 and 12 typed characters, the problem names 12 and 10.
    // A caption's line breaks become spaces in the message.
    if (size <= 0 || typed.size() <= size) return std::nullopt;
    return ValidationProblem{field, QStringLiteral("\"%1\" ยาว %2 ตัวอักษร บันทึกได้ไม่เกิน %3 ตัวอักษร")
                                        .arg(QString(caption).replace(QLatin1String("\r\n"), QLatin1String(" ")))
                                        .arg(typed.size())
                                        .arg(size)};
}

void THealthCheckPersonLogic::setAnswer(const QString& field, const QVariant& value)
{
    const QVariant now = m_record.value(field);
    // A null answer is left null when the control gives empty text. An equal non-null value is
    // also not written again.
    if (now.isNull() && value.toString().isEmpty()) return;
    if (now.toString() == value.toString() && !now.isNull()) return;
    put(field, value);
}

void THealthCheckPersonLogic::save()
{
    // These checks run before anything is written. Each failure throws with the leading-space
    // texts.
    if (!HNExists(m_record.value("hn").toString())) throw DataError(QStringLiteral(" HN Not Found"));
    if (!VNExists(VN)) throw DataError(QStringLiteral(" VN Not Found"));
    // A row with no id yet (0) gets the next serial number just before it is applied.
    if (clinic::IsEditing(m_record) && m_record.value("healthcheck_id").toInt() == 0)
        m_record.setValue("healthcheck_id", GetSerialNumber(QStringLiteral("healthcheck_id")));
    clinic::PostPending(m_record);
    try {
        clinic::ApplyInOneTransaction(
            {{&m_record, kApply + QLatin1Char('"') + EscapeSQLString(VN) + QLatin1Char('"')}});
    } catch (const DataError&) {
        // If this row was new and the visit now has a row anyway, the error is replaced by one
        // that asks the user to reopen the form. Any other failure is rethrown unchanged.
        if (!m_hadRecord && GetSQLData(QStringLiteral("select count(*) from healthcheck where vn=?"), {VN}).toInt() > 0)
            throw DataError(QStringLiteral("This visit already has a health-check record (saved from another "
                                           "workstation); close and open it again"));
        throw;
    }
    // From here on, the row counts as stored. Later saves are then not reported as duplicates, and
    // remove() is allowed.
    m_hadRecord = true;
}

void THealthCheckPersonLogic::remove()
{
    // A row that was never stored has nothing to delete.
    if (!m_hadRecord) return;
    // Pending edits are cancelled first, so the delete applies to the row as stored.
    if (clinic::IsEditing(m_record)) m_record.cancel();
    m_record.remove();
    try {
        clinic::ApplyInOneTransaction(
            {{&m_record, kApply + QLatin1Char('"') + EscapeSQLString(VN) + QLatin1Char('"')}});
    } catch (...) {
        // On failure, the local delete is undone so the row stays on screen, and the error is
        // passed on.
        m_record.cancelUpdates();
        throw;
    }
    m_hadRecord = false;
}
