/*
 * Edits one icd101 row held in a ClientDataSet: load picks an existing row or starts a new one,
 * validate checks it, and save or removeCurrent sends the change through Kevra_UpdateDelta to the
 * row applySql names.
 */
#include "registers/ICD101EditLogic.h"

#include "core/KevraDMU.h"

QString ICD101EditLogic::applySql(const QString& code) const
{
    return QStringLiteral("select * from icd101 where code = \"") + EscapeSQLString(code) + QLatin1Char('"');
}

void ICD101EditLogic::load(const QString& code)
{
    // Trimmed, so a blank such as " " counts as empty and starts a new row.
    m_code = code.trimmed();
    m_row.setData(Kevra_GetDataSet(QStringLiteral("select * from icd101 where code = ?"), {m_code}));
    m_new = m_code.isEmpty() || m_row.isEmpty();
    if (!m_new) {
        m_row.edit();
        return;
    }
    // Example: with 105 as the highest code the proposal is "106"; an empty table gives null and
    // leaves the code blank.
    const QVariant next = GetSQLData(QStringLiteral("select max(code)+1 from icd101 "));
    m_row.append();
    m_row.setValue("code", next.isNull() ? QString() : QString::number(qlonglong(next.toDouble())));
}

std::optional<ValidationProblem> ICD101EditLogic::validate() const
{
    const QString code = m_row.value("code").toString().trimmed();
    if (code.isEmpty()) return ValidationProblem{QStringLiteral("code"), QStringLiteral("กรุณาระบุรหัส ICD10")};
    if (m_new && GetSQLData(QStringLiteral("select count(*) from icd101 where code = ?"), {code}).toInt() > 0)
        return ValidationProblem{QStringLiteral("code"),
                                 QStringLiteral("รหัส ICD10 ") + code + QStringLiteral(" มีอยู่แล้ว")};
    return std::nullopt;
}

void ICD101EditLogic::save()
{
    if (m_row.state() == ClientDataSet::State::Edit || m_row.state() == ClientDataSet::State::Insert) {
        m_row.setValue("code", m_row.value("code").toString().trimmed());
        m_row.post();
    }
    // An untouched row returns here without writing to the database.
    if (m_row.changeCount() == 0) return;
    const QString code = m_row.value("code").toString();
    // An existing row is found by the code it was loaded with, a new row by the code just typed.
    if (Kevra_UpdateDelta(m_row, applySql(m_new ? code : m_code)) > 0)
        throw DataError(QStringLiteral("บันทึกรหัส ICD10 ") + code + QStringLiteral(" ไม่สำเร็จ"));
    // From now on, later saves and deletes address the stored row by this code.
    m_new = false;
    m_code = code;
}

void ICD101EditLogic::removeCurrent()
{
    if (m_new || m_row.isEmpty()) return;
    if (m_row.state() != ClientDataSet::State::Browse) m_row.post();
    m_row.remove();
    if (Kevra_UpdateDelta(m_row, applySql(m_code)) > 0) {
        // Brings the deleted row back before the error is raised.
        m_row.cancelUpdates();
        throw DataError(QStringLiteral("ลบรหัส ICD10 ") + m_code + QStringLiteral(" ไม่สำเร็จ"));
    }
}
