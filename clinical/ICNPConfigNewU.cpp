/*
 * Builds the Mini ICNP settings window: a problem grid above three tabs for the current problem's
 * supporting data, nursing plans and results, each grid with Add and Edit buttons. Every button
 * opens one of the code edit dialogs through runDialog. runDialog runs the dialog modally, deletes
 * it, reloads ICNPConfigNewLogic and then returns to the problem that was current. Dialogs are
 * handed the current problem code and, when editing, the key of the chosen detail row.
 */
#include "clinical/ICNPConfigNewU.h"

#include "clinical/ClinicalWidgets.h"
#include "clinical/ICNPPlanEditU.h"
#include "clinical/ICNPProblemEditU.h"
#include "clinical/ICNPReasonEditU.h"
#include "clinical/ICNPResultEditU.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Order matters: every GridBox built from this list has Add at buttons[0] and Edit at buttons[1],
// and the connects below rely on that.
const QList<std::pair<QString, QString>> kButtons{{QStringLiteral("AddButton"), QStringLiteral("เพิ่ม")},
                                                  {QStringLiteral("EditButton"), QStringLiteral("แก้ไข")}};
}

TICNPConfigNewForm::TICNPConfigNewForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ICNPConfigNewForm"));
    setCaption(QStringLiteral("ตั้งค่าข้อมูล Mini ICNP"));
    auto* outer = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("ตั้งค่าข้อมูล Mini ICNP"));
    header->setObjectName(QStringLiteral("HeaderLabel"));
    outer->addWidget(header);
    const GridBox problem = MakeGridBox(QStringLiteral("ProblemGrid"), QStringLiteral("ปัญหา"), &m_logic.problems(),
                                        {{QStringLiteral("micnp_problem_id"), QStringLiteral("รหัส"), 8},
                                         {QStringLiteral("micnp_problem_thainame"), QStringLiteral("ชื่อภาษาไทย"), 40},
                                         {QStringLiteral("micnp_problem_engname"), QStringLiteral("English"), 30}},
                                        kButtons);
    // The problem grid and the tab control each get stretch 1, sharing the height left below the
    // header.
    outer->addWidget(problem.box, 1);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(tabs, 1);
    const GridBox reason = MakeGridBox(QStringLiteral("ReasonGrid"), {}, &m_logic.reasons(),
                                       {{QStringLiteral("micnp_reason_id"), QStringLiteral("รหัส"), 6},
                                        {QStringLiteral("micnp_reason_topic"), QStringLiteral("หัวข้อ"), 20},
                                        {QStringLiteral("micnp_reason_thainame"), QStringLiteral("ภาษาไทย"), 30},
                                        {QStringLiteral("micnp_reason_engname"), QStringLiteral("English"), 20}},
                                       kButtons);
    const GridBox plan = MakeGridBox(QStringLiteral("PlanGrid"), {}, &m_logic.plans(),
                                     {{QStringLiteral("micnp_plan_id"), QStringLiteral("รหัส"), 8},
                                      {QStringLiteral("micnp_plan_name"), QStringLiteral("แผนการพยาบาล"), 50}},
                                     kButtons);
    const GridBox result = MakeGridBox(QStringLiteral("ResultGrid"), {}, &m_logic.results(),
                                       {{QStringLiteral("micnp_result_id"), QStringLiteral("รหัส"), 6},
                                        {QStringLiteral("micnp_result_name"), QStringLiteral("ผลลัพธ์"), 50}},
                                       kButtons);
    tabs->addTab(reason.box, QStringLiteral("ข้อมูลสนับสนุน"));
    tabs->addTab(plan.box, QStringLiteral("แผนการพยาบาล"));
    tabs->addTab(result.box, QStringLiteral("ผลลัพธ์"));

    // Adding a problem needs no current row; the dialog gets no ProblemID.
    connect(problem.buttons[0], &QPushButton::clicked, this, [this] { runDialog(new TICNPProblemEditForm(this)); });
    connect(problem.buttons[1], &QPushButton::clicked, this, [this] {
        // Edit does nothing on an empty problem list; otherwise the dialog opens on the current
        // problem's code.
        if (m_logic.problems().isEmpty()) return;
        auto* d = new TICNPProblemEditForm(this);
        d->ProblemID = currentProblem();
        runDialog(d);
    });
    // make and setKey are generic, so one helper wires the three detail tabs; each make returns
    // its own dialog type, whose ProblemID and key fields are set directly.
    auto addEdit = [this](const GridBox& g, auto make, auto setKey) {
        connect(g.buttons[0], &QPushButton::clicked, this, [this, make] {
            // Adding a detail is refused while there is no problem to file it under.
            if (m_logic.problems().isEmpty()) return;
            auto* d = make();
            d->ProblemID = currentProblem();
            runDialog(d);
        });
        connect(g.buttons[1], &QPushButton::clicked, this, [this, g, make, setKey] {
            // Edit checks the tab's own set, and setKey reads the key from that set's current row.
            if (g.grid->dataSet()->isEmpty()) return;
            auto* d = make();
            d->ProblemID = currentProblem();
            setKey(d, *g.grid->dataSet());
            runDialog(d);
        });
    };
    addEdit(
        reason, [this] { return new TICNPReasonEditForm(this); },
        [](TICNPReasonEditForm* d, ClientDataSet& ds) {
            // Reason and result keys are read as ints and plan keys as text, matching the key
            // fields of their dialogs.
            d->ReasonID = ds.value(QStringLiteral("micnp_reason_id")).toInt();
        });
    addEdit(
        plan, [this] { return new TICNPPlanEditForm(this); },
        [](TICNPPlanEditForm* d, ClientDataSet& ds) {
            d->PlanID = ds.value(QStringLiteral("micnp_plan_id")).toString();
        });
    addEdit(
        result, [this] { return new TICNPResultEditForm(this); },
        [](TICNPResultEditForm* d, ClientDataSet& ds) {
            d->ResultID = ds.value(QStringLiteral("micnp_result_id")).toInt();
        });
    RowBuilder bottom(new QGridLayout);
    outer->addLayout(bottom.layout());
    connect(bottom.addButtons({{QStringLiteral("CloseButton"), QStringLiteral("Close")}}).first(),
            &QPushButton::clicked, this, &QWidget::close);
    // A failed load is shown, but the window still opens with whatever the sets hold.
    try {
        m_logic.load();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

QString TICNPConfigNewForm::currentProblem()
{
    // The code comes from the problem set's current row; every detail dialog is filed under it.
    return m_logic.problems().value(QStringLiteral("micnp_problem_id")).toString();
}

void TICNPConfigNewForm::runDialog(QDialog* dialog)
{
    // Saved before the dialog runs, because the reload below replaces the problem data.
    const QString problem = currentProblem();
    dialog->exec();
    // The dialog is deleted right after exec(), so nothing may use it afterwards; exec's result is
    // ignored and the tables reload even after a cancel.
    delete dialog;
    try {
        m_logic.load();
        // locate puts the cursor back on the remembered problem, and the detail tabs follow it
        // through their links.
        m_logic.problems().locate(QStringLiteral("micnp_problem_id"), problem);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
