#pragma once
// One goods issue: the batches of a product with what is left of each; the quantity typed
// into a batch row is issued from it ("เลือกรายการนี้").
// Its controller is shared: TStockDocumentLogic (registers/StockDocumentLogic.h), because receipts
// and issues are one document shape.
#include "registers/StockDocumentLogic.h"
#include "registers/StockDocumentWindow.h"

class QLineEdit;

class TProductStockOutForm : public StockDocumentWindow {
    Q_OBJECT
public:
    explicit TProductStockOutForm(QWidget* parent = nullptr);
    QString StockOutID = QStringLiteral(" ");

    QLineEdit* pcode;
    DataGrid* BatchGrid;

public Q_SLOTS:
    void SearchBatches();
    void ChooseBatch();

protected:
    void showEvent(QShowEvent* e) override;
};
