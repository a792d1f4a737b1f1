/*
 * Edits one admission's ICNP register record: two date boxes bound to the record row, and four
 * grids for the problems and, for the current problem, its supporting data, plans and results.
 * Each grid has one add button that opens a pickup list and adds the chosen code through the
 * controller. The caller sets AnEdit before the window is shown. The first showEvent opens the
 * controller for that AN, and a failure there closes the window. Delete and print act on the same
 * controller's AN.
 */
#include "clinical/ICNPEditU.h"

#include "clinical/ClinicalWidgets.h"
#include "core/FindWrappers.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "reporting/ReportPrint.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The only button each grid box is given, so buttons[0] below is always its add button.
const std::pair<QString, QString> kAdd{QStringLiteral("AddButton"), QStringLiteral("เพิ่ม")};
}

TICNPEditForm::TICNPEditForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ICNPEditForm"));
    setWindowTitle(QStringLiteral("ข้อมูล ICNP"));
    // Read-only because the AN comes from the caller and is what the controller is opened with.
    AnEdit = rows().add(new QLineEdit, QStringLiteral("AnEdit"), QStringLiteral("AN"));
    AnEdit->setReadOnly(true);
    // The dates in date boxes (empty while the record has none).
    new FieldBinding(rows().add(new EraDateEdit, QStringLiteral("FoundDateEdit"), QStringLiteral("วันที่พบปัญหา")),
                     &m_logic.record(), QStringLiteral("found_date"));
    // Both dates write straight into the controller's record row, so save() only has to post and
    // apply it.
    new FieldBinding(rows().add(new EraDateEdit, QStringLiteral("EndDateEdit"), QStringLiteral("วันที่สิ้นสุดปัญหา")),
                     &m_logic.record(), QStringLiteral("end_date"));
    // A 2×2 layout: problems and supporting data on the first row, plans and results on the
    // second.
    auto* grids = new QGridLayout;
    const GridBox problem = MakeGridBox(QStringLiteral("ProblemGrid"), QStringLiteral("ปัญหา"), &m_logic.problems(),
                                        {{QStringLiteral("micnp_problem_name"), QStringLiteral("ปัญหา"), 40}}, {kAdd});
    const GridBox reason =
        MakeGridBox(QStringLiteral("ReasonGrid"), QStringLiteral("ข้อมูลสนับสนุน ปัญหา "), &m_logic.reasons(),
                    {{QStringLiteral("micnp_reason_name"), QStringLiteral("ข้อมูลสนับสนุน"), 40}}, {kAdd});
    const GridBox plan = MakeGridBox(QStringLiteral("PlanGrid"), QStringLiteral("แผนการพยาบาล ปัญหา "), &m_logic.plans(),
                                     {{QStringLiteral("micnp_plan_name"), QStringLiteral("แผนการพยาบาล"), 40}}, {kAdd});
    const GridBox result = MakeGridBox(QStringLiteral("ResultGrid"), QStringLiteral("ผลลัพธ์ปัญหา "), &m_logic.results(),
                                       {{QStringLiteral("micnp_result_name"), QStringLiteral("ผลลัพธ์"), 40}}, {kAdd});
    // Only the three detail boxes are kept, because their titles change with the current problem.
    m_reasonBox = reason.box;
    m_planBox = plan.box;
    m_resultBox = result.box;
    grids->addWidget(problem.box, 0, 0);
    grids->addWidget(reason.box, 0, 1);
    grids->addWidget(plan.box, 1, 0);
    grids->addWidget(result.box, 1, 1);
    auto* holder = new QWidget;
    holder->setLayout(grids);
    rows().addWide(holder, QStringLiteral("GridPanel"), 1);
    // Each add button passes its own choice query and controller method, so one choose() serves
    // all four grids.
    connect(problem.buttons[0], &QPushButton::clicked, this,
            [this] { choose(m_logic.problemChoiceSql(), &ICNPEditLogic::addProblem); });
    connect(reason.buttons[0], &QPushButton::clicked, this,
            [this] { choose(m_logic.reasonChoiceSql(), &ICNPEditLogic::addReason); });
    connect(plan.buttons[0], &QPushButton::clicked, this,
            [this] { choose(m_logic.planChoiceSql(), &ICNPEditLogic::addPlan); });
    connect(result.buttons[0], &QPushButton::clicked, this,
            [this] { choose(m_logic.resultChoiceSql(), &ICNPEditLogic::addResult); });
    // Moving in the problem grid retitles the detail boxes; the detail grids themselves follow
    // through the controller's master link.
    connect(&m_logic.problems(), &ClientDataSet::currentChanged, this, &TICNPEditForm::problemChanged);
    const QList<QPushButton*> more = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูล ICNP")},
                                                        {QStringLiteral("PrintButton"), QStringLiteral("Print")}});
    connect(more[0], &QPushButton::clicked, this, &TICNPEditForm::removeRecord);
    // Prints only when the record set holds a row; an error from the report is shown and the
    // window stays open.
    connect(more[1], &QPushButton::clicked, this, [this] {
        try {
            if (!m_logic.record().isEmpty()) PrintReportWithParam(QStringLiteral("REPORT-MICNP"), m_logic.an());
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    resize(900, 650);
}

// Guarded by m_opened so the record is loaded once, not again each time the window is shown. The
// reject is queued with a zero timer so the window closes after the show event has finished, and
// the error message comes first.
void TICNPEditForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    if (m_opened) return;
    m_opened = true;
    try {
        m_logic.open(AnEdit->text().trimmed());
        problemChanged();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

// ChosenCode keeps the text before " : ", so a pick of "P01 : pain" adds code "P01". A cancelled
// pickup gives an empty code and adds nothing, but the titles are refreshed either way. A
// duplicate code makes the controller throw, which is shown here.
void TICNPEditForm::choose(const QString& sql, void (ICNPEditLogic::*add)(const QString&))
{
    try {
        const QString code = ChosenCode(GetPickupList(sql));
        if (!code.isEmpty()) (m_logic.*add)(code);
        problemChanged();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Appends the current problem's name to each detail box's fixed caption.
void TICNPEditForm::problemChanged()
{
    const QString name = m_logic.currentProblemName();
    m_reasonBox->setTitle(QStringLiteral("ข้อมูลสนับสนุน ปัญหา ") + name);
    m_planBox->setTitle(QStringLiteral("แผนการพยาบาล ปัญหา ") + name);
    m_resultBox->setTitle(QStringLiteral("ผลลัพธ์ปัญหา ") + name);
}

// Checks the ICNP_DEL right first, then asks for confirmation. On an error the window stays open.
// Only a successful delete closes it with accept.
void TICNPEditForm::removeRecord()
{
    if (!CheckAccessRight(QStringLiteral("ICNP_DEL"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("Please confirm delete micnp data ?"))) return;
    try {
        m_logic.removeRecord();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    accept();
}
