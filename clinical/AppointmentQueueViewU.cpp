/*
 * Builds the appointment queue window and links it to its logic object. The constructor lays out
 * the tabs, restores a kept size and fills the clinic and room choices from
 * AppointmentQueueViewLogic. buildViewTab creates the filter boxes, the two printer rows, the
 * command buttons, the grid and its pop-up menu, and connects them to the form's handlers. Each
 * command reads the boxes afresh through filter(). ShowList passes that Filter to m_logic.Show,
 * and only when a list loads does showGrid bind the grid to m_logic.cds. Closing the window either
 * stores the user's size or clears it in form storage.
 */
#include "clinical/AppointmentQueueViewU.h"

#include "clinical/EraDateEdit.h"
#include "core/FormStorage.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/CaptionWrap.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

using namespace AppointmentQueue;

namespace {

// Dates with the two-digit era year and times without seconds, from the raw values.
class DateTimeColumnDelegate : public QStyledItemDelegate {
public:
    // m_time chooses the hh:nn time text over the dd/mm/yy era date text for every cell of the
    // column.
    DateTimeColumnDelegate(bool time, QObject* parent) : QStyledItemDelegate(parent), m_time(time) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the whole option first. Only its text is then replaced, from the
        // EditRole value rather than the display text, so GridDateText and GridTimeText see the
        // raw value and show "---" for one that is not a date or time.
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant raw = index.data(Qt::EditRole);
        option->text = m_time ? GridTimeText(raw) : GridDateText(raw);
    }

private:
    bool m_time;
};

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

