#pragma once
// The ICNP code tables: the register's four linked tables edited in place, the Mini ICNP
// tables behind their code dialogs, and the catalogue of nursing-plan codes.
#include "clinical/RowDialogLogic.h"
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <memory>

// The register's code tables (problem -> supporting data -> nursing plan -> care result).
class ICNPConfigLogic {
public:
    ICNPConfigLogic();
    void load();
    ClientDataSet& problems() { return m_problem; }
    ClientDataSet& reasons() { return m_reason; }
    ClientDataSet& plans() { return m_plan; }
    ClientDataSet& results() { return m_result; }
    // New rows with a key from the table's counter that no row holds yet, linked to the
    // current rows above them. Rows appended but never named are not saved.
    void appendProblem();
    void appendReason();
    void appendPlan();
    void appendResult();
    // The four tables in order, in one transaction; throws DataError when a row fails.
    void save();

private:
    ClientDataSet m_problem, m_reason, m_plan, m_result;
};

// The Mini ICNP code tables, shown under their problem.
class ICNPConfigNewLogic {
public:
    ICNPConfigNewLogic();
    void load();
    ClientDataSet& problems() { return m_problem; }
    ClientDataSet& reasons() { return m_reason; }
    ClientDataSet& plans() { return m_plan; }
    ClientDataSet& results() { return m_result; }

private:
    ClientDataSet m_problem, m_reason, m_plan, m_result;
};

// The code dialogs of Mini ICNP. A problem code is typed; a stored problem keeps its code
// and a new one may not take a code that exists. Deleting a problem deletes its supporting
// data, plans and results with it.
std::unique_ptr<RowDialogLogic> MakeICNPProblemLogic(const QString& problemID);
std::unique_ptr<RowDialogLogic> MakeICNPReasonLogic(const QString& problemID, int reasonID);
// The plan's name comes from the catalogue ("ระบุ รหัส อีกครั้ง " when it has none); a plan
// code the problem already has is refused.
std::unique_ptr<RowDialogLogic> MakeICNPPlanLogic(const QString& problemID, const QString& planID);
std::unique_ptr<RowDialogLogic> MakeICNPResultLogic(const QString& problemID, int resultID);
// Every code of the catalogue, in order (the plan dialog's choices).
QStringList ICNPPlanListCodes();
// The catalogue name of a plan code ("" when it has none).
QString ICNPPlanListName(const QString& planID);

// The catalogue of nursing-plan codes ("A-0001"), one group letter at a time.
class ICNPPlanCodeListLogic {
public:
    void load(const QString& group);
    ClientDataSet& rows() { return m_rows; }
    // The group of a new code: the shown group when the list is empty, else the current
    // row's letter.
    QString groupForNew(const QString& shownGroup) const;

private:
    ClientDataSet m_rows;
};

// The next code of a group: letter, "-", four digits, above every code of the group (also
// codes typed by hand). Nothing is reserved: the dialog takes the code when it saves.
QString ProposePlanCode(const QString& group);
// The plan-code dialog: an existing code is edited, a new one gets the proposal.
std::unique_ptr<RowDialogLogic> MakeICNPPlanCodeLogic(const QString& planID, const QString& planGroup);
