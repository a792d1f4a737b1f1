#pragma once
// The ER operation code of each body area, edited here and refreshed from the DW server.
#include "clinical/X_SCRIPT_ER1Logic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class QComboBox;
class QLabel;
class QProgressBar;

class TX_SCRIPT_ER1Form : public FormBase {
    Q_OBJECT
public:
    explicit TX_SCRIPT_ER1Form(QWidget* parent = nullptr);
    TX_SCRIPT_ER1Logic& logic() { return m_logic; }

    DataGrid* DBGrid1;
    QComboBox* CodeCombo;
    QLabel* StatusLabel;
    QProgressBar* ProgressBar1;

    void RefreshFromDW();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TX_SCRIPT_ER1Logic m_logic;
    bool m_running = false;
};
