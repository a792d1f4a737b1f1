/*
 * Prints a patient's OPD card sticker. The patient is loaded from the HN edit, by the find button
 * or by Enter, and shown in the name, address and age edits. The printer defaults to "Default" and
 * is changed through a list that is shown on demand and hidden again when a printer is chosen.
 * Printing sends the logic's six values to the named report on that printer.
 */
#include "clinical/LabPrinOpdStrickerU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "core/FindWrappers.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/RowBuilder.h"
#include "reporting/ReportPrint.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TLabPrinOpdStrickerForm::TLabPrinOpdStrickerForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("LabPrinOpdStrickerForm"));
    setCaption(QStringLiteral("พิมพ์ OPD CARD Sticker"));
    PreferSize(this, QSize(520, 380));
    RowBuilder rows(new QGridLayout(this));
    HNEdit = rows.add(new QLineEdit, "HNEdit", "HN");
    const auto find = rows.addButtons({{"HNButton", "ค้นหาผู้ป่วย"}});
    NameEdit = rows.add(new QLineEdit, "NameEdit", "ชื่อ");
    AddressEdit = rows.add(new QLineEdit, "AddressEdit", "ที่อยู่");
    AgeEdit = rows.add(new QLineEdit, "AgeEdit", "อายุ");
    PrinterEdit = rows.add(new QLineEdit(QStringLiteral("Default")), "PrinterEdit", "เครื่องพิมพ์");
    PrinterEdit->setReadOnly(true);
    PrinterList = rows.addWide(new QListWidget, "PrinterList");
    PrinterList->hide();
    const auto b = rows.addButtons({{"ChangeButton", "เปลี่ยน"}, {"PrintButton", "พิมพ์ Sticker"}, {"CloseButton", "ปิด"}});
    connect(find[0], &QPushButton::clicked, this, [this] {
        Guarded([this] {
            FindOPDPatient(HNEdit);
            LoadPatient();
        });
    });
    connect(HNEdit, &QLineEdit::returnPressed, this, [this] { Guarded([this] { LoadPatient(); }); });
    connect(b[0], &QPushButton::clicked, this, [this] {
        PrinterList->clear();
        PrinterList->addItems(PrinterList::instance().choices());
        // The current printer is preselected in the list when its name appears there exactly.
        const auto current = PrinterList->findItems(PrinterEdit->text(), Qt::MatchExactly);
        if (!current.isEmpty()) PrinterList->setCurrentItem(current.first());
        PrinterList->show();
    });
    // Activating an item, for example by double-click or Enter, takes that printer and hides the
    // list again.
    connect(PrinterList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        PrinterEdit->setText(item->text());
        PrinterList->hide();
    });
    connect(b[1], &QPushButton::clicked, this, [this] { Guarded([this] { PrintSticker(); }); });
    connect(b[2], &QPushButton::clicked, this, &QWidget::close);
}

void TLabPrinOpdStrickerForm::LoadPatient()
{
    const bool found = m_logic.loadPatient(HNEdit->text());
    // The edits are filled even when nothing was found. The logic was reset, so they become blank
    // before the message shows.
    NameEdit->setText(m_logic.name());
    AddressEdit->setText(m_logic.address());
    AgeEdit->setText(m_logic.age());
    if (!found) DialogService::instance().showMessage(QStringLiteral("Invalid Hn person"));
}

void TLabPrinOpdStrickerForm::PrintSticker()
{
    // Passing the HN as it now reads means an HN edited but not reloaded makes stickerValues throw
    // instead of printing the old patient.
    const QStringList v = m_logic.stickerValues(HNEdit->text());
    PrintReportToPrinterWithValues(TLabPrinOpdStrickerLogic::reportName(), v, PrinterEdit->text());
}
