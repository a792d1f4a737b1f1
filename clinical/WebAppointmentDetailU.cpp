/*
 * Shows one web appointment request, loaded once in the constructor from its request id: the
 * status list, the request, its user and the doctor name. Every field is read-only except the
 * status combo. Save copies the chosen status into the request only when it differs, then asks the
 * logic to save. Success closes with accept; an error is shown and the dialog stays open.
 */
#include "clinical/WebAppointmentDetailU.h"

#include "core/KevraDMU.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TWebAppointmentDetailForm::TWebAppointmentDetailForm(const QString& reqId, QWidget* parent)
    : QDialog(parent)
    , m_logic(std::make_unique<WebAppointmentDetailLogic>(*KevraDM))
{
    setObjectName(QStringLiteral("WebAppointmentDetailForm"));
    setWindowTitle(QStringLiteral("รายละเอียดการนัด"));
    RowBuilder rows(new QGridLayout(this));
    // Each field name serves both as the edit's object name and as the user column read below, so
    // UserFields[i] matches fields[i].
    const QList<std::pair<const char*, const char*>> fields = {
        {"user_name", "ชื่อผู้ขอนัด"}, {"address", "ที่อยู่"}, {"tel", "โทรศัพท์"}, {"mobile", "มือถือ"}, {"email", "e-mail"}};
    for (const auto& [field, caption] : fields) {
        auto* edit = rows.add(new QLineEdit, QString::fromLatin1(field), QString::fromUtf8(caption));
        edit->setReadOnly(true);
        UserFields << edit;
    }
    auto* doctor = rows.add(new QLineEdit, QStringLiteral("DoctorEdit"), QStringLiteral("แพทย์"));
    doctor->setReadOnly(true);
    StatusCombo = rows.add(new QComboBox, QStringLiteral("StatusCombo"), QStringLiteral("สถานะ"));
    const auto buttons = rows.addButtons({{QStringLiteral("SaveButton"), QStringLiteral("บันทึก")},
                                          {QStringLiteral("CloseButton"), QStringLiteral("ปิด")}});
    connect(buttons[0], &QPushButton::clicked, this, &TWebAppointmentDetailForm::SaveClick);
    connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
    try {
        // The statuses are filled before the request loads, so findData can then select the
        // request's status.
        for (const auto& [code, name] : m_logic->statuses()) StatusCombo->addItem(name, code);
        if (m_logic->load(reqId)) {
            ClientDataSet& user = m_logic->user();
            for (int i = 0; i < UserFields.size(); ++i)
                UserFields[i]->setText(user.isEmpty() ? QString()
                                                      : user.value(QString::fromLatin1(fields[i].first)).toString());
            ClientDataSet& req = m_logic->request();
            // For a status code that is not in the list, findData returns -1, which leaves the
            // combo with no selection.
            StatusCombo->setCurrentIndex(StatusCombo->findData(req.value(QStringLiteral("status_code")).toInt()));
            doctor->setText(m_logic->doctorName());
        }
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    resize(460, 320);
}

TWebAppointmentDetailForm::~TWebAppointmentDetailForm() = default;

void TWebAppointmentDetailForm::SaveClick()
{
    try {
        ClientDataSet& req = m_logic->request();
        if (req.active() && !req.isEmpty() && StatusCombo->currentIndex() >= 0) {
            // Comparing first keeps an unchanged status from putting the row into edit, so save()
            // finds no change and sends nothing.
            if (req.value(QStringLiteral("status_code")).toInt() != StatusCombo->currentData().toInt()) {
                if (req.state() == ClientDataSet::State::Browse) req.edit();
                req.setValue(QStringLiteral("status_code"), StatusCombo->currentData());
            }
        }
        m_logic->save();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // Returning here skips accept, so the dialog stays open after an error.
        return;
    }
    accept();
}
