#pragma once
// ":: SCRIPT CENTER :: ": picks one of this workstation's scripts and uploads it to the script
// centre under a name, with its module and a note.
#include "reporting/ScriptCenterEditLogic.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TScriptCenterEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TScriptCenterEditForm(QWidget* parent = nullptr);

    DataGrid* ScriptGrid = nullptr;  // "Script ใน ระบบของคุณ"
    QLineEdit* Edit1 = nullptr;      // "ตั้งชื่อ Script"
    QLineEdit* ModuleEdit = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;  // "หมายเหตุ"
    QPushButton* UploadButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void UploadButtonClick();
    TScriptCenterEditLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TScriptCenterEditLogic m_logic;
    bool m_loaded = false;
};
