/*
 * Builds the report list window: a module grid and a template grid bound to the two datasets of
 * the TReportMainLogic member, with search, print, design and send actions wired to that logic.
 * Moving to another module row reloads that module's templates. Searching replaces the list with
 * search results and sets m_searched, so later reloads repeat the search instead. The first show
 * loads the modules and the first module's templates. The print, design and send handlers act on
 * the logic's current template name.
 */
#include "reporting/ReportMainU.h"

#include "core/CommandTable.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportPrint.h"
#include "reporting/WindowRun.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Wraps a widget in a captioned group box, with an optional layout (such as the search row) placed
// above it; the content gets stretch 1 so it takes the height left over.
QGroupBox* framed(const QString& caption, QWidget* content, QLayout* above = nullptr)
{
    auto* box = new QGroupBox(caption);
    auto* l = new QVBoxLayout(box);
    if (above) l->addLayout(above);
    l->addWidget(content, 1);
    return box;
}
}  // namespace

TReportMainForm::TReportMainForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ReportMainForm"));
    setCaption(QStringLiteral(" End user report list  รายงาน"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(" End user report list  รายงาน"));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    layout->addWidget(header);

    ModuleGrid = new DataGrid;
    ModuleGrid->setObjectName(QStringLiteral("ModuleGrid"));
    ModuleGrid->setColumns({{QStringLiteral("module"), QStringLiteral("หมวดรายงาน"), 30}});
    ModuleGrid->horizontalHeader()->setStretchLastSection(true);
    ModuleGrid->setDataSet(&m_logic.ReportModuleCDS);

    ReportGrid = new DataGrid;
    ReportGrid->setObjectName(QStringLiteral("ReportGrid"));
    ReportGrid->setColumns({{QStringLiteral("name"), QStringLiteral("ชื่อรายงาน"), 60},
                            {QStringLiteral("last_update"), QStringLiteral("ปรับปรุงล่าสุด"), 26}});
    ReportGrid->setDataSet(&m_logic.ReportCDS);
    ReportGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("ค้นหารายงาน")));
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    search->addWidget(SearchEdit, 1);
    SearchButton = new QPushButton(QStringLiteral("ค้นหา"));
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    search->addWidget(SearchButton);

    auto* lists = new QHBoxLayout;
    lists->addWidget(framed(QStringLiteral("หมวดรายงาน"), ModuleGrid), 1);
    // Stretch factors 1 and 2 give the template list two thirds of the width.
    lists->addWidget(framed(QStringLiteral("ชื่อรายงาน"), ReportGrid, search), 2);
    layout->addLayout(lists, 1);

    auto* bar = new QHBoxLayout;
    // Creates each bar button, names it for lookup by object name and adds it in call order, so
    // the stretch added after DesignButton pushes CloseButton to the right edge.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
    };
    button(PrintButton, "PrintButton", QStringLiteral("พิมพ์รายงาน"));
    button(DesignButton, "DesignButton", QStringLiteral("ออกแบบรายงาน"));
    bar->addStretch(1);
    button(CloseButton, "CloseButton", QStringLiteral("ปิด"));
    layout->addLayout(bar);

    connect(&m_logic.ReportModuleCDS, &ClientDataSet::currentChanged, this, [this](int row) {
        // A negative row means no current record, so nothing is loaded; a module change always
        // replaces search results, hence m_searched is cleared.
        if (row < 0) return;
        m_searched = false;
        m_logic.loadTemplates(m_logic.ReportModuleCDS.value(QStringLiteral("module")).toString());
    });
    connect(ReportGrid, &DataGrid::rowActivated, this, &TReportMainForm::PrintButtonClick);
    connect(ReportGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("ส่งรายงานไป Datacenter"), this, &TReportMainForm::SendToDatacenterClick);
        menu.exec(ReportGrid->viewport()->mapToGlobal(at));
    });
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TReportMainForm::SearchButtonClick);
    connect(SearchButton, &QPushButton::clicked, this, &TReportMainForm::SearchButtonClick);
    connect(PrintButton, &QPushButton::clicked, this, &TReportMainForm::PrintButtonClick);
    connect(DesignButton, &QPushButton::clicked, this, &TReportMainForm::DesignButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TReportMainForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Qt sends a show event each time the window is shown again; m_shown limits maximising and the
    // initial load to the first one.
    if (m_shown) return;
    m_shown = true;
    MaximiseWindow(this);
    m_logic.loadModules();
    // An inactive or empty module set leaves the template list unloaded.
    if (!m_logic.ReportModuleCDS.active() || m_logic.ReportModuleCDS.isEmpty()) return;
    m_logic.loadTemplates(m_logic.ReportModuleCDS.value(QStringLiteral("module")).toString());
}

void TReportMainForm::SearchButtonClick()
{
    m_searched = true;
    m_logic.search(SearchEdit->text());
}

void TReportMainForm::PrintButtonClick()
{
    const QString name = m_logic.currentName();
    // No current template means nothing to print; errors from the print dialog are shown in a
    // dialog instead of leaving the slot.
    if (name.isEmpty()) return;
    try {
        ShowReportPrintDialog(name);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TReportMainForm::DesignButtonClick()
{
    // The designer is its own window class; it may be missing from this build.
    const FormClassEntry* designer = CommandRegistry::instance().formClass(QStringLiteral("TReportDesignForm"));
    if (!designer) {
        DialogService::instance().showWarning(QStringLiteral("Report Designer is not available."));
        return;
    }
    // The name is taken before the modal designer runs, so the same template can be found again
    // after the list is reloaded.
    const QString current = m_logic.currentName();
    try {
        RunWindowModal(designer->make());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // A template saved in the designer shows its new time of change.
    if (m_searched)
        m_logic.search(SearchEdit->text());
    else if (m_logic.ReportModuleCDS.active() && !m_logic.ReportModuleCDS.isEmpty())
        m_logic.loadTemplates(m_logic.ReportModuleCDS.value(QStringLiteral("module")).toString());
    // Reselects the remembered template by name in the reloaded list.
    if (!current.isEmpty() && m_logic.ReportCDS.active()) m_logic.ReportCDS.locate(QStringLiteral("name"), current);
}

void TReportMainForm::SendToDatacenterClick()
{
    const QString name = m_logic.currentName();
    // CheckDWLogin must succeed before sending; a false result ends the action without a message.
    if (name.isEmpty() || !CheckDWLogin()) return;
    try {
        {
            // The busy cursor lives only for the send; the inner braces end it before the "Done."
            // message or an error dialog appears.
            BusyCursor busy;
            m_logic.sendToDatacenter(name);
        }
        DialogService::instance().showMessage(QStringLiteral("Done."));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
