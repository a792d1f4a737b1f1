#pragma once
// The requests addressed to this hospital: print a requested report here, or send its
// results back to the unit that asked.
#include "reporting/ReportCenterParts.h"
#include "reporting/ReportCenterSendListLogic.h"

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TReportCenterSendListForm : public ReportCenterListWindow {
    Q_OBJECT
public:
    explicit TReportCenterSendListForm(QWidget* parent = nullptr);

    QDateEdit* DateEdit1 = nullptr;
    QDateEdit* DateEdit2 = nullptr;
    QCheckBox* NotSentCheck = nullptr;  // "สถานะยังไม่ได้ส่ง"
    QPushButton* ShowButton = nullptr;  // "แสดงรายงาน"
    QPushButton* PrintButton = nullptr;  // "พิมพ์"
    QPushButton* SendButton = nullptr;   // "ส่งรายงานที่เลือก"
    QTabWidget* PageControl = nullptr;
    QPlainTextEdit* CodeView = nullptr;  // what a received template would run

    void ShowButtonClick();
    void PrintButtonClick();
    void SendButtonClick();
    // The run of the current row's template, shown (print) or sent.
    void printbtnClick();

    TReportCenterSendListLogic& logic() { return m_logic; }

private:
    void resetDates();
    bool askDates();
    bool consent();
    TReportCenterSendListLogic m_logic;
};
