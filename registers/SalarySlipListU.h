#pragma once
// Salary slips: a workbook read into this workstation's slip table, listed by department and
// printed one slip per employee straight to a printer.
#include "platform/ui/FormBase.h"
#include "registers/SalarySlipListLogic.h"

class DataGrid;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class TSalarySlipListForm : public FormBase {
    Q_OBJECT
public:
    explicit TSalarySlipListForm(QWidget* parent = nullptr);
    ~TSalarySlipListForm() override;
    SalarySlipListLogic& logic() { return m_logic; }

    QLineEdit* FileEdit;
    QComboBox* SheetCombo;
    QLineEdit* QueryEdit;
    QProgressBar* ProgressBar;
    QComboBox* DepartmentCombo;
    DataGrid* SlipGrid;
    QLineEdit* PrinterEdit;
    QListWidget* PrinterList;

    void readWorkbook();
    void showDepartment();
    void printAll();
    void printCurrent();

private:
    void print(const QStringList& numbers);
    void updateQuery();

    SalarySlipListLogic m_logic;
    bool m_reading = false;
};
