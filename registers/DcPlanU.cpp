/*
 * Builds the register window: two discharge-date boxes, a grid over the plan list held by
 * TDcPlanListLogic, and a row of buttons. Changing either date reloads the list. Add and Edit open
 * TDcPlanEditForm modally and reload the list once it closes. Only rows appended in the grid can
 * be typed into; Save checks the add right, stores them through the logic, then closes the window.
 * Print and Excel use the grid's date range and columns.
 */
#include "registers/DcPlanU.h"

#include "core/KevraDMUAccess.h"
#include "platform/data/RowEditable.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "registers/DcPlanEditU.h"
#include "registers/RegisterWindowParts.h"
#include "reporting/ReportPrint.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDcPlanForm::TDcPlanForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("DcPlanForm"));
    setCaption(QStringLiteral("ทะเบียนการดูแลผู้ป่วยหลังการจำหน่าย"));
    setMinimumSize(760, 460);
    auto* v = new QVBoxLayout(this);
    v->addWidget(RegisterHeader(QStringLiteral("  Dischange Plan")));
    auto* top = new QHBoxLayout;
    // Both ends start at today, so the first load shows the plans discharged today.
    DateEdit1 = RegisterDateEdit(QStringLiteral("DateEdit1"), Clock::instance().today());
    DateEdit2 = RegisterDateEdit(QStringLiteral("DateEdit2"), Clock::instance().today());
    top->addWidget(new QLabel(QStringLiteral("วันที่จำหน่าย")));
    top->addWidget(DateEdit1);
    top->addWidget(new QLabel(QStringLiteral("ถึง")));
    top->addWidget(DateEdit2);
    top->addStretch(1);
    v->addLayout(top);
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSet(&m_logic.list());
    cxGrid1->setColumns(columns());
    // The plans are read here and changed in the edit window. Entering the empty list
    // starts a row, which alone is typed into in place; a double click opens a plan.
    MakeLineGrid(cxGrid1, [this] { m_logic.list().append(); });
    // Rows at index m_loaded and above were appended in the grid; the loaded rows stay read-only.
    SetRowEditable(cxGrid1->dataModel(), [this](int row) { return m_logic.isNewRow(row); });
    cxGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    v->addWidget(cxGrid1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const QList<std::pair<QPushButton**, std::pair<const char*, const char*>>> buttons = {
        {&AddButton, {"AddButton", "เพิ่มรายการ"}},
        {&EditButton, {"EditButton", "Edit"}},
        {&PrintButton, {"PrintButton", "Print"}},
        {&ExcelButton, {"ExcelButton", "Excel"}},
        {&SaveButton, {"SaveButton", "Save"}},
        {&CloseButton, {"CloseButton", "Close"}}};
    // Each entry writes the new button through its member pointer, which keeps the object names
    // and the members paired.
    for (const auto& [target, names] : buttons) {
        *target = new QPushButton(QString::fromUtf8(names.second));
        (*target)->setObjectName(QLatin1String(names.first));
        row->addWidget(*target);
    }
    v->addLayout(row);
    // Each change reloads at once, so setting both dates in turn loads twice.
    connect(DateEdit1, &QDateEdit::dateChanged, this, &TDcPlanForm::LoadList);
    connect(DateEdit2, &QDateEdit::dateChanged, this, &TDcPlanForm::LoadList);
    connect(AddButton, &QPushButton::clicked, this, &TDcPlanForm::AddPlan);
    connect(EditButton, &QPushButton::clicked, this, &TDcPlanForm::EditPlan);
    connect(cxGrid1, &DataGrid::rowActivated, this, &TDcPlanForm::EditPlan);
    connect(PrintButton, &QPushButton::clicked, this, &TDcPlanForm::Print);
    connect(ExcelButton, &QPushButton::clicked, this, &TDcPlanForm::Excel);
    connect(SaveButton, &QPushButton::clicked, this, &TDcPlanForm::SaveList);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Loads the list for the starting dates, since no dateChanged is sent for the values set at
    // creation.
    LoadList();
}

