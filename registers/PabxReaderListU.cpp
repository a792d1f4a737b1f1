/*
 * Provides the call-log window over PabxReaderListLogic. It has a calls tab with the date range,
 * the extension and the editable call grid, and a settings tab with the editable extension map.
 * The grids are bound directly to the logic's datasets, so grid edits are what saveAnnotations and
 * saveMap store. The map and its look-up editors are loaded on the first show only, and that first
 * show also loads the call list; after that, each date change reloads the list at once. Reading
 * the capture file pumps events while it runs, guarded by m_reading.
 */
#include "registers/PabxReaderListU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/text/AppPaths.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/CodeNameDelegate.h"
#include "reporting/ReportDialogParts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
void makeEditable(DataGrid* grid)
{
    // Edits start on a double click, the edit key or any typed key, so annotations can be typed
    // straight into a cell.
    grid->dataModel()->setEditable(true);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
}
}  // namespace

TPabxMainListForm::TPabxMainListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("PabxMainListForm"));
    setCaption(QStringLiteral(":: ตรวจสอบรายการใช้โทรศัพท์ จาก PABX ::"));
    auto* tabs = new QTabWidget;
    (new QGridLayout(this))->addWidget(tabs);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("รายการโทร"));
    RowBuilder rows(new QGridLayout(page));
    FromDateEdit = rows.add(ReportDateEdit(QStringLiteral("FromDateEdit"), nullptr), QStringLiteral("FromDateEdit"),
                            QStringLiteral("ตั้งแต่วันที่"));
    ToDateEdit = rows.add(ReportDateEdit(QStringLiteral("ToDateEdit"), nullptr), QStringLiteral("ToDateEdit"),
                          QStringLiteral("ถึงวันที่"));
    // The list's commands beside the number, so the calls list keeps the height.
    NumberCombo = new QComboBox;
    // The three returned buttons are show, save annotations and export, in that order; the
    // connections below rely on this order.
    const auto listButtons = rows.addWithButtons(NumberCombo, QStringLiteral("NumberCombo"), QStringLiteral("เบอร์โทร"),
                                                 {{QStringLiteral("ShowButton"), QStringLiteral("แสดง")},
                                                  {QStringLiteral("SaveButton"), QStringLiteral("บันทึกรายละเอียด")},
                                                  {QStringLiteral("ExcelButton"), QStringLiteral("Excel")}});
    CallGrid = rows.addWide(new DataGrid, QStringLiteral("CallGrid"), 3);
    // The capture file and its read button share a row, so the calls list keeps its height.
    auto* fileRow = new QWidget;
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    CaptureFileEdit = new QLineEdit;
    CaptureFileEdit->setObjectName(QStringLiteral("CaptureFileEdit"));
    CaptureFileEdit->setReadOnly(true);
    ReadButton = new QPushButton(QStringLiteral("อ่านข้อมูล อีกครั้ง"));
    ReadButton->setObjectName(QStringLiteral("ReadButton"));
    fileLayout->addWidget(CaptureFileEdit, 1);
    fileLayout->addWidget(ReadButton);
    rows.add(fileRow, QStringLiteral("CaptureFileRow"), QStringLiteral("แฟ้มข้อมูล PABX"));
    Memo = rows.addWide(new QPlainTextEdit, QStringLiteral("Memo"), 0);
    Memo->setReadOnly(true);
    // The read's messages are a few lines; the calls list takes the rest of the height.
    Memo->setMaximumHeight(Memo->fontMetrics().lineSpacing() * 3 + 2 * Memo->frameWidth() + 8);
    StatusLabel = rows.add(new QLabel, QStringLiteral("StatusLabel"));
    tabs->addTab(buildSettingsPage(), QStringLiteral("ตั้งค่า"));

    CallGrid->dataModel()->setRowNumberColumn(true);
    CallGrid->setColumns({{"tel_date", "วันที่โทร", 10, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                          {"station", "เบอร์ที่ใช้", 8, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                          {"dialled", "เบอร์ปลายทาง", 14, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                          {"tel_time", "เวลาโทร", 6, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                          {"duration", "ใช้เวลาโทร", 8, Qt::AlignLeft | Qt::AlignVCenter, true, true},
                          {"tel_to", "สถานที่โทร", 20},
                          {"tel_subject", "เรื่องที่โทร", 24},
                          {"tel_by", "ชื่อผู้พูด", 16},
                          {"cost", "ค่าโทร", 8, Qt::AlignRight | Qt::AlignVCenter},
                          {"pabx_id", "pabx_id", 0, Qt::AlignLeft, false},
                          {"tel_class", "ประเภท", 0, Qt::AlignLeft, false},
                          {"num_of_day", "ลำดับในวัน", 0, Qt::AlignLeft, false},
                          {"line", "คู่สายนอก", 0, Qt::AlignLeft, false},
                          {"account", "account", 0, Qt::AlignLeft, false}});
    // The grid shows whatever m_logic.calls() holds, and its edits are what saveAnnotations
    // stores.
    CallGrid->setDataSet(&m_logic.calls());
    makeEditable(CallGrid);

    connect(listButtons[0], &QPushButton::clicked, this, &TPabxMainListForm::showList);
    connect(listButtons[1], &QPushButton::clicked, this, &TPabxMainListForm::saveAnnotations);
    connect(listButtons[2], &QPushButton::clicked, this, &TPabxMainListForm::exportList);
    connect(ReadButton, &QPushButton::clicked, this, &TPabxMainListForm::readCapture);

    // Both dates start at today before the dateChanged connections below exist, so these calls do
    // not load the list; the first load comes from showEvent.
    FromDateEdit->setDate(Clock::instance().today());
    ToDateEdit->setDate(Clock::instance().today());
    CaptureFileEdit->setText(SiteSettings::value(QStringLiteral("PABX_CAPTURE_FILE")));
    // Admins get every listed extension in the combo; other users get only their mapped ones.
    m_admin = CheckAccessRight(QStringLiteral("PABX_ADMIN"));
    // A failed query leaves the combo empty, and load treats an empty number as matching no calls.
    try {
        NumberCombo->addItems(m_logic.numberItems(m_admin, CurrentLoginName));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    connect(FromDateEdit, &QDateEdit::dateChanged, this, &TPabxMainListForm::showList);
    connect(ToDateEdit, &QDateEdit::dateChanged, this, &TPabxMainListForm::showList);
}

QWidget* TPabxMainListForm::buildSettingsPage()
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    MapGrid = rows.addWide(new DataGrid, QStringLiteral("MapGrid"));
    const auto save = rows.addButtons({{QStringLiteral("SaveMapButton"), QStringLiteral("บันทึก")}});
    MapGrid->setColumns({{"tel_number", "เบอร์ภายใน", 10},
                         {"hospital_department_id", "หน่วยงานที่ใช้เบอร์นี้", 30},
                         {"staff_login", "ผู้ที่บันทึกรายการโทร", 30}});
    MapGrid->setDataSet(&m_logic.map());
    makeEditable(MapGrid);
    // Watched by eventFilter below.
    MapGrid->installEventFilter(this);
    connect(save.first(), &QPushButton::clicked, this, &TPabxMainListForm::saveMap);
    return page;
}

void TPabxMainListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Loading runs on the first show only; showing the window again keeps its data.
    if (m_shown) return;
    m_shown = true;
    try {
        m_logic.loadMap();
        // Each delegate is parented to the map grid, which then owns it; station choices come from
        // extensions with listed calls, each used as both its code and its name.
        auto* stations = new CodeNameDelegate(MapGrid);
        for (const QString& s : m_logic.stations()) stations->addItem(s, s);
        auto* departments = new CodeNameDelegate(MapGrid);
        departments->load(PabxReaderListLogic::departmentItems());
        auto* users = new CodeNameDelegate(MapGrid);
        users->load(PabxReaderListLogic::userItems());
        // The column order is tel_number, department, staff login, as set in buildSettingsPage.
        MapGrid->setItemDelegateForColumn(0, stations);
        MapGrid->setItemDelegateForColumn(1, departments);
        MapGrid->setItemDelegateForColumn(2, users);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Runs even when the map failed to load, so the call list is still shown.
    showList();
}

void TPabxMainListForm::showList()
{
    try {
        m_logic.load(FromDateEdit->date(), ToDateEdit->date(), NumberCombo->currentText(), m_admin, CurrentLoginName);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TPabxMainListForm::saveAnnotations()
{
    try {
        m_logic.saveAnnotations();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TPabxMainListForm::exportList()
{
    try {
        const QString path = GetTempDir() + QStringLiteral("telephone.csv");
        // The export goes to one fixed temporary file, overwritten each time, which is then opened
        // with the desktop's handler.
        ExportDataSetToCSV(m_logic.calls(), path);
        DesktopOpener::instance().open(path);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TPabxMainListForm::readCapture()
{
    // The read pumps events, so without this guard a second click could start a read inside the
    // first; the button is also disabled.
    if (m_reading) return;
    const QString source = CaptureFileEdit->text().trimmed();
    if (source.isEmpty()) {
        DialogService::instance().showWarning(SiteSettings::missingMessage(QStringLiteral("PABX_CAPTURE_FILE")));
        return;
    }
    m_reading = true;
    ReadButton->setEnabled(false);
    BusyCursor busy;
    try {
        const int calls = m_logic.readCapture(
            source, AppPaths::dataDir() + QStringLiteral("/capture.txt"), [this](int number, const QString& line) {
                // Each line is echoed and events are pumped per line, so the memo and the counter
                // update during the read.
                Memo->appendPlainText(line);
                StatusLabel->setText(QStringLiteral("Process .. ") + QString::number(number));
                QCoreApplication::processEvents();
            });
        // Appends the stored-call count to the last line number shown.
        StatusLabel->setText(StatusLabel->text() + QStringLiteral(" (") + QString::number(calls) +
                             QStringLiteral(" calls)"));
    } catch (const std::exception& e) {
        // The busy cursor is dropped before the error dialog, so the dialog shows the normal
        // cursor.
        busy.release();
        DialogService::instance().showException(e);
    }
    // Reached after success or after a caught error, so the button comes back either way.
    ReadButton->setEnabled(true);
    m_reading = false;
}

void TPabxMainListForm::saveMap()
{
    // Storing the map needs PABX_CONFIG, which is a separate right from PABX_ADMIN, the one that
    // decides which numbers can be viewed.
    if (!CheckAccessRight(QStringLiteral("PABX_CONFIG"))) {
        ShowAccessDenied();
        return;
    }
    try {
        m_logic.saveMap();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

bool TPabxMainListForm::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the empty map starts its first row.
    if (watched == MapGrid && event->type() == QEvent::FocusIn && m_logic.map().active() && m_logic.map().isEmpty())
        m_logic.map().append();
    return FormBase::eventFilter(watched, event);
}
