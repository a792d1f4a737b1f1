/*
 * Declares a form that owns its list logic by value and exposes it, together with a search line
 * edit and a data grid.
 */
#pragma once
// The drug-information questions, found by their text.
#include "clinical/DrugInformationListLogic.h"
#include "platform/ui/FormBase.h"

class DataGrid;
class QLineEdit;

class TDrugInformationListForm : public FormBase {
    Q_OBJECT
public:
    explicit TDrugInformationListForm(QWidget* parent = nullptr);
    TDrugInformationListLogic& logic() { return m_logic; }
    QLineEdit* SearchEdit;
    DataGrid* DBGrid1;

private:
    void openEditor(int id);
    TDrugInformationListLogic m_logic;
};
