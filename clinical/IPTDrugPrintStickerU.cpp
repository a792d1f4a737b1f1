/*
 * Shows one admission's ward drug orders and the drugs of the current order, and prints drug
 * stickers for marked drugs or for all of them. All data lives in the owned
 * IPTDrugPrintStickerLogic; the two grids are bound to its order and drug datasets. The caller
 * sets AN before showing the dialog, and the first show opens the admission and fills the patient
 * line and printer name. After that, each move of the current order reloads the drug list. The
 * print buttons pass the copies count to the logic and show any refusal text it returns.
 */
#include "clinical/IPTDrugPrintStickerU.h"

#include "clinical/ClinicalWidgets.h"
#include "core/PickupDialogU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/RowBuilder.h"
#include "platform/ui/WaitStatusForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TIPTDrugPrintStickerForm::TIPTDrugPrintStickerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IPTDrugPrintStickerForm"));
    setWindowTitle(QStringLiteral("พิมพ์สติ๊กเกอร์ยาผู้ป่วยใน"));
    RowBuilder rows(new QGridLayout(this));
    m_patient = rows.add(new QLabel, QStringLiteral("PatientLabel"), QStringLiteral("ผู้ป่วย"));
    // Both grids are views onto datasets owned by m_logic, so every row change or edit made
    // through the logic shows up here without copying.
    const GridBox orders = MakeGridBox(QStringLiteral("OrderGrid"), QStringLiteral("ประวัติการสั่ง"), &m_logic.orders(),
                                       {{QStringLiteral("medication_type_name"), QStringLiteral("ชนิด"), 10},
                                        {QStringLiteral("rxdate"), QStringLiteral("วันที่"), 10},
                                        {QStringLiteral("confirm_prepare"), QStringLiteral("Prep."), 4},
                                        {QStringLiteral("confirm_pay"), QStringLiteral("PAY"), 4},
                                        {QStringLiteral("order_locked"), QStringLiteral("L"), 3},
                                        {QStringLiteral("ward_name"), QStringLiteral("ตึก"), 14},
                                        {QStringLiteral("rxtime"), QStringLiteral("เวลา"), 8},
                                        {QStringLiteral("order_no"), QStringLiteral("เลขที่"), 10},
                                        {QStringLiteral("entry_staff"), QStringLiteral("จนท."), 10},
                                        {QStringLiteral("item_count"), QStringLiteral("จำนวน"), 5},
                                        {QStringLiteral("amount"), QStringLiteral("จำนวน"), 7},
                                        {QStringLiteral("order_type"), QStringLiteral("Type"), 4},
                                        {QStringLiteral("day_queue"), QStringLiteral("DAY-Q"), 5}},
                                       {});
    // The row number column comes before the field columns, so each field's header section index
    // is one more than its place in this list.
    orders.grid->dataModel()->setRowNumberColumn(true);
    rows.addWide(orders.box, QStringLiteral("OrderBox"));
    const GridBox drugs = MakeGridBox(QStringLiteral("DrugGrid"), QStringLiteral("รายการยา"), &m_logic.drugs(),
                                      {{QStringLiteral("p"), QStringLiteral("พิมพ์"), 4},
                                       {QStringLiteral("drugname"), QStringLiteral("ชื่อเวชภัณฑ์"), 30},
                                       {QStringLiteral("qty"), QStringLiteral("จำนวนเบิก"), 6},
                                       {QStringLiteral("med_real_pay_qty"), QStringLiteral("จำนวนจ่าย"), 6},
                                       {QStringLiteral("shortlist"), QStringLiteral("วิธีใช้"), 20}},
                                      {});
    drugs.grid->dataModel()->setRowNumberColumn(true);
    rows.addWide(drugs.box, QStringLiteral("DrugBox"));
    // With the row number column at section 0, section 1 is the "p" print mark column, so clicking
    // that header toggles the marks as a whole through the logic.
    connect(drugs.grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 1) m_logic.toggleMarks();
    });
    // Double-clicking a drug row flips its print mark. Any nonzero value counts as marked and
    // becomes 0, so a stored 2 also turns into 0. An empty drug list is left alone.
    connect(drugs.grid, &QAbstractItemView::doubleClicked, this, [this] {
        ClientDataSet& d = m_logic.drugs();
        if (d.isEmpty()) return;
        d.edit();
        d.setValue(QStringLiteral("p"), d.value(QStringLiteral("p")).toInt() ? 0 : 1);
        d.post();
        // Merging the change log right after posting keeps the flipped mark as the row's plain
        // value, as the other row edits in these files do.
        d.mergeChangeLog();
    });
    connect(&m_logic.orders(), &ClientDataSet::currentChanged, this, [this] {
        // This is ignored until the first showEvent has finished opening. The order rows filled by
        // open therefore do not each start a drug load, and no load runs before AN is known.
        if (!m_opened) return;
        try {
            m_logic.loadDrugs();
        } catch (const std::exception& e) {
            // A failed drug load is reported, and the order grid keeps the row the user moved to.
            DialogService::instance().showException(e);
        }
    });
    PrinterEdit = rows.add(new QLineEdit, QStringLiteral("PrinterEdit"), QStringLiteral("เครื่องพิมพ์"));
    PrinterEdit->setReadOnly(true);
    CopiesSpin = rows.add(new QSpinBox, QStringLiteral("CopiesSpin"), QStringLiteral("จำนวนชุด"));
    // The copies count is the number of sticker sets handed to both print calls, kept between 1
    // and 99.
    CopiesSpin->setRange(1, 99);
    const QList<QPushButton*> b = rows.addButtons({{QStringLiteral("PrinterButton"), QStringLiteral("เปลี่ยน")},
                                                   {QStringLiteral("PrintMarkedButton"), QStringLiteral("พิมพ์ที่เลือก")},
                                                   {QStringLiteral("PrintAllButton"), QStringLiteral("พิมพ์ทั้งหมด")},
                                                   {QStringLiteral("CloseButton"), QStringLiteral("ปิด")}});
    connect(b[0], &QPushButton::clicked, this, &TIPTDrugPrintStickerForm::choosePrinter);
    // printSelected and printAll return a refusal message, or an empty string when printing went
    // ahead. report turns only a non-empty one into a message box.
    connect(b[1], &QPushButton::clicked, this, [this] { report(m_logic.printSelected(CopiesSpin->value())); });
    connect(b[2], &QPushButton::clicked, this, [this] { report(m_logic.printAll(CopiesSpin->value())); });
    connect(b[3], &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 650);
}

void TIPTDrugPrintStickerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The admission is opened on the first show only; later shows of the same dialog keep the
    // loaded data.
    if (m_opened) return;
    try {
        // The busy cursor and wait status last until the end of the try block, so they are gone
        // before any error dialog appears.
        BusyCursor busy;
        WaitStatus wait;
        m_logic.open(AN);
        // hn and patientName are read from the logic after open, so this line must stay after the
        // open call.
        m_patient->setText(QStringLiteral("AN %1   HN %2   %3").arg(AN, m_logic.hn, m_logic.patientName));
        PrinterEdit->setText(m_logic.printerName());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // This is set even when open failed. A later show does not retry, and order changes start
    // loading drugs from now on.
    m_opened = true;
}

void TIPTDrugPrintStickerForm::choosePrinter()
{
    TPickupDialog pick(this);
    pick.dxPickEdit1->addItems(PrinterList::instance().choices());
    pick.dxPickEdit1->setCurrentText(PrinterEdit->text());
    // Cancelling the picker, or accepting blank text, leaves both the shown printer and the
    // logic's printer unchanged.
    if (pick.exec() != QDialog::Accepted || pick.dxPickEdit1->currentText().trimmed().isEmpty()) return;
    PrinterEdit->setText(pick.dxPickEdit1->currentText().trimmed());
    try {
        // The edit is updated first and the logic is given the same trimmed name, so the two match
        // once setPrinterName succeeds.
        m_logic.setPrinterName(PrinterEdit->text());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TIPTDrugPrintStickerForm::report(const QString& refusal)
{
    try {
        // An empty refusal means the print went ahead, so nothing is shown.
        if (!refusal.isEmpty()) DialogService::instance().showInfo(refusal);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
