/*
 * Builds the register window as three tabs: the list with a date range and search boxes, the alert
 * list, and the settings. Both grids are bound to datasets of the owned TBookLogic. Changing
 * either date reloads the list, while Search replaces it with the search result. Adding or editing
 * opens the entry dialog modally and then reloads the list. On first show the settings fill their
 * boxes and the alerts load; if any alerts exist, the alert tab comes to the front with a message.
 * Database errors are caught here and shown through DialogService.
 */
#include "registers/BookU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/BookEditU.h"
#include "registers/RegisterWindowParts.h"
#include "reporting/ReportPrint.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QPushButton* button(const QString& name, const QString& caption)
{
    // The button has no parent yet; the layout it joins makes it a child of the page.
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

QList<ColumnSpec> listColumns()
{
    // Fifteen captioned columns, followed by eight fields shown under their own names at width 10,
    // make 23 columns.
    QList<ColumnSpec> c = {{"complete", "เสร็จ", 4},
                           {"savedatetime", "วันที่", 16},
                           {"idreceive", "เลขที่รับ", 7},
                           {"bookno", "เลขที่หนังสือ", 14},
                           {"piority", "ความเร่งด่วน", 10},
                           {"rcvdatetime", "ลงวันที่", 16},
                           {"mediatype", "ประเภทสื่อ", 10},
                           {"bookfrom", "รับจาก", 20},
                           {"subject", "ถึง", 16},
                           {"detail", "รายละเอียด", 30},
                           {"file_name", "ตำแหน่งที่จัดเก็บ", 14},
                           {"depart", "หน่วยงานที่เก็บ", 14},
                           {"action", "การปฏิบัติ", 14},
                           {"rcvname", "ผู้รับ", 14},
                           {"duedate", "วันแจ้งเตือน", 12}};
    for (const char* f :
         {"SubBookNo", "dep_rcv_Id", "dep_rcv_date", "dep_refer", "assign", "dep_no", "recive_sign", "cna_suboff"})
        c << ColumnSpec{QString::fromLatin1(f), QString::fromLatin1(f), 10};
    return c;
}

// The alert tab: done, due date and message first, then the list's columns under the list's
// captions, and the secrecy level under its field name.
QList<ColumnSpec> alertColumns()
{
    QList<ColumnSpec> c = {{"complete", "เสร็จ", 4},
                           {"duedate", "วันที่กำหนดแจ้งเตือน", 12},
                           {"duedate_message", "ข้อความเตือน", 30}};
    // complete and duedate are already at the front, so they are skipped here to avoid showing
    // them twice; the tab ends up with 3 + 21 + 1 = 25 columns.
    for (const ColumnSpec& l : listColumns())
        if (l.field != QLatin1String("complete") && l.field != QLatin1String("duedate")) c << l;
    c << ColumnSpec{QStringLiteral("hidden_level"), QStringLiteral("hidden_level"), 10};
    return c;
}
// The done column as a tick: "1" is done (what the alerts take as done), anything else is not.
class DoneTickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        // The value is trimmed first, so " 1" also shows a tick, while a null or empty value shows
        // nothing.
        return value.toString().trimmed() == QLatin1String("1") ? QStringLiteral("✓") : QString();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

// The delegate's parent is the grid, so it is deleted along with the grid.
void showDoneAsTick(DataGrid* grid) { grid->setDelegateForField(QStringLiteral("complete"), new DoneTickDelegate(grid)); }
}  // namespace

TBookForm::TBookForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("BookForm"));
    setCaption(QStringLiteral("ทะเบียนรับ-ส่งหนังสือ"));
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral(" ทะเบียนรับ-ส่งหนังสือ")));
    // The tabs are built before anything below runs, because from_PickEdit and the date edits are
    // created inside makeListTab.
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(makeListTab(), QStringLiteral("ทะเบียนรับหนังสือ"));
    PageControl->addTab(makeAlertTab(), QStringLiteral("ระบบแจ้งเตือน"));
    PageControl->addTab(makeSettingsTab(), QStringLiteral("ตั้งค่า"));
    v->addWidget(PageControl, 1);
    // Any tab click reloads the alerts, including clicks on the list and settings tabs.
    connect(PageControl, &QTabWidget::tabBarClicked, this, [this] { loadAlerts(); });
    // The leading empty item makes the sender box start blank, so Search ignores the sender until
    // one is picked or typed.
    from_PickEdit->addItems(QStringList{QString()} + TBookLogic::senders());
    // Both dates start at today, so this first load shows today's documents; it runs before the
    // date signals are connected.
    LoadList();
    // dateChanged fires on every change, so each step of a date edit reloads the list.
    connect(dxDateEdit1, &QDateEdit::dateChanged, this, &TBookForm::LoadList);
    connect(dxDateEdit2, &QDateEdit::dateChanged, this, &TBookForm::LoadList);
}

