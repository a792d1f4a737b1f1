/*
 * Shows the supplies orders over the lines of the current order, and starts the order editor and
 * the three printed order forms from them. Moving to another order in the grid reloads the lines
 * through currentChanged. Add and edit open TProductOrderEdit modally and reload the list when it
 * closes, whatever the result. Printing goes to a preview or, with the no-preview box checked,
 * straight to the printer named in PrinterText2, which ChangePrinter lets the user pick from a
 * combo shown beside it.
 */
#include "registers/ProductOrderListU.h"

#include "core/MainU.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"
#include "registers/ProductOrderEditU.h"
#include "registers/RegisterWindowParts.h"
#include "reporting/ReportPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Makes a push button with an object name and a caption.
QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}
}  // namespace

TProductOrderListForm::TProductOrderListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("ProductOrderListForm"));
    setCaption(QStringLiteral("ProductOrderListForm"));
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral(" ใบสั่งซื้อพัสดุ")));
    OrderGrid = new DataGrid;
    OrderGrid->setObjectName(QStringLiteral("OrderGrid"));
    OrderGrid->setDataSet(&m_logic.orders());
    OrderGrid->setColumns({{"id", "เลขที่", 13},
                           {"datetime", "วันที่", 16},
                           {"no", "ที่", 12},
                           {"name", "เรื่อง", 24},
                           {"reqto", "เรียน", 18},
                           {"yearbudget", "ปีงบ", 6},
                           {"total", "รวม", 12, Qt::AlignRight},
                           {"vat", "ภาษี", 10, Qt::AlignRight},
                           {"totalall", "ก่อนภาษี", 12, Qt::AlignRight}});
    v->addWidget(OrderGrid, 3);
    LineGrid = new DataGrid;
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    LineGrid->setDataSet(&m_logic.lines());
    LineGrid->setColumns({{"pcode", "รหัส", 6},
                          {"product_name", "รายการ", 30},
                          {"punit", "หน่วย", 8},
                          {"pvalue", "จำนวน", 8, Qt::AlignRight},
                          {"pprice", "ราคา", 10, Qt::AlignRight}});
    v->addWidget(LineGrid, 2);
    auto* row = new QHBoxLayout;
    AddButton = button(QStringLiteral("AddButton"), QStringLiteral("เพิ่มใบสั่งซื้อ"));
    EditButton = button(QStringLiteral("EditButton"), QStringLiteral("แก้ใบสั่งซื้อ"));
    Print1Button = button(QStringLiteral("Print1Button"), QStringLiteral("พิมพ์ใบสั่ง 1"));
    Print2Button = button(QStringLiteral("Print2Button"), QStringLiteral("พิมพ์ใบสั่ง 2"));
    Print3Button = button(QStringLiteral("Print3Button"), QStringLiteral("พิมพ์ใบสั่ง 3"));
    NoPreviewCheck = new QCheckBox(QStringLiteral("ไม่ต้อง Preview"));
    NoPreviewCheck->setObjectName(QStringLiteral("NoPreviewCheck"));
    // Holds the printer name that printing without preview uses; it starts as "Default" and
    // changes only through the combo.
    PrinterText2 = new QLineEdit(QStringLiteral("Default"));
    PrinterText2->setObjectName(QStringLiteral("PrinterText2"));
    PrinterText2->setReadOnly(true);
    PrinterText2->setMinimumWidth(120);
    PrinterBox2 = new QComboBox;
    PrinterBox2->setObjectName(QStringLiteral("PrinterBox2"));
    // The printer combo stays hidden until ChangePrinter fills and shows it.
    PrinterBox2->hide();
    ChangePrinterButton = button(QStringLiteral("ChangePrinterButton"), QStringLiteral("เปลี่ยน"));
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("ปิด"));
    for (QWidget* w : std::initializer_list<QWidget*>{Print1Button, Print2Button, Print3Button, NoPreviewCheck,
                                                      PrinterText2, PrinterBox2, ChangePrinterButton})
        row->addWidget(w);
    row->addStretch(1);
    v->addLayout(row);
    auto* row2 = new QHBoxLayout;
    row2->addStretch(1);
    for (QPushButton* b : {AddButton, EditButton, CloseButton}) row2->addWidget(b);
    v->addLayout(row2);

    // Each change of the current order reloads its lines; a failed load is reported and the grid
    // keeps the previous lines.
    connect(&m_logic.orders(), &ClientDataSet::currentChanged, this, [this] {
        try {
            m_logic.loadLines();
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    connect(AddButton, &QPushButton::clicked, this, &TProductOrderListForm::AddOrder);
    connect(EditButton, &QPushButton::clicked, this, &TProductOrderListForm::EditOrder);
    // Activating a row opens it like the edit button.
    connect(OrderGrid, &DataGrid::rowActivated, this, &TProductOrderListForm::EditOrder);
    connect(Print1Button, &QPushButton::clicked, this, [this] { PrintOrder(1); });
    connect(Print2Button, &QPushButton::clicked, this, [this] { PrintOrder(2); });
    connect(Print3Button, &QPushButton::clicked, this, [this] { PrintOrder(3); });
    connect(ChangePrinterButton, &QPushButton::clicked, this, &TProductOrderListForm::ChangePrinter);
    // Picking a printer stores its index, puts the name in PrinterText2 and hides the combo again.
    connect(PrinterBox2, &QComboBox::activated, this, [this](int index) {
        iptcbprinterindex2 = index;
        PrinterText2->setText(PrinterBox2->itemText(index));
        PrinterBox2->hide();
    });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // The orders, and through loadOrders the lines of the current one, are loaded when the form is
    // built.
    Reload();
}

void TProductOrderListForm::Reload()
{
    try {
        m_logic.loadOrders();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TProductOrderListForm::openEditor(const QString& id)
{
    TProductOrderEdit editor(this);
    editor.OrderID = id;
    editor.exec();
    // Reloads whether the editor saved or was cancelled, so the list shows what is stored.
    Reload();
}

// A single space makes the editor start a new order.
void TProductOrderListForm::AddOrder() { openEditor(QStringLiteral(" ")); }

void TProductOrderListForm::EditOrder()
{
    // Without a current order the edit request does nothing.
    if (!m_logic.currentId().isEmpty()) openEditor(m_logic.currentId());
}

void TProductOrderListForm::PrintOrder(int form)
{
    const QString id = m_logic.currentId();
    // Without a current order nothing is printed.
    if (id.isEmpty()) return;
    const QString name = TProductOrderListLogic::OrderTemplate(form);
    // Form 1 prints the bare template name and forms 2 and 3 add their digit; the order id is the
    // only value passed, either to the printer in PrinterText2 or to the preview.
    if (NoPreviewCheck->isChecked())
        PrintReportToPrinterWithValues(name, {id}, PrinterText2->text());
    else
        PrintReportWithParam(name, id);
}

void TProductOrderListForm::ChangePrinter()
{
    PrinterBox2->clear();
    // The names come from the main form when there is one, otherwise from PrinterList.
    PrinterBox2->addItems(MainForm ? MainForm->PrinterNames : PrinterList::instance().choices());
    PrinterBox2->show();
    // Selects the printer now in PrinterText2; a name not in the list leaves nothing selected.
    PrinterBox2->setCurrentIndex(PrinterBox2->findText(PrinterText2->text()));
}
