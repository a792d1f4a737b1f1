#pragma once
// Members of the chronic-disease clinics and their appointment visits.
#include "platform/data/ClientDataSet.h"

#include <QList>
#include <QPair>

class TSurveillanceScreenLogic {
public:
    ClientDataSet& members() { return m_members; }
    ClientDataSet& visits() { return m_visits; }

    // ("", "---") first, then (code, "code:name") of every chronic clinic.
    QList<QPair<QString, QString>> clinics() const;
    // The members of one clinic, or of every clinic for "" ("---").
    void loadMembers(const QString& clinic);
    // The member's visits with an appointment in the clinic (none for "").
    void loadVisits(const QString& hn, const QString& clinic);

private:
    ClientDataSet m_members, m_visits;
};