QWidget* TBookForm::makeListTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    const QDate today = Clock::instance().today();
    dxDateEdit1 = RegisterDateEdit(QStringLiteral("dxDateEdit1"), today);
    dxDateEdit2 = RegisterDateEdit(QStringLiteral("dxDateEdit2"), today);
    book_id = new QLineEdit;
    book_no = new QLineEdit;
    book_detail = new QLineEdit;
    from_PickEdit = new QComboBox;
    // Editable, so a sender not yet in the list can be typed; Search reads currentText.
    from_PickEdit->setEditable(true);
    book_id->setObjectName(QStringLiteral("book_id"));
    book_no->setObjectName(QStringLiteral("book_no"));
    book_detail->setObjectName(QStringLiteral("book_detail"));
    from_PickEdit->setObjectName(QStringLiteral("from_PickEdit"));
    top->addWidget(new QLabel(QStringLiteral("วันที่")));
    top->addWidget(dxDateEdit1);
    top->addWidget(new QLabel(QStringLiteral("ถึง")));
    top->addWidget(dxDateEdit2);
    top->addStretch(1);
    v->addLayout(top);
    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("เลขที่รับ")));
    find->addWidget(book_id);
    find->addWidget(new QLabel(QStringLiteral("เลขที่หนังสือ")));
    find->addWidget(book_no);
    find->addWidget(new QLabel(QStringLiteral("เรื่อง")));
    find->addWidget(book_detail, 1);
    find->addWidget(new QLabel(QStringLiteral("จาก")));
    find->addWidget(from_PickEdit, 1);
    SearchButton = button(QStringLiteral("SearchButton"), QStringLiteral("ค้นหา"));
    find->addWidget(SearchButton);
    v->addLayout(find);
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSet(&m_logic.list());
    cxGrid1->setColumns(listColumns());
    showDoneAsTick(cxGrid1);
    v->addWidget(cxGrid1, 1);
    auto* buttons = new QHBoxLayout;
    AddButton = button(QStringLiteral("AddButton"), QStringLiteral("เพิ่มรายการ"));
    EditButton = button(QStringLiteral("EditButton"), QStringLiteral("Edit"));
    PrintButton = button(QStringLiteral("PrintButton"), QStringLiteral("Print"));
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("ปิด"));
    buttons->addStretch(1);
    for (QPushButton* b : {AddButton, EditButton, PrintButton, CloseButton}) buttons->addWidget(b);
    v->addLayout(buttons);
    connect(SearchButton, &QPushButton::clicked, this, &TBookForm::Search);
    connect(AddButton, &QPushButton::clicked, this, &TBookForm::AddDocument);
    connect(EditButton, &QPushButton::clicked, this, &TBookForm::EditCurrent);
    // Activating a row edits it, the same as the Edit button.
    connect(cxGrid1, &DataGrid::rowActivated, this, &TBookForm::EditCurrent);
    connect(PrintButton, &QPushButton::clicked, this, &TBookForm::Print);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

QWidget* TBookForm::makeAlertTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    AlertGrid = new DataGrid;
    AlertGrid->setObjectName(QStringLiteral("AlertGrid"));
    AlertGrid->setDataSet(&m_logic.alerts());
    AlertGrid->setColumns(alertColumns());
    showDoneAsTick(AlertGrid);
    v->addWidget(AlertGrid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    AlertEditButton = button(QStringLiteral("AlertEditButton"), QStringLiteral("Edit"));
    row->addWidget(AlertEditButton);
    v->addLayout(row);
    connect(AlertEditButton, &QPushButton::clicked, this, &TBookForm::EditAlert);
    connect(AlertGrid, &DataGrid::rowActivated, this, &TBookForm::EditAlert);
    return page;
}

