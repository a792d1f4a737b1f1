#pragma once
// The requests this hospital made, with their state, and the files the units sent back.
#include "reporting/ReportCenterParts.h"
#include "reporting/ReportCenterReceiveListLogic.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

class TReportCenterReceiveListForm : public ReportCenterListWindow {
    Q_OBJECT
public:
    explicit TReportCenterReceiveListForm(QWidget* parent = nullptr);

    QDateEdit* DateEdit1 = nullptr;
    QDateEdit* DateEdit2 = nullptr;
    QCheckBox* NotSentCheck = nullptr;
    QPushButton* ShowButton = nullptr;   // "แสดงรายงาน"
    QPushButton* ExcelButton = nullptr;  // "ดูรายงาน Excel"
    QPushButton* PdfButton = nullptr;    // "ดูรายงาน PDF"

    void ShowButtonClick();
    // Opens the stored file of that kind ("xls", "pdf", "jpg") of the request.
    void OpenStoredPreview(int reportMailId, const QString& kind);

    TReportCenterReceiveListLogic& logic() { return m_logic; }

private:
    void openCurrent(const QString& kind);
    TReportCenterReceiveListLogic m_logic;
};
