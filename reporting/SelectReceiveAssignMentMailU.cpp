/*
 * A dialog that edits the assignee of one request row. The caller sets the row id, the first show
 * loads that row through the logic object into three edits, and Save writes them back and closes.
 * A missing row or a failed load leaves the dialog open with Save disabled.
 */
#include "reporting/SelectReceiveAssignMentMailU.h"

#include "platform/ui/DialogService.h"
#include "reporting/ReportCenterParts.h"
#include "reporting/ReportDialogParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSelectReceiveAssignMentMailForm::TSelectReceiveAssignMentMailForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectReceiveAssignMentMailForm"));
    setWindowTitle(QStringLiteral("ผู้รับผิดชอบ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReportDialogHeader(QStringLiteral("ผู้รับผิดชอบ"), this));
    auto* form = new QFormLayout;
    AssignToEdit = new QLineEdit;
    AssignToEdit->setObjectName(QStringLiteral("AssignToEdit"));
    form->addRow(QStringLiteral("ผู้รับผิดชอบ"), AssignToEdit);
    AssignTelEdit = new QLineEdit;
    AssignTelEdit->setObjectName(QStringLiteral("AssignTelEdit"));
    form->addRow(QStringLiteral("โทรศัพท์"), AssignTelEdit);
    RemarkEdit = new QPlainTextEdit;
    RemarkEdit->setObjectName(QStringLiteral("RemarkEdit"));
    form->addRow(QStringLiteral("หมายเหตุ"), RemarkEdit);
    layout->addLayout(form);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    SaveButton = ReportCenterButton(bar, "SaveButton", QStringLiteral("บันทึก"));
    auto* close = ReportCenterButton(bar, "CloseButton", QStringLiteral("ปิด"));
    layout->addLayout(bar);
    resize(420, 300);
    connect(SaveButton, &QPushButton::clicked, this, &TSelectReceiveAssignMentMailForm::SaveButtonClick);
    // Closing never stores anything: it rejects without touching the row.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectReceiveAssignMentMailForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading runs only on the first show, so showing the dialog again keeps what the user typed.
    if (m_loaded) return;
    m_loaded = true;
    try {
        if (!m_logic.load()) {
            // Disabled so that save() is never reached without a loaded row; the user can still
            // close the dialog.
            SaveButton->setEnabled(false);
            DialogService::instance().showInfo(QStringLiteral(" ไม่พบ ข้อมูล"));
            return;
        }
        AssignToEdit->setText(m_logic.Mail.value(QStringLiteral("assign_to")).toString());
        AssignTelEdit->setText(m_logic.Mail.value(QStringLiteral("assign_tel")).toString());
        RemarkEdit->setPlainText(m_logic.Mail.value(QStringLiteral("remark")).toString());
    } catch (const std::exception& e) {
        // The same guard applies when the query throws.
        SaveButton->setEnabled(false);
        DialogService::instance().showException(e);
    }
}

void TSelectReceiveAssignMentMailForm::SaveButtonClick()
{
    try {
        m_logic.save(AssignToEdit->text(), AssignTelEdit->text(), RemarkEdit->toPlainText());
        // The dialog closes with accept only when the store succeeded; on error it stays open with
        // the user's input intact.
        accept();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
