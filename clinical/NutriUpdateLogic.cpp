#include "clinical/NutriUpdateLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"

TNutriUpdateLogic::Found TNutriUpdateLogic::search(const QString& cid)
{
    clear();
    const QString typed = cid.trimmed();
    if (typed.size() <= 12 || !CheckCID(typed)) return Found::CidError;
    m_person.setData(Kevra_GetDataSet(
        QStringLiteral("select cid, hn, concat_ws(' ', pname, fname, lname) as patient_name from patient where cid = ?"
                       " limit 1"),
        {UnformatCID(typed)}));
    if (m_person.isEmpty()) return Found::NoPerson;
    m_hn = m_person.value("hn").toString();
    m_visits.setData(Kevra_GetDataSet(
        QStringLiteral("select vn, vstdate, bw, height from opdscreen where hn = ? order by vstdate"), {m_hn}));
    if (m_visits.isEmpty()) return Found::NoVisit;
    return Found::Loaded;
}

int TNutriUpdateLogic::apply()
{
    if (m_hn.isEmpty() || !m_visits.active()) return 0;
    clinic::PostPending(m_visits);
    const int changes = m_visits.changeCount();
    if (changes == 0) return 0;
    clinic::ApplyInOneTransaction(
        {{&m_visits, QStringLiteral("select vn,vstdate,bw,height from opdscreen  where hn=\"") + EscapeSQLString(m_hn) +
                         QStringLiteral("\" order by vstdate")}});
    return changes;
}

void TNutriUpdateLogic::clear()
{
    m_person.setData(DataPacket());
    m_visits.setData(DataPacket());
    m_hn.clear();
}
