#pragma once
// The patients sent for drug counselling in a date range; opens the referral and the
// service windows.
#include "clinical/DrugCounselingList2Logic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;
class QComboBox;

class TDrugCounselingList2Form : public FormBase {
    Q_OBJECT
public:
    explicit TDrugCounselingList2Form(QWidget* parent = nullptr);
    TDrugCounselingList2Logic& logic() { return m_logic; }

    EraDateEdit* DateEdit1;
    EraDateEdit* DateEdit2;
    QComboBox* ProblemCombo;
    DataGrid* DBGrid1;

    void Reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDrugCounselingList2Logic m_logic;
};
