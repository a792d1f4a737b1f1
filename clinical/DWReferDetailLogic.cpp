/*
 * Prepares and stores one patient referral on the DW server. startFromHN finds the local person by
 * HN, opens a person row and a referral row keyed by a freshly made GUID, and copies the person's
 * details and the referral defaults into them. The form then fills in the chosen codes and calls
 * save, which posts both rows and applies their change logs in one DW transaction. The choice
 * lists come from DW lookup tables, except facilities, which reads the local hospcode table.
 */
#include "clinical/DWReferDetailLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/Clock.h"

namespace {
// Wraps the value in double quotes after the data module has escaped it, for building the SQL
// text.
QString q(TKevraDM& dm, const QString& v) { return QLatin1Char('"') + dm.EscapeSQLString(v) + QLatin1Char('"'); }
}  // namespace

// Reads the id and name columns by field name from every returned row, keeping the server's order
// and turning both values into strings.
DWReferDetailLogic::Choices DWReferDetailLogic::pairs(const QString& sql, const char* id, const char* name) const
{
    Choices out;
    const DataPacket p = m_dm.GetDataSetDW(sql);
    for (int r = 0; r < p.rowCount(); ++r)
        out.append({p.value(r, QString::fromLatin1(id)).toString(), p.value(r, QString::fromLatin1(name)).toString()});
    return out;
}

DWReferDetailLogic::Choices DWReferDetailLogic::causes() const
{
    return pairs(QStringLiteral("select * from dw_refer_person_refer_cause"), "person_refer_cause_id",
                 "person_refer_cause_name");
}
DWReferDetailLogic::Choices DWReferDetailLogic::points() const
{
    return pairs(QStringLiteral("select * from dw_refer_person_refer_point"), "person_refer_point_id",
                 "person_refer_point_name");
}
DWReferDetailLogic::Choices DWReferDetailLogic::types() const
{
    return pairs(QStringLiteral("select * from dw_refer_person_refer_type"), "person_refer_type_id",
                 "person_refer_type_name");
}
DWReferDetailLogic::Choices DWReferDetailLogic::pttypes() const
{
    return pairs(QStringLiteral("select * from pttype"), "pttype", "name");
}
DWReferDetailLogic::Choices DWReferDetailLogic::facilities() const
{
    Choices out;
    const DataPacket p = m_dm.Kevra_GetDataSet(
        QStringLiteral("select hospcode,concat(hospcode,\" \",hosptype,\" \",name) as hospname from hospcode "
                       "order by hospcode"));
    // The columns are read by position: 0 is the code and 1 is the combined text.
    for (int r = 0; r < p.rowCount(); ++r) out.append({p.value(r, 0).toString(), p.value(r, 1).toString()});
    return out;
}

void DWReferDetailLogic::startFromHN(const QString& hn)
{
    // The HN leads to a person through the shared cid. A patient with no matching person gives a
    // null, which converts to 0 and is refused below.
    const int personId = GetSQLData(QStringLiteral("select person_id  from patient pt left outer join person p on "
                                                   "(p.cid=pt.cid) where pt.hn=") +
                                    q(m_dm, hn.trimmed()))
                             .toInt();
    if (personId <= 0) throw DataError(QStringLiteral("Invalid cid person"));
    const DataPacket found = m_dm.Kevra_GetDataSet(
        QStringLiteral("select * from person p  left outer join person_address a on (p.person_id=a.person_id)   "
                       "where p.person_id = ") +
        QString::number(personId) + QStringLiteral(" and (p.death is null or p.death<>\"Y\")"));
    // The query leaves out dead persons, so a dead person ends here, like one with a blank cid.
    if (found.rowCount() == 0 || found.value(0, QStringLiteral("cid")).toString().trimmed().isEmpty())
        throw DataError(QStringLiteral("Invalid cid"));
    auto cell = [&](const char* f) { return found.value(0, QString::fromLatin1(f)); };
    const QString code = LocalHospitalCode();
    // With a freshly made guid, both queries below are expected to return no row, so both sets
    // take the append branch.
    const QString guid = GetNewGUID();

    // The SQL is kept because save passes it to UpdateDeltaDW together with the set's delta.
    m_personSql = QStringLiteral("select * from dw_refer_person where person_guid=") + q(m_dm, guid);
    m_person.setData(m_dm.GetDataSetDW(m_personSql));
    if (m_person.isEmpty()) {
        m_person.append();
        m_person.setValue(QStringLiteral("person_guid"), guid);
        m_person.setValue(QStringLiteral("hospcode"), code);
    } else {
        m_person.edit();
    }
    // These fields are copied from the joined person and address row; the names are the same on
    // both sides.
    for (const char* f : {"cid", "pname", "fname", "lname", "birthdate", "addrpart", "moopart", "tmbpart", "amppart",
                          "chwpart", "drug_allergy", "pttype"})
        m_person.setValue(QString::fromLatin1(f), cell(f));

    m_referSql = QStringLiteral("select * from dw_refer_person_refer  where person_guid=") + q(m_dm, guid);
    m_refer.setData(m_dm.GetDataSetDW(m_referSql));
    if (m_refer.isEmpty()) {
        m_refer.append();
        m_refer.setValue(QStringLiteral("person_guid"), guid);
        // The DW key counter: two units registering at once never share an id.
        m_refer.setValue(QStringLiteral("person_refer_id"), m_dm.GetSerialNumberDW(QStringLiteral("person_refer_id")));
    } else {
        m_refer.edit();
    }
    // The referral's date and time are taken when it is started, not when it is saved.
    const QDateTime now = Clock::instance().now();
    m_refer.setValue(QStringLiteral("refer_date"), now.date());
    m_refer.setValue(QStringLiteral("refer_time"), now.time());
    m_refer.setValue(QStringLiteral("cid"), cell("cid"));
    m_refer.setValue(QStringLiteral("refer_from_hospcode"), code);
    m_refer.setValue(QStringLiteral("person_refer_status_id"), 1);
    m_refer.setValue(QStringLiteral("refer_staff_name"), CurrentUserName);
}

void DWReferDetailLogic::save()
{
    // started() is true only after startFromHN has filled the person set.
    if (!started()) throw DataError(QStringLiteral("Invalid cid person"));
    // Pending edits are posted first so that the deltas sent below contain them.
    for (ClientDataSet* ds : {&m_person, &m_refer})
        if (ds->state() != ClientDataSet::State::Browse) ds->post();
    Connection& dw = m_dm.DWConnection();
    dw.begin();
    try {
        // The change logs are merged only after the commit: a rolled-back save keeps both
        // rows pending, so saving again sends them whole.
        if (m_dm.UpdateDeltaDW(m_person.delta(), m_personSql) > 0 ||
            m_dm.UpdateDeltaDW(m_refer.delta(), m_referSql) > 0)
            throw DataError(QStringLiteral("บันทึกการส่งตัวไม่สำเร็จ: ") + RecordChangedMessage());
        dw.commit();
        m_person.mergeChangeLog();
        m_refer.mergeChangeLog();
    } catch (...) {
        try {
            // Errors from the rollback are swallowed so that the exception rethrown is the
            // original one.
            dw.rollback();
        } catch (...) {}
        // Back to editing, as before the save: the user can correct the referral and save again.
        for (ClientDataSet* ds : {&m_person, &m_refer})
            if (ds->state() == ClientDataSet::State::Browse && !ds->isEmpty()) ds->edit();
        throw;
    }
}