QList<ColumnSpec> TDcPlanForm::columns() const
{
    // The plan number and the names looked up elsewhere are shown, never typed.
    constexpr auto left = Qt::AlignLeft | Qt::AlignVCenter;
    return {{"hhc", "เลขทะเบียน HHC", 8, left, true, true},
            {"hhcrefer", "เลขส่งต่อ HHC", 10},
            {"hn", "หมายเลข HN", 9},
            {"ptname", "ชื่อ-สกุล", 22, left, true, true},
            {"an", "หมายเลข AN", 9},
            {"ward", "หน่วยงาน", 16},
            {"dx", "การวินิจฉัย", 20},
            {"disc", "วันที่จำหน่าย", 12},
            {"contact_phone", "เบอร์ติดต่อญาติผู้ดูแล", 12},
            {"hospname", "สถานพยาบาล", 20, left, true, true},
            {"telhosp", "เบอร์โทรสถานที่ส่งต่อ", 12},
            {"teldate", "วันที่โทรติดตาม", 12},
            {"prob_name", "ปัญหาที่ต้องดูแล", 20, left, true, true},
            {"result_name", "ผลการรักษา", 20, left, true, true}};
}

void TDcPlanForm::LoadList()
{
    BusyCursor busy;
    try {
        m_logic.load(DateEdit1->date(), DateEdit2->date());
    } catch (const std::exception& e) {
        // The busy cursor ends before the message box, so the user sees a normal pointer.
        busy.release();
        DialogService::instance().showException(e);
    }
}

void TDcPlanForm::openEditor(const QString& hhc)
{
    TDcPlanEditForm editor(this);
    editor.HHC = hhc;
    // exec() blocks until the editor closes, whether it saved, deleted or cancelled.
    editor.exec();
    // The reload replaces the list's contents, including rows typed in the grid and not yet saved.
    LoadList();
}

void TDcPlanForm::AddPlan()
{
    if (!CheckAccessRight(QStringLiteral("DCPLAN_ADD"))) {
        ShowAccessDenied();
        return;
    }
    // A single space is the number the editor reads as a new plan.
    openEditor(QStringLiteral(" "));
}

void TDcPlanForm::EditPlan()
{
    // With no current row there is no number to open.
    if (!m_logic.list().active() || m_logic.list().isEmpty()) return;
    if (!CheckAccessRight(QStringLiteral("DCPLAN_EDIT"))) {
        ShowAccessDenied();
        return;
    }
    openEditor(m_logic.list().value(QStringLiteral("hhc")).toString());
}

void TDcPlanForm::Print()
{
    // The report gets the two range ends as ISO text; nothing prints for an empty list.
    if (m_logic.list().active() && !m_logic.list().isEmpty())
        PrintReportWithParam(QStringLiteral("REPORT-DCPLAN"), DateEdit1->date().toString(Qt::ISODate),
                             DateEdit2->date().toString(Qt::ISODate));
}

void TDcPlanForm::Excel() { ExportListToExcel(m_logic.list(), columns()); }

void TDcPlanForm::SaveList()
{
    // A plan started in the list is stored under the right the edit window asks for a new
    // plan; without it the typed row stays for the user to see.
    ClientDataSet& list = m_logic.list();
    // Counts posted changes and a row still being typed; an appended row left untouched does not
    // count.
    const bool typed = list.changeCount() > 0 || (list.state() == ClientDataSet::State::Insert && list.modified()) ||
                       list.state() == ClientDataSet::State::Edit;
    if (typed && !CheckAccessRight(QStringLiteral("DCPLAN_ADD"))) {
        ShowAccessDenied();
        return;
    }
    try {
        // Scoped inside the try, so the cursor is restored before the catch shows its message.
        BusyCursor busy;
        m_logic.save();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    // The window closes only after the list was stored.
    close();
}
