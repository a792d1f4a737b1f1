/*
 * Builds the risk-management window from two stacked pages: an incident list and a two-tab report
 * page, switched by the buttons along the top. The list page reloads through TRiskReportLogic when
 * its dates or report type change, but only while it is the current page. Opening a listed row
 * loads that report for review. Both tabs bind their fields to the logic's single report record,
 * so they edit the same row, while the two unit combos are unbound and their names are passed to
 * the save. Access rights are checked at each entry: listing, opening for review, switching to the
 * review tab and enabling the review fields.
 */
#include "clinical/RiskReportU.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/RowBuilder.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

TRiskReportForm::TRiskReportForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("RiskReportForm"));
    setCaption(QStringLiteral(" Risk Management Report"));
    PreferSize(this, QSize(780, 560));
    auto* layout = new QVBoxLayout(this);
    auto* nav = new QHBoxLayout;
    const QList<std::pair<QString, QString>> items{
        {"ListItem", "รายการอุบัติการณ์"}, {"NewItem", "รายงานอุบัติการณ์"}, {"CloseItem", "ปิด"}};
    // The three top buttons are connected by object name: list, new report, and close.
    for (const auto& [name, text] : items) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        nav->addWidget(b);
        if (name == "ListItem") connect(b, &QPushButton::clicked, this, [this] { Guarded([this] { ShowList(); }); });
        if (name == "NewItem") connect(b, &QPushButton::clicked, this, [this] { Guarded([this] { NewReport(); }); });
        if (name == "CloseItem") connect(b, &QPushButton::clicked, this, &QWidget::close);
    }
    nav->addStretch();
    layout->addLayout(nav);
    Pages = new QStackedWidget(this);
    Pages->addWidget(buildListPage());
    ReportTabs = new QTabWidget;
    ReportTabs->setObjectName(QStringLiteral("ReportTabs"));
    // The report's fields scroll when the window is lower than they are.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildReportTab());
    ReportTabs->addTab(scroll, QStringLiteral("รายงานอุบัติการณ์"));
    m_reviewTab = buildReviewTab();
    ReportTabs->addTab(m_reviewTab, QStringLiteral("ทบทวนอุบัติการณ์"));
    Pages->addWidget(ReportTabs);
    layout->addWidget(Pages, 1);
    // When the review tab is chosen and reviewing was not allowed at opening, RISK_REPORT_REVIEW
    // is checked again. Without that right the user is told and sent back to the report tab. With
    // m_reviewAllowed true, no check is made.
    connect(ReportTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (ReportTabs->widget(index) != m_reviewTab || m_reviewAllowed) return;
        Guarded([this] {
            if (!CheckAccessRight(QStringLiteral("RISK_REPORT_REVIEW"))) {
                ShowAccessDenied();
                ReportTabs->setCurrentIndex(0);
            }
        });
    });

    // Choices are loaded once, when the window is built. The combos are filled before NewReport so
    // that it can clear their selection, and the window opens on a blank new report.
    Guarded([this] {
        m_logic.loadChoices();
        DepartmentCombo->addItems(m_logic.departmentNames());
        FoundDepartmentCombo->addItems(m_logic.departmentNames());
        // The program and level combos are not kept as members, so they are found by the object
        // names given in buildReportTab.
        findChild<QComboBox*>(QStringLiteral("ProgramCombo"))->addItems(m_logic.programNames());
        findChild<QComboBox*>(QStringLiteral("LevelCombo"))->addItems(m_logic.levelNames());
        NewReport();
    });
}

