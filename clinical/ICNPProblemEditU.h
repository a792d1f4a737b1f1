#pragma once
// A Mini ICNP problem code: its code (typed), Thai and English description.
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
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
