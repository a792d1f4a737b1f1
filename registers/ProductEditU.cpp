/*
 * Dialog for one product: line edits for id, name, unit and price and a lookup box of product
 * groups, each bound to a field of the logic's product dataset. The product named by ProductID is
 * opened on the first show only; validation and saving go through EditFormBase to the logic. The
 * delete button asks first, deletes and applies at once, and closes the dialog as accepted;
 * cancelling drops every pending change.
 */
#include "registers/ProductEditU.h"

#include "core/KevraDMU.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"
#include "registers/RegisterWindowParts.h"

#include <QLineEdit>
#include <QPushButton>

TProductEditForm::TProductEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ProductEditForm"));
    setWindowTitle(QStringLiteral("รายการวัสดุ"));
    resize(460, 260);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    cancelButton()->setText(QStringLiteral("ออก"));
    ClientDataSet* p = &m_logic.product();
    // The id is read-only because save() assigns it from the key counter.
    idEdit = rows().add(new QLineEdit, QStringLiteral("idEdit"), QStringLiteral("รหัส"));
    idEdit->setReadOnly(true);
    nameEdit = rows().add(new QLineEdit, QStringLiteral("nameEdit"), QStringLiteral("ชื่อวัสดุ"));
    punitEdit = rows().add(new QLineEdit, QStringLiteral("punitEdit"), QStringLiteral("หน่วยนับ"));
    ppriceEdit = rows().add(new QLineEdit, QStringLiteral("ppriceEdit"), QStringLiteral("ราคา"));
    ptypeBox = rows().add(new LookupCombo, QStringLiteral("ptypeBox"), QStringLiteral("ประเภท"));
    // The group list is read once, when the dialog is built.
    ptypeBox->setItems(CodeNames(TProductEditLogic::groupItems()));
    DeleteButton = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบรายการ")}})[0];
    new FieldBinding(idEdit, p, QStringLiteral("id"));
    new FieldBinding(nameEdit, p, QStringLiteral("name"));
    new FieldBinding(punitEdit, p, QStringLiteral("punit"));
    new FieldBinding(ppriceEdit, p, QStringLiteral("pprice"));
    ptypeBox->bind(p, QStringLiteral("ptype"));
    connect(DeleteButton, &QPushButton::clicked, this, &TProductEditForm::DeleteProduct);
}

void TProductEditForm::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // m_shown keeps a later show from reopening the product and losing the user's edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TProductEditForm::FormShow()
{
    try {
        m_logic.open(ProductID);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Deleting is offered only for a stored product.
    DeleteButton->setEnabled(!m_logic.isNew());
}

void TProductEditForm::DeleteProduct()
{
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On a failed delete the dialog stays open with the error shown.
        return;
    }
    accept();
}

void TProductEditForm::reject()
{
    // Pending changes are dropped before the dialog closes, so none stay cached in the dataset.
    m_logic.discard();
    EditFormBase::reject();
}
