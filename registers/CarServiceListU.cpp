/*
 * Builds the car trip window: two departure dates, then tabs for the trip list, the week calendar,
 * the settings tables and an about page. Any change to either date reloads the list and rebuilds
 * the calendar's events from it. The settings tables are loaded while the window is built. The
 * first show then loads the list and hides the settings tab from users without the right. Add and
 * edit open the modal trip dialog and reload afterwards. Printing works on the current row or date
 * range, and export writes the current list to a CSV file in the temp folder.
 */
#include "registers/CarServiceListU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "registers/CarServiceEditU.h"
#include "registers/CarWeekCalendar.h"
#include "registers/RegisterWindowParts.h"
#include "reporting/ReportPrint.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Buttons get object names so that they can be found by name.
QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}
}  // namespace

TCarServiceListForm::TCarServiceListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("CarServiceListForm"));
    setCaption(QStringLiteral(":: ข้อมูลบันทึกการใช้รถยนต์ :: "));
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral(":: ข้อมูลบันทึกการใช้รถยนต์ :: ")));
    auto* top = new QHBoxLayout;
    // Both dates start at today, so the first load shows only today's departures.
    DateEdit1 = RegisterDateEdit(QStringLiteral("DateEdit1"), Clock::instance().today());
    DateEdit2 = RegisterDateEdit(QStringLiteral("DateEdit2"), Clock::instance().today());
    top->addWidget(new QLabel(QStringLiteral("วันที่ออก")));
    top->addWidget(DateEdit1);
    top->addWidget(new QLabel(QStringLiteral("ถึง")));
    top->addWidget(DateEdit2);
    top->addStretch(1);
    v->addLayout(top);
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(makeListTab(), QStringLiteral("รายการใช้รถยนต์"));
    Calendar = new CarWeekCalendar;
    Calendar->setObjectName(QStringLiteral("Calendar"));
    PageControl->addTab(Calendar, QStringLiteral("ปฏิทินการใช้รถยนต์"));
    SettingsTab = makeSettingsTab();
    PageControl->addTab(SettingsTab, QStringLiteral("ตั้งค่า"));
    auto* about = new QTextBrowser;
    about->setHtml(QStringLiteral("<h3>ระบบบันทึกการใช้รถยนต์</h3><p>บันทึกการขอใช้รถ ผู้ขับ ระยะทาง ค่าน้ำมันและค่าซ่อม "
                                  "พร้อมปฏิทินการใช้รถรายสัปดาห์</p>"));
    PageControl->addTab(about, QStringLiteral("เกี่ยวกับระบบงาน"));
    v->addWidget(PageControl, 1);
    // Setting both dates in code fires two reloads. If the start date is after the end date,
    // BETWEEN returns no rows.
    connect(DateEdit1, &QDateEdit::dateChanged, this, &TCarServiceListForm::LoadList);
    connect(DateEdit2, &QDateEdit::dateChanged, this, &TCarServiceListForm::LoadList);
}

QWidget* TCarServiceListForm::makeListTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // Columns are matched to the list's fields by name.
    cxGrid1->setDataSet(&m_logic.list());
    cxGrid1->setColumns({{"activity_name", "ประเภทผลงาน", 16},
                         {"subject", "เรื่องที่ไป", 20},
                         {"to_place", "สถานที่ไป", 16},
                         {"go_date", "วันที่ออก", 12},
                         {"go_time", "เวลาออก", 10},
                         {"back_date", "วันกลับ", 12},
                         {"back_time", "เวลากลับ", 10},
                         {"request_by_department_name", "หน่วยงานที่ขอใช้", 16},
                         {"driver_name", "พขร.", 14},
                         {"car_no", "ทะเบียนรถ", 10},
                         {"meter_go", "ไมค์ไป", 8, Qt::AlignRight},
                         {"meter_back", "ไมค์กลับ", 8, Qt::AlignRight},
                         {"oil_refill", "เติมน้ำมัน", 8, Qt::AlignRight},
                         {"oil_price", "ค่าน้ำมัน", 8, Qt::AlignRight},
                         {"repair_price", "ค่าซ่อม", 8, Qt::AlignRight},
                         {"repair_detail", "รายละเอียดซ่อม", 20},
                         {"car_log_id", "", 0, Qt::AlignLeft, false}});
    cxGrid1->dataModel()->setRowNumberColumn(true);
    v->addWidget(cxGrid1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    EditButton = button(QStringLiteral("EditButton"), QStringLiteral("แก้ไข"));
    AddButton = button(QStringLiteral("AddButton"), QStringLiteral("เพิ่มรายการ"));
    PrintTripButton = button(QStringLiteral("PrintTripButton"), QStringLiteral("พิมพ์ใบใช้รถยนต์"));
    PrintListButton = button(QStringLiteral("PrintListButton"), QStringLiteral("พิมพ์รายการ"));
    ExcelButton = button(QStringLiteral("ExcelButton"), QStringLiteral("Excel"));
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("ปิด"));
    for (QPushButton* b : {EditButton, AddButton, PrintTripButton, PrintListButton, ExcelButton, CloseButton})
        row->addWidget(b);
    v->addLayout(row);
    connect(EditButton, &QPushButton::clicked, this, &TCarServiceListForm::EditTrip);
    // Activating a row opens the same editor as the Edit button.
    connect(cxGrid1, &DataGrid::rowActivated, this, &TCarServiceListForm::EditTrip);
    connect(AddButton, &QPushButton::clicked, this, &TCarServiceListForm::AddTrip);
    connect(PrintTripButton, &QPushButton::clicked, this, &TCarServiceListForm::PrintTrip);
    connect(PrintListButton, &QPushButton::clicked, this, &TCarServiceListForm::PrintList);
    connect(ExcelButton, &QPushButton::clicked, this, &TCarServiceListForm::Excel);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    return page;
}

