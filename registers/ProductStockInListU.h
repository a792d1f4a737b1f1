#pragma once
// The goods receipts with their lines.
// Its controller is shared: TStockListLogic (registers/StockListLogic.h), because receipt and
// issue lists are one list shape.
#include "registers/StockListLogic.h"
#include "registers/StockListWindow.h"

class TProductStockInListForm : public StockListWindow {
    Q_OBJECT
public:
    explicit TProductStockInListForm(QWidget* parent = nullptr);

protected:
    void openDocument(const QString& id) override;
};
