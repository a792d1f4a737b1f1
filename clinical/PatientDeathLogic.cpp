/*
 * Database work behind the death register. PatientDeathListLogic::load fills the list's rows with
 * patients whose date of death falls in a range. PatientDeathEditLogic::load reads one HN's
 * details and death row and keeps the window's choices as plain texts. save maps those texts back
 * to ids and positions, then writes the patient's death flags, the death row and the person_death
 * copy in one transaction. load must run first, because every other method works on the m_hn and
 * m_death it sets.
 */
#include "clinical/PatientDeathLogic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

#include <cmath>

namespace {
// Small helpers: one returns a single query value as text, and column returns the first column of
// every row of a query.
QString text(const QVariant& v) { return v.toString(); }
QString one(const char* sql, const QVariantList& params) { return GetSQLData(QLatin1String(sql), params).toString(); }
QStringList column(const char* sql)
{
    QStringList list;
    const DataPacket p = Kevra_GetDataSet(QLatin1String(sql));
    for (int r = 0; r < p.rowCount(); ++r) list << p.value(r, 0).toString();
    return list;
}
}  // namespace

// between includes both ends. The left join on death keeps patients with no death row, with an
// empty death_number. A patient with several death rows appears once per row.
void PatientDeathListLogic::load(const QDate& from, const QDate& to)
{
    m_rows.setData(Kevra_GetDataSet(
        QStringLiteral("select d.death_number, p.hn, concat(p.pname,p.fname,\"  \",p.lname) as ptname, p.birthday, "
                       "p.deathday, r.name1 as name504, i.name as icdname from patient p "
                       "left outer join rpt_504_name r on r.id=p.death_code504 "
                       "left outer join icd101 i on i.code=p.death_diag "
                       "left outer join death d on d.hn=p.hn "
                       "where p.deathday between ? and ? order by p.deathday, p.hn"),
        {from, to}));
}

// A row stores the place as the text of its position: "0" for the first entry, "2" for the third.
QStringList PatientDeathEditLogic::places()
{
    return {QStringLiteral("ไม่ระบุ"), QStringLiteral("ในสถานพยาบาล"), QStringLiteral("นอกสถานพยาบาล")};
}

// A row stores the source as its position plus one, so the third entry is stored as 3.
QStringList PatientDeathEditLogic::sources()
{
    return {QStringLiteral("ไม่ระบุ"), QStringLiteral("หนังสือรับรองการตาย"), QStringLiteral("ใบมรณบัตร"),
            QStringLiteral("สำรวจ")};
}

QStringList PatientDeathEditLogic::causeGroups() const { return column("select name1 from rpt_504_name order by id"); }

QStringList PatientDeathEditLogic::newbornCauses() const
{
    return column("select name from newborn_death_cuase order by name");
}

