#pragma once
// ":: ข้อมูล Script Center ในระบบกลาง :: ": the scripts of the script centre, the source of
// the last one fetched, running it (after the user has seen it and agreed) and uploading a
// local script.
#include "platform/ui/FormBase.h"
#include "reporting/ScriptCenterListLogic.h"

class DataGrid;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TScriptCenterListForm : public FormBase {
    Q_OBJECT
public:
    explicit TScriptCenterListForm(QWidget* parent = nullptr);

    QPushButton* ShowButton = nullptr;    // "แสดง"
    QCheckBox* ShowAllCheck = nullptr;    // "แสดงทั้งหมด"
    QPushButton* RunButton = nullptr;     // "Run Script"
    QPushButton* AddButton = nullptr;     // "เพิ่มรายการ"
    QPushButton* RightsButton = nullptr;  // "กำหนดผู้มีสิทธิ์ใช้งาน"
    QPushButton* DeleteButton = nullptr;  // "ลบ"
    QPushButton* CloseButton = nullptr;   // "ปิด"
    QTabWidget* PageControl = nullptr;
    DataGrid* Grid = nullptr;
    QPlainTextEdit* ScriptEditor = nullptr;
    QPlainTextEdit* DFMEditor = nullptr;

    void ShowButtonClick();
    void RunButtonClick();
    void AddButtonClick();

    TScriptCenterListLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TScriptCenterListLogic m_logic;
    bool m_maximised = false;
};
