#pragma once
// What the goods receipt and goods issue lists share: the documents above, the stock-card
// lines of the current one below, add, edit and close.
#include "platform/ui/FormBase.h"
#include "registers/StockListLogic.h"

class DataGrid;
class QPushButton;

class StockListWindow : public FormBase {
    Q_OBJECT
public:
    StockListWindow(StockKind kind, QWidget* parent);

    DataGrid *DocumentGrid, *LineGrid;
    QPushButton *AddButton, *EditButton, *CloseButton;

    TStockListLogic& logic() { return m_logic; }

public Q_SLOTS:
    void Reload();
    void AddDocument();
    void EditDocument();

protected:
    // Opens the document window on an id (" " = new) modally.
    virtual void openDocument(const QString& id) = 0;

private:
    TStockListLogic m_logic;
};