// The query's columns map onto Patient's member order. Column 0 gives name, column 10 (cardno)
// gives cid, columns 1 and 2 give sex and sexName, and columns 3 to 9 give the rest in order.
void PatientDeathEditLogic::load(const QString& hn, const QDate& today)
{
    m_hn = hn;
    const DataPacket p = Kevra_GetDataSet(
        QStringLiteral("select concat(p.pname,p.fname,\"  \",p.lname) as name, p.sex, s.name as sexname, "
                       "o.name as occname, n.name as natname, m.name as marryname, p.fathername, p.fatherlname, "
                       "p.mathername, p.motherlname, c.cardno from patient p "
                       "left outer join sex s on s.code=p.sex "
                       "left outer join occupation o on o.occupation=p.occupation "
                       "left outer join nationality n on n.nationality=p.nationality "
                       "left outer join marrystatus m on m.code=p.marrystatus "
                       "left outer join ptcardno c on c.hn=p.hn and c.cardtype=\"01\" where p.hn=?"),
        {hn});
    // Reset first, so an unknown HN leaves every field empty. An empty sex code then still allows
    // pregnancy.
    patient = {};
    if (p.rowCount() > 0) {
        const auto v = [&](int c) { return text(p.value(0, c)); };
        patient = {v(0), v(10), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)};
    }
    // All of the patient's death rows are fetched in death_id order; the first one is the row that
    // is shown and edited.
    m_death.setData(Kevra_GetDataSet(QStringLiteral("select * from death where hn=? order by death_id"), {hn}));
    m_found = !m_death.isEmpty();
    causeGroup = placeText = sourceText = newbornCause = QString();
    if (m_found) {
        m_death.first();
        // The row stays in edit state, so bound widgets and setWeeks can write into it without a
        // further edit call.
        m_death.edit();
        // The cause group is looked up by id. When the id matches nothing, the free text save
        // stored in death_cause_text is shown instead.
        causeGroup = one("select name1 from rpt_504_name where id=?", {m_death.value(QStringLiteral("death_cause"))});
        if (causeGroup.isEmpty()) causeGroup = text(m_death.value(QStringLiteral("death_cause_text")));
        // A stored "1" gives the second place. An empty or non-numeric value gives position 0, and
        // a value out of range gives an empty text. A null place is then cleared, so it shows
        // nothing rather than the first entry.
        placeText = places().value(text(m_death.value(QStringLiteral("death_place"))).toInt(), QString());
        if (m_death.value(QStringLiteral("death_place")).isNull()) placeText.clear();
        const QVariant source = m_death.value(QStringLiteral("death_source"));
        // Stored sources 1 to 4 map to positions 0 to 3. A 0 or a value out of range yields an
        // empty text, which validate refuses.
        if (!source.isNull()) sourceText = sources().value(source.toInt() - 1);
        newbornCause = one("select name from newborn_death_cuase where newborn_death_cause_id=?",
                           {m_death.value(QStringLiteral("newborn_death_cause_id"))});
    } else {
        // A new row gets the HN, today as the date of death and the highest register number plus
        // one. While the table has no numbers, death_number is left unset.
        m_death.append();
        m_death.setValue(QStringLiteral("hn"), hn);
        m_death.setValue(QStringLiteral("death_date"), today);
        const QVariant top = GetSQLData(QStringLiteral("select max(death_number) from death"));
        if (!top.isNull()) m_death.setValue(QStringLiteral("death_number"), top.toLongLong() + 1);
    }
    // Patients with sex code "1" always get nopreg "N".
    if (!pregnancyAllowed()) m_death.setValue(QStringLiteral("nopreg"), QStringLiteral("N"));
}

// The admission must exist and the query also requires this HN, so another patient's AN or an
// empty discharge date gives an invalid date.
QDate PatientDeathEditLogic::admissionDischarge(const QString& an) const
{
    if (!ANExists(an)) return {};
    return GetSQLData(QStringLiteral("select dchdate from ipt where an=? and hn=?"), {an, m_hn}).toDate();
}

QString PatientDeathEditLogic::icd10Name(const QString& code) const { return GetICD10Name(code.trimmed()); }

QString PatientDeathEditLogic::ageTextAt(const QDate& date) const { return GetAgeTextAt(m_hn, date); }

bool PatientDeathEditLogic::anExists(const QString& an) const { return ANExists(an.trimmed()); }

// Accepts 0 to 1000. "-1" or "abc" is refused with the typed text in the message, and 12.5 rounds
// to 13. Empty text writes a null, which clears wpreg.
std::optional<ValidationProblem> PatientDeathEditLogic::setWeeks(const QString& typed)
{
    const QString t = typed.trimmed();
    QVariant weeks;
    if (!t.isEmpty()) {
        bool ok = false;
        const double value = t.toDouble(&ok);
        if (!ok || value < 0 || value > 1000)
            return ValidationProblem{QStringLiteral("WeeksEdit"),
                                     QStringLiteral("อายุครรภ์ต้องเป็นตัวเลขจำนวนสัปดาห์: ") + t};
        weeks = static_cast<int>(std::lround(value));
    }
    if (m_death.state() == ClientDataSet::State::Browse) m_death.edit();
    m_death.setValue(QStringLiteral("wpreg"), weeks);
    return std::nullopt;
}

