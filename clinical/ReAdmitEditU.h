#pragma once
// The re-admission record of one admission ("Re Admit Confirm Form").
// Its controller is ReAdmitLogic (clinical/ReAdmitLogic.h).
#include "clinical/ReAdmitLogic.h"
#include "platform/ui/EditFormBase.h"

class QComboBox;
class QLineEdit;

class TReAdmitEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TReAdmitEditForm(QWidget* parent = nullptr);
    ReAdmitLogic& logic() { return m_logic; }
    QLineEdit *AnEdit, *HnEdit;
    QComboBox* TypeCombo;

protected:
    std::optional<ValidationProblem> validate() override { return m_logic.validate(TypeCombo->currentText()); }
    void save() override { m_logic.save(TypeCombo->currentText()); }
    void showEvent(QShowEvent* event) override;

private:
    ReAdmitLogic m_logic;
    bool m_opened = false;
};
