#pragma once
// The goods issues with their lines.
#include "registers/ProductStockOutListLogic.h"
#include "registers/StockListWindow.h"

class TProductStockOutListForm : public StockListWindow {
    Q_OBJECT
public:
    explicit TProductStockOutListForm(QWidget* parent = nullptr);

protected:
    void openDocument(const QString& id) override;
};
