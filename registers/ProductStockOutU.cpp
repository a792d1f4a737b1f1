/*
 * Builds the issue form on the shared stock document window. A product code box searches for
 * batches, the batch grid takes a quantity per batch, and the choose button passes the current
 * batch to the document logic. The form only connects buttons and Return to the logic and shows
 * its exceptions in a dialog. The issue id is handed to the base class when the form is shown.
 */
#include "registers/ProductStockOutU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/RegisterWindowParts.h"

#include <QLineEdit>
#include <QPushButton>

TProductStockOutForm::TProductStockOutForm(QWidget* parent) : StockDocumentWindow(StockKind::Issue, parent)
{
    setObjectName(QStringLiteral("ProductStockOutForm"));
    setWindowTitle(QStringLiteral("ProductStockOutForm"));
    resize(900, 700);
    pcode = rows().add(new QLineEdit, QStringLiteral("pcode"), QStringLiteral("รหัสสินค้า"));
    const auto s = rows().addButtons({{QStringLiteral("SearchButton"), QStringLiteral("ค้นหา")}});
    BatchGrid = rows().addWide(new DataGrid, QStringLiteral("BatchGrid"), 2);
    // Binds the batch grid to the dataset the logic exposes as batches(), not to the document's
    // lines.
    BatchGrid->setDataSet(&m_logic.batches());
    BatchGrid->setColumns({{"use_value", "จำนวนที่เบิก", 10, Qt::AlignRight},
                           {"instock_value", "คงเหลือ", 10, Qt::AlignRight, true, true},
                           {"pcode", "รหัส", 8, Qt::AlignLeft, true, true},
                           {"pname", "สินค้า", 24, Qt::AlignLeft, true, true},
                           {"indate", "วันที่รับ", 16, Qt::AlignLeft, true, true},
                           {"stockin_id", "ใบรับ", 13, Qt::AlignLeft, true, true},
                           {"cprice", "ราคาทุน", 10, Qt::AlignRight, true, true},
                           {"lot_id", "Lot", 36, Qt::AlignLeft, true, true}});
    // Makes the batch grid editable without an append action, so entering it while empty starts no
    // record.
    MakeLineGrid(BatchGrid);
    const auto c = rows().addButtons({{QStringLiteral("ChooseButton"), QStringLiteral("เลือกรายการนี้")}});
    rows().addWide(LineGrid, QStringLiteral("LineGrid"), 2);
    LineGrid->setColumns({{"pcode", "สินค้า", 30, Qt::AlignLeft, true, true},
                          {"s_qty", "จำนวนเบิก", 10, Qt::AlignRight},
                          {"cprice", "ราคาทุน", 10, Qt::AlignRight, true, true},
                          {"lot_id", "Lot", 36, Qt::AlignLeft, true, true}});
    // The line grid also gets no append action, and the form has no add-line button. Its lines are
    // not started by typing into an empty grid.
    MakeLineGrid(LineGrid);
    SetLookupColumn(LineGrid, QStringLiteral("pcode"), products());
    DeleteLineButton = rows().addButtons({{QStringLiteral("DeleteLineButton"), QStringLiteral("ลบรายการ")}})[0];
    connect(DeleteLineButton, &QPushButton::clicked, this, &StockDocumentWindow::DeleteLine);
    connect(s[0], &QPushButton::clicked, this, &TProductStockOutForm::SearchBatches);
    // Pressing Return in the code box runs the same search as the search button.
    connect(pcode, &QLineEdit::returnPressed, this, &TProductStockOutForm::SearchBatches);
    connect(c[0], &QPushButton::clicked, this, &TProductStockOutForm::ChooseBatch);
}

void TProductStockOutForm::showEvent(QShowEvent* e)
{
    // StockOutID is set by the caller after construction, so it is passed on here, before the base
    // class handles the show.
    setDocumentId(StockOutID);
    StockDocumentWindow::showEvent(e);
}

void TProductStockOutForm::SearchBatches()
{
    try {
        // Searches with the code exactly as typed. Any exception from the logic is shown in the
        // error dialog.
        m_logic.searchBatches(pcode->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductStockOutForm::ChooseBatch()
{
    try {
        // Picking the batch and the quantity is left to the logic. Its exceptions are shown in a
        // dialog instead of leaving the slot.
        m_logic.chooseBatch();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
