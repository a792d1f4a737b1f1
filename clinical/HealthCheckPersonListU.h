#pragma once
// The health-check register: the visits with their health-check state, the questionnaire
// of the chosen visit, and the mappings of chronic clinics and laboratory items.
#include "clinical/HealthCheckPersonListLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class EraDateEdit;
class QCheckBox;
class QLineEdit;

class THealthCheckPersonListForm : public FormBase {
    Q_OBJECT
public:
    explicit THealthCheckPersonListForm(QWidget* parent = nullptr);
    THealthCheckPersonListLogic& logic() { return m_logic; }

    EraDateEdit* DateEdit1;
    EraDateEdit* DateEdit2;
    QLineEdit* HNEdit;
    QCheckBox* CheckedOnlyBox;
    DataGrid* DBGrid1;

    void ShowList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildListPage();
    QWidget* buildMapPage(ClientDataSet& map, bool lab);

    THealthCheckPersonListLogic m_logic;
};
