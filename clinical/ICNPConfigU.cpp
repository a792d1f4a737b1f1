/*
 * Builds the ICNP register window: four grids in a two-by-two layout over the problem,
 * supporting-data, plan and result tables of ICNPConfigLogic, edited in place. Each grid's Add
 * button appends a keyed, linked row. Save drops unnamed new rows and writes the four tables, and
 * closes the window only when that succeeds. Every call into the logic goes through run, which
 * shows any std::exception instead of letting it escape the slot.
 */
#include "clinical/ICNPConfigU.h"

#include "clinical/ClinicalWidgets.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QList<ColumnSpec> codeColumns(const QString& key, const QString& name)
{
    // The key column is read-only because the append fills it; only the name is typed.
    ColumnSpec id{key, QStringLiteral("รหัส"), 6};
    id.readOnly = true;
    return {id, {name, QStringLiteral("ชื่อ"), 40}};
}
}  // namespace

TICNPConfigForm::TICNPConfigForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ICNPConfigForm"));
    setCaption(QStringLiteral("บันทึกข้อมูลพื้นฐาน"));
    auto* outer = new QVBoxLayout(this);
    auto* grids = new QGridLayout;
    outer->addLayout(grids, 1);
    const auto add = std::pair{QStringLiteral("AddButton"), QStringLiteral("เพิ่ม")};
    const GridBox problem = MakeGridBox(QStringLiteral("ProblemGrid"), QStringLiteral("ปัญหา"), &m_logic.problems(),
                                        codeColumns("micnp_problem_id", "micnp_problem_name"), {add}, true);
    const GridBox reason = MakeGridBox(QStringLiteral("ReasonGrid"), QStringLiteral("ข้อมูลสนับสนุน"), &m_logic.reasons(),
                                       codeColumns("micnp_reason_id", "micnp_reason_name"), {add}, true);
    const GridBox plan = MakeGridBox(QStringLiteral("PlanGrid"), QStringLiteral("แผนการพยาบาล"), &m_logic.plans(),
                                     codeColumns("micnp_plan_id", "micnp_plan_name"), {add}, true);
    const GridBox result =
        MakeGridBox(QStringLiteral("ResultGrid"), QStringLiteral("ผลลัพธ์การพยาบาล"), &m_logic.results(),
                    codeColumns("micnp_result_id", "micnp_result_name"), {add}, true);
    grids->addWidget(problem.box, 0, 0);
    grids->addWidget(reason.box, 0, 1);
    grids->addWidget(plan.box, 1, 0);
    grids->addWidget(result.box, 1, 1);
    // Each Add goes through run, so an append that throws shows its message instead of leaving the
    // slot.
    connect(problem.buttons[0], &QPushButton::clicked, this, [this] { run([this] { m_logic.appendProblem(); }); });
    connect(reason.buttons[0], &QPushButton::clicked, this, [this] { run([this] { m_logic.appendReason(); }); });
    connect(plan.buttons[0], &QPushButton::clicked, this, [this] { run([this] { m_logic.appendPlan(); }); });
    connect(result.buttons[0], &QPushButton::clicked, this, [this] { run([this] { m_logic.appendResult(); }); });
    RowBuilder bottom(new QGridLayout);
    outer->addLayout(bottom.layout());
    QPushButton* save = bottom.addButtons({{QStringLiteral("SaveButton"), QStringLiteral("บันทึกรายการ")}}).first();
    connect(save, &QPushButton::clicked, this, [this] {
        // saved is set only when save() returns; a throw skips it, so the window stays open with
        // the edits kept for another try.
        bool saved = false;
        run([&] {
            m_logic.save();
            saved = true;
        });
        if (saved) close();
    });
    // The data is loaded last, once every grid is bound to its set.
    run([this] { m_logic.load(); });
}

void TICNPConfigForm::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
