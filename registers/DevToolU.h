#pragma once
// Staff development from the personnel database: courses attended and training days per
// person for a date range.
#include "platform/ui/FormBase.h"
#include "registers/DevToolLogic.h"

class DataGrid;
class QDateEdit;
class QLabel;

class TDevToolForm : public FormBase {
    Q_OBJECT
public:
    explicit TDevToolForm(QWidget* parent = nullptr);

    QDateEdit* FromDateEdit;
    QDateEdit* ToDateEdit;
    DataGrid* AttendanceGrid;
    DataGrid* TotalsGrid;
    QLabel* StatusLabel;

    void refresh();

private:
    QWidget* page(DataGrid* grid, const QString& name, const std::function<void()>& print,
                  const std::function<void()>& excel);
    void exportCsv(ClientDataSet& rows, const QString& fileName);

    DevDatabase m_database;
    DevToolLogic m_logic;
};
