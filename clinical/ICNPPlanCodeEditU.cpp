/*
 * Edits one code of the nursing-plan catalogue. The group letter is shown as a label, and the code
 * and Thai name are bound to micnp_plan_id and micnp_plan_name. The caller sets PlanID and
 * PlanGroup before running the dialog, and makeLogic builds the row controller from them.
 * DELETE_MICNP is passed to the base.
 */
#include "clinical/ICNPPlanCodeEditU.h"

#include "clinical/ICNPCodeLogic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TICNPPlanCodeForm::TICNPPlanCodeForm(QWidget* parent) : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
{
    setObjectName(QStringLiteral("ICNPPlanCodeForm"));
    setWindowTitle(QStringLiteral("กำหนดค่าแผนการพยาบาล"));
    m_group = rows().add(new QLabel, QStringLiteral("GroupLabel"), QStringLiteral("กลุ่ม"));
    bind(new QLineEdit, QStringLiteral("PlanIDEdit"), QStringLiteral("รหัสแผน"), QStringLiteral("micnp_plan_id"));
    bind(new QPlainTextEdit, QStringLiteral("PlanNameMemo"), QStringLiteral("ชื่อภาษาไทย"),
         QStringLiteral("micnp_plan_name"));
}

// Unlike the other row dialogs here, this one returns the controller without calling load() on it.
std::unique_ptr<RowDialogLogic> TICNPPlanCodeForm::makeLogic() { return MakeICNPPlanCodeLogic(PlanID, PlanGroup); }

// Shows the group passed in by the caller, not a value read from the row.
void TICNPPlanCodeForm::loaded() { m_group->setText(PlanGroup); }
