#pragma once
// "รายการข้อมูลที่อยู่สาธารณสุข": health offices by type and province, and their envelopes
// and letters printed on two printers.
#include "platform/ui/FormBase.h"
#include "reporting/LetterPrintLogic.h"

class DataGrid;
class PrinterChoice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TLetterPrintForm : public FormBase {
    Q_OBJECT
public:
    explicit TLetterPrintForm(QWidget* parent = nullptr);

    QComboBox* hosptypelist = nullptr;
    QComboBox* listchw = nullptr;
    QLineEdit* hosptypeid = nullptr;  // hidden: the chosen type
    QLineEdit* chwid = nullptr;       // hidden: the chosen province code
    QPushButton* ShowButton = nullptr;  // "แสดง"
    QLabel* CountLabel = nullptr;
    DataGrid* Grid = nullptr;
    QSpinBox* ChartCoverSpinEdit = nullptr;  // "Copies"
    PrinterChoice* PrinterText2 = nullptr;   // envelope printer
    PrinterChoice* PrinterText3 = nullptr;   // letter printer
    QPushButton* PrintEnvelopeButton = nullptr;
    QPushButton* PrintLetterButton = nullptr;
    QPushButton* PrintAllEnvelopesButton = nullptr;
    QPushButton* PrintAllLettersButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void ShowButtonClick();

    TLetterPrintLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run(const std::function<void()>& print);
    TLetterPrintLogic m_logic;
    bool m_shown = false;
};
