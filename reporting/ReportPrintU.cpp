/*
 * Builds and runs the "Prepare to Print Report" dialog. LoadReport has its TReportPrintLogic read
 * the template row, fills a two-column grid with each item's value and description, and may
 * replace the first two values with a chosen date range. Print reads the grid back into the logic,
 * has prepareFromDialog fill KevraDM's reportcds, then either writes that data to an xlsx file and
 * opens it, or hands it with the template file to a TRBuilderDM for preview. The dialog shares
 * module state with the pipeline: PrintingFromCode and SkipDateRangeDialog are read, RBuilderDM is
 * set only during a preview, and PrintingFromCode and PresetValues are reset when the form is
 * destroyed.
 */
#include "reporting/ReportPrintU.h"

#include "core/KevraDMU.h"
#include "platform/office/XlsxExport.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/PrintStatusU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportDialogParts.h"
#include "reporting/ReportDocumentName.h"
#include "reporting/ReportPrint.h"
#include "platform/text/DateFormat.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Empty unless a caller sets it; LoadReport then calls it instead of TGetDateRangeInputForm::ask.
std::function<bool(QDate&, QDate&)> TReportPrintForm::ChooseDateRange;

namespace {

// The grid shows a date value in the Buddhist era as users read and type dates; the SQL
// receives the value in its ISO form. Each value cell keeps the value and the text shown.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kShownRole = Qt::UserRole + 2;

// Stricter than LooksLikeIsoDate: besides the "yyyy-mm-dd" shape the date must exist, so
// "2024-13-40" is shown as it stands and not converted.
bool isIsoDate(const QString& value)
{
    return value.size() == 10 && value[4] == QLatin1Char('-') && value[7] == QLatin1Char('-') &&
           QDate::fromString(value, Qt::ISODate).isValid();
}

// Storing the raw value and the shown text beside each other lets valueOf tell whether the user
// edited the cell; an ISO value is shown in the "dd/mm/eeee" era form while kValueRole keeps the
// ISO string.
void showValue(QTableWidgetItem* item, const QString& value)
{
    const QString shown =
        isIsoDate(value) ? DateFormat::format(QStringLiteral("dd/mm/eeee"), QDate::fromString(value, Qt::ISODate)) : value;
    item->setText(shown);
    item->setData(kValueRole, value);
    item->setData(kShownRole, shown);
}

// The cell's value: as it was unless the user changed the text; a date typed in the era
// becomes its ISO form again.
QString valueOf(const QTableWidgetItem* item)
{
    const QString text = item->text();
    // An untouched cell returns its stored value exactly, so a date shown in the era form reaches
    // the SQL as ISO without being parsed back.
    if (text == item->data(kShownRole).toString()) return item->data(kValueRole).toString();
    // Only a cell that held an ISO date is parsed as an era date; edited text that does not parse
    // falls through and is returned as typed.
    if (isIsoDate(item->data(kValueRole).toString()))
        if (const auto d = DateFormat::parseDayMonthYear(text.trimmed(), DateFormat::YearIn::Era))
            return d->toString(Qt::ISODate);
    return text;
}

}  // namespace

