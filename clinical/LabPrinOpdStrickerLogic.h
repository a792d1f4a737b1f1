#pragma once
// A patient's OPD card sticker: the patient's row and the values printed.
#include <QDate>
#include <QString>
#include <QStringList>

class TLabPrinOpdStrickerLogic {
public:
    // Loads the patient of the trimmed HN; false when there is none (the previous one is
    // forgotten then, so nothing prints for a wrong HN).
    bool loadPatient(const QString& hn);
    bool loaded() const { return !m_hn.isEmpty(); }
    const QString& hn() const { return m_hn; }
    const QString& name() const { return m_name; }
    const QString& address() const { return m_address; }
    const QString& age() const { return m_age; }

    // The report's six values (HN, name, address, age, citizen number, birthday as
    // "dd mmm eee"), all of the loaded patient. DataError "Invalid Hn person" when `shownHn`
    // is not that patient's.
    QStringList stickerValues(const QString& shownHn) const;
    static QString reportName() { return QStringLiteral("FORM-LAB-OPD-Stricker1"); }

private:
    QString m_hn, m_name, m_address, m_age, m_cid;
    QDate m_birthday;
};
