#pragma once
// Supporting data of a Mini ICNP problem: topic, Thai and English text.
// Its controller is shared: RowDialogLogic (clinical/RowDialogLogic.h), because the small row
// dialogs share one controller: each edits one row of its table.
#include "clinical/RowDialogLogic.h"
#include "clinical/RowDialogBase.h"

class QLabel;

class TICNPReasonEditForm : public RowDialogBase {
    Q_OBJECT
public:
    explicit TICNPReasonEditForm(QWidget* parent = nullptr);
    QString ProblemID;
    int ReasonID = 0;  // 0 = new

protected:
    std::unique_ptr<RowDialogLogic> makeLogic() override;
    void loaded() override;

private:
    QLabel* m_problem;
};
