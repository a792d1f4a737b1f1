#pragma once
// "Prepare to Print Report": the template's parameters in a grid (Value editable, Description
// read-only), Excel export or screen preview. The work is TReportPrintLogic's.
#include "reporting/ReportPrintLogic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TReportPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportPrintForm(QWidget* parent = nullptr);
    ~TReportPrintForm() override;

    // Fills the form from the template row (asks for the date range when items 1 and 2 are
    // ISO dates and SkipDateRangeDialog is not set). DataError "Report Not Found <name>".
    void LoadReport(const QString& Name);
    // The Print button.
    void PrintBtnClick();

    TReportPrintLogic& logic() { return m_logic; }
    QLineEdit* ReportNameEdit = nullptr;
    QLabel* Image1 = nullptr;  // the printer picture beside the parameters
    QTableWidget* dxTreeList1 = nullptr;
    QCheckBox* ExcelExportCheck = nullptr;
    QPushButton* PrintBtn = nullptr;

    // Chooses the date range for LoadReport; replaceable (the "Choose Date" window otherwise).
    static std::function<bool(QDate& from, QDate& to)> ChooseDateRange;

private:
    void collectGrid();
    TReportPrintLogic m_logic;
};
