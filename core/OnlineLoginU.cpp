/*
 * Builds a login and password dialog and, on OK, checks the pair through CheckOnlineLogin on the
 * shared KevraDM. The name it returns goes to SetOnlineLoginNameHook even when empty, so the hook
 * also hears of a failed try; the dialog closes only when a name came back.
 */
#include "core/OnlineLoginU.h"

#include "core/KevraDMU.h"
#include "core/Session.h"
#include "platform/ui/DialogService.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TOnlineLoginForm::TOnlineLoginForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("OnlineLoginForm"));
    setCaption(QStringLiteral("Online Login"));
    auto* form = new QFormLayout(this);
    LoginEdit = new QLineEdit(this);
    LoginEdit->setObjectName(QStringLiteral("LoginEdit"));
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    cxButton1 = new QPushButton(QStringLiteral("OK"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    form->addRow(QStringLiteral("Login : "), LoginEdit);
    form->addRow(QStringLiteral("Password : "), PasswordEdit);
    form->addRow(QString(), cxButton1);
    connect(cxButton1, &QPushButton::clicked, this, &TOnlineLoginForm::cxButton1Click);
}

void TOnlineLoginForm::cxButton1Click()
{
    QString found;
    try {
        // With no KevraDM, found stays empty and the try counts as a failed login.
        if (KevraDM) found = CheckOnlineLogin(*KevraDM, LoginEdit->text(), PasswordEdit->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // An error returns before the hook is called and leaves the dialog open.
        return;
    }
    if (SetOnlineLoginNameHook) SetOnlineLoginNameHook(found);
    if (found.isEmpty()) {
        DialogService::instance().showMessage(QStringLiteral("Login Fail Try Again"));
        return;
    }
    close();
}
