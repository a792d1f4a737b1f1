#pragma once
// A new referral: the person (from the local person register, found by HN) and the
// referral row, kept in memory until saved; the two rows are stored in one transaction on
// the DW server, the referral's id from the DW key counter.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <utility>

class TKevraDM;

class DWReferDetailLogic {
public:
    explicit DWReferDetailLogic(TKevraDM& dm) : m_dm(dm) {}

    using Choices = QList<std::pair<QString, QString>>;  // (id, name)
    Choices causes() const;
    Choices points() const;
    Choices types() const;
    Choices pttypes() const;
    Choices facilities() const;  // local `hospcode`: code and "code type name"

    // Starts the referral of the patient with this HN. Throws DataError "Invalid cid
    // person" (no person record) or "Invalid cid" (dead, missing or without a citizen number).
    void startFromHN(const QString& hn);
    bool started() const { return m_person.active() && !m_person.isEmpty(); }
    ClientDataSet& person() { return m_person; }
    ClientDataSet& referral() { return m_refer; }
    // Stores both rows in one transaction; throws DataError when either fails.
    void save();

private:
    Choices pairs(const QString& sql, const char* id, const char* name) const;

    TKevraDM& m_dm;
    ClientDataSet m_person;
    ClientDataSet m_refer;
    QString m_personSql, m_referSql;
};
