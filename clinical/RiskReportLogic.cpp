/*
 * Holds the risk-report list, one report being edited, and the unit, program and severity choices,
 * all read from risk_report and its lookup tables. loadList selects reports in a date range,
 * narrowed to the current login's reports unless the user may see every report. newReport and
 * openReview both go through loadReport and set RiskID, which apply uses to select the row when
 * writing. saveReport and saveReview each check their rule, stamp the fields they own, post, and
 * apply in one transaction.
 */
#include "clinical/RiskReportLogic.h"

#include "clinical/ClinicData.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/Clock.h"

namespace {
// apply appends RiskID to this prefix, so report 42 is written through "select * from risk_report
// where risk_id=42".
const QString kSelect = QStringLiteral("select * from risk_report where risk_id=");
}

void TRiskReportLogic::loadChoices()
{
    m_departments = GetListFromQuery(QStringLiteral("select name from hospital_department order by name"));
    m_programs = GetListFromQuery(QStringLiteral("select name from risk_relation_program order by name"));
    m_levels = GetListFromQuery(QStringLiteral("select level_name from risk_level order by level_name"));
    if (m_levels.isEmpty()) m_levels = QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"};
}

void TRiskReportLogic::loadList(const QDate& from, const QDate& to, bool onlyMine)
{
    // A user without RISK_REPORT_REVIEW_ALL_REPORT always gets only their own reports, whatever
    // onlyMine says.
    const bool mine = onlyMine || !CheckAccessRight(QStringLiteral("RISK_REPORT_REVIEW_ALL_REPORT"));
    QString sql = QStringLiteral(
        "select r.risk_id, r.review_status, r.report_date_time, d.name as department_name, r.subject, r.risk_level,"
        " r.relation_program, r.report_by, r.review_date_time, r.review_staff, r.report_user"
        " from risk_report r left outer join hospital_department d on d.id = r.department_id"
        " where r.report_date_time between ? and ?");
    // Whole days are covered: from the first date's 00:00:00 to the last date's 23:59:59. The same
    // date in both boxes therefore lists that one day.
    QVariantList params{clinic::IsoDate(from) + QStringLiteral(" 00:00:00"),
                        clinic::IsoDate(to) + QStringLiteral(" 23:59:59")};
    if (mine) {
        sql += QStringLiteral(" and r.report_user = ?");
        params << CurrentLoginName;
    }
    sql += QStringLiteral(" order by r.report_date_time");
    // Keeps the cursor near its place across a reload. For example, row 5 with 3 rows after the
    // reload becomes row 3. A position of 1 or less leaves the dataset's own position after
    // setData.
    const int at = m_list.recNo();
    m_list.setData(Kevra_GetDataSet(sql, params));
    if (at > 1) m_list.setRecNo(qMin(at, m_list.recordCount()));
}

void TRiskReportLogic::loadReport(int riskId)
{
    m_report.setData(Kevra_GetDataSet(QStringLiteral("select * from risk_report where risk_id=?"), {riskId}));
    // A missing row (id 0 for a new report) appends a blank record; a found row is put into edit.
    if (m_report.isEmpty())
        m_report.append();
    else
        m_report.edit();
}

void TRiskReportLogic::newReport()
{
    // RiskID 0 means no stored report. saveReport then takes a new serial number for it.
    RiskID = 0;
    loadReport(0);
}

void TRiskReportLogic::openReview(int riskId)
{
    RiskID = riskId;
    loadReport(riskId);
}

QString TRiskReportLogic::departmentName(const QVariant& id) const
{
    // A null id returns an empty name without querying.
    if (id.isNull()) return {};
    return GetSQLData(QStringLiteral("select name from hospital_department where id=?"), {id}).toString();
}

int TRiskReportLogic::saveReport(const QString& departmentName, const QString& foundDepartmentName)
{
    const int current = m_report.value("risk_id").toInt();
    if (current > 0) {
        // The stored state decides, not what the form holds: a report reviewed meanwhile by
        // another workstation is closed to reporters too.
        const QString stored =
            GetSQLData(QStringLiteral("select review_status from risk_report where risk_id=?"), {current}).toString();
        if (stored == QLatin1String("Y") && !CheckAccessRight(QStringLiteral("Risk_Review")))
            throw DataError(QStringLiteral("Report has been review !!!"));
    }
    if (!clinic::IsEditing(m_report)) m_report.edit();
    // Only a report without a positive risk_id gets a new serial number, so saving a stored report
    // keeps its id.
    if (current <= 0) m_report.setValue("risk_id", GetSerialNumber(QStringLiteral("risk_id")));
    // The report time is when the incident was first reported; a later save (a reviewer's
    // correction) keeps it.
    if (m_report.value("report_date_time").isNull()) m_report.setValue("report_date_time", Clock::instance().now());
    if (m_report.value("review_status").toString().isEmpty()) m_report.setValue("review_status", QStringLiteral("N"));
    const auto idOf = [](const QString& name) {
        return GetSQLData(QStringLiteral("select id from hospital_department where name=?"), {name});
    };
    // A name that matches no department gives a null id and leaves the column unchanged. This
    // includes the empty text of a cleared combo.
    if (const QVariant id = idOf(departmentName); !id.isNull()) m_report.setValue("department_id", id);
    if (const QVariant id = idOf(foundDepartmentName); !id.isNull()) m_report.setValue("found_department_id", id);
    // The reporter is set once, so a reviewer's save keeps the original reporter.
    if (m_report.value("report_user").toString().isEmpty()) m_report.setValue("report_user", CurrentLoginName);
    m_report.post();
    // RiskID is updated before apply, because apply selects the row by RiskID and a new report's
    // id was only just issued.
    RiskID = m_report.value("risk_id").toInt();
    apply();
    return RiskID;
}

void TRiskReportLogic::saveReview()
{
    if (!CheckAccessRight(QStringLiteral("Risk_Review")))
        throw DataError(QStringLiteral("Access denied [Risk_Review]"));
    // Both ids must be positive: the loaded report must have a stored id, and RiskID must have
    // been set by openReview or an earlier save.
    if (m_report.value("risk_id").toInt() <= 0 || RiskID <= 0) throw DataError(QStringLiteral("Report not found"));
    if (!clinic::IsEditing(m_report)) m_report.edit();
    // The reviewer is overwritten on every save, while the review time is set only once.
    m_report.setValue("review_staff", CurrentLoginName);
    if (m_report.value("review_date_time").isNull()) m_report.setValue("review_date_time", Clock::instance().now());
    if (m_report.value("review_status").toString().isEmpty()) m_report.setValue("review_status", QStringLiteral("N"));
    m_report.post();
    apply();
}

// Writes the single report dataset in one transaction, targeting the row whose risk_id equals
// RiskID.
void TRiskReportLogic::apply() { clinic::ApplyInOneTransaction({{&m_report, kSelect + QString::number(RiskID)}}); }
