/*
 * Issue list window: the shared stock list window set to issues. Each issue id chosen in the list
 * opens in a modal issue form.
 */
#include "registers/ProductStockOutListU.h"

#include "registers/ProductStockOutU.h"

TProductStockOutListForm::TProductStockOutListForm(QWidget* parent) : StockListWindow(StockKind::Issue, parent)
{
    setObjectName(QStringLiteral("ProductStockOutListForm"));
    setCaption(QStringLiteral("TProductStockOutListForm"));
}

void TProductStockOutListForm::openDocument(const QString& id)
{
    TProductStockOutForm form(this);
    form.StockOutID = id;
    form.exec();
}
