/*
 * Loads, checks, saves and deletes the readmit row keyed by an admission number, and lists the
 * patient's earlier discharged admissions that the row may point to. open must run first: it
 * stores the AN and HN that validate, save and remove use, and it puts the record into edit or
 * append state. save runs validate itself before writing, so an invalid status-3 record is refused
 * even if the caller did not validate.
 */
#include "clinical/ReAdmitLogic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/Clock.h"

QStringList ReAdmitLogic::types() const
{
    QStringList list;
    const DataPacket p = Kevra_GetDataSet(QStringLiteral("select name from readmit_type order by name"));
    for (int r = 0; r < p.rowCount(); ++r) list << p.value(r, 0).toString();
    return list;
}

void ReAdmitLogic::open(const QString& an, const QString& hn)
{
    m_an = an;
    m_hn = hn;
    m_record.setData(Kevra_GetDataSet(QStringLiteral("select * from readmit where an_admit=?"), {an}));
    // An empty result means this AN has no readmit row yet, so found() is false and a blank row is
    // appended.
    m_found = !m_record.isEmpty();
    if (m_found) {
        m_record.edit();
    } else {
        m_record.append();
        m_record.setValue(QStringLiteral("an_admit"), an);
        m_record.setValue(QStringLiteral("status"), QStringLiteral("1"));
    }
    // Recorder and time are stamped on each open, before any user edit. They reach the table only
    // if the record is saved.
    m_record.setValue(QStringLiteral("loginname"), CurrentLoginName);
    m_record.setValue(QStringLiteral("save_date"), Clock::instance().now());
    // Same HN, discharged (dchstts set), with a discharge date strictly before this admission's
    // registration date, newest discharge first. The HN is the first parameter and the AN the
    // second.
    m_earlier.setData(Kevra_GetDataSet(
        QStringLiteral("select ipt.an, ipt.dchdate as Disc, st.pdx, i.name as Pdx_name, ipt.regdate as Admit, "
                       "ipt.ward, ipt.dch_doctor as rxdoctor, ipt.regtime, ipt.dchtime, ipt.pttype from ipt "
                       "left outer join an_stat st on st.an=ipt.an left outer join icd101 i on i.code=st.pdx "
                       "where ipt.hn=? and ipt.dchstts is not null and ipt.dchdate < (select regdate from ipt "
                       "where an=?) order by ipt.dchdate desc"),
        {hn, an}));
}

void ReAdmitLogic::takeEarlier()
{
    // With no earlier admissions there is nothing to take, and last_an keeps its value.
    if (m_earlier.isEmpty()) return;
    if (m_record.state() == ClientDataSet::State::Browse) m_record.edit();
    m_record.setValue(QStringLiteral("last_an"), m_earlier.value(QStringLiteral("an")));
}

std::optional<ValidationProblem> ReAdmitLogic::validate(const QString& type) const
{
    if (!ANExists(m_an)) return ValidationProblem{QStringLiteral("an_admit"), QStringLiteral("Invalid AN")};
    // Statuses other than "3" pass as soon as the AN exists. Last AN and type are not checked for
    // them.
    if (m_record.value(QStringLiteral("status")).toString() != QLatin1String("3")) return std::nullopt;
    const QString last = m_record.value(QStringLiteral("last_an")).toString().trimmed();
    // The last AN must exist, differ from this AN, belong to the same HN and be discharged on or
    // before this admission's registration date. For example, a discharge on the same day as this
    // registration counts 1 and passes; a discharge one day later counts 0 and fails.
    const bool earlier =
        ANExists(last) && last != m_an &&
        GetSQLData(QStringLiteral("select count(*) from ipt l, ipt t where l.an=? and t.an=? and l.hn=t.hn and "
                                  "l.dchdate is not null and l.dchdate <= t.regdate"),
                   {last, m_an})
                .toLongLong() > 0;
    if (!earlier) return ValidationProblem{QStringLiteral("last_an"), QStringLiteral(" Invalid Last AN")};
    if (type.trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("TypeCombo"), QStringLiteral(" Invalid Readmit Type AN")};
    return std::nullopt;
}

void ReAdmitLogic::save(const QString& type)
{
    // A failed check becomes a DataError carrying the problem's message, so nothing is posted or
    // written.
    if (const auto problem = validate(type)) throw DataError(problem->message);
    if (m_record.state() == ClientDataSet::State::Browse) m_record.edit();
    // Only a re-admission takes the type; an earlier admission chosen for the other kinds
    // is kept as chosen.
    if (m_record.value(QStringLiteral("status")).toString() == QLatin1String("3"))
        m_record.setValue(QStringLiteral("retype"), type.trimmed());
    // post ends the local edit. The transaction then writes the row to readmit, selected by this
    // AN.
    m_record.post();
    InMainTransaction([&] {
        ApplyOrThrow(m_record, QStringLiteral("select * from readmit where an_admit=") + Quoted(m_an),
                     QStringLiteral("readmit"));
    });
    // After a successful save the row exists, so the window's delete button will remove it.
    m_found = true;
}

void ReAdmitLogic::remove()
{
    Kevra_GetDataSet(QStringLiteral("delete from readmit where an_admit=?"), {m_an});
    m_found = false;
}
