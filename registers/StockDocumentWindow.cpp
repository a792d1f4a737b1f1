/*
 * Builds the window shared by goods receipts and goods issues on top of TStockDocumentLogic. The
 * constructor labels the header rows by kind, fills the partner and staff combos from the code
 * tables, binds each header box to a field of the logic's header whose name depends on the kind,
 * and puts the logic's lines in the grid. The document is opened only at the first show, so an id
 * set through setDocumentId before exec() is the one used. Errors from opening and deleting are
 * shown by the dialog service instead of leaving the slot, and closing without saving discards the
 * logic's pending changes.
 */
#include "registers/StockDocumentWindow.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "registers/RegisterWindowParts.h"

#include <QLineEdit>
#include <QPushButton>

StockDocumentWindow::StockDocumentWindow(StockKind kind, QWidget* parent) : EditFormBase(parent), m_logic(kind)
{
    resize(820, 600);
    saveButton()->setText(QStringLiteral("บันทึกรายการ"));
    cancelButton()->setText(QStringLiteral("ปิด"));
    const bool receipt = kind == StockKind::Receipt;
    ClientDataSet* h = &m_logic.header();
    // Sets the header's beforePost hook to one that does nothing, so posting the header from these
    // boxes runs no check from this hook.
    h->beforePost = [](ClientDataSet&) {};
    idEdit = rows().add(new QLineEdit, QStringLiteral("idEdit"),
                        receipt ? QStringLiteral("เลขที่ใบรับ") : QStringLiteral("เลขที่ใบส่ง"));
    idEdit->setReadOnly(true);
    // The document's date and time in the era date box (empty while it has none).
    dateEdit = rows().add(new EraDateTimeEdit, QStringLiteral("dateEdit"), QStringLiteral("วันที่"));
    docNoEdit = rows().add(new QLineEdit, QStringLiteral("docNoEdit"), QStringLiteral("เลขที่เอกสาร"));
    partnerBox = rows().add(new LookupCombo, QStringLiteral("partnerBox"),
                            receipt ? QStringLiteral("ผู้ขาย") : QStringLiteral("ผู้รับ"));
    staffBox = rows().add(new LookupCombo, QStringLiteral("staffBox"),
                          receipt ? QStringLiteral("ผู้รับสินค้า") : QStringLiteral("ผู้ส่ง"));
    partnerBox->setItems(
        CodeNames(m_logic.codeTable(receipt ? QStringLiteral("supplier") : QStringLiteral("customer"))));
    staffBox->setItems(CodeNames(m_logic.codeTable(QStringLiteral("employee"))));
    // The product codes and names are kept for subclasses, which read them through products().
    m_products = CodeNames(m_logic.codeTable(QStringLiteral("product")));
    new FieldBinding(idEdit, h, receipt ? QStringLiteral("stockin_id") : QStringLiteral("stockout_id"));
    new FieldBinding(dateEdit, h, receipt ? QStringLiteral("indate") : QStringLiteral("outdate"));
    new FieldBinding(docNoEdit, h, QStringLiteral("doc_no"));
    partnerBox->bind(h, receipt ? QStringLiteral("supplier_no") : QStringLiteral("customer_no"));
    staffBox->bind(h, receipt ? QStringLiteral("recieve_by") : QStringLiteral("send_by"));
    LineGrid = new DataGrid;
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    LineGrid->setDataSet(&m_logic.lines());
}

void StockDocumentWindow::showEvent(QShowEvent* e)
{
    EditFormBase::showEvent(e);
    // showEvent runs on every show, for example after a restore; the flag opens the document once,
    // so typed edits are not reloaded over.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void StockDocumentWindow::FormShow()
{
    try {
        // m_id stays " " unless setDocumentId ran, so by default a new document is started.
        m_logic.open(m_id);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void StockDocumentWindow::DeleteLine()
{
    try {
        // With an empty list the throw jumps straight to the catch, so the user sees the message
        // and is never asked to confirm.
        if (m_logic.lines().isEmpty()) m_logic.removeLine();  // says there is nothing to delete
        if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบการรับสินค้านี้(ยอดคงหลือจะเปลี่ยนไปด้วย) .")))
            return;
        m_logic.removeLine();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void StockDocumentWindow::reject()
{
    // Discarding first drops the unsaved header and line edits from the logic before the window
    // closes.
    m_logic.discard();
    EditFormBase::reject();
}
