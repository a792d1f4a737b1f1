/*
 * Dialog for one care result of a Mini ICNP problem: a label for the problem and a memo bound to
 * micnp_result_name, edited through the shared row controller loaded for ProblemID and ResultID.
 */
#include "clinical/ICNPResultEditU.h"

#include "clinical/ICNPCodeLogic.h"

#include <QLabel>
#include <QPlainTextEdit>

TICNPResultEditForm::TICNPResultEditForm(QWidget* parent) : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
{
    setObjectName(QStringLiteral("ICNPResultEditForm"));
    setWindowTitle(QStringLiteral("ผลลัพธ์การพยาบาล"));
    m_problem = rows().add(new QLabel, QStringLiteral("ProblemLabel"), QStringLiteral("ปัญหา"));
    bind(new QPlainTextEdit, QStringLiteral("ResultNameMemo"), QStringLiteral("ผลลัพธ์"),
         QStringLiteral("micnp_result_name"));
}

std::unique_ptr<RowDialogLogic> TICNPResultEditForm::makeLogic()
{
    auto logic = MakeICNPResultLogic(ProblemID, ResultID);
    logic->load();
    return logic;
}

// The label shows the ProblemID string itself, not a problem name.
void TICNPResultEditForm::loaded() { m_problem->setText(ProblemID); }
