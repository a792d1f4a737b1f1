#pragma once
// The Thai traditional medicine entry window's state: the visit it was opened for.
#include <QString>

class TtmEntryFormLogic {
public:
    void setVN(const QString& vn) { m_vn = vn; }
    const QString& VN() const { return m_vn; }
    // The window's caption, naming the visit once one is given.
    QString caption() const
    {
        const QString base = QStringLiteral("บันทึกแพทย์แผนไทย");
        return m_vn.isEmpty() ? base : base + QStringLiteral(" VN ") + m_vn;
    }

private:
    QString m_vn;
};
