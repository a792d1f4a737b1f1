/*
 * Mini ICNP row dialog for a nursing plan, built on ICNPDataDialogBase with the plan id field and
 * the Thai plan text. The controller is keyed by the admission, the problem row number and the
 * plan row number, and is loaded before it is returned. Choices and details are looked up under
 * ProblemID.
 */
#include "clinical/ICNPPlanDataEditU.h"

TICNPPlanDataEditForm::TICNPPlanDataEditForm(QWidget* parent)
    : ICNPDataDialogBase(QStringLiteral("แผนการพยาบาล"), QStringLiteral("micnp_plan_id"),
                         QStringLiteral("micnp_plandata_thainame"), QStringLiteral("แสดงรายละเอียด"), parent)
{
    setObjectName(QStringLiteral("ICNPPlanDataEditForm"));
}

std::unique_ptr<RowDialogLogic> TICNPPlanDataEditForm::makeLogic()
{
    // A PlanDataID of 0 makes this a new row. The AN goes into the new row so it stays tied to
    // this admission.
    auto logic = MakePlanDataLogic(AN, ProblemDataID, PlanDataID);
    logic->load();
    return logic;
}

QString TICNPPlanDataEditForm::detailsText(const QString& code, const QString& shown)
{
    Q_UNUSED(code);
    Q_UNUSED(shown);
    // The details are the catalogue plan name for the chosen code under ProblemID.
    return MiniPlanText(ProblemID, code);
}
