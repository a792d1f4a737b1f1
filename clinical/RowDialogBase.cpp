/*
 * Base for dialogs that edit one row supplied by a subclass's logic, with a delete button guarded
 * by the access right the subclass names. On first show it creates the logic, binds each
 * registered control to its field in the logic's row, enables delete only when the row was found,
 * and calls loaded. A failure shows the error and queues a reject.
 */
#include "clinical/RowDialogBase.h"

#include "core/KevraDMUAccess.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"

#include <QPushButton>
#include <QTimer>

RowDialogBase::RowDialogBase(const QString& deleteRight, QWidget* parent)
    : EditFormBase(parent)
    , m_deleteRight(deleteRight)
{
    m_delete = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบ")}}).first();
    m_delete->setAutoDefault(false);
    // Delete stays disabled until the first show knows the row exists.
    m_delete->setEnabled(false);
    connect(m_delete, &QPushButton::clicked, this, &RowDialogBase::removeRow);
}

void RowDialogBase::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    // A logic already in place means the first show has run, so later shows bind nothing again.
    if (m_logic) return;
    try {
        m_logic = makeLogic();
        for (const auto& [control, field] : m_fields) new FieldBinding(control, &m_logic->row(), field);
        m_delete->setEnabled(m_logic->found());
        loaded();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void RowDialogBase::removeRow()
{
    if (!CheckAccessRight(m_deleteRight)) {
        ShowAccessDenied();
        return;
    }
    // Deletion needs both the right and a yes answer. A failed remove shows the error and leaves
    // the dialog open.
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic->remove();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    accept();
}
