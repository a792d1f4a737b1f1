/*
 * A form that drives SalarySlipListLogic. Reading the workbook at the typed path fills the sheet
 * combo, the department combo and the grid. Choosing a department narrows the grid, and the print
 * commands send slip numbers one by one to the report printer. The logic's table is opened in the
 * constructor and dropped in the destructor, so it lasts exactly as long as the form. A hidden
 * printer list appears when the change button is clicked, and activating an item sets the printer
 * field.
 */
#include "registers/SalarySlipListU.h"

#include "platform/text/AppPaths.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/RowBuilder.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrint.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

TSalarySlipListForm::TSalarySlipListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("SalarySlipListForm"));
    setCaption(QStringLiteral("พิมพ์ใบสลิปเงินเดือนจาก Excel"));
    RowBuilder rows(new QGridLayout(this));
    FileEdit = rows.add(new QLineEdit(AppPaths::dataDir() + QStringLiteral("/salary.xls")), QStringLiteral("FileEdit"),
                        QStringLiteral("แฟ้ม Excel"));
    SheetCombo = rows.add(new QComboBox, QStringLiteral("SheetCombo"), QStringLiteral("Sheet"));
    // Each command beside the row it acts on, so the slips list keeps the height.
    QueryEdit = new QLineEdit(SalarySlipListLogic::defaultSheetQuery());
    const auto readButton = rows.addWithButtons(QueryEdit, QStringLiteral("QueryEdit"), QStringLiteral("Query"),
                                                {{QStringLiteral("ReadButton"), QStringLiteral("อ่านข้อมูล")}});
    // The query is only shown; updateQuery writes it from the chosen sheet.
    QueryEdit->setReadOnly(true);
    ProgressBar = rows.add(new QProgressBar, QStringLiteral("ProgressBar"), QStringLiteral("ความคืบหน้า"));
    DepartmentCombo = new QComboBox;
    const auto showButton = rows.addWithButtons(DepartmentCombo, QStringLiteral("DepartmentCombo"), QStringLiteral("หน่วยงาน"),
                                                {{QStringLiteral("ShowButton"), QStringLiteral("แสดงรายชื่อ")}});
    SlipGrid = rows.addWide(new DataGrid, QStringLiteral("SlipGrid"));
    PrinterEdit =
        rows.add(new QLineEdit(QStringLiteral("Default")), QStringLiteral("PrinterEdit"), QStringLiteral("เครื่องพิมพ์"));
    PrinterEdit->setReadOnly(true);
    PrinterList = rows.add(new QListWidget, QStringLiteral("PrinterList"));
    // The list stays hidden until the change button fills it with the printers and preselects the
    // one named in PrinterEdit.
    PrinterList->hide();
    const auto buttons = rows.addButtons({{QStringLiteral("ChangePrinterButton"), QStringLiteral("เปลี่ยน")},
                                          {QStringLiteral("PrintAllButton"), QStringLiteral("พิมพ์ทั้งหมด")},
                                          {QStringLiteral("PrintOneButton"), QStringLiteral("พิมพ์เฉพาะรายการที่เลือก")},
                                          {QStringLiteral("CloseButton"), QStringLiteral("ปิด")}});
    // The grid shows the logic's own data set, so each setData in the logic (open, read,
    // showDepartment) appears without rows being handed over. Until a workbook is read, its
    // columns are headed by their names.
    SlipGrid->setDataSet(&m_logic.list());
    SlipGrid->setColumns(SalarySlipListLogic::columns());
    auto* printThis = new QAction(QStringLiteral("พิมพ์รายการนี้"), SlipGrid);
    SlipGrid->addAction(printThis);
    // A right-click on the grid offers printing the current row, which does the same as the
    // print-one button.
    SlipGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(readButton.first(), &QPushButton::clicked, this, &TSalarySlipListForm::readWorkbook);
    connect(showButton.first(), &QPushButton::clicked, this, &TSalarySlipListForm::showDepartment);
    // The buttons are indexed in the order given to addButtons: 0 change printer, 1 print all, 2
    // print one, 3 close.
    connect(buttons[0], &QPushButton::clicked, this, [this] {
        PrinterList->clear();
        PrinterList->addItems(PrinterList::instance().choices());
        const auto found = PrinterList->findItems(PrinterEdit->text(), Qt::MatchExactly);
        if (!found.isEmpty()) PrinterList->setCurrentItem(found.first());
        PrinterList->show();
    });
    connect(PrinterList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        PrinterEdit->setText(item->text());
        PrinterList->hide();
    });
    connect(buttons[1], &QPushButton::clicked, this, &TSalarySlipListForm::printAll);
    connect(buttons[2], &QPushButton::clicked, this, &TSalarySlipListForm::printCurrent);
    connect(printThis, &QAction::triggered, this, &TSalarySlipListForm::printCurrent);
    connect(buttons[3], &QPushButton::clicked, this, &QWidget::close);
    connect(SheetCombo, &QComboBox::currentTextChanged, this, &TSalarySlipListForm::updateQuery);
    connect(DepartmentCombo, &QComboBox::currentTextChanged, this, &TSalarySlipListForm::updateQuery);

    try {
        // A failure to create the table is shown but does not stop the form from opening; each
        // later read tries to create the table again.
        m_logic.open();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

TSalarySlipListForm::~TSalarySlipListForm() { m_logic.close(); }

void TSalarySlipListForm::updateQuery()
{
    if (SheetCombo->count() > 0)
        QueryEdit->setText(QStringLiteral("SELECT * FROM [") + SheetCombo->currentText() + QLatin1Char(']'));
}

void TSalarySlipListForm::readWorkbook()
{
    // The progress callback runs processEvents, so a second click on the read button could
    // re-enter here during a read; the flag makes that call return at once.
    if (m_reading) return;
    m_reading = true;
    BusyCursor busy;
    try {
        const auto result = m_logic.read(FileEdit->text().trimmed(), [this](int at, int of) {
            ProgressBar->setMaximum(of);
            ProgressBar->setValue(at);
            // Keeps the window painting and answering input while the rows are inserted.
            QCoreApplication::processEvents();
        });
        // The headings go to the grid before the combos are refilled. Refilling the sheet combo
        // fires currentTextChanged, which rewrites the query text from the first sheet.
        SlipGrid->setColumns(SalarySlipListLogic::columns(result.headings));
        SheetCombo->clear();
        SheetCombo->addItems(result.sheets);
        SheetCombo->setCurrentIndex(0);
        DepartmentCombo->clear();
        DepartmentCombo->addItems(m_logic.departments());
        // Shows the first department found, or, when there is none, the slips whose department is
        // empty.
        showDepartment();
    } catch (const std::exception& e) {
        // The busy cursor is restored before the dialog, so the pointer over the message is the
        // normal one.
        busy.release();
        DialogService::instance().showException(e);
    }
    // Reached after both success and failure, because the catch does not rethrow.
    m_reading = false;
}

void TSalarySlipListForm::showDepartment()
{
    try {
        m_logic.showDepartment(DepartmentCombo->currentText());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Prints from the selected row to the end of the list and leaves the cursor at the end, so a
// second click without choosing a row prints nothing.
void TSalarySlipListForm::printAll() { print(m_logic.numbersFromCurrent()); }

void TSalarySlipListForm::printCurrent()
{
    const QString n = m_logic.currentNumber();
    // A row without a slip number above 0 prints nothing.
    if (!n.isEmpty()) print({n});
}

void TSalarySlipListForm::print(const QStringList& numbers)
{
    try {
        // Each number is passed as the report's one parameter and printed to the printer named in
        // PrinterEdit ("Default" until it is changed). The first failure stops the remaining slips
        // and is shown once.
        for (const QString& n : numbers)
            PrintReportToPrinterWithParam(QStringLiteral("CUSTOM-SALARY-SLIP"), n, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                          PrinterEdit->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
