/*
 * Mini ICNP row dialog for supporting data, built on ICNPDataDialogBase with the reason id field
 * and its Thai text. The controller is keyed by the admission, the problem row number and the
 * reason row number, and is loaded before it is returned. The details are looked up by the topic
 * shown.
 */
#include "clinical/ICNPReasonDataEditU.h"

TICNPReasonDataEditForm::TICNPReasonDataEditForm(QWidget* parent)
    : ICNPDataDialogBase(QStringLiteral("ข้อมูลสนับสนุน"), QStringLiteral("micnp_reason_id"),
                         QStringLiteral("micnp_reason_thainame"), QStringLiteral("แสดงรายละเอียดอาการ"), parent)
{
    setObjectName(QStringLiteral("ICNPReasonDataEditForm"));
}

std::unique_ptr<RowDialogLogic> TICNPReasonDataEditForm::makeLogic()
{
    // A ReasonDataID of 0 makes this a new row, written with the AN.
    auto logic = MakeReasonDataLogic(AN, ProblemDataID, ReasonDataID);
    logic->load();
    return logic;
}

QString TICNPReasonDataEditForm::detailsText(const QString& code, const QString& shown)
{
    Q_UNUSED(code);
    Q_UNUSED(shown);
    // Passes the shown text, not the code. MiniReasonChoices shows each reason's topic, and
    // MiniReasonText looks the Thai text up by problem and topic.
    return MiniReasonText(ProblemID, shown);
}
