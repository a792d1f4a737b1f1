#pragma once
// One drug-information question, on three tabs: the person asking, the question, the search
// and answer.
#include "clinical/DrugInformationEditLogic.h"
#include "platform/ui/EditFormBase.h"

class TDrugInformationEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TDrugInformationEditForm(QWidget* parent = nullptr);
    TDrugInformationEditLogic& logic() { return m_logic; }
    QPushButton* DeleteButton;

protected:
    void showEvent(QShowEvent* event) override;
    void save() override { m_logic.save(); }

private:
    void deleteQuestion();
    TDrugInformationEditLogic m_logic;
};
