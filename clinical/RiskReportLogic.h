#pragma once
// The risk-management register without windows: the incident list of a date range, a new
// report, the review of a listed report, and their saves.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QStringList>

class TRiskReportLogic {
public:
    ClientDataSet& list() { return m_list; }
    ClientDataSet& report() { return m_report; }

    // The unit, program and severity choices ("A" to "I" while `risk_level` is empty).
    void loadChoices();
    const QStringList& departmentNames() const { return m_departments; }
    const QStringList& programNames() const { return m_programs; }
    const QStringList& levelNames() const { return m_levels; }

    // Reports made between the two dates; with onlyMine (or without the right to list every
    // report) only those the current login reported.
    void loadList(const QDate& from, const QDate& to, bool onlyMine);

    int RiskID = 0;
    void newReport();
    void openReview(int riskId);
    // The unit name of a hospital_department id ("" when unknown).
    QString departmentName(const QVariant& id) const;

    // Saves the report tab; the unit boxes' names become their ids (a name that matches
    // nothing leaves the column as it was). Throws DataError "Report has been review !!!"
    // when the stored report is reviewed and the user may not review. Returns the risk_id.
    int saveReport(const QString& departmentName, const QString& foundDepartmentName);
    // Saves the review tab: needs the right "Risk_Review"; the reviewer is the login.
    void saveReview();

private:
    void loadReport(int riskId);
    void apply();

    ClientDataSet m_list, m_report;
    QStringList m_departments, m_programs, m_levels;
};
