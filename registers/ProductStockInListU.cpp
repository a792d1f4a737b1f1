/*
 * Receipt list window: the shared stock list window set to receipts. Each receipt id chosen in the
 * list opens in a modal receipt form.
 */
#include "registers/ProductStockInListU.h"

#include "registers/ProductStockInU.h"

TProductStockInListForm::TProductStockInListForm(QWidget* parent) : StockListWindow(StockKind::Receipt, parent)
{
    setObjectName(QStringLiteral("ProductStockInListForm"));
    setCaption(QStringLiteral("ProductStockInListForm"));
}

void TProductStockInListForm::openDocument(const QString& id)
{
    TProductStockInForm form(this);
    form.StockInID = id;
    form.exec();
}
