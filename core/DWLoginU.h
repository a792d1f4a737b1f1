#pragma once
// The DW login dialog (" Data warehouse login"); the check is DWLoginLogic's.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TDWLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TDWLoginForm(QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QPushButton* cxButton2;  // "ตกลง"
    QPushButton* cxButton1;  // "ยกเลิก"

public Q_SLOTS:
    void cxButton2Click();
    void cxButton1Click();
};
