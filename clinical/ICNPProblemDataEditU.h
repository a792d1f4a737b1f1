#pragma once
// Mini ICNP row dialog "ปัญหา/ความต้องการของผู้ป่วย".
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/ICNPDataDialogBase.h"

class TICNPProblemDataEditForm : public ICNPDataDialogBase {
    Q_OBJECT
public:
    explicit TICNPProblemDataEditForm(QWidget* parent = nullptr);
    QString AN;
    int ProblemDataID = 0;  // 0 = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    CodeChoices loadChoices() override { return MiniProblemChoices(); }
    QString detailsText(const QString& code, const QString& shown) override;
};
