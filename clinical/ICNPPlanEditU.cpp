/*
 * Edits a nursing plan of a register problem. An editable combo lists the catalogue plan codes,
 * and a word-wrapped label shows the plan name bound to micnp_plan_name. Whenever the code text
 * changes, the name is fetched from the catalogue and written into the row. save() does this once
 * more, so the stored name matches the final code.
 */
#include "clinical/ICNPPlanEditU.h"

#include "clinical/ICNPCodeLogic.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QLabel>

TICNPPlanEditForm::TICNPPlanEditForm(QWidget* parent) : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
{
    setObjectName(QStringLiteral("ICNPPlanEditForm"));
    setWindowTitle(QStringLiteral("แผนการพยาบาล"));
    m_problem = rows().add(new QLabel, QStringLiteral("ProblemLabel"), QStringLiteral("ปัญหา"));
    m_code =
        bind(new QComboBox, QStringLiteral("PlanCodeCombo"), QStringLiteral("รหัสแผน"), QStringLiteral("micnp_plan_id"));
    m_code->setEditable(true);
    m_name =
        bind(new QLabel, QStringLiteral("PlanNameLabel"), QStringLiteral("ชื่อแผน"), QStringLiteral("micnp_plan_name"));
    m_name->setWordWrap(true);
    connect(m_code, &QComboBox::currentTextChanged, this, &TICNPPlanEditForm::codeChosen);
}

std::unique_ptr<RowDialogLogic> TICNPPlanEditForm::makeLogic()
{
    // The codes are added before any controller exists. The change signals this fires are ignored
    // by codeChosen's null check.
    m_code->addItems(ICNPPlanListCodes());
    auto logic = MakeICNPPlanLogic(ProblemID, PlanID);
    logic->load();
    return logic;
}

void TICNPPlanEditForm::loaded() { m_problem->setText(ProblemID); }

void TICNPPlanEditForm::codeChosen()
{
    // Returns early until makeLogic has produced a controller.
    if (!logic()) return;
    try {
        logic()->setValue(QStringLiteral("micnp_plan_name"), ICNPPlanListName(m_code->currentText().trimmed()));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TICNPPlanEditForm::save()
{
    // Unlike codeChosen, a lookup error here is not caught, so RowDialogBase::save is not reached.
    logic()->setValue(QStringLiteral("micnp_plan_name"), ICNPPlanListName(m_code->currentText().trimmed()));
    RowDialogBase::save();
}
