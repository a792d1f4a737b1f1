#pragma once
// A Mini ICNP problem code: its code (typed), Thai and English description.
#include "clinical/ICNPProblemEditLogic.h"
#include "clinical/RowDialogBase.h"

class QLineEdit;
class QPlainTextEdit;

class TICNPProblemEditForm : public RowDialogBase {
    Q_OBJECT
public:
    explicit TICNPProblemEditForm(QWidget* parent = nullptr);
    QString ProblemID;  // empty = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
};
