/*
 * Edits one Mini ICNP problem code in the catalogue: a typed code and its Thai and English
 * descriptions, each bound to its column. The controller is built from ProblemID and loaded before
 * it is returned. DELETE_MICNP is passed to the base.
 */
#include "clinical/ICNPProblemEditU.h"

#include "clinical/ICNPCodeLogic.h"

#include <QLineEdit>
#include <QPlainTextEdit>

TICNPProblemEditForm::TICNPProblemEditForm(QWidget* parent) : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
{
    setObjectName(QStringLiteral("ICNPProblemEditForm"));
    setWindowTitle(QStringLiteral("ปัญหา  ICNP"));
    bind(new QLineEdit, QStringLiteral("ProblemIDEdit"), QStringLiteral("รหัส"), QStringLiteral("micnp_problem_id"));
    bind(new QPlainTextEdit, QStringLiteral("ThaiNameMemo"), QStringLiteral("ภาษาไทย"),
         QStringLiteral("micnp_problem_thainame"));
    bind(new QPlainTextEdit, QStringLiteral("EngNameMemo"), QStringLiteral("English"),
         QStringLiteral("micnp_problem_engname"));
}

// Called by the base after the caller has set ProblemID; an empty ProblemID opens a new code.
std::unique_ptr<RowDialogLogic> TICNPProblemEditForm::makeLogic()
{
    auto logic = MakeICNPProblemLogic(ProblemID);
    logic->load();
    return logic;
}