QWidget* TRiskReportForm::buildListPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    RowBuilder rows(grid);
    // Both dates start at today, so the first list shows today's reports.
    const QDate today = Clock::instance().today();
    DateEdit1 = rows.add(MakeDateEdit(QStringLiteral("DateEdit1"), today), QStringLiteral("DateEdit1"),
                         QStringLiteral("ตั้งแต่วันที่"));
    DateEdit2 = rows.add(MakeDateEdit(QStringLiteral("DateEdit2"), today), QStringLiteral("DateEdit2"),
                         QStringLiteral("ถึงวันที่"));
    ReportTypeCombo = rows.add(new QComboBox, QStringLiteral("ReportTypeCombo"), QStringLiteral("ประเภทรายงาน"));
    ReportTypeCombo->addItems({QStringLiteral("เฉพาะที่รายงาน"), QStringLiteral("ทั้งหมด")});
    ListGrid = rows.addWide(new DataGrid, QStringLiteral("ListGrid"));
    ListGrid->setColumns({{"risk_id", "ID", 6},
                          {"review_status", "ทบทวน", 5, Qt::AlignCenter},
                          {"report_date_time", "วันที่", 16},
                          {"department_name", "หน่วยงาน", 20},
                          {"subject", "เรื่อง", 30},
                          {"risk_level", "ระดับ", 6},
                          {"relation_program", "โปรแกรม", 15},
                          {"report_by", "ผู้รายงาน", 15},
                          {"review_date_time", "วันที่ทบทวน", 16},
                          {"review_staff", "ผู้ทบทวน", 12},
                          {"report_user", "", 0, Qt::AlignLeft, false}});
    ListGrid->setDataSet(&m_logic.list());
    const auto buttons = rows.addButtons({{"ReviewButton", "ทบทวนอุบัติการณ์"}, {"PrintListButton", "พิมพ์รายงาน"}});
    connect(buttons[0], &QPushButton::clicked, this, [this] { Guarded([this] { ReviewReport(); }); });
    connect(ListGrid, &DataGrid::rowActivated, this, [this] { Guarded([this] { ReviewReport(); }); });
    connect(buttons[1], &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The report receives both dates as ISO text, in the order from, to.
            PrintReportWithParam(QStringLiteral("RISK-REPORT-LIST-1"), DateEdit1->date().toString(Qt::ISODate),
                                 DateEdit2->date().toString(Qt::ISODate));
        });
    });
    // Date and type changes reload only while the list page is current. Changes made while the
    // report page shows therefore neither requery nor trigger an access message.
    const auto reload = [this] {
        if (Pages->currentIndex() == 0) Guarded([this] { ShowList(); });
    };
    connect(DateEdit1, &QDateEdit::dateChanged, this, reload);
    connect(DateEdit2, &QDateEdit::dateChanged, this, reload);
    connect(ReportTypeCombo, &QComboBox::currentIndexChanged, this, reload);
    return page;
}

QWidget* TRiskReportForm::buildReportTab()
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    RowBuilder rows(grid);
    DepartmentCombo = rows.add(new QComboBox, QStringLiteral("DepartmentCombo"), QStringLiteral("หน่วยงานที่แจ้ง"));
    FoundDepartmentCombo =
        rows.add(new QComboBox, QStringLiteral("FoundDepartmentCombo"), QStringLiteral("หน่วยงานที่เกิดเหตุ"));
    ClientDataSet* r = &m_logic.report();
    new FieldBinding(rows.add(new QComboBox, "LevelCombo", "ระดับความรุนแรง"), r, "risk_level");
    new FieldBinding(rows.add(new QLineEdit, "SubjectEdit", "เรื่อง"), r, "subject");
    auto* program = rows.add(new QComboBox, "ProgramCombo", "เชื่อมโยงโปรแกรม");
    // The program combo is editable, so a program missing from the lookup can be typed in and
    // stored in relation_program.
    program->setEditable(true);
    new FieldBinding(program, r, "relation_program");
    auto* detail = rows.add(new QPlainTextEdit, "DetailMemo", "รายละเอียด");
    detail->setMaximumHeight(70);
    new FieldBinding(detail, r, "risk_detail");
    auto* prediag = rows.add(new QPlainTextEdit, "PrediagMemo", "การแก้ไขเบื้องต้น");
    prediag->setMaximumHeight(70);
    new FieldBinding(prediag, r, "risk_prediag");
    new FieldBinding(rows.add(new QLineEdit, "ReportByEdit", "ผู้รายงาน"), r, "report_by");
    // The dates and times in date and time boxes (empty while the report has none).
    new FieldBinding(rows.add(new EraDateEdit, "FoundDateEdit", "วันที่เกิดเหตุ"), r, "found_date");
    new FieldBinding(rows.add(new EraTimeEdit, "FoundTimeEdit", "เวลาที่เกิดเหตุ"), r, "found_time");
    new FieldBinding(rows.add(new EraDateEdit, "ReportDateEdit", "วันที่รายงาน"), r, "report_date");
    new FieldBinding(rows.add(new EraTimeEdit, "ReportTimeEdit", "เวลาที่รายงาน"), r, "report_time");
    PrintCheck = rows.add(new QCheckBox(QStringLiteral("พิมพ์รายงาน")), QStringLiteral("PrintCheck"));
    const auto b = rows.addButtons({{"SaveReportButton", "ตกลง"}, {"CancelReportButton", "ยกเลิก"}});
    connect(b[0], &QPushButton::clicked, this, [this] { Guarded([this] { SaveReport(); }); });
    // Cancel shows the list without saving. The record is reloaded the next time a report is
    // opened or a new one is started.
    connect(b[1], &QPushButton::clicked, this, [this] { Guarded([this] { ShowList(); }); });
    return tab;
}

