#pragma once
// The goods issues with their lines.
// Its controller is shared: TStockListLogic (registers/StockListLogic.h), because receipt and
// issue lists are one list shape.
#include "registers/StockListLogic.h"
#include "registers/StockListWindow.h"

class TProductStockOutListForm : public StockListWindow {
    Q_OBJECT
public:
    explicit TProductStockOutListForm(QWidget* parent = nullptr);

protected:
    void openDocument(const QString& id) override;
};
