#pragma once
// One goods receipt: each line received opens a batch of its own.
#include "registers/ProductStockInLogic.h"
#include "registers/StockDocumentWindow.h"

class TProductStockInForm : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TProductStockInForm(QWidget* parent = nullptr);
    QString StockInID = QStringLiteral(" ");

protected:
    void showEvent(QShowEvent* e) override;
};
