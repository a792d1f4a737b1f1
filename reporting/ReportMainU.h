#pragma once
// " End user report list  รายงาน": the report templates by module, a search among the
// hospital's own ("CUSTOM-") templates, printing through the print dialog, the report
// designer, and sending a template to the central data service.
#include "platform/ui/FormBase.h"
#include "reporting/ReportMainLogic.h"

class DataGrid;
class QLineEdit;
class QPushButton;

class TReportMainForm : public FormBase {
    Q_OBJECT
public:
    explicit TReportMainForm(QWidget* parent = nullptr);

    DataGrid* ModuleGrid = nullptr;    // "หมวดรายงาน"
    DataGrid* ReportGrid = nullptr;    // "ชื่อรายงาน"
    QLineEdit* SearchEdit = nullptr;   // "ค้นหารายงาน"
    QPushButton* SearchButton = nullptr;  // "ค้นหา"
    QPushButton* PrintButton = nullptr;   // "พิมพ์รายงาน"
    QPushButton* DesignButton = nullptr;  // "ออกแบบรายงาน"
    QPushButton* CloseButton = nullptr;   // "ปิด"

    void SearchButtonClick();
    void PrintButtonClick();
    void DesignButtonClick();
    void SendToDatacenterClick();  // "ส่งรายงานไป Datacenter"

    TReportMainLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TReportMainLogic m_logic;
    bool m_shown = false;
    bool m_searched = false;  // the template list holds a search's rows, not a module's
};
