#pragma once
// Mini ICNP row dialog "แผนการพยาบาล".
#include "clinical/ICNPPlanDataEditLogic.h"
#include "clinical/ICNPDataDialogBase.h"

class TICNPPlanDataEditForm : public ICNPDataDialogBase {
    Q_OBJECT
public:
    explicit TICNPPlanDataEditForm(QWidget* parent = nullptr);
    QString AN;  // the admission a new row is written with
    QString ProblemID;
    int ProblemDataID = 0;
    int PlanDataID = 0;  // 0 = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    CodeChoices loadChoices() override { return MiniPlanChoices(ProblemID); }
    QString detailsText(const QString& code, const QString& shown) override;
};
