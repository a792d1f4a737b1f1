/*
 * Declares the referral form: public widgets for the HN, patient name, doctor, problem and pttype,
 * plus a delete button. It owns a TDrugCounselingSend2Logic, and save() hands straight off to it.
 * It also overrides showing and validating.
 */
#pragma once
// Sending a patient to the pharmacist for counselling.
#include "clinical/DrugCounselingSend2Logic.h"
#include "platform/ui/EditFormBase.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TDrugCounselingSend2Form : public EditFormBase {
    Q_OBJECT
public:
    explicit TDrugCounselingSend2Form(QWidget* parent = nullptr);
    TDrugCounselingSend2Logic& logic() { return m_logic; }

    QLineEdit* HNEdit;
    QLabel* PatientNameLabel;
    QComboBox* DoctorCombo;
    QComboBox* ProblemCombo;
    QComboBox* PttypeCombo;
    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    std::optional<ValidationProblem> validate() override;
    void save() override { m_logic.save(); }

private:
    void deleteReferral();
    TDrugCounselingSend2Logic m_logic;
};
