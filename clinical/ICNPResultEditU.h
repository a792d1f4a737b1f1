#pragma once
// A care result of a Mini ICNP problem.
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/RowDialogBase.h"

class QLabel;

class TICNPResultEditForm : public RowDialogBase {
    Q_OBJECT
public:
    explicit TICNPResultEditForm(QWidget* parent = nullptr);
    QString ProblemID;
    int ResultID = 0;  // 0 = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    void loaded() override;

private:
    QLabel* m_problem;
};
