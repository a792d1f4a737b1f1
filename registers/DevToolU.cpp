/*
 * Builds the staff development window over DevToolLogic: two date edits, a status line and two
 * tabs whose grids show the logic's attendance and totals data sets. A change to either date calls
 * refresh. When a data source is set, refresh asks the personnel database for both lists through
 * m_database; otherwise it only shows the not-configured sentence. Each tab has Print and Excel
 * buttons. Print previews a list report of that tab's rows, and Excel writes them to a CSV file in
 * the temp folder and opens it. Errors from queries and buttons are shown in the exception dialog
 * instead of leaving the handler.
 */
#include "registers/DevToolU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/ListReportLayout.h"
#include "reporting/ReportDialogParts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

TDevToolForm::TDevToolForm(QWidget* parent)
    : FormBase(parent)
    , m_logic([this](const QString& sql) { return m_database.query(sql); })
{
    setObjectName(QStringLiteral("DevToolForm"));
    setCaption(QStringLiteral("DevTool"));
    setWindowState(Qt::WindowMaximized);
    RowBuilder rows(new QGridLayout(this));
    rows.addWide(new QLabel(QStringLiteral("ข้อมูลการพัฒนาบุคลากร จากโปรแกรมบุคลากร")), QStringLiteral("HeaderLabel"), 0);
    StatusLabel = rows.addWide(new QLabel, QStringLiteral("StatusLabel"), 0);
    StatusLabel->setWordWrap(true);
    FromDateEdit = rows.add(ReportDateEdit(QStringLiteral("FromDateEdit"), nullptr), QStringLiteral("FromDateEdit"),
                            QStringLiteral("แสดงข้อมูลช่วงวันที่"));
    ToDateEdit = rows.add(ReportDateEdit(QStringLiteral("ToDateEdit"), nullptr), QStringLiteral("ToDateEdit"),
                          QStringLiteral("ถึงวันที่"));
    auto* tabs = rows.addWide(new QTabWidget, QStringLiteral("PageControl"));
    AttendanceGrid = new DataGrid;
    TotalsGrid = new DataGrid;
    // The grids point at the logic's own data sets, so each refresh fills them without binding
    // them again.
    AttendanceGrid->setDataSet(&m_logic.attendance());
    TotalsGrid->setDataSet(&m_logic.totals());
    tabs->addTab(page(
                     AttendanceGrid, QStringLiteral("Attendance"),
                     [this] {
                         // Each entry names a field of the attendance rows, its heading and a
                         // number the layout takes for that column.
                         PreviewListReport(ListReportLayout(QStringLiteral("รายงานการพัฒนาบุคคลากร โรงพยาบาลNorvane"),
                                                            {{"pname", "ชื่อ", 60},
                                                             {"startdate", "วันที่เริ่ม", 24},
                                                             {"enddate", "วันที่สิ้นสุด", 24},
                                                             {"cname", "หลักสูตร", 90},
                                                             {"daycount", "จำนวนวัน", 18},
                                                             {"traincenter", "สถานที่", 60}}),
                                           m_logic.attendance());
                     },
                     [this] { exportCsv(m_logic.attendance(), QStringLiteral("dev.csv")); }),
                 QStringLiteral("รายชื่อผู้อบรม"));
    tabs->addTab(page(
                     TotalsGrid, QStringLiteral("Totals"),
                     [this] {
                         PreviewListReport(
                             ListReportLayout(QStringLiteral("รายงานจำนวนวันอบรมรวมของบุคคลากร โรงพยาบาลNorvane"),
                                              {{"pname", "ชื่อ - สกุล", 90}, {"daycount", "จำนวนวัน", 24}}),
                             m_logic.totals());
                     },
                     [this] { exportCsv(m_logic.totals(), QStringLiteral("dev_count.csv")); }),
                 QStringLiteral("จำนวนวันที่อบรม"));
    const auto close = rows.addButtons({{QStringLiteral("CloseButton"), QStringLiteral("Close")}});
    connect(close.first(), &QPushButton::clicked, this, &QWidget::close);

    // Both dates are set before the dateChanged connections, so building the window does not query
    // once per edit; the refresh below then loads today's courses once.
    FromDateEdit->setDate(Clock::instance().today());
    ToDateEdit->setDate(Clock::instance().today());
    connect(FromDateEdit, &QDateEdit::dateChanged, this, &TDevToolForm::refresh);
    connect(ToDateEdit, &QDateEdit::dateChanged, this, &TDevToolForm::refresh);
    refresh();
}

// One tab: the grid above four buttons. Add and Edit stay disabled; Print and Excel run the given
// actions.
QWidget* TDevToolForm::page(DataGrid* grid, const QString& name, const std::function<void()>& print,
                            const std::function<void()>& excel)
{
    auto* w = new QWidget;
    RowBuilder rows(new QGridLayout(w));
    rows.addWide(grid, name + QStringLiteral("Grid"));
    const auto b = rows.addButtons({{name + QStringLiteral("AddButton"), QStringLiteral("เพิ่มรายการ")},
                                    {name + QStringLiteral("EditButton"), QStringLiteral("แก้ไขรายการ")},
                                    {name + QStringLiteral("PrintButton"), QStringLiteral("พิมพ์")},
                                    {name + QStringLiteral("ExcelButton"), QStringLiteral("Excel")}});
    b[0]->setEnabled(false);
    b[1]->setEnabled(false);
    auto guarded = [](const std::function<void()>& f) {
        // The wrapper copies f because the references handed to page do not outlive it; an
        // exception from print or export becomes a dialog instead of leaving the slot.
        return [f] {
            try {
                f();
            } catch (const std::exception& e) {
                DialogService::instance().showException(e);
            }
        };
    };
    connect(b[2], &QPushButton::clicked, this, guarded(print));
    connect(b[3], &QPushButton::clicked, this, guarded(excel));
    return w;
}

void TDevToolForm::refresh()
{
    // Without a data source there is nothing to ask: the window says so and stays empty.
    const QString missing = DevDatabase::notConfigured();
    // An empty sentence hides the label, so the status line is only visible while no data source
    // is set.
    StatusLabel->setText(missing);
    StatusLabel->setHidden(missing.isEmpty());
    if (!missing.isEmpty()) return;
    BusyCursor busy;
    try {
        m_logic.refresh(FromDateEdit->date(), ToDateEdit->date());
    } catch (const std::exception& e) {
        // The busy cursor is dropped first, so the message is not shown under it.
        busy.release();
        DialogService::instance().showException(e);
    }
}

void TDevToolForm::exportCsv(ClientDataSet& rows, const QString& fileName)
{
    // The file name is fixed per tab, so each export replaces the previous one in the temp folder
    // before it is opened with the desktop's handler.
    const QString path = GetTempDir() + fileName;
    ExportDataSetToCSV(rows, path);
    DesktopOpener::instance().open(path);
}