TReportPrintForm::TReportPrintForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPrintForm"));
    setWindowTitle(QStringLiteral("Prepare to Print Report"));
    // Printed from code, the form must not be seen: no frame, and placed off the screen's left
    // edge.
    if (PrintingFromCode) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        move(-1000, 1);
    }
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(" เตรียมการพิมพ์รายงาน"), this);
    header->setObjectName(QStringLiteral("Panel1"));
    QFont big = header->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    header->setFont(big);
    layout->addWidget(header);
    ReportNameEdit = new QLineEdit(this);
    ReportNameEdit->setObjectName(QStringLiteral("ReportNameEdit"));
    ReportNameEdit->setReadOnly(true);
    ReportNameEdit->setAlignment(Qt::AlignCenter);
    layout->addWidget(ReportNameEdit);
    dxTreeList1 = new QTableWidget(0, 2, this);
    dxTreeList1->setObjectName(QStringLiteral("dxTreeList1"));
    dxTreeList1->setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Description")});
    dxTreeList1->horizontalHeader()->setStretchLastSection(true);
    dxTreeList1->setColumnWidth(0, 180);
    dxTreeList1->verticalHeader()->hide();
    auto* body = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PrinterPicture());
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    body->addWidget(Image1);
    body->addWidget(dxTreeList1, 1);
    layout->addLayout(body, 1);
    ExcelExportCheck = new QCheckBox(QStringLiteral("ส่งข้อมูลออกผ่าน Excel"), this);
    ExcelExportCheck->setObjectName(QStringLiteral("ExcelExportCheck"));
    layout->addWidget(ExcelExportCheck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    PrintBtn = new QPushButton(QStringLiteral("Print"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    auto* closeBtn = new QPushButton(QStringLiteral("Close"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    buttons->addWidget(PrintBtn);
    buttons->addWidget(closeBtn);
    layout->addLayout(buttons);
    resize(460, 360);
    // Catching here lets a failing print show its message while the dialog stays open for another
    // try.
    connect(PrintBtn, &QPushButton::clicked, this, [this] {
        try {
            PrintBtnClick();
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TReportPrintForm::~TReportPrintForm()
{
    // Reset whichever way the form was used, so the next dialog opens normally and starts without
    // preset values.
    PrintingFromCode = false;
    PresetValues = QStringList(10);
}

void TReportPrintForm::LoadReport(const QString& Name)
{
    ReportNameEdit->setText(Name);
    m_logic.load(Name);
    dxTreeList1->setRowCount(int(m_logic.values.size()));
    for (int k = 0; k < m_logic.values.size(); ++k) {
        auto* value = new QTableWidgetItem;
        showValue(value, m_logic.values[k]);
        dxTreeList1->setItem(k, 0, value);
        auto* description = new QTableWidgetItem(m_logic.descriptions[k]);
        // Only the value column stays editable.
        description->setFlags(description->flags() & ~Qt::ItemIsEditable);
        dxTreeList1->setItem(k, 1, description);
    }
    // A cancelled range leaves the template's defaults in rows 1 and 2.
    if (m_logic.wantsDateRange() && !SkipDateRangeDialog) {
        QDate from, to;  // not preset
        if (ChooseDateRange ? ChooseDateRange(from, to) : TGetDateRangeInputForm::ask(from, to, this)) {
            showValue(dxTreeList1->item(0, 0), from.toString(Qt::ISODate));
            showValue(dxTreeList1->item(1, 0), to.toString(Qt::ISODate));
        }
    }
    // The flag covers one load only: it is cleared whether or not it was used.
    SkipDateRangeDialog = false;
}

void TReportPrintForm::collectGrid()
{
    // Bounding by both counts keeps a grid and a value list of different sizes from indexing past
    // either.
    for (int k = 0; k < dxTreeList1->rowCount() && k < m_logic.values.size(); ++k)
        m_logic.values[k] = valueOf(dxTreeList1->item(k, 0));
}

void TReportPrintForm::PrintBtnClick()
{
    BusyCursor busy;
    // Disabled so a second click cannot start another print; Enable's destructor turns it back on
    // at every exit, including exceptions and the Excel return.
    PrintBtn->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{PrintBtn};
    collectGrid();
    // The data set belongs to KevraDM and outlives the dialog, so both outputs read the same
    // filled set.
    ClientDataSet& data = KevraDM->reportcds;
    m_logic.prepareFromDialog(data);
    // Presets serve one print: they are cleared once the data has been read, before either output.
    PresetValues = QStringList(10);
    if (ExcelExportCheck->isChecked()) {
        const QString path = ReportDataFile(QStringLiteral("rexcel.xlsx"));
        XlsxExport::write(path, data);
        // The busy cursor is restored before the spreadsheet program is started, and no preview
        // follows.
        busy.release();
        DesktopOpener::instance().open(path);
        return;
    }
    TRBuilderDM dm;
    // RBuilderDM points at the stack object only while it exists; Clear sets it back to null at
    // every exit, so the pointer never outlives dm.
    RBuilderDM = &dm;
    struct Clear {
        ~Clear() { RBuilderDM = nullptr; }
    } clear;
    dm.bindMain(&data);
    dm.loadTemplate(ReportTempFile(QStringLiteral("ZNB-Report.RTM")));
    NameReportDocument(dm.ppReport, m_logic.name());
    // Cursor restored before the preview, which waits while the user looks at it.
    busy.release();
    dm.preview();
}

void ShowReportPrintDialog(const QString& Name)
{
    // ChooseReportTemplate has already told the user about a missing template, so nothing more is
    // shown.
    if (ChooseReportTemplate(Name).isEmpty()) return;
    PrintingFromCode = false;
    // The dialog rewrites the temporary files for this name; clearing the marker stops the
    // from-code cache in EnsureReportTemplate from trusting them later.
    LastReportName.clear();
    QWidget* owner = ReportDialogOwner();
    TReportPrintForm form(owner);
    form.LoadReport(Name);
    CentreOnOwner(&form, owner);
    form.exec();
}
