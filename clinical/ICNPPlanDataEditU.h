#pragma once
// Mini ICNP row dialog "แผนการพยาบาล".
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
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
