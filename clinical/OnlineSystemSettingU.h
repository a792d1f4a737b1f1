#pragma once
// Online settings: this user's account on the DW server for this computer, and its request.
#include "clinical/OnlineSystemSettingLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class QLineEdit;
class QPushButton;

class TOnlineSystemSettingForm : public FormBase {
    Q_OBJECT
public:
    explicit TOnlineSystemSettingForm(QWidget* parent = nullptr);
    ~TOnlineSystemSettingForm() override;
    OnlineSystemSettingLogic& logic() { return *m_logic; }

    QPushButton* cxButton1;  // request
    QPushButton* cxButton2;  // check
    QList<QLineEdit*> Fields;

public Q_SLOTS:
    void cxButton1Click();
    void cxButton2Click();

private:
    void showRow();
    std::unique_ptr<OnlineSystemSettingLogic> m_logic;
    QMap<int, QString> m_status;
};
