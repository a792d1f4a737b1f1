/*
 * Loads one cpr_log row by CodeNo, looks up display names for its hn and dx, and writes the row
 * back or deletes it in one transaction. load must run first: it records whether the row exists
 * and puts the dataset into edit or append state, which save and remove rely on.
 */
#include "clinical/CPRCodeEditLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"

namespace {
// The apply SELECT for one call, with the number appended as digits.
QString applySql(int codeNo)
{
    return QStringLiteral("select * from cpr_log  where code_no=") + QString::number(codeNo);
}
}  // namespace

const QList<QPair<int, QString>>& TCPRCodeEditLogic::results()
{
    static const QList<QPair<int, QString>> list{{1, "มีชวิต"},          {2, "ส่งต่อภายนอก"},      {3, "รับไว้รักษา"},
                                                 {4, "เสียชีวิตขณะส่งต่อ"}, {5, "เสียชีวิตหลังช่วยชีวิต"}, {6, "เสียชีวิตส่งต่อภายนอก"},
                                                 {7, "เสียชีวิตรอชันสูตร"}, {8, "เสียชีวิตรอญาติ"},     {9, "เสียชีวิตไม่มีญาติ"}};
    return list;
}

void TCPRCodeEditLogic::load()
{
    m_row.setData(Kevra_GetDataSet(QStringLiteral("select * from cpr_log  where code_no=?"), {CodeNo}));
    m_exists = !m_row.isEmpty();
    if (m_exists)
        m_row.edit();
    else
        m_row.append();
}

QString TCPRCodeEditLogic::patientName() const
{
    const QString hn = m_row.value("hn").toString();
    if (hn.isEmpty()) return {};
    return GetSQLData(QStringLiteral("select concat(pname,fname,lname) as name from patient where hn=?"), {hn})
        .toString();
}

QString TCPRCodeEditLogic::dxName() const
{
    const QString dx = m_row.value("dx").toString();
    if (dx.isEmpty()) return {};
    return GetSQLData(QStringLiteral("select name from icd101 where code=?"), {dx}).toString();
}

void TCPRCodeEditLogic::save()
{
    // A row that is not being edited and has no pending changes is left alone, so a second save
    // applies nothing.
    if (!clinic::IsEditing(m_row) && m_row.changeCount() == 0) return;
    if (!clinic::IsEditing(m_row)) m_row.edit();
    // A row with code_no 0 takes CodeNo when that is set, else the next counter value above the
    // largest stored code_no.
    if (m_row.value("code_no").toInt() == 0)
        m_row.setValue("code_no", CodeNo != 0
                                      ? CodeNo
                                      : clinic::NextKeyAbove(QStringLiteral("code_no"), QStringLiteral("cpr_log"),
                                                             QStringLiteral("code_no")));
    m_row.post();
    // CodeNo is read back after post so the apply SELECT names the number just written.
    CodeNo = m_row.value("code_no").toInt();
    clinic::ApplyInOneTransaction({{&m_row, applySql(CodeNo)}});
}

void TCPRCodeEditLogic::remove()
{
    if (!m_exists) return;
    if (clinic::IsEditing(m_row)) m_row.cancel();
    m_row.remove();
    // If the apply fails, the delete is undone in the dataset before the error goes on, so the row
    // is still there.
    try {
        clinic::ApplyInOneTransaction({{&m_row, applySql(CodeNo)}});
    } catch (...) {
        m_row.cancelUpdates();
        throw;
    }
}
