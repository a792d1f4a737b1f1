#pragma once
// The refer report window: discharge range, diagnosis code range, doctor and ward; "Run"
// writes the two-sheet workbook to the temporary folder and opens it in the desktop's
// spreadsheet program. The statements run are kept on the "SQL" tab.
#include "registers/CustomReportReferFormLogic.h"
#include "platform/ui/FormBase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class TCustomReportReferForm : public FormBase {
    Q_OBJECT
public:
    explicit TCustomReportReferForm(QWidget* parent = nullptr);

    QDateEdit* cxDateEdit1;
    QDateEdit* cxDateEdit2;
    QLineEdit* CodeFromEdit;
    QLineEdit* CodeToEdit;
    QComboBox* DoctorCombo;
    QComboBox* WardCombo;
    QLabel* StatusLabel;
    QTabWidget* PageControl;  // "Query", "SQL"
    QPlainTextEdit* SQLMemo;

public Q_SLOTS:
    void runClick();
};
