#pragma once
// Correcting the weight and height recorded at a patient's visits.
#include "clinical/NutriUpdateLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class QLineEdit;

class TNutriUpdateForm : public FormBase {
    Q_OBJECT
public:
    explicit TNutriUpdateForm(QWidget* parent = nullptr);
    TNutriUpdateLogic& logic() { return m_logic; }

    QLineEdit* CIDEdit;
    QLineEdit* HNEdit;
    QLineEdit* NameEdit;
    DataGrid* DBGrid1;

    void Search();
    void Save();

private:
    TNutriUpdateLogic m_logic;
};
