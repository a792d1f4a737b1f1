#pragma once
// A nursing plan of a Mini ICNP problem: a code of the plan catalogue, its name copied.
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/RowDialogBase.h"

class QComboBox;
class QLabel;

class TICNPPlanEditForm : public RowDialogBase {
    Q_OBJECT
public:
    explicit TICNPPlanEditForm(QWidget* parent = nullptr);
    QString ProblemID;
    QString PlanID;  // empty = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    void loaded() override;
    void save() override;

private:
    void codeChosen();

    QLabel* m_problem;
    QComboBox* m_code;
    QLabel* m_name;
};
