#pragma once
// The Thai traditional medicine register: the waiting queue and the services given.
#include "clinical/HealthMedServiceListLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;

class THealthMedServiceListForm : public FormBase {
    Q_OBJECT
public:
    explicit THealthMedServiceListForm(QWidget* parent = nullptr);
    THealthMedServiceListLogic& logic() { return m_logic; }

    EraDateEdit* DateEdit1;
    EraDateEdit* DateEdit2;
    DataGrid* QueueGrid;
    DataGrid* ServiceGrid;

protected:
    void showEvent(QShowEvent* event) override;

private:
    THealthMedServiceListLogic m_logic;
};
