#pragma once
// The counselling referrals of a date range, optionally of one problem.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QStringList>

class TDrugCounselingList2Logic {
public:
    ClientDataSet& rows() { return m_rows; }
    // "All" followed by every problem name.
    QStringList problemNames() const;
    // A problem name that matches no problem lists nothing; "" and "All" list every problem.
    void load(const QDate& from, const QDate& to, const QString& problem);

private:
    ClientDataSet m_rows;
};
