#pragma once
// The shared templates of the report centre: show, upload one, choose the units that must
// run it, delete it.
#include "reporting/ReportCenterAddListLogic.h"
#include "reporting/ReportCenterParts.h"

class QCheckBox;
class QPushButton;

class TReportCenterAddListForm : public ReportCenterListWindow {
    Q_OBJECT
public:
    explicit TReportCenterAddListForm(QWidget* parent = nullptr);

    QPushButton* ShowButton = nullptr;    // "แสดง"
    QCheckBox* ShowAllCheck = nullptr;    // "แสดงทั้งหมด"
    QPushButton* AddButton = nullptr;     // "เพิ่มรายการ"
    QPushButton* SendButton = nullptr;    // "ส่งรายงานนี้ให้หน่วยงาน"
    QPushButton* DeleteButton = nullptr;  // "ลบ"

    void ShowButtonClick();
    void AddButtonClick();
    void SendButtonClick();
    void DeleteButtonClick();

    TReportCenterAddListLogic& logic() { return m_logic; }

private:
    TReportCenterAddListLogic m_logic;
};
