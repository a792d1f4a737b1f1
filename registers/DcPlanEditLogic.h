#pragma once
// One discharge plan. A new plan shows the number expected next; it is saved under the
// number the key counter "hhc" hands out at save, which may be a later one when another
// workstation took the expected number meanwhile.
#include "platform/data/ClientDataSet.h"

class TDcPlanEditLogic {
public:
    ClientDataSet& plan() { return m_plan; }
    // ward, dcplan_problem, dcplan_result: code and name.
    static DataPacket CodeTable(const QString& table);

    // A blank (" ") or empty number starts a new plan.
    void open(const QString& hhc);
    bool isNew() const { return m_new; }
    // The number a new plan would get now (the counter's last value plus 1).
    static QString ExpectedNumber();
    // "pname fname lname" of a patient; "" when none.
    static QString PatientName(const QString& hn);
    // "hosptype name" of a unit; "" when none.
    static QString HospitalName(const QString& hospcode);
    // Stores the plan; returns the number a new plan got ("" for an existing one).
    QString save();
    void remove();
    void discard();

private:
    ClientDataSet m_plan;
    bool m_new = false;
};
