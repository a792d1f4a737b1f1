#pragma once
// The requests addressed to this hospital and the run of a shared template for one of them:
// print it here, or send its results (PDF, Excel workbook, first-page picture) back to the
// requesting unit, answering exactly the request chosen.
//
// A template from another hospital may carry ";" statement lines, a script and code in its
// layout that would run on this hospital's database. They run only after the user has seen them and agreed;
// the agreement is kept by their content, so a changed template asks again.
#include "platform/data/ClientDataSet.h"
#include "reporting/ReportPreviews.h"
#include "reporting/ReportTemplate.h"

#include <QDate>
#include <QStringList>
#include <functional>

class TReportCenterSendListLogic {
public:
    QDate fromDate, toDate;
    bool notYetSent = false;
    // Today - 30 to today.
    void resetDates();
    void show();
    ClientDataSet List;

    // The template of that id into the temporary files and the parameter grid. DataError
    // "Report Not Found <id>" when it is gone.
    void LoadWebReport(int id);
    int loadedId() const { return m_id; }
    QString name() const { return m_name; }
    QString hcode() const { return m_hcode; }
    const QList<TReportParamItem>& items() const { return m_items; }
    QStringList values;  // the grid's values (defaults, or the chosen dates)
    QStringList descriptions;
    bool wantsDateRange() const { return m_dateRange; }

    // What would run on this database besides the report's query ("" when nothing), and
    // whether the user must agree first (another hospital's code not yet agreed to).
    QString codeToShow() const;
    bool needsConsent() const;
    void approve();

    // Script, statement lines and query with `values`; the rows go to the data module's
    // reportcds. Refused (DataError) while consent is needed. Returns the row count.
    int prepareData();
    // The rows as "rexcel.xlsx" in the data folder; returns its path.
    QString writeExcel() const;

    // Sends the results for the request `reportMailId` (which must be addressed to this
    // hospital and ask for the loaded template): previews rendered and stored, the request
    // answered and the files stored in one DW transaction. DataError when anything fails;
    // nothing is reported as sent before every row is written.
    void send(int reportMailId, const std::function<void(const QString&)>& warn);

private:
    int m_id = 0;
    QString consentText() const;
    QString m_name, m_hcode, m_script, m_dfm, m_statements;
    QString m_layoutCode;  // the code module of the template's layout
    QList<TReportParamItem> m_items;
    bool m_dateRange = false;
    bool m_prepared = false;
};
