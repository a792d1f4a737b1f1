/*
 * Shows the maintenance requests reported between two dates in a grid, with buttons to add, edit,
 * print and export them. The list data set lives in the logic object and the grid reads it
 * directly; the first show and every change of either date reload it. Editing and adding open the
 * edit dialog modally and reload afterwards, so the grid reflects whatever the dialog saved or
 * removed. Edit, print and print-one do nothing while the list is inactive or empty.
 */
#include "registers/ComServiceListU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "registers/ComServiceEditU.h"
#include "registers/RegisterWindowParts.h"
#include "reporting/ReportPrint.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

TComServiceListForm::TComServiceListForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("ComServiceListForm"));
    setCaption(QStringLiteral(":: ข้อมูลการให้บริการงาน IT :: "));
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral(":: ข้อมูลการให้บริการงาน IT :: ")));
    auto* top = new QHBoxLayout;
    // Both dates start at today, so the first load shows only today's requests.
    DateEdit1 = RegisterDateEdit(QStringLiteral("DateEdit1"), Clock::instance().today());
    DateEdit2 = RegisterDateEdit(QStringLiteral("DateEdit2"), Clock::instance().today());
    top->addWidget(new QLabel(QStringLiteral("วันที่แจ้ง")));
    top->addWidget(DateEdit1);
    top->addWidget(new QLabel(QStringLiteral("ถึง")));
    top->addWidget(DateEdit2);
    top->addStretch(1);
    v->addLayout(top);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pv = new QVBoxLayout(page);
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSet(&m_logic.list());
    cxGrid1->setColumns({{"inform_date", "วันที่แจ้ง", 12},
                         {"inform_time", "เวลาแจ้ง", 10},
                         {"inform_by", "ผู้แจ้ง", 14},
                         {"inrorm_dep", "ฝ่าย/แผนก", 16},
                         {"maintenance_promblem", "ปัญหา", 24},
                         {"recieve_by", "ผู้รับเรื่อง", 14},
                         {"piority_name", "ความเร่งด่วน", 10},
                         {"importance_name", "ประเมินความสำคัญ", 12},
                         {"maintenance_by", "ผู้แก้ไข", 14},
                         {"group_name", "กลุ่มการบริการ", 14},
                         {"maintenance_reson", "สาเหตุ", 16},
                         {"maintenance_todo", "วิธีการแก้ไข", 16},
                         {"maintenance_result", "ผลการแก้ไข", 16},
                         {"finish_date", "วันที่เสร็จ", 12},
                         {"finish_time", "เวลาเสร็จ", 10},
                         {"budget", "ค่าใช้จ่าย", 8, Qt::AlignRight},
                         {"finish_progress", "%", 5, Qt::AlignRight}});
    // Adds a leading running row number column next to the listed fields.
    cxGrid1->dataModel()->setRowNumberColumn(true);
    pv->addWidget(cxGrid1, 1);
    tabs->addTab(page, QStringLiteral("รายการแจ้งซ่อม"));
    auto* about = new QTextBrowser;
    about->setHtml(QStringLiteral("<h3>ระบบบันทึกการให้บริการงาน IT</h3><p>บันทึกการแจ้งซ่อม ผู้รับเรื่อง ผู้แก้ไข "
                                  "สาเหตุ วิธีแก้ไขและค่าใช้จ่าย</p>"));
    tabs->addTab(about, QStringLiteral("เกี่ยวกับระบบงาน"));
    v->addWidget(tabs, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Each entry pairs a member pointer with its object name and caption. The loop below creates
    // the buttons through these pointers, so the connect calls must come after it.
    const QList<std::pair<QPushButton**, std::pair<const char*, const char*>>> buttons = {
        {&EditButton, {"EditButton", "Edit"}},    {&AddButton, {"AddButton", "เพิ่มรายการ"}},
        {&PrintButton, {"PrintButton", "Print"}}, {&PrintOneButton, {"PrintOneButton", "พิมพ์ใบบึนทึกการให้บริการ"}},
        {&ExcelButton, {"ExcelButton", "Excel"}}, {&CloseButton, {"CloseButton", "Close"}}};
    for (const auto& [target, names] : buttons) {
        *target = new QPushButton(QString::fromUtf8(names.second));
        (*target)->setObjectName(QLatin1String(names.first));
        row->addWidget(*target);
    }
    v->addLayout(row);
    // A change to either date reloads at once; the window has no separate search button.
    connect(DateEdit1, &QDateEdit::dateChanged, this, &TComServiceListForm::LoadList);
    connect(DateEdit2, &QDateEdit::dateChanged, this, &TComServiceListForm::LoadList);
    connect(EditButton, &QPushButton::clicked, this, &TComServiceListForm::EditRequest);
    connect(cxGrid1, &DataGrid::rowActivated, this, &TComServiceListForm::EditRequest);
    connect(AddButton, &QPushButton::clicked, this, &TComServiceListForm::AddRequest);
    connect(PrintButton, &QPushButton::clicked, this, &TComServiceListForm::PrintList);
    connect(PrintOneButton, &QPushButton::clicked, this, &TComServiceListForm::PrintOne);
    connect(ExcelButton, &QPushButton::clicked, this, &TComServiceListForm::Excel);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TComServiceListForm::showEvent(QShowEvent* e)
{
    FormBase::showEvent(e);
    // Loading only on the first show avoids a new query each time the window is shown again.
    if (m_shown) return;
    m_shown = true;
    LoadList();
}

void TComServiceListForm::LoadList()
{
    BusyCursor busy;
    try {
        m_logic.load(DateEdit1->date(), DateEdit2->date());
    } catch (const std::exception& e) {
        // The busy cursor is released before the dialog, so the message does not appear under the
        // wait cursor.
        busy.release();
        DialogService::instance().showException(e);
    }
}

void TComServiceListForm::openEditor(int id)
{
    TComServiceEditForm editor(this);
    editor.MaintenanceID = id;
    // exec() blocks until the dialog closes. The list is reloaded whatever the outcome, since the
    // dialog may have saved, deleted or changed nothing.
    editor.exec();
    LoadList();
}

void TComServiceListForm::EditRequest()
{
    // The id comes from the current row, which both the Edit button and activating a grid row use.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        openEditor(m_logic.list().value(QStringLiteral("maintenance_id")).toInt());
}

void TComServiceListForm::AddRequest() { openEditor(0); }

void TComServiceListForm::PrintList()
{
    // The report gets the same date range as the list, as ISO text, and nothing is printed while
    // the range has no requests.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        PrintReportWithParam(QStringLiteral("REPORT-COM-SERVICE"), DateEdit1->date().toString(Qt::ISODate),
                             DateEdit2->date().toString(Qt::ISODate));
}

void TComServiceListForm::PrintOne()
{
    // Prints the form of the current row only, passing its maintenance_id as text.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        PrintReportWithParam(QStringLiteral("REPORT-COM-SERVICE1"),
                             m_logic.list().value(QStringLiteral("maintenance_id")).toString());
}

void TComServiceListForm::Excel()
{
    // The file name is fixed, so each export replaces the previous one in the temporary folder.
    const QString path = GetTempDir() + QStringLiteral("comservice.csv");
    try {
        ExportDataSetToCSV(m_logic.list(), path);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    // The file is opened only when the export succeeded.
    DesktopOpener::instance().open(path);
}
