#pragma once
// The login to the DW server's own user table, for the online commands.
#include "core/Hooks.h"
#include "platform/ui/FormBase.h"

#include <functional>

class QLineEdit;
class QPushButton;


class TOnlineLoginForm : public FormBase {
    Q_OBJECT
public:
    explicit TOnlineLoginForm(QWidget* parent = nullptr);
    QLineEdit* LoginEdit;
    QLineEdit* PasswordEdit;
    QPushButton* cxButton1;
public Q_SLOTS:
    void cxButton1Click();
};
