#pragma once
// The goods receipts with their lines.
#include "registers/ProductStockInListLogic.h"
#include "registers/StockListWindow.h"

class TProductStockInListForm : public StockListWindow {
    Q_OBJECT
public:
    explicit TProductStockInListForm(QWidget* parent = nullptr);

protected:
    void openDocument(const QString& id) override;
};
