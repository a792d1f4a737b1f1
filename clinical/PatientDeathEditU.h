#pragma once
// The death record of one patient: date and time, the cause chain a to d with onset dates,
// other disease, cause group, place, source, pregnancy, admission, newborn cause and the
// register number.
// Its controller lives in clinical/PatientDeathLogic.h, shared with the death register's list.
#include "clinical/PatientDeathLogic.h"
#include "platform/ui/EditFormBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TPatientDeathEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TPatientDeathEditForm(QWidget* parent = nullptr);
    PatientDeathEditLogic& logic() { return m_logic; }
    QLineEdit* HNEdit;
    QComboBox *dxPickEdit1, *PlaceCombo, *SourceCombo, *NewbornCombo;
    QCheckBox *PregnantCheck, *PrintAfterSaveCheck;
    QLineEdit* ANEdit;

protected:
    std::optional<ValidationProblem> validate() override;
    void save() override;
    void showEvent(QShowEvent* event) override;

private:
    void loadPatient();
    void showNames();
    void pickAdmission();
    void removeDeath();

    PatientDeathEditLogic m_logic;
    QLabel *m_name, *m_cid, *m_sex, *m_occupation, *m_nationality, *m_marry, *m_father, *m_mother, *m_age;
    QList<std::pair<QLineEdit*, QLabel*>> m_codes;
    QLineEdit* m_weeks = nullptr;
};
