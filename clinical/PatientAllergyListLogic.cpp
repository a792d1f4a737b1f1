/*
 * Reads the local allergy register joined with patient details, and sends its rows one by one to
 * the DW server's dw_opd_allergy list. send first checks that this unit is a hospital with a code.
 * For each row with a citizen number it inserts or edits the matching server row and stores it on
 * its own, so an earlier success is not undone by a later failure.
 */
#include "clinical/PatientAllergyListLogic.h"

#include "clinical/OnlineLookups.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"

namespace {
QString q(TKevraDM& dm, const QString& v) { return QLatin1Char('"') + dm.EscapeSQLString(v) + QLatin1Char('"'); }
}  // namespace

void PatientAllergyListLogic::load()
{
    m_rows.setData(m_dm.Kevra_GetDataSet(
        QStringLiteral("select pt.cid,pt.hn,p.*,pt.* from opd_allergy p  left outer join patient pt on(p.hn=pt.hn) "
                       "and pt.cid is not null and pt.hn is not null ")));
}

int PatientAllergyListLogic::send(const std::function<void(int, int)>& progress)
{
    const DataPacket hosp = m_dm.Kevra_GetDataSet(
        QStringLiteral("select o.hospitalcode,h.hospcode,h.hosptype from opdconfig o  left outer join hospcode h "
                       "on(o.hospitalcode=h.hospcode )  "));
    // An empty config or a non-hospital type stops the send before any row is looked at.
    if (hosp.rowCount() == 0 || !IsHospitalType(hosp.value(0, QStringLiteral("hosptype")).toString()))
        throw DataError(QStringLiteral("สำหรับ โรงพยาบาลเท่านั้น"));
    const QString code = hosp.value(0, QStringLiteral("hospcode")).toString();
    // A config whose hospital code has no entry in hospcode gives an empty code, and nothing is
    // sent.
    if (code.isEmpty()) return 0;

    int sent = 0;
    const int total = m_rows.recordCount();
    for (int r = 0; r < total; ++r) {
        // Reads a column of row r by name; a column missing from the register gives an empty
        // string.
        auto cell = [&](const char* f) {
            const int i = m_rows.fieldIndex(QString::fromLatin1(f));
            return i < 0 ? QString() : m_rows.valueAt(r, i).toString();
        };
        const QString cid = cell("cid").trimmed();
        const QString agent = cell("agent");
        // Rows without a citizen number are skipped. They are not counted and do not move the
        // progress.
        if (cid.isEmpty()) continue;
        // The triple cid, hospital and agent picks the server row, so the same patient with two
        // agents gives two rows.
        const QString select = QStringLiteral("select * from dw_opd_allergy where cid=") + q(m_dm, cid) +
                               QStringLiteral(" and mainhospcode=") + q(m_dm, code) + QStringLiteral(" and agent=") +
                               q(m_dm, agent) + QLatin1Char(' ');
        ClientDataSet ds;
        ds.setData(m_dm.GetDataSetDW(select));
        // With no matching row a new one is keyed by hospital and agent. Otherwise the existing
        // row is edited and its fields are overwritten.
        if (ds.isEmpty()) {
            ds.append();
            ds.setValue(QStringLiteral("mainhospcode"), code);
            ds.setValue(QStringLiteral("agent"), agent);
        } else {
            ds.edit();
        }
        ds.setValue(QStringLiteral("cid"), cid);
        ds.setValue(QStringLiteral("ptname"), SharedListName(cell("pname"), cell("fname"), cell("lname")));
        QString address;
        // A failure to build the address is ignored and leaves an empty address, which is stored
        // as "x".
        try {
            address = GetPatientAddress(cell("hn"));
        } catch (...) {}
        ds.setValue(QStringLiteral("ptaddress"), SharedListAddress(address));
        for (const char* f : {"chwpart", "amppart", "tmbpart", "addrpart", "moopart"})
            ds.setValue(QString::fromLatin1(f), cell(f));
        ds.post();
        // A positive count means the row was not stored. The send stops there, and the rows stored
        // before it stay on the server.
        if (m_dm.UpdateDeltaDW(ds, select) > 0)
            throw DataError(QStringLiteral("ส่งข้อมูลไม่สำเร็จ: ") + cid + QStringLiteral(" ") + agent);
        ++sent;
        // Progress uses the row position, so skipped rows make the count jump, for example from 3
        // straight to 5.
        if (progress) progress(r + 1, total);
    }
    return sent;
}
