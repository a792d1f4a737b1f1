#pragma once
// A care result of a Mini ICNP problem.
#include "clinical/ICNPResultEditLogic.h"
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
