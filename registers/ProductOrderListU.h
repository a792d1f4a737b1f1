#pragma once
// The supplies orders with the lines of the current one, and the three order forms printed
// with a preview or straight to the chosen printer.
#include "platform/ui/FormBase.h"
#include "registers/ProductOrderListLogic.h"

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TProductOrderListForm : public FormBase {
    Q_OBJECT
public:
    explicit TProductOrderListForm(QWidget* parent = nullptr);

    DataGrid *OrderGrid, *LineGrid;
    QPushButton *AddButton, *EditButton, *Print1Button, *Print2Button, *Print3Button, *ChangePrinterButton,
        *CloseButton;
    QCheckBox* NoPreviewCheck;
    QLineEdit* PrinterText2;
    QComboBox* PrinterBox2;
    int iptcbprinterindex2 = -1;

    TProductOrderListLogic& logic() { return m_logic; }

public Q_SLOTS:
    void Reload();
    void AddOrder();
    void EditOrder();
    void PrintOrder(int form);
    void ChangePrinter();

private:
    void openEditor(const QString& id);

    TProductOrderListLogic m_logic;
};
