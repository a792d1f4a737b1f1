#pragma once
// The risk-management register: the incident list (with the right to review), a new
// incident report, and the review of a listed report.
#include "clinical/RiskReportLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;
class QCheckBox;
class QComboBox;
class QStackedWidget;
class QTabWidget;

class TRiskReportForm : public FormBase {
    Q_OBJECT
public:
    explicit TRiskReportForm(QWidget* parent = nullptr);
    TRiskReportLogic& logic() { return m_logic; }

    EraDateEdit* DateEdit1;
    EraDateEdit* DateEdit2;
    QComboBox* ReportTypeCombo;
    DataGrid* ListGrid;
    QStackedWidget* Pages;
    QTabWidget* ReportTabs;
    QComboBox* DepartmentCombo;
    QComboBox* FoundDepartmentCombo;
    QCheckBox* PrintCheck;

    void ShowList();
    void NewReport();
    void ReviewReport();
    void SaveReport();
    void SaveReview();

private:
    QWidget* buildListPage();
    QWidget* buildReportTab();
    QWidget* buildReviewTab();
    void bindReport();

    TRiskReportLogic m_logic;
    QWidget* m_reviewTab = nullptr;
    bool m_reviewAllowed = false;
};