TAppointmentViewForm::TAppointmentViewForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("AppointmentViewForm"));
    setCaption(QStringLiteral("ตรวจสอบคิวรายการนัดหมาย"));
    // The queue fills the work area unless the user left it at a size of their own (the
    // work area keeps that size too). The size every close kept before the queue filled the
    // work area, "Size", is not the user's.
    setFillsWorkArea(true);
    // With no UserSize key the stored value converts to an invalid QSize, so the window keeps the
    // size the work-area fill gives it.
    if (const QSize kept = FormStorage()->value(QStringLiteral("AppointmentViewForm/UserSize")).toSize(); kept.isValid())
        resize(kept);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* header = new QLabel(QStringLiteral(" ตรวจสอบคิวจากรายการนัดหมาย"), this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13pt; padding: 0 8px;"));
    PageControl1 = new QTabWidget(this);
    // The header stands beside the tabs, so the list below keeps the height of the window.
    PageControl1->setCornerWidget(header, Qt::TopRightCorner);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildViewTab(), QStringLiteral("View"));
    // The "New Appointment" tab is an empty page, and "Time View" holds only a label.
    PageControl1->addTab(new QWidget, QStringLiteral("New Appointment"));
    auto* later = new QLabel(QStringLiteral("Under contruction"));
    later->setAlignment(Qt::AlignCenter);
    PageControl1->addTab(later, QStringLiteral("Time View"));
    PageControl1->setCurrentIndex(0);
    v->addWidget(PageControl1, 1);

    FormCreateHook(this);
    // The empty first item of each box matches Filter's "" meaning every clinic or every room. If
    // reading the names throws, a dialog is shown and the window still opens with whatever was
    // added.
    try {
        dxPickEdit1->addItems(QStringList{QString()} + AppointmentQueueViewLogic::ClinicNames());
        dxPickEdit3->addItems(QStringList{QString()} + AppointmentQueueViewLogic::RoomNames());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

TAppointmentViewForm::~TAppointmentViewForm() = default;

void TAppointmentViewForm::closeEvent(QCloseEvent* event)
{
    // Left filling the work area, it fills it again next time.
    const QMdiSubWindow* frame = FormRegistry::subWindowOf(this);
    // The key is cleared only when the frame carries fillsWorkArea, sits in an MDI area, and
    // covers that area's viewport rect exactly. A frame one pixel off stores its current size as
    // the user's size.
    if (frame && frame->property("fillsWorkArea").toBool() && frame->mdiArea() &&
        frame->geometry() == frame->mdiArea()->viewport()->rect())
        FormStorage()->remove(QStringLiteral("AppointmentViewForm/UserSize"));
    else
        FormStorage()->setValue(QStringLiteral("AppointmentViewForm/UserSize"), size());
    // The older "Size" key is removed on every close, so the constructor reads back only UserSize.
    FormStorage()->remove(QStringLiteral("AppointmentViewForm/Size"));
    FormBase::closeEvent(event);
}

QWidget* TAppointmentViewForm::buildViewTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    auto label = [&](const QString& text, int row, int col) { grid->addWidget(new QLabel(text, page), row, col); };
    const QDate today = Clock::instance().today();
    dxDateEdit1 = new EraDateEdit(page);
    dxDateEdit1->setObjectName(QStringLiteral("dxDateEdit1"));
    // Both dates start at today, so the first list covers only today's appointments until the
    // range is changed.
    dxDateEdit1->setDate(today);
    dxDateEdit2 = new EraDateEdit(page);
    dxDateEdit2->setObjectName(QStringLiteral("dxDateEdit2"));
    dxDateEdit2->setDate(today);
    label(QStringLiteral("ช่วงวันนัดที่ต้องการตรวจสอบ"), 0, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(dxDateEdit1);
    range->addWidget(new QLabel(QStringLiteral("ถึง"), page));
    range->addWidget(dxDateEdit2);
    range->addStretch();
    grid->addLayout(range, 0, 1);

    dxPickEdit1 = new QComboBox(page);
    dxPickEdit1->setObjectName(QStringLiteral("dxPickEdit1"));
    DxPickEdit2 = new QLineEdit(page);
    DxPickEdit2->setObjectName(QStringLiteral("DxPickEdit2"));
    // The form watches this box's key releases in eventFilter, which is what opens the doctor
    // finder while the user types.
    DxPickEdit2->installEventFilter(this);
    dxPickEdit3 = new QComboBox(page);
    dxPickEdit3->setObjectName(QStringLiteral("dxPickEdit3"));
    // Three rows of filters: the doctor's room beside the doctor, under the printers.
    label(QStringLiteral("คลินิกที่ต้องการตรวจสอบ (ว่าง = ทั้งหมด)"), 1, 0);
    grid->addWidget(dxPickEdit1, 1, 1);
    label(QStringLiteral("แพทย์ผู้นัด (ว่าง = ทั้งหมด)"), 2, 0);
    grid->addWidget(DxPickEdit2, 2, 1);
    label(QStringLiteral("ห้องตรวจที่นัด (ว่าง = ทุกห้อง)"), 2, 2);
    grid->addWidget(dxPickEdit3, 2, 3);

    // The two printers: a name box, its hidden chooser and index, and "เปลี่ยน".
    auto printerRow = [&](int row, const QString& caption, const char* textName, const char* boxName,
                          const char* indexName, const char* buttonName, QLineEdit*& text, QComboBox*& box,
                          QLineEdit*& index, QPushButton*& change) {
        label(caption, row, 2);
        text = new QLineEdit(QStringLiteral("Default"), page);
        text->setObjectName(QString::fromLatin1(textName));
        box = new QComboBox(page);
        box->setObjectName(QString::fromLatin1(boxName));
        box->hide();
        index = new QLineEdit(QStringLiteral("0"), page);
        index->setObjectName(QString::fromLatin1(indexName));
        index->hide();
        change = button(buttonName, QStringLiteral("เปลี่ยน"), page);
        auto* h = new QHBoxLayout;
        h->addWidget(text, 1);
        h->addWidget(box, 1);
        h->addWidget(change);
        grid->addLayout(h, row, 3);
        // Each row's lambdas capture that row's own widgets, so the two printers stay separate.
        // "เปลี่ยน" fills and opens the hidden chooser, and picking a row writes the name and its
        // index back and hides the chooser again.
        connect(change, &QPushButton::clicked, this, [this, box, text] { choosePrinter(box, text); });
        connect(box, &QComboBox::activated, this,
                [this, box, index, text](int i) { printerChosen(box, index, text, i); });
    };
    // The printers beside the filter, so the list below keeps the height of the window.
    printerRow(0, QStringLiteral("พิมพ์ใบนัดที่"), "dxEdit3", "dxPickEdit4", "printerindex2", "cxButton3", dxEdit3,
               dxPickEdit4, printerindex2, cxButton3);
    // The second row holds the queue-card printer, whose text PrinterText3 is read by the
    // queue-card commands. The first row's dxEdit3 holds the printer for the appointment cards.
    printerRow(1, QStringLiteral("พิมพ์ใบคิวที่"), "PrinterText3", "PrinterBox3", "iptcbprinterindex3", "cxButton5",
               PrinterText3, PrinterBox3, iptcbprinterindex3, cxButton5);

    SeSkinButton1 = button("SeSkinButton1", QStringLiteral("แสดงรายชื่อผู้ป่วยที่นัดมา"), page);
    // Both list buttons call the same slot, and this Tag, read back in SeSkinButton1Click, is the
    // only thing that tells them apart.
    SeSkinButton1->setProperty("Tag", ShowAppointments);
    SeSkinButton6 = button("SeSkinButton6", QStringLiteral("แสดงรายชื่อผู้ป่วยที่ไม่มาตามนัด"), page);
    SeSkinButton6->setProperty("Tag", ShowMissed);
    SeSkinButton2 = button("SeSkinButton2", QStringLiteral("พิมพ์ใบนัด"), page);
    cxButton2 = button("cxButton2", QStringLiteral("พิมพ์บัตรคิว"), page);
    cxButton4 = button("cxButton4", QStringLiteral("ส่งรายชื่อผู้ป่วยไม่มาตามนัด\nให้ สอ./สสอ./สสจ"), page);
    cxButton6 = button("cxButton6", QStringLiteral("ส่งรายการนัดเพื่อให้บริการ\nตรวจสอบข้อมูลทางเว็บ"), page);
    SeSkinButton3 = button("SeSkinButton3", QStringLiteral("ปิด"), page);
    // Two-line captions with the Thai marks stacked above and below both lines; a style sheet,
    // since the skins' style sheets set the buttons' height.
    for (QPushButton* b : {cxButton4, cxButton6})
        b->setStyleSheet(QStringLiteral("min-height: %1px;").arg(CaptionWrap::inkHeight(b->text(), b->fontMetrics()) + 8));
    // The list's commands, the sends and "ปิด" in one row, so the list keeps the height.
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SeSkinButton1, SeSkinButton6, SeSkinButton2, cxButton2, cxButton4, cxButton6})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(SeSkinButton3);
    grid->addLayout(buttons, 3, 0, 1, 4);

    dxDBGrid1 = new DataGrid(page);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(dxDBGrid1, 4, 0, 1, 4);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [&](const char* name, const QString& caption) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // cards is indexed 0 to 2 without a check, so CardReports must return at least three names.
    // Each caption later becomes the report name that PrintCard prints.
    const QStringList cards = CardReports();
    N8 = item("N8", QStringLiteral("พิมพ์บัตรคิว"));
    N1 = item("N1", cards[0]);
    FORMAppointmentOPD1 = item("FORMAppointmentOPD1", cards[1]);
    FORMAppointmentLexmarkE1201 = item("FORMAppointmentLexmarkE1201", cards[2]);
    ExcelExport1 = item("ExcelExport1", QStringLiteral("Excel Export"));
    N7 = item("N7", QStringLiteral("แก้ไขการนัด"));  // no action

    connect(SeSkinButton1, &QPushButton::clicked, this, &TAppointmentViewForm::SeSkinButton1Click);
    connect(SeSkinButton6, &QPushButton::clicked, this, &TAppointmentViewForm::SeSkinButton1Click);
    connect(SeSkinButton2, &QPushButton::clicked, this, &TAppointmentViewForm::SeSkinButton2Click);
    connect(cxButton2, &QPushButton::clicked, this, &TAppointmentViewForm::cxButton2Click);
    connect(cxButton4, &QPushButton::clicked, this, &TAppointmentViewForm::cxButton4Click);
    connect(cxButton6, &QPushButton::clicked, this, &TAppointmentViewForm::cxButton6Click);
    connect(SeSkinButton3, &QPushButton::clicked, this, &QWidget::close);
    connect(N8, &QAction::triggered, this, &TAppointmentViewForm::N8Click);
    // The action's own text is passed as the report name, so changing a caption changes which
    // report is printed.
    for (QAction* a : {N1, FORMAppointmentOPD1, FORMAppointmentLexmarkE1201})
        connect(a, &QAction::triggered, this, [this, a] { PrintCard(a->text()); });
    connect(ExcelExport1, &QAction::triggered, this, &TAppointmentViewForm::ExcelExport1Click);
    connect(dxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(dxDBGrid1->viewport()->mapToGlobal(p)); });
    // A header click maps the view column to a field of cds. A column with no field yields a
    // negative index and does not sort.
    connect(dxDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int field = dxDBGrid1->dataModel()->fieldOfColumn(column);
        if (field >= 0) m_logic.SortBy(m_logic.cds.fields()[field].name);
    });
    return page;
}

