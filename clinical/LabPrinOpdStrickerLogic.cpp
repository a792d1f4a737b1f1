/*
 * Looks up one patient by HN and keeps the row and its derived name, address and age texts. It
 * hands them out as the six sticker values only while the HN on screen still matches. Each lookup
 * starts from an empty object, so a failed lookup leaves nothing loaded.
 */
#include "clinical/LabPrinOpdStrickerLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/text/DateFormat.h"

bool TLabPrinOpdStrickerLogic::loadPatient(const QString& hn)
{
    *this = TLabPrinOpdStrickerLogic();
    const QString typed = hn.trimmed();
    if (typed.isEmpty()) return false;
    const DataPacket p =
        Kevra_GetDataSet(QStringLiteral("select hn, cid, birthday from patient where hn = ?"), {typed});
    if (p.rowCount() == 0) return false;
    m_hn = p.value(0, 0).toString();
    m_cid = p.value(0, 1).toString();
    m_birthday = p.value(0, 2).toDate();
    m_name = GetPatientName(m_hn);
    m_address = GetPatientAddress(m_hn);
    m_age = GetAgeText(m_hn);
    return true;
}

QStringList TLabPrinOpdStrickerLogic::stickerValues(const QString& shownHn) const
{
    // The shown HN must match the loaded one after trimming. If the HN was edited after loading,
    // printing is refused rather than using the old patient.
    if (!loaded() || shownHn.trimmed() != m_hn) throw DataError(QStringLiteral("Invalid Hn person"));
    return {m_hn,      m_name,
            m_address, m_age,
            m_cid,     m_birthday.isValid() ? DateFormat::format(QStringLiteral("dd mmm eee"), m_birthday) : QString()};
}