QWidget* TCarServiceListForm::makeSettingsTab()
{
    auto* tabs = new QTabWidget;
    // Four pages are listed here. hospital_department is loaded but has no page of its own; it
    // only supplies the department names for the activity page.
    const struct {
        const char *table, *caption;
        QList<ColumnSpec> columns;
    } pages[] = {
        {"car", "รถยนต์", {{"car_no", "ทะเบียน", 12}, {"car_brand", "ยี่ห้อ", 20}}},
        {"activity",
         "ผลงาน",
         {{"activity_id", "รหัส", 6},
          {"activity_name", "ชื่อกิจกรรม/ผลงาน", 30},
          {"activity_unit", "หน่วย", 8},
          {"hospital_department_id", "ใช้กับหน่วยงาน", 24}}},
        {"car_driver", "พขร.", {{"driver_id", "รหัส", 6}, {"driver_name", "พขร.", 24}}},
        {"car_oilshop", "สถานบริการน้ำมัน", {{"shop_code", "รหัส", 8}, {"name", "ชื่อ", 30}}},
    };
    // A load failure is reported, and the pages are still built on whatever data the sets hold.
    try {
        m_logic.loadSettings();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // The department names are read once, here, so they reflect the data as loaded when the window
    // was built.
    const auto departments = CodeNames(m_logic.setting(QStringLiteral("hospital_department")).data(), "id", "name");
    for (const auto& p : pages) {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* grid = new DataGrid;
        grid->setObjectName(QStringLiteral("Grid_") + QLatin1String(p.table));
        // Copied into a QString so the Save lambda can keep it by value after this loop ends.
        const QString table = QLatin1String(p.table);
        ClientDataSet* ds = &m_logic.setting(table);
        grid->setDataSet(ds);
        grid->setColumns(p.columns);
        // The lambda keeps a pointer into m_logic, which lives as long as this window and its
        // grids.
        MakeLineGrid(grid, [ds] { ds->append(); });
        if (table == QLatin1String("activity"))
            SetLookupColumn(grid, QStringLiteral("hospital_department_id"), departments);
        v->addWidget(grid, 1);
        auto* save = button(QStringLiteral("Save_") + table, QStringLiteral("บันทึกรายการ"));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(save);
        v->addLayout(row);
        // Each Save button stores only its own table. On error the message is shown and the
        // unsaved edits stay in the grid.
        connect(save, &QPushButton::clicked, this, [this, table] {
            try {
                m_logic.saveSetting(table);
            } catch (const std::exception& e) {
                DialogService::instance().showException(e);
            }
        });
        tabs->addTab(page, QString::fromUtf8(p.caption));
    }
    return tabs;
}

void TCarServiceListForm::showEvent(QShowEvent* e)
{
    FormBase::showEvent(e);
    // Loading runs only on the first show, so switching back to the window does not reset the
    // list.
    if (m_shown) return;
    m_shown = true;
    LoadList();
    // Without CAR_SERVICE_CONFIG the tab is only hidden; its tables were already loaded in the
    // constructor.
    PageControl->setTabVisible(PageControl->indexOf(SettingsTab),
                               CheckAccessRight(QStringLiteral("CAR_SERVICE_CONFIG")));
}

void TCarServiceListForm::LoadList()
{
    // The busy cursor is released before the error box so the message is not shown under a wait
    // cursor.
    BusyCursor busy;
    try {
        m_logic.load(DateEdit1->date(), DateEdit2->date());
        // The calendar is given the new events, and it jumps to the week of the first trip.
        Calendar->setEvents(TCarServiceListLogic::Events(m_logic.list()));
        // The cursor is moved to the first row only after the events are built; Events does not
        // depend on the cursor.
        m_logic.list().first();
    } catch (const std::exception& e) {
        busy.release();
        DialogService::instance().showException(e);
    }
}

// The editor is modal and lives on the stack. The list is reloaded after every close, whether the
// trip was saved, deleted or cancelled.
void TCarServiceListForm::openEditor(int id)
{
    TCarServiceEditForm editor(this);
    editor.CarLogID = id;
    editor.exec();
    LoadList();
}

void TCarServiceListForm::EditTrip()
{
    // Does nothing when the list is not loaded or is empty. Otherwise it edits the trip of the
    // current row.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        openEditor(m_logic.list().value(QStringLiteral("car_log_id")).toInt());
}

// 0 tells the editor to start a new trip.
void TCarServiceListForm::AddTrip() { openEditor(0); }

void TCarServiceListForm::PrintTrip()
{
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        PrintReportWithParam(QStringLiteral("REPORT-CAR-SERVICE1"),
                             m_logic.list().value(QStringLiteral("car_log_id")).toString());
}

void TCarServiceListForm::PrintList()
{
    // Both dates go to the report in ISO yyyy-MM-dd form, and only when the range has at least one
    // trip.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        PrintReportWithParam(QStringLiteral("REPORT-CAR-SERVICE"), DateEdit1->date().toString(Qt::ISODate),
                             DateEdit2->date().toString(Qt::ISODate));
}

void TCarServiceListForm::Excel()
{
    // The file name is fixed, so each export overwrites the previous one.
    const QString path = GetTempDir() + QStringLiteral("car_service.csv");
    try {
        ExportDataSetToCSV(m_logic.list(), path);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    // The file is opened only after a successful export.
    DesktopOpener::instance().open(path);
}
