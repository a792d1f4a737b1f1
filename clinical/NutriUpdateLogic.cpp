/*
 * Finds a patient by citizen number, loads the weight and height of every visit into an editable
 * dataset, and writes the corrections back. search always clears first and fills m_person and then
 * m_visits, stopping at the first step that finds nothing. apply relies on that state: it needs
 * the HN that search stored and an active visits dataset. It posts any pending grid edit, checks
 * the changed values, and only then writes. clear resets both datasets and the HN.
 */
#include "clinical/NutriUpdateLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"

TNutriUpdateLogic::Found TNutriUpdateLogic::search(const QString& cid)
{
    clear();
    const QString typed = cid.trimmed();
    // Anything of 12 characters or fewer after trimming is refused before CheckCID runs, so a
    // short entry never reaches the database.
    if (typed.size() <= 12 || !CheckCID(typed)) return Found::CidError;
    m_person.setData(Kevra_GetDataSet(
        QStringLiteral("select cid, hn, concat_ws(' ', pname, fname, lname) as patient_name from patient where cid = ?"
                       " limit 1"),
        {UnformatCID(typed)}));
    // An unknown citizen number leaves m_hn empty, which is what makes a later apply return 0.
    if (m_person.isEmpty()) return Found::NoPerson;
    m_hn = m_person.value("hn").toString();
    // Visits come in date order, which is the order the grid shows them.
    m_visits.setData(Kevra_GetDataSet(
        QStringLiteral("select vn, vstdate, bw, height from opdscreen where hn = ? order by vstdate"), {m_hn}));
    if (m_visits.isEmpty()) return Found::NoVisit;
    return Found::Loaded;
}

int TNutriUpdateLogic::apply()
{
    // Returns 0 when search has not loaded a patient or when the visits dataset is not open.
    if (m_hn.isEmpty() || !m_visits.active()) return 0;
    // Posts an edit still open in the grid so that it is counted and checked with the others.
    clinic::PostPending(m_visits);
    const int changes = m_visits.changeCount();
    if (changes == 0) return 0;
    // Weights and heights feed the nutrition reports: a slip of the keyboard (600 for 60,
    // or 0) is refused before anything is written.
    const Delta delta = m_visits.delta();
    // indexOf gives a negative index for a missing column, and the check below then skips that
    // field.
    const int vn = delta.indexOf(QStringLiteral("vn")), bw = delta.indexOf(QStringLiteral("bw")),
              height = delta.indexOf(QStringLiteral("height"));
    for (const DeltaRow& row : delta.rows) {
        if (row.kind == UpdateKind::Delete) continue;
        const auto check = [&](int field, double most, const QString& what, const QString& unit) {
            // Only changed, non-null values are tested, so clearing a weight to null passes and
            // older out-of-range values are left alone.
            if (field < 0 || !row.isChanged(field) || row.newValue(field).isNull()) return;
            const double v = row.newValue(field).toDouble();
            // With weight limit 500: 60 passes, 600 and 0 throw, and so does a negative value; the
            // throw leaves the loop before anything is written.
            if (v > 0 && v <= most) return;
            throw DataError(QStringLiteral("%1 %2 %3 ของ VN %4 ไม่ถูกต้อง: ต้องมากกว่า 0 และไม่เกิน %5 %3")
                                .arg(what, row.newValue(field).toString(), unit, row.keyValue(vn).toString())
                                .arg(most));
        };
        check(bw, 500, QStringLiteral("น้ำหนัก"), QStringLiteral("กก."));
        check(height, 300, QStringLiteral("ส่วนสูง"), QStringLiteral("ซม."));
    }
    // The write runs in one transaction and uses this select, keyed by the escaped HN, to refresh
    // the rows it wrote.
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