QWidget* TBookForm::makeSettingsTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    RowBuilder rows(grid);
    folder = rows.add(new QLineEdit, QStringLiteral("folder"), QStringLiteral("Folder ที่เก็บภาพแสกน"));
    ScanExeFile = rows.add(new QLineEdit, QStringLiteral("ScanExeFile"), QStringLiteral("โปรแกรมสแกนภาพ"));
    const auto b = rows.addButtons({{QStringLiteral("FolderButton"), QStringLiteral("เลือก Folder ที่เก็บภาพแสกน")},
                                    {QStringLiteral("ScanExeButton"), QStringLiteral("เลือกตำแหน่งของโปรแกรมสแกนภาพ")},
                                    {QStringLiteral("SaveSettingsButton"), QStringLiteral("บันทึก")}});
    // An empty stretching row below the fields keeps them at the top of the tab.
    grid->setRowStretch(grid->rowCount(), 1);
    connect(b[0], &QPushButton::clicked, this, [this] {
        const QString d = DialogService::instance().directory(QStringLiteral("Folder"), folder->text());
        // An empty result leaves the box as it was.
        if (!d.isEmpty()) folder->setText(d);
    });
    connect(b[1], &QPushButton::clicked, this, [this] {
        const QString f = DialogService::instance().openFileName(QStringLiteral("Scan"), ScanExeFile->text());
        if (!f.isEmpty()) ScanExeFile->setText(f);
    });
    // Changes in the two boxes reach the ini file only through this button.
    connect(b[2], &QPushButton::clicked, this, &TBookForm::SaveSettings);
    return page;
}

void TBookForm::showEvent(QShowEvent* e)
{
    FormBase::showEvent(e);
    // FormShow runs on the first show only, not each time the window is shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TBookForm::FormShow()
{
    const TBookLogic::Settings s = TBookLogic::readSettings();
    folder->setText(s.folder);
    ScanExeFile->setText(s.scanExe);
    loadAlerts();
    // The alerts were just loaded above, so the count reflects the current state.
    if (m_logic.alerts().recordCount() > 0) {
        // Index 1 is the alert tab, the second one added in the constructor.
        PageControl->setCurrentIndex(1);
        DialogService::instance().showMessage(QStringLiteral("มีรายการแจ้งเตือน "));
    }
}

void TBookForm::LoadList()
{
    BusyCursor busy;
    try {
        m_logic.load(dxDateEdit1->date(), dxDateEdit2->date());
    } catch (const std::exception& e) {
        // The busy cursor is released before the message box, so the box does not appear under a
        // busy cursor.
        busy.release();
        DialogService::instance().showException(e);
    }
}

void TBookForm::Search()
{
    BusyCursor busy;
    try {
        m_logic.search(book_id->text(), book_no->text(), book_detail->text(), from_PickEdit->currentText());
    } catch (const std::exception& e) {
        busy.release();
        DialogService::instance().showException(e);
    }
}

void TBookForm::loadAlerts()
{
    try {
        m_logic.loadAlerts();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TBookForm::openEditor(int number, const QDateTime& saved)
{
    // The editor lives on the stack; exec blocks until it closes, and the editor is then
    // destroyed.
    TBookEditForm editor(this);
    editor.setEntry(number, saved);
    editor.exec();
}

void TBookForm::EditCurrent()
{
    ClientDataSet& ds = m_logic.list();
    // Nothing happens when the dataset is closed or has no rows; otherwise the current row's
    // number and registration time are used.
    if (!ds.active() || ds.isEmpty()) return;
    openEditor(ds.value(QStringLiteral("idreceive")).toInt(), ds.value(QStringLiteral("savedatetime")).toDateTime());
    // The list reloads after the editor closes, whether the entry was saved or cancelled.
    LoadList();
}

void TBookForm::EditAlert()
{
    ClientDataSet& ds = m_logic.alerts();
    if (!ds.active() || ds.isEmpty()) return;
    // The alert list is not reloaded here; it refreshes on the next tab click.
    openEditor(ds.value(QStringLiteral("idreceive")).toInt(), ds.value(QStringLiteral("savedatetime")).toDateTime());
}

void TBookForm::AddDocument()
{
    // Number 0 with the current time opens a new entry.
    openEditor(0, Clock::instance().now());
    LoadList();
}

void TBookForm::Print()
{
    // The report receives the date range as ISO strings (yyyy-MM-dd) plus a fixed third parameter.
    PrintReportWithParam(QStringLiteral("REPORT-BOOK-1"), dxDateEdit1->date().toString(Qt::ISODate),
                         dxDateEdit2->date().toString(Qt::ISODate), QStringLiteral("xxx"));
}

void TBookForm::SaveSettings() { TBookLogic::writeSettings({folder->text(), ScanExeFile->text()}); }