AppointmentQueue::Filter TAppointmentViewForm::filter() const
{
    // The doctor name is trimmed. Clinic and room come straight from the combo text, where the
    // empty first item means no narrowing.
    return {dxDateEdit1->date(), dxDateEdit2->date(), dxPickEdit1->currentText(), DxPickEdit2->text().trimmed(),
            dxPickEdit3->currentText()};
}

void TAppointmentViewForm::showGrid()
{
    // Binding happens only once. Later lists reload the same cds, so the columns and delegates are
    // not set up again.
    if (dxDBGrid1->dataSet() == &m_logic.cds) return;
    dxDBGrid1->setDataSet(&m_logic.cds);
    dxDBGrid1->dataModel()->setRowNumberColumn(true);
    dxDBGrid1->setColumns(AppointmentQueueViewLogic::Columns());
    dxDBGrid1->verticalHeader()->hide();
    // Column 0 is sized to the width of five digits plus 12 pixels.
    dxDBGrid1->setColumnWidth(0, dxDBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    const DataSetModel* model = dxDBGrid1->dataModel();
    // The delegates are placed by field name through columnOfField, so they follow those fields
    // wherever Columns() puts them. Only nexttime is shown as a time.
    for (const char* f : {"vstdate", "nextdate", "nexttime"})
        dxDBGrid1->setItemDelegateForColumn(model->columnOfField(QString::fromLatin1(f)),
                                            new DateTimeColumnDelegate(qstrcmp(f, "nexttime") == 0, dxDBGrid1));
}

// With no sender, as in a direct call, the tag is 0. Show treats that as another tag and loads
// nothing.
void TAppointmentViewForm::SeSkinButton1Click() { ShowList(sender() ? sender()->property("Tag").toInt() : 0); }

void TAppointmentViewForm::ShowList(int tag)
{
    BusyCursor busy;
    try {
        if (m_logic.Show(tag, filter())) showGrid();
    } catch (const std::exception& e) {
        // The busy cursor is released before the error dialog appears. Because Show threw, cds
        // keeps its earlier rows and the grid still shows them.
        busy.release();
        DialogService::instance().showException(e);
    }
}
