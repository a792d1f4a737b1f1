#pragma once
// Mini ICNP row dialog "ปัญหา/ความต้องการของผู้ป่วย".
#include "clinical/ICNPProblemDataEditLogic.h"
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
