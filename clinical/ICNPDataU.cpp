/*
 * Builds the ICNP nursing-record dialog for one admission, identified by AN. It shows found and
 * end dates and times bound to the record, the recorder's name, a problem grid, and tabs for the
 * current problem's supporting data, plans and evaluations. The record is opened from AN on the
 * first show, so AN must be set before the dialog is shown. Add and Edit buttons open the matching
 * data edit dialogs, and runDialog then reloads the problems when needed and always the details.
 * Delete removes the whole record after an access check and a confirmation; Print builds the
 * report for the logged-in user.
 */
#include "clinical/ICNPDataU.h"

#include "clinical/ClinicalWidgets.h"
#include "clinical/ICNPPlanDataEditU.h"
#include "clinical/ICNPProblemDataEditU.h"
#include "clinical/ICNPReasonDataEditU.h"
#include "clinical/ICNPResultDataEditU.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "reporting/ReportPrint.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {
// Add must stay first and Edit second; the connects use buttons[0] and buttons[1].
const QList<std::pair<QString, QString>> kButtons{{QStringLiteral("AddButton"), QStringLiteral("เพิ่ม")},
                                                  {QStringLiteral("EditButton"), QStringLiteral("แก้ไข")}};
// Reads an id field of the data set's current row as an int.
int intOf(ClientDataSet& ds, const char* f) { return ds.value(QLatin1String(f)).toInt(); }
}  // namespace

TICNPDataForm::TICNPDataForm(QWidget* parent) : EditFormBase(parent)
{
    setObjectName(QStringLiteral("ICNPDataForm"));
    setWindowTitle(QStringLiteral(":: บันทึกข้อมูลแผนการพยาบาล  ICNP :: "));
    m_an = rows().add(new QLabel, QStringLiteral("ANLabel"), QStringLiteral("AN"));
    // The dates and times in date and time boxes (empty while the record has none).
    const auto edit = [this](QWidget* box, const char* name, const char* label, const char* field) {
        // Each box is bound to its field of the record set, so the values follow whichever record
        // open() loads.
        new FieldBinding(rows().add(box, QLatin1String(name), QString::fromUtf8(label)), &m_logic.record(),
                         QLatin1String(field));
    };
    edit(new EraDateEdit, "FoundDateEdit", "วันที่พบปัญหา", "found_date");
    edit(new EraTimeEdit, "FoundTimeEdit", "เวลา", "found_time");
    edit(new EraDateEdit, "EndDateEdit", "วันที่สิ้นสุด", "end_date");
    edit(new EraTimeEdit, "EndTimeEdit", "เวลา", "end_time");
    m_recorder = rows().add(new QLabel, QStringLiteral("RecorderLabel"), QStringLiteral("ผู้บันทึก"));
    const GridBox problem =
        MakeGridBox(QStringLiteral("ProblemGrid"), QStringLiteral("ปัญหา/ความต้องการ"), &m_logic.problems(),
                    {{QStringLiteral("micnp_problem_id"), QStringLiteral("รหัสปัญหา"), 10},
                     {QStringLiteral("micnp_problem_thainame"), QStringLiteral("ชื่อปัญหา"), 50}},
                    kButtons);
    rows().addWide(problem.box, QStringLiteral("ProblemPanel"), 1);
    auto* tabs = rows().addWide(new QTabWidget, QStringLiteral("PageControl1"), 1);
    const GridBox reason = MakeGridBox(QStringLiteral("ReasonGrid"), {}, &m_logic.reasons(),
                                       {{QStringLiteral("micnp_reason_topic"), QStringLiteral("หัวข้อ"), 20},
                                        {QStringLiteral("micnp_reason_thainame"), QStringLiteral("รายละเอียด"), 40}},
                                       kButtons);
    const GridBox plan = MakeGridBox(QStringLiteral("PlanGrid"), {}, &m_logic.plans(),
                                     {{QStringLiteral("micnp_plan_id"), QStringLiteral("รหัส"), 8},
                                      {QStringLiteral("micnp_plandata_thainame"), QStringLiteral("แผนการพยาบาล"), 50}},
                                     kButtons);
    const GridBox result =
        MakeGridBox(QStringLiteral("ResultGrid"), {}, &m_logic.results(),
                    {{QStringLiteral("micnp_result_name"), QStringLiteral("การประเมินผล"), 50}}, kButtons);
    tabs->addTab(reason.box, QStringLiteral("ข้อมูลสนับสนุน"));
    tabs->addTab(plan.box, QStringLiteral("แผนการพยาบาล"));
    tabs->addTab(result.box, QStringLiteral("การประเมินผล"));

    connect(problem.buttons[0], &QPushButton::clicked, this, [this] {
        // A problem can be added only once AN is set; the dialog gets the AN but no problem id.
        if (AN.isEmpty()) return;
        auto* d = new TICNPProblemDataEditForm(this);
        d->AN = AN;
        // true reloads the problem list as well, since this dialog changes it.
        runDialog(d, true);
    });
    connect(problem.buttons[1], &QPushButton::clicked, this, [this] {
        if (m_logic.problems().isEmpty()) return;
        auto* d = new TICNPProblemDataEditForm(this);
        d->AN = AN;
        // The problem dialog is keyed by the numeric micnp_problemdata_id of the record's problem
        // row, not by the problem code.
        d->ProblemDataID = intOf(m_logic.problems(), "micnp_problemdata_id");
        runDialog(d, true);
    });
    // One helper wires the three detail tabs; keyField names the id column that Edit reads from
    // the tab's own current row.
    const auto detail = [this](const GridBox& g, auto make, const char* keyField, auto setKey) {
        connect(g.buttons[0], &QPushButton::clicked, this, [this, make] {
            if (m_logic.problems().isEmpty()) return;
            auto* d = make();
            d->AN = AN;
            // Detail dialogs get both the problem row's id and its code, read from the current
            // problem row at the moment of the click.
            d->ProblemDataID = intOf(m_logic.problems(), "micnp_problemdata_id");
            d->ProblemID = m_logic.problems().value(QStringLiteral("micnp_problem_id")).toString();
            runDialog(d, false);
        });
        connect(g.buttons[1], &QPushButton::clicked, this, [this, g, make, keyField, setKey] {
            // Edit checks the tab's own set, not the problem set, since the key comes from that
            // set's current row.
            if (g.grid->dataSet()->isEmpty()) return;
            auto* d = make();
            d->AN = AN;
            d->ProblemDataID = intOf(m_logic.problems(), "micnp_problemdata_id");
            d->ProblemID = m_logic.problems().value(QStringLiteral("micnp_problem_id")).toString();
            setKey(d, intOf(*g.grid->dataSet(), keyField));
            // false skips the problem reload because only the details changed.
            runDialog(d, false);
        });
    };
    detail(
        reason, [this] { return new TICNPReasonDataEditForm(this); }, "micnp_reasondata_id",
        [](TICNPReasonDataEditForm* d, int k) { d->ReasonDataID = k; });
    detail(
        plan, [this] { return new TICNPPlanDataEditForm(this); }, "micnp_plandata_id",
        [](TICNPPlanDataEditForm* d, int k) { d->PlanDataID = k; });
    detail(
        result, [this] { return new TICNPResultDataEditForm(this); }, "micnp_resultdata_id",
        [](TICNPResultDataEditForm* d, int k) { d->ResultDataID = k; });
    const QList<QPushButton*> more = rows().addButtons({{QStringLiteral("DeleteButton"), QStringLiteral("ลบข้อมูล ICNP")},
                                                        {QStringLiteral("PrintButton"), QStringLiteral("Print")}});
    connect(more[0], &QPushButton::clicked, this, &TICNPDataForm::removeRecord);
    connect(more[1], &QPushButton::clicked, this, &TICNPDataForm::print);
    resize(900, 700);
}

