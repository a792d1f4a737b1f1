#pragma once
// ICNP nursing records of one admission: the register (problems chosen from the register's
// code tables, details keyed by their codes) and Mini ICNP (rows keyed from counters, their
// texts copied from the codes), with the printout's work rows.
#include "clinical/RowDialogLogic.h"
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <memory>

// The register list: the record of an AN, with the patient's HN, name and sex.
class ICNPListLogic {
public:
    void search(const QString& an);
    ClientDataSet& rows() { return m_rows; }
    QString hn, name, sex;

private:
    ClientDataSet m_rows;
};

// The register record of one admission.
// The code of a choice "code : name".
QString ChosenCode(const QString& choice);

class ICNPEditLogic {
public:
    ICNPEditLogic();
    // Loads the record of the AN (a new row when there is none), stamps the recorder and the
    // save time, and loads its problems and their details.
    void open(const QString& an);
    QString an() const { return m_an; }
    ClientDataSet& record() { return m_record; }
    ClientDataSet& problems() { return m_problem; }
    ClientDataSet& reasons() { return m_reason; }
    ClientDataSet& plans() { return m_plan; }
    ClientDataSet& results() { return m_result; }
    // The codes a grid can choose from, each as "code : name" (ChosenCode takes the code).
    QString problemChoiceSql() const;
    QString reasonChoiceSql() const;
    QString planChoiceSql() const;
    QString resultChoiceSql() const;
    // Adds a chosen code to the record; a code the list already holds is refused (DataError).
    void addProblem(const QString& code);
    void addReason(const QString& code);
    void addPlan(const QString& code);
    void addResult(const QString& code);
    QString currentProblemName() const;
    // "Invalid AN" when the AN is no admission; then the record and its four lists in one
    // transaction. Throws DataError when a row fails (nothing is stored then).
    void save();
    // The record and every row of the admission in one transaction; nothing is deleted when
    // the record row cannot be.
    void removeRecord();

private:
    void addDetail(ClientDataSet& ds, const char* idField, const char* nameField, const char* table,
                   const char* codeField, const QString& code);

    QString m_an;
    ClientDataSet m_record, m_problem, m_reason, m_plan, m_result;
};

// The Mini ICNP record of one admission.
class ICNPDataLogic {
public:
    ICNPDataLogic();
    void open(const QString& an);
    QString an() const { return m_an; }
    ClientDataSet& record() { return m_record; }
    ClientDataSet& problems() { return m_problem; }
    ClientDataSet& reasons() { return m_reason; }
    ClientDataSet& plans() { return m_plan; }
    ClientDataSet& results() { return m_result; }
    QString recorderName() const;
    void reloadProblems();
    void reloadDetails();
    void save();
    // The record, its problems and their details in one transaction.
    void removeRecord();
    // Replaces the login's work rows of the printout with this record's problems (one row
    // per problem, its plans and results numbered on across the problems).
    void buildReport(const QString& login);

private:
    QString m_an;
    ClientDataSet m_record, m_problem, m_reason, m_plan, m_result;
};

// The Mini ICNP row dialogs. A problem belongs to the admission; details to their problem
// and, written with it, to the admission `an`.
std::unique_ptr<RowDialogLogic> MakeProblemDataLogic(const QString& an, int problemDataID);
std::unique_ptr<RowDialogLogic> MakeReasonDataLogic(const QString& an, int problemDataID, int reasonDataID);
std::unique_ptr<RowDialogLogic> MakePlanDataLogic(const QString& an, int problemDataID, int planDataID);
std::unique_ptr<RowDialogLogic> MakeResultDataLogic(const QString& an, int problemDataID, int resultDataID);

// Choices of the Mini ICNP dialogs: (code, text shown) pairs, and the texts their details
// buttons copy.
using CodeChoices = QList<std::pair<QString, QString>>;
CodeChoices MiniProblemChoices();
CodeChoices MiniReasonChoices(const QString& problemID);
CodeChoices MiniPlanChoices(const QString& problemID);
CodeChoices MiniResultChoices(const QString& problemID);
QString MiniProblemText(const QString& problemID);
QString MiniReasonText(const QString& problemID, const QString& topic);
QString MiniPlanText(const QString& problemID, const QString& planID);
