/*
 * Sets up the Mini ICNP result-row dialog, passing its title and the micnp_result_id field to the
 * base, and returns the shared row controller already loaded.
 */
#include "clinical/ICNPResultDataEditU.h"

TICNPResultDataEditForm::TICNPResultDataEditForm(QWidget* parent)
    : ICNPDataDialogBase(QStringLiteral("การประเมิน"), QStringLiteral("micnp_result_id"), QStringLiteral(""),
                         QStringLiteral(""), parent)
{
    setObjectName(QStringLiteral("ICNPResultDataEditForm"));
}

std::unique_ptr<RowDialogLogic> TICNPResultDataEditForm::makeLogic()
{
    auto logic = MakeResultDataLogic(AN, ProblemDataID, ResultDataID);
    logic->load();
    return logic;
}