QWidget* TRiskReportForm::buildReviewTab()
{
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    RowBuilder rows(grid);
    ClientDataSet* r = &m_logic.report();
    auto* status = rows.add(new QCheckBox(QStringLiteral("ทบทวนแล้ว")), QStringLiteral("ReviewStatusCheck"),
                            QStringLiteral("สถานะ"));
    (new FieldBinding(status, r, "review_status"))->setCheckValues(QStringLiteral("Y"), QStringLiteral("N"));
    new FieldBinding(rows.add(new QPlainTextEdit, "ReviewMemo", "ผลการทบทวน"), r, "review_detail");
    const auto b = rows.addButtons({{"SaveReviewButton", "ตกลง"}, {"CancelReviewButton", "ยกเลิก"}});
    connect(b[0], &QPushButton::clicked, this, [this] { Guarded([this] { SaveReview(); }); });
    connect(b[1], &QPushButton::clicked, this, [this] { Guarded([this] { ShowList(); }); });
    return tab;
}

void TRiskReportForm::ShowList()
{
    // The list needs RISK_REPORT_REVIEW. Without it the page does not change and nothing is
    // loaded.
    if (!CheckAccessRight(QStringLiteral("RISK_REPORT_REVIEW"))) {
        ShowAccessDenied();
        return;
    }
    // The type combo is usable only with the all-reports right; loadList restricts other users to
    // their own reports anyway.
    ReportTypeCombo->setEnabled(CheckAccessRight(QStringLiteral("RISK_REPORT_REVIEW_ALL_REPORT")));
    Pages->setCurrentIndex(0);
    // Index 0 is the first entry, the "only mine" choice.
    m_logic.loadList(DateEdit1->date(), DateEdit2->date(), ReportTypeCombo->currentIndex() == 0);
}

void TRiskReportForm::bindReport()
{
    // Review fields are enabled only for Risk_Review, the same right saveReview demands.
    const bool reviewer = CheckAccessRight(QStringLiteral("Risk_Review"));
    findChild<QWidget*>(QStringLiteral("ReviewStatusCheck"))->setEnabled(reviewer);
    findChild<QWidget*>(QStringLiteral("ReviewMemo"))->setEnabled(reviewer);
    Pages->setCurrentIndex(1);
}

void TRiskReportForm::NewReport()
{
    m_logic.newReport();
    m_reviewAllowed = false;
    // A new report has no review, so the review tab (index 1, added second in the constructor) is
    // hidden and the report tab is shown.
    ReportTabs->setTabVisible(1, false);
    ReportTabs->setCurrentIndex(0);
    // Index -1 clears the unit combos, so a new report does not carry over the previous report's
    // units. Their empty names match no department, so saveReport leaves the unit ids unset.
    DepartmentCombo->setCurrentIndex(-1);
    FoundDepartmentCombo->setCurrentIndex(-1);
    setCaption(QStringLiteral(" New Report"));
    bindReport();
}

void TRiskReportForm::ReviewReport()
{
    // An empty list has no current row to open.
    if (m_logic.list().isEmpty()) return;
    if (!CheckAccessRight(QStringLiteral("RISK_REPORT_APPROVE_REPORT"))) {
        DialogService::instance().showInfo(QStringLiteral("Access denied [RISK_REPORT_APPROVE_REPORT]"));
        return;
    }
    m_logic.openReview(m_logic.list().value("risk_id").toInt());
    // The stored unit ids are shown in the combos by the names looked up for them.
    ShowChoice(DepartmentCombo, m_logic.departmentName(m_logic.report().value("department_id")));
    ShowChoice(FoundDepartmentCombo, m_logic.departmentName(m_logic.report().value("found_department_id")));
    m_reviewAllowed = CheckAccessRight(QStringLiteral("RISK_REPORT_REVIEW"));
    ReportTabs->setTabVisible(1, true);
    // Choosing tab 1 fires the tab handler. With m_reviewAllowed false it checks
    // RISK_REPORT_REVIEW again, and without that right the report tab is shown instead.
    ReportTabs->setCurrentIndex(1);
    setCaption(QStringLiteral(" Review Report"));
    bindReport();
}

void TRiskReportForm::SaveReport()
{
    const int id = m_logic.saveReport(DepartmentCombo->currentText(), FoundDepartmentCombo->currentText());
    // Printing uses the id returned by the save, so a new report prints under its newly issued id.
    if (PrintCheck->isChecked()) PrintReportWithParam(QStringLiteral("RISK-REPORT-1"), QString::number(id));
    // Answering no starts a blank report for the next incident instead of closing.
    if (DialogService::instance().askYesNo(QStringLiteral("Close form ?")))
        close();
    else
        NewReport();
}

void TRiskReportForm::SaveReview()
{
    m_logic.saveReview();
    // Returns to the list and reloads it, so the new review status and reviewer appear.
    ShowList();
}