QString PatientDeathEditLogic::weeksText() const { return text(m_death.value(QStringLiteral("wpreg"))); }

// Read again from the card table at save time, not taken from the patient.cid loaded with the
// window.
QString PatientDeathEditLogic::citizenNumber() const
{
    return UnformatCID(one("select cardno from ptcardno where hn=? and cardtype=\"01\"", {m_hn}).trimmed());
}

// Checked in this order: HN, cause group, first diagnosis with a known ICD-10 name, place, source,
// an AN that must exist when given, and a register number not used by another HN. Rows of the same
// HN do not count as a clash.
std::optional<ValidationProblem> PatientDeathEditLogic::validate() const
{
    const auto v = [&](const char* f) { return text(m_death.value(QLatin1String(f))).trimmed(); };
    if (!HNExists(m_hn)) return ValidationProblem{QStringLiteral("HNEdit"), QStringLiteral("Invalid HN")};
    if (causeGroup.trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("CauseCombo"), QStringLiteral("Invalid Cause data")};
    if (v("death_diag_1").isEmpty() || GetICD10Name(v("death_diag_1")).isEmpty())
        return ValidationProblem{QStringLiteral("death_diag_1"), QStringLiteral("Invalid diagnosis data")};
    if (placeText.trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("PlaceCombo"), QStringLiteral("Invalid place")};
    if (sourceText.trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("SourceCombo"), QStringLiteral("Invalid source")};
    if (!v("an").isEmpty() && !ANExists(v("an")))
        return ValidationProblem{QStringLiteral("an"), QStringLiteral("Invalid AN")};
    if (!v("death_number").isEmpty() &&
        GetSQLData(QStringLiteral("select count(*) from death where death_number=? and hn<>?"),
                   {v("death_number"), m_hn})
                .toLongLong() > 0)
        return ValidationProblem{QStringLiteral("death_number"),
                                 QStringLiteral("เลขทะเบียน ") + v("death_number") + QStringLiteral(" มีผู้ใช้แล้ว")};
    return std::nullopt;
}