void TICNPDataForm::showEvent(QShowEvent* event)
{
    EditFormBase::showEvent(event);
    // The record opens once, on the first show; later shows after a hide keep the loaded data.
    if (m_opened) return;
    m_opened = true;
    try {
        m_logic.open(AN);
        m_an->setText(AN);
        m_recorder->setText(m_logic.recorderName());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // reject is queued with a zero timer rather than called inside showEvent, so the dialog
        // closes after the show has finished.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

void TICNPDataForm::runDialog(QDialog* dialog, bool problems)
{
    // exec's result is ignored, so the reload runs after a cancel as well; the dialog is deleted
    // before the reload.
    dialog->exec();
    delete dialog;
    try {
        if (problems) m_logic.reloadProblems();
        m_logic.reloadDetails();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TICNPDataForm::removeRecord()
{
    // The access right is checked before asking, so a user without it never sees the question.
    if (!CheckAccessRight(QStringLiteral("DELETE_MICNP"))) {
        ShowAccessDenied();
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    try {
        m_logic.removeRecord();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    // accept runs only after a removal that did not throw; a failure leaves the dialog open.
    accept();
}

void TICNPDataForm::print()
{
    try {
        // An empty record set prints nothing and shows no message.
        if (m_logic.record().isEmpty()) return;
        // The report data is built for the login name, and the same name is passed as the report's
        // parameter.
        m_logic.buildReport(CurrentLoginName);
        PrintReportWithParam(QStringLiteral("REPORT-MICNP"), CurrentLoginName);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
