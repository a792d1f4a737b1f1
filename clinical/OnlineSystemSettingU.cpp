/*
 * Builds the online-settings window. It shows the opduser fields of OnlineSystemSettingLogic in
 * read-only edits, with one button to check the account and one to request it. Both buttons pass
 * this computer's name and local IP to the logic, and after a successful call showRow copies the
 * row into the edits and turns status ids into names. The status names are loaded once, in the
 * constructor.
 */
#include "clinical/OnlineSystemSettingU.h"

#include "clinical/OnlineFormParts.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/MainU.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The order here matches the edits in Fields, and showRow pairs them by position.
const QList<std::pair<const char*, const char*>> kFields = {
    {"harddisk_no", "Harddisk No."}, {"mac_address", "MAC Address"}, {"computer_name", "Computer Name"},
    {"hospcode", "รหัสสถานพยาบาล"},   {"loginname", "Login Name"},    {"local_ip", "Local IP"},
    {"online_status", "สถานะ"}};

// Falls back to GetComputerName and an empty IP when MainForm is not set.
QString computerName() { return MainForm ? MainForm->ComputerName() : GetComputerName(); }
QString localIp() { return MainForm ? MainForm->LocalIP : QString(); }
}  // namespace

TOnlineSystemSettingForm::TOnlineSystemSettingForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<OnlineSystemSettingLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("OnlineSystemSettingForm"));
    setCaption(QStringLiteral("ตั้งค่าระบบ Online"));
    auto* v = new QVBoxLayout(this);
    AddOnlineHeader(v, QStringLiteral("ขอใช้สิทธิ์ระบบ Online"));
    auto* box = new QWidget;
    RowBuilder rows(new QGridLayout(box));
    for (const auto& [field, caption] : kFields) {
        auto* edit = rows.add(new QLineEdit, QString::fromLatin1(field), QString::fromUtf8(caption));
        edit->setReadOnly(true);
        Fields << edit;
    }
    v->addWidget(box);
    const auto buttons = AddOnlineButtons(v, {{"cxButton2", "ตรวจสอบสิทธิ์เดิม"},
                                              {"cxButton1", "แจ้งขอใช้สิทธิ์\r\nใช้งาน ONLINE"},
                                              {"cxButton3", "แจ้งยกเลิกใช้สิทธิ์\r\nใช้งาน ONLINE"}});
    cxButton2 = buttons[0];
    cxButton1 = buttons[1];
    buttons[2]->setEnabled(false);  // cancelling an account is not offered
    v->addStretch();
    connect(cxButton1, &QPushButton::clicked, this, &TOnlineSystemSettingForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TOnlineSystemSettingForm::cxButton2Click);
    // The request button stays off until a check finds no account.
    cxButton1->setEnabled(false);
    // When loading the status names fails, the form still opens, and showRow then shows raw status
    // ids.
    try {
        m_status = m_logic->statusNames();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    resize(520, 360);
}

TOnlineSystemSettingForm::~TOnlineSystemSettingForm() = default;

void TOnlineSystemSettingForm::showRow()
{
    ClientDataSet& row = m_logic->row();
    for (int i = 0; i < Fields.size(); ++i) {
        const QString field = QString::fromLatin1(kFields[i].first);
        // Fields the loaded row lacks show as empty text.
        QString text = row.fieldIndex(field) >= 0 ? row.value(field).toString() : QString();
        // An id of 1 shows the name stored for 1, or "1" itself when online_status has no such id.
        if (field == QLatin1String("online_status")) text = m_status.value(text.toInt(), text);
        Fields[i]->setText(text);
    }
    // Once an account exists, the request button is disabled, which prevents a second request.
    cxButton1->setEnabled(!m_logic->hasAccount());
}

void TOnlineSystemSettingForm::cxButton2Click()
{
    try {
        m_logic->check(computerName(), localIp());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On error the edits keep what they showed before.
        return;
    }
    showRow();
}

void TOnlineSystemSettingForm::cxButton1Click()
{
    try {
        // request raises an error when the server refuses the row; the message from
        // RecordChangedMessage is shown and the display is left as it was.
        m_logic->request(computerName(), localIp());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    showRow();
}
