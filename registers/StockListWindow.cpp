/*
 * Lays out the list window shared by both kinds: the documents grid on top with columns for the
 * kind, the lines grid below, and add, edit and close buttons. Moving in the documents grid
 * reloads the lines of the new current document. Add and edit hand an id to the subclass's modal
 * openDocument and reload the list once it returns, so whatever the document window saved shows
 * up.
 */
#include "registers/StockListWindow.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "registers/RegisterWindowParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

StockListWindow::StockListWindow(StockKind kind, QWidget* parent) : FormBase(parent), m_logic(kind)
{
    setFillsWorkArea(true);
    const bool receipt = kind == StockKind::Receipt;
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(receipt ? QStringLiteral(" รับเข้าสินค้า") : QStringLiteral(" เบิกสินค้า")));
    DocumentGrid = new DataGrid;
    DocumentGrid->setObjectName(QStringLiteral("DocumentGrid"));
    DocumentGrid->setDataSet(&m_logic.documents());
    // The partner and staff columns show the *_name columns of the list query, which fall back to
    // the code when there is no name row.
    if (receipt)
        DocumentGrid->setColumns({{"stockin_id", "เลขที่ใบรับ", 13},
                                  {"indate", "วันที่", 18},
                                  {"doc_no", "เลขที่เอกสาร", 14},
                                  {"supplier_name", "ผู้ขาย", 24},
                                  {"recieve_by_name", "ผู้รับ", 20}});
    else
        DocumentGrid->setColumns({{"stockout_id", "เลขที่ใบส่ง", 13},
                                  {"outdate", "วันที่", 18},
                                  {"doc_no", "เลขที่เอกสาร", 14},
                                  {"customer_name", "ผู้รับ", 24},
                                  {"send_by_name", "ผู้ส่ง", 20}});
    v->addWidget(DocumentGrid, 3);
    LineGrid = new DataGrid;
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    LineGrid->setDataSet(&m_logic.lines());
    // Receipts count in r_qty and issues in s_qty on the same stock card.
    LineGrid->setColumns({{"pcode", "รหัส", 8},
                          {"pname", "สินค้า", 28},
                          {receipt ? "r_qty" : "s_qty", "จำนวน", 10, Qt::AlignRight},
                          {"cprice", "ราคาทุน", 10, Qt::AlignRight},
                          {"lot_id", "Lot", 36}});
    v->addWidget(LineGrid, 2);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    AddButton = new QPushButton(receipt ? QStringLiteral("เพิ่มใบรับสินค้า") : QStringLiteral("เพิ่มใบส่งสินค้า"));
    EditButton = new QPushButton(receipt ? QStringLiteral("แก้ใบรับสินค้า") : QStringLiteral("แก้ใบส่งสินค้า"));
    CloseButton = new QPushButton(QStringLiteral("ปิด"));
    AddButton->setObjectName(QStringLiteral("AddButton"));
    EditButton->setObjectName(QStringLiteral("EditButton"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    for (QPushButton* b : {AddButton, EditButton, CloseButton}) row->addWidget(b);
    v->addLayout(row);
    // Keeps the lines in step with the current document; a failing load is shown in a dialog
    // instead of escaping the signal.
    connect(&m_logic.documents(), &ClientDataSet::currentChanged, this, [this] {
        try {
            m_logic.loadLines();
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    connect(AddButton, &QPushButton::clicked, this, &StockListWindow::AddDocument);
    connect(EditButton, &QPushButton::clicked, this, &StockListWindow::EditDocument);
    // Activating a document row edits it, just as EditButton does.
    connect(DocumentGrid, &DataGrid::rowActivated, this, &StockListWindow::EditDocument);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The list is filled at construction, so it is ready when first shown.
    Reload();
}

void StockListWindow::Reload()
{
    try {
        m_logic.loadDocuments();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void StockListWindow::AddDocument()
{
    // " " is the id that makes the document window start a new document.
    openDocument(QStringLiteral(" "));
    Reload();
}

void StockListWindow::EditDocument()
{
    // With no current document there is nothing to edit, and no window opens.
    if (m_logic.currentId().isEmpty()) return;
    openDocument(m_logic.currentId());
    Reload();
}
