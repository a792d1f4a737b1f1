#pragma once
// Mini ICNP row dialog "การประเมิน".
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/ICNPDataDialogBase.h"

class TICNPResultDataEditForm : public ICNPDataDialogBase {
    Q_OBJECT
public:
    explicit TICNPResultDataEditForm(QWidget* parent = nullptr);
    QString AN;  // the admission a new row is written with
    QString ProblemID;
    int ProblemDataID = 0;
    int ResultDataID = 0;  // 0 = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    CodeChoices loadChoices() override { return MiniResultChoices(ProblemID); }
};
