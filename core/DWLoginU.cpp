/*
 * Shows the DW login dialog: a user name, a masked password, and OK and Cancel. OK passes both
 * texts to DWLoginLogic::Login under a busy cursor. A true result accepts the dialog. A false
 * result shows a message, and a thrown error is shown; in both cases the dialog stays open. Cancel
 * clears DWLoggedIn and rejects.
 */
#include "core/DWLoginU.h"

#include "core/DWLoginLogic.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDWLoginForm::TDWLoginForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DWLoginForm"));
    setWindowTitle(QStringLiteral("DWLoginForm"));
    auto* outer = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(" Data warehouse login"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    header->setFont(f);
    outer->addWidget(header);
    auto* group = new QGroupBox(QStringLiteral("Login"));
    RowBuilder rows(new QGridLayout(group));
    UserNameEdit = rows.add(new QLineEdit, QStringLiteral("UserNameEdit"), QStringLiteral("Login"));
    PasswordEdit = rows.add(new QLineEdit, QStringLiteral("PasswordEdit"), QStringLiteral("Password"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    outer->addWidget(group);
    const auto buttons = rows.addButtons({{QStringLiteral("cxButton2"), QStringLiteral("ตกลง")},
                                          {QStringLiteral("cxButton1"), QStringLiteral("ยกเลิก")}});
    cxButton2 = buttons[0];
    cxButton1 = buttons[1];
    // As the default button, OK is pressed by Enter.
    cxButton2->setDefault(true);
    connect(cxButton2, &QPushButton::clicked, this, &TDWLoginForm::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &TDWLoginForm::cxButton1Click);
    resize(360, 180);
}

void TDWLoginForm::cxButton1Click()
{
    // A cancelled dialog leaves DWLoggedIn false whatever it held before.
    DWLoggedIn = false;
    reject();
}

void TDWLoginForm::cxButton2Click()
{
    bool ok = false;
    try {
        // The busy cursor ends with the try block, so it is gone before any message box appears.
        BusyCursor busy;
        ok = DWLoginLogic::Login(UserNameEdit->text(), PasswordEdit->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // After an error the dialog stays open for another attempt.
        return;
    }
    if (ok)
        accept();
    else
        DialogService::instance().showMessage(QStringLiteral("Invalid user/password"));
}
