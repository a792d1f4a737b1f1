#pragma once
// One goods receipt: each line received opens a batch of its own.
// Its controller is shared: TStockDocumentLogic (registers/StockDocumentLogic.h), because receipts
// and issues are one document shape.
#include "registers/StockDocumentLogic.h"
#include "registers/StockDocumentWindow.h"

class TProductStockInForm : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TProductStockInForm(QWidget* parent = nullptr);
    QString StockInID = QStringLiteral(" ");

protected:
    void showEvent(QShowEvent* e) override;
};
