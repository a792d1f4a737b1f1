/*
 * Declares the discharge-plan register window, a FormBase that owns its TDcPlanListLogic. Its date
 * boxes, grid and buttons are public members, and its slots load, add, edit, print, export and
 * save.
 */
#pragma once
// The register of home care after discharge: the plans of a range of discharge dates.
#include "registers/DcPlanLogic.h"
#include "platform/data/DataSetModel.h"
#include "platform/ui/FormBase.h"
#include "registers/DcPlanListLogic.h"

class DataGrid;
class QDateEdit;
class QPushButton;

class TDcPlanForm : public FormBase {
    Q_OBJECT
public:
    explicit TDcPlanForm(QWidget* parent = nullptr);

    QDateEdit *DateEdit1, *DateEdit2;
    DataGrid* cxGrid1;
    QPushButton *AddButton, *EditButton, *PrintButton, *ExcelButton, *SaveButton, *CloseButton;

    TDcPlanListLogic& logic() { return m_logic; }

public Q_SLOTS:
    void LoadList();
    void AddPlan();
    void EditPlan();
    void Print();
    void Excel();
    void SaveList();

private:
    void openEditor(const QString& hhc);
    QList<ColumnSpec> columns() const;

    TDcPlanListLogic m_logic;
};
