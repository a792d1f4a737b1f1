#pragma once
// A code of the nursing-plan catalogue; a new one is proposed in the group's sequence.
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/RowDialogBase.h"

class QLabel;

class TICNPPlanCodeForm : public RowDialogBase {
    Q_OBJECT
public:
    explicit TICNPPlanCodeForm(QWidget* parent = nullptr);
    QString PlanID;     // empty = new
    QString PlanGroup;  // group letter of a new code

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    void loaded() override;

private:
    QLabel* m_group;
};
