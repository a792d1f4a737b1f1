/*
 * Declares the counselling window: public combos, label, history grid and delete button, with the
 * owned logic that save() hands to. Private builders create the main and list tabs, and
 * m_listCombos keeps each list tab's combo in List order.
 */
#pragma once
// The pharmacist's record of one counselling service, its four lists and the patient's
// earlier services.
#include "clinical/DrugCounselingView2Logic.h"
#include "platform/ui/EditFormBase.h"

class DataGrid;
class QComboBox;
class QLabel;
class QTabWidget;

class TDrugCounselingView2Form : public EditFormBase {
    Q_OBJECT
public:
    explicit TDrugCounselingView2Form(QWidget* parent = nullptr);
    TDrugCounselingView2Logic& logic() { return m_logic; }

    QLabel* PatientLabel;
    QComboBox* DoctorCombo;
    QComboBox* ProblemCombo;
    QComboBox* VisitTypeCombo;
    QComboBox* DxGroupCombo;
    DataGrid* HistoryGrid;
    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<ValidationProblem> validate() override;
    void save() override { m_logic.save(); }

private:
    QWidget* buildMainTab();
    QWidget* buildListTab(TDrugCounselingView2Logic::List list);
    void deleteService();

    TDrugCounselingView2Logic m_logic;
    QList<QComboBox*> m_listCombos;
};
