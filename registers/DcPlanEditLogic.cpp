/*
 * Loads, edits, saves and deletes one dcplan record, keyed by hhc, in the m_plan data set. A new
 * record shows the next serial as a preview. The real number is taken from the hhc serial only on
 * save, and every write goes through ApplyTogether with the dcplan statement.
 */
#include "registers/DcPlanEditLogic.h"

#include "core/KevraDMU.h"
#include "registers/RegisterApply.h"

namespace {
const QString kSql = QStringLiteral("select * from dcplan");
}

DataPacket TDcPlanEditLogic::CodeTable(const QString& table)
{
    if (table == QLatin1String("ward"))
        return Kevra_GetDataSet(QStringLiteral("select ward, name from ward order by ward"));
    // Only these two fixed names are put into the statement; any other name returns an empty
    // packet.
    if (table == QLatin1String("dcplan_problem") || table == QLatin1String("dcplan_result"))
        return Kevra_GetDataSet(QStringLiteral("select code, name from ") + table + QStringLiteral(" order by code"));
    return {};
}

QString TDcPlanEditLogic::ExpectedNumber()
{
    return QString::number(
        GetSQLData(QStringLiteral("select coalesce(max(serial_no), 0) + 1 as cc from serial where name = \"hhc\""))
            .toLongLong());
}

QString TDcPlanEditLogic::PatientName(const QString& hn)
{
    return GetSQLData(QStringLiteral("select concat_ws(\" \", pname, fname, lname) as cc from patient where hn = ?"),
                      QVariantList{hn.trimmed()})
        .toString();
}

QString TDcPlanEditLogic::HospitalName(const QString& hospcode)
{
    return GetSQLData(QStringLiteral("select concat_ws(\" \", hosptype, name) as cc from hospcode where hospcode = ?"),
                      QVariantList{hospcode.trimmed()})
        .toString();
}

void TDcPlanEditLogic::open(const QString& hhc)
{
    discard();
    m_plan.setData(Kevra_GetDataSet(QStringLiteral("select * from dcplan where hhc = ?"), QVariantList{hhc.trimmed()}));
    // A blank number and a number with no row both start a new record.
    m_new = hhc.trimmed().isEmpty() || m_plan.isEmpty();
    if (!m_new) return;
    m_plan.append();
    m_plan.setValue(QStringLiteral("hhc"), ExpectedNumber());  // shown only; the key is taken at save
}

QString TDcPlanEditLogic::save()
{
    PostOrDrop(m_plan);
    if (m_plan.isEmpty()) return {};
    QString number;
    if (m_new) {
        // The number is taken here, not from the preview shown by open. Only a new record returns
        // it; an existing one returns empty text.
        number = QString::number(GetSerialNumber(QStringLiteral("hhc")));
        m_plan.edit();
        m_plan.setValue(QStringLiteral("hhc"), number);
        m_plan.post();
    }
    ApplyTogether({{&m_plan, kSql}});
    m_new = false;
    return number;
}

void TDcPlanEditLogic::remove()
{
    if (m_new || m_plan.isEmpty()) return;
    discard();
    m_plan.remove();
    try {
        ApplyTogether({{&m_plan, kSql}});
    } catch (...) {
        m_plan.cancelUpdates();
        throw;
    }
}

void TDcPlanEditLogic::discard()
{
    if (!m_plan.active()) return;
    // An unposted edit or insert is cancelled before the cached changes are dropped.
    if (m_plan.state() != ClientDataSet::State::Browse) m_plan.cancel();
    m_plan.cancelUpdates();
}
