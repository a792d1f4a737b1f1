#pragma once
// The discharge plans of a range of discharge dates, with the patient's name, the care
// problem, the receiving unit and the follow-up result by name (the plan's own text when
// the code is "99").
#include "platform/data/ClientDataSet.h"

#include <QDate>

class TDcPlanListLogic {
public:
    ClientDataSet& list() { return m_list; }
    void load(const QDate& from, const QDate& to);
    // Whether a row of the list was started in it (new rows follow the loaded ones).
    bool isNewRow(int row) const { return row >= m_loaded; }
    // Stores what was typed into the list; a row appended and never changed is dropped, and a
    // new row without a plan number takes the next of the key counter "hhc". Throws
    // DataError, and the list keeps what was typed.
    void save();

private:
    ClientDataSet m_list;
    int m_loaded = 0;
};
