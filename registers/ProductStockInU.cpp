/*
 * Builds the receipt form on the shared stock document window. It adds a line grid with a product
 * lookup column, buttons to add and delete lines, and passes the receipt id on when the form is
 * shown. The add button and entering an empty line grid use one handler that starts a line.
 */
#include "registers/ProductStockInU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/RegisterWindowParts.h"

#include <QPushButton>

TProductStockInForm::TProductStockInForm(QWidget* parent) : StockDocumentWindow(StockKind::Receipt, parent)
{
    setObjectName(QStringLiteral("ProductStockInForm"));
    setWindowTitle(QStringLiteral("ProductStockInForm"));
    rows().addWide(LineGrid, QStringLiteral("LineGrid"), 3);
    const auto b = rows().addButtons({{QStringLiteral("AddLineButton"), QStringLiteral("เพิ่มรายการ")},
                                      {QStringLiteral("DeleteLineButton"), QStringLiteral("ลบรายการ")}});
    DeleteLineButton = b[1];
    connect(DeleteLineButton, &QPushButton::clicked, this, &StockDocumentWindow::DeleteLine);
    LineGrid->setColumns({{"pcode", "สินค้า", 30},
                          {"r_qty", "จำนวนรับ", 10, Qt::AlignRight},
                          {"cprice", "ราคาทุน", 10, Qt::AlignRight},
                          {"docno", "เลขที่เอกสาร", 12},
                          {"lot_id", "Lot", 36, Qt::AlignLeft, true, true}});
    // Catches the exception thrown by appendLine and shows it in a dialog, so it does not escape
    // the Qt slot or the event filter that call this lambda.
    auto append = [this] {
        try {
            m_logic.appendLine();
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    };
    MakeLineGrid(LineGrid, append);
    SetLookupColumn(LineGrid, QStringLiteral("pcode"), products());
    connect(b[0], &QPushButton::clicked, this, append);
}

// The list sets StockInID after construction, so the id can only be handed to the base class here,
// before the base class handles the show.
void TProductStockInForm::showEvent(QShowEvent* e)
{
    setDocumentId(StockInID);
    StockDocumentWindow::showEvent(e);
}
