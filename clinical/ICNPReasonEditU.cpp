/*
 * Edits one supporting-data entry of a catalogue problem: a topic plus Thai and English text, each
 * bound to its column. The problem is shown as a label. The controller is built from ProblemID and
 * ReasonID, where 0 means new, and is loaded before it is returned. DELETE_MICNP is passed to the
 * base.
 */
#include "clinical/ICNPReasonEditU.h"

#include "clinical/ICNPCodeLogic.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TICNPReasonEditForm::TICNPReasonEditForm(QWidget* parent) : RowDialogBase(QStringLiteral("DELETE_MICNP"), parent)
{
    setObjectName(QStringLiteral("ICNPReasonEditForm"));
    setWindowTitle(QStringLiteral("ข้อมูลสนับสนุน ICNP"));
    // Display only; the problem comes from ProblemID, set by the caller.
    m_problem = rows().add(new QLabel, QStringLiteral("ProblemLabel"), QStringLiteral("ปัญหา"));
    bind(new QLineEdit, QStringLiteral("TopicEdit"), QStringLiteral("หัวข้อ"), QStringLiteral("micnp_reason_topic"));
    bind(new QPlainTextEdit, QStringLiteral("ThaiNameMemo"), QStringLiteral("ภาษาไทย"),
         QStringLiteral("micnp_reason_thainame"));
    bind(new QPlainTextEdit, QStringLiteral("EngNameMemo"), QStringLiteral("English"),
         QStringLiteral("micnp_reason_engname"));
}

std::unique_ptr<RowDialogLogic> TICNPReasonEditForm::makeLogic()
{
    auto logic = MakeICNPReasonLogic(ProblemID, ReasonID);
    logic->load();
    return logic;
}

// Runs after the row is loaded and shows the caller's ProblemID.
void TICNPReasonEditForm::loaded() { m_problem->setText(ProblemID); }
