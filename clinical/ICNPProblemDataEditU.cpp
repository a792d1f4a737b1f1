/*
 * Mini ICNP row dialog for a patient problem, built on ICNPDataDialogBase with the problem code
 * field and its Thai text. The controller is keyed by the admission and the problem row number,
 * and is loaded before it is returned. Its choices are every catalogue problem code.
 */
#include "clinical/ICNPProblemDataEditU.h"

TICNPProblemDataEditForm::TICNPProblemDataEditForm(QWidget* parent)
    : ICNPDataDialogBase(QStringLiteral("ปัญหา/ความต้องการของผู้ป่วย"), QStringLiteral("micnp_problem_id"),
                         QStringLiteral("micnp_problem_thainame"), QStringLiteral("แสดงรายละเอียด"), parent)
{
    setObjectName(QStringLiteral("ICNPProblemDataEditForm"));
}

std::unique_ptr<RowDialogLogic> TICNPProblemDataEditForm::makeLogic()
{
    // A ProblemDataID of 0 makes this a new row. Deleting an existing one also removes its details
    // for this admission (see MakeProblemDataLogic).
    auto logic = MakeProblemDataLogic(AN, ProblemDataID);
    logic->load();
    return logic;
}

QString TICNPProblemDataEditForm::detailsText(const QString& code, const QString& shown)
{
    Q_UNUSED(code);
    Q_UNUSED(shown);
    // The details are the Thai description of the chosen problem code in the catalogue.
    return MiniProblemText(code);
}