// Runs validate again and throws its message. So a direct call refuses the same data the window's
// validate would.
int PatientDeathEditLogic::save(QStringList* warnings)
{
    if (const auto problem = validate()) throw DataError(problem->message);
    if (m_death.state() == ClientDataSet::State::Browse) m_death.edit();
    // Choice texts are turned back into stored values. A typed cause group not in the list gives
    // an empty id, so death_cause is null and only the text is kept. An unmatched newborn cause
    // stores 0.
    const QString causeId = one("select id from rpt_504_name where name1=?", {causeGroup.trimmed()});
    const QVariant newborn = GetSQLData(
        QStringLiteral("select newborn_death_cause_id from newborn_death_cuase where name=?"), {newbornCause});
    const QString cid = citizenNumber();
    m_cidValid = CheckCID(cid);
    m_death.setValue(QStringLiteral("death_cause_text"), causeGroup);
    m_death.setValue(QStringLiteral("death_cause"), causeId.isEmpty() ? QVariant() : QVariant(causeId));
    // indexOf gives -1 for a typed place not in the list, stored as "-1". load then shows an empty
    // place for it.
    m_death.setValue(QStringLiteral("death_place"), QString::number(places().indexOf(placeText)));
    m_death.setValue(QStringLiteral("death_source"), sources().indexOf(sourceText) + 1);
    m_death.setValue(QStringLiteral("newborn_death_cause_id"), newborn.isNull() ? 0 : newborn.toInt());
    m_death.setValue(QStringLiteral("cid"), cid);
    // nopreg stays "Y" only when pregnancy is allowed and the box was ticked; every other value
    // becomes "N".
    if (!pregnancyAllowed() || text(m_death.value(QStringLiteral("nopreg"))) != QLatin1String("Y"))
        m_death.setValue(QStringLiteral("nopreg"), QStringLiteral("N"));
    m_death.setValue(QStringLiteral("last_update"), Clock::instance().today());
    // A new row draws its death_id from the serial counter; an existing row keeps its id.
    if (IsEmptyKey(m_death.value(QStringLiteral("death_id"))))
        m_death.setValue(QStringLiteral("death_id"), GetSerialNumber(QStringLiteral("death_id")));
    m_death.post();
    const int deathId = m_death.value(QStringLiteral("death_id")).toInt();

    // The person lookup runs before the transaction. With several person rows for the same citizen
    // number, the user is warned and the lowest person_id gets the copy.
    QVariant personId;
    if (m_cidValid) {
        const qlonglong persons =
            GetSQLData(QStringLiteral("select count(*) from person where cid=?"), {cid}).toLongLong();
        if (persons > 1 && warnings)
            *warnings << QStringLiteral("คำเตือน ผู้ป่วยมีรายการในตาราง Person มากกว่า 1 ฑRecord");
        personId =
            GetSQLData(QStringLiteral("select person_id from person where cid=? order by person_id limit 1"), {cid});
    }

    // The patient row, the death row and the person_death copy are applied inside one
    // InMainTransaction call. A missing patient row throws before any of them is applied.
    InMainTransaction([&] {
        ClientDataSet pt;
        const QString ptSelect = QStringLiteral("select * from patient where hn=") + Quoted(m_hn);
        pt.setData(Kevra_GetDataSet(ptSelect));
        if (pt.isEmpty()) throw DataError(QStringLiteral("Invalid HN"));
        pt.edit();
        pt.setValue(QStringLiteral("deathday"), m_death.value(QStringLiteral("death_date")));
        pt.setValue(QStringLiteral("death"), QStringLiteral("Y"));
        pt.setValue(QStringLiteral("death_code504"), causeId.isEmpty() ? QVariant() : QVariant(causeId));
        pt.setValue(QStringLiteral("death_diag"), m_death.value(QStringLiteral("death_diag_1")));
        pt.post();
        ApplyOrThrow(pt, ptSelect, QStringLiteral("patient"));
        ApplyOrThrow(m_death, QStringLiteral("select * from death where hn=") + Quoted(m_hn), QStringLiteral("death"));
        if (!personId.isNull()) {
            const QString pdSelect =
                QStringLiteral("select * from person_death where person_id = ") + Quoted(personId.toString());
            ClientDataSet copy;
            copy.setData(Kevra_GetDataSet(pdSelect));
            if (copy.isEmpty())
                copy.append();
            else
                copy.edit();
            // The whole death row is copied into person_death, then person_id is set to the person
            // found above.
            CopyRecord(m_death, copy, true);
            copy.setValue(QStringLiteral("person_id"), personId);
            copy.post();
            ApplyOrThrow(copy, pdSelect, QStringLiteral("person_death"));
        }
    });
    // The row is reopened for editing, so the window can change and save it again without
    // reloading.
    m_found = true;
    m_death.edit();
    return deathId;
}

// person_death rows are deleted first, because the subquery finds them through this HN's death
// rows. Rows are also matched by hn. The patient's four death columns are then set back to NULL.
void PatientDeathEditLogic::remove()
{
    InMainTransaction([&] {
        Kevra_GetDataSet(QStringLiteral("delete from person_death where death_id in (select death_id from death "
                                        "where hn=?) or hn=?"),
                         {m_hn, m_hn});
        Kevra_GetDataSet(QStringLiteral("delete from death where hn=?"), {m_hn});
        Kevra_GetDataSet(QStringLiteral("update patient set deathday=NULL, death=NULL, death_code504=NULL, "
                                        "death_diag=NULL where hn=?"),
                         {m_hn});
    });
    m_found = false;
}
