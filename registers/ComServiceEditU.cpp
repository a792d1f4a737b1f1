/*
 * Builds the maintenance request dialog: the constructor adds one labelled row per field and binds
 * each widget to the logic's request data set, so edits go straight into that record. The request
 * itself is loaded only on the first show, after the caller has set MaintenanceID. Save goes
 * through the base form to the logic. Delete removes the record after a rights check and a
 * confirmation, and cancel discards pending changes.
 */
#include "registers/ComServiceEditU.h"

#include "core/KevraDMUAccess.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "registers/RegisterWindowParts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TComServiceEditForm::TComServiceEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ComServiceEditForm"));
    setWindowTitle(QStringLiteral(":: ข้อมูลการให้บริการงาน IT :: "));
    resize(680, 760);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    ClientDataSet* r = &m_logic.request();
    r->beforePost = [](ClientDataSet&) {};
    // The row helpers capture r and the form by reference; they are only called inside this
    // constructor, so those captures stay valid.
    auto edit = [&](const char* field, const char* label) {
        auto* e = rows().add(new QLineEdit, QLatin1String(field), QString::fromUtf8(label));
        new FieldBinding(e, r, QLatin1String(field));
        return e;
    };
    auto memo = [&](const char* field, const char* label) {
        auto* e = rows().add(new QPlainTextEdit, QLatin1String(field), QString::fromUtf8(label));
        e->setMaximumHeight(60);
        new FieldBinding(e, r, QLatin1String(field));
        return e;
    };
    // Dates and times in the era date and time boxes (empty while the row has none).
    auto dateBox = [&](QDateTimeEdit* box, const char* field, const char* label) {
        rows().add(box, QLatin1String(field), QString::fromUtf8(label));
        new FieldBinding(box, r, QLatin1String(field));
        return box;
    };
    // Lookup rows list the code and name pairs of the given code table and store the chosen code
    // in the bound field.
    auto lookup = [&](const char* field, const char* label, const char* table) {
        auto* c = rows().add(new LookupCombo, QLatin1String(field), QString::fromUtf8(label));
        c->setItems(CodeNames(TComServiceEditLogic::CodeTable(QLatin1String(table))));
        c->bind(r, QLatin1String(field));
        return c;
    };
    inform_date = dateBox(new EraDateEdit, "inform_date", "วันที่แจ้ง");
    inform_time = dateBox(new EraTimeEdit, "inform_time", "เวลาแจ้ง");
    inform_by = edit("inform_by", "ผู้แจ้ง");
    DepartmentBox = rows().add(new QComboBox, QStringLiteral("DepartmentBox"), QStringLiteral("ฝ่าย/แผนก"));
    DepartmentBox->setEditable(true);
    DepartmentBox->addItems(TComServiceEditLogic::Departments());
    // The department box is editable and bound directly, so a name typed outside the department
    // list is stored as typed in inrorm_dep.
    new FieldBinding(DepartmentBox, r, QStringLiteral("inrorm_dep"));
    maintenance_promblem = memo("maintenance_promblem", "ปัญหา");
    recieve_by = edit("recieve_by", "ผู้รับเรื่อง");
    maintenance_piority_id = lookup("maintenance_piority_id", "ความเร่งด่วน", "it_maintenance_piority");
    maintenance_importance_id = lookup("maintenance_importance_id", "ประเมินความสำคัญ", "it_maintenance_importance");
    maintenance_group_id = lookup("maintenance_group_id", "กลุ่มการบริการ", "it_maintenance_group");
    maintenance_by = edit("maintenance_by", "ผู้แก้ไข");
    maintenance_reson = memo("maintenance_reson", "สาเหตุ");
    maintenance_todo = memo("maintenance_todo", "วิธีการแก้ไข");
    maintenance_result = memo("maintenance_result", "ผลการแก้ไข");
    finish_date = dateBox(new EraDateEdit, "finish_date", "วันที่เสร็จ");
    finish_time = dateBox(new EraTimeEdit, "finish_time", "เวลาเสร็จ");
    budget = edit("budget", "ค่าใช้จ่าย");
    finish_progress = edit("finish_progress", "ความคืบหน้า (%)");
    // addButtons returns the created buttons in order, and the one entry here is index 0.
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}})[0];
    connect(DeleteButton, &QPushButton::clicked, this, &TComServiceEditForm::DeleteRequest);
}

void TComServiceEditForm::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // Opening in the constructor would read MaintenanceID before the caller sets it. The flag
    // keeps later re-shows from calling open again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TComServiceEditForm::FormShow()
{
    try {
        m_logic.open(MaintenanceID);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Delete is offered only for a request already stored, since a new one has nothing to remove.
    DeleteButton->setEnabled(!m_logic.isNew());
}

void TComServiceEditForm::DeleteRequest()
{
    // The right is checked before asking, so a user without it never sees the confirmation.
    if (!CheckAccessRight(QStringLiteral("DELETE_COM_SERVICE"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On failure the dialog stays open with its data, so the user can retry or cancel.
        return;
    }
    // accept() closes the dialog only after the record has been removed.
    accept();
}

void TComServiceEditForm::reject()
{
    // Pending edits are dropped before the base class closes the dialog, so a cancelled request
    // leaves nothing behind in the data set.
    m_logic.discard();
    EditFormBase::reject();
}
