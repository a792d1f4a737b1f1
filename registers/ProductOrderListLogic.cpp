#include "registers/ProductOrderListLogic.h"

#include "core/KevraDMU.h"

void TProductOrderListLogic::loadOrders()
{
    m_orders.setData(Kevra_GetDataSet(QStringLiteral("select * from psd_order order by id desc")));
    loadLines();
}

void TProductOrderListLogic::loadLines()
{
    m_lines.setData(Kevra_GetDataSet(QStringLiteral("select d.*, p.name as product_name, p.punit from psd_order_detail "
                                                    "d left outer join psd_product p on p.id = d.pcode where d.id = ? "
                                                    "order by d.pcode"),
                                     QVariantList{currentId()}));
}

QString TProductOrderListLogic::currentId() const
{
    return m_orders.active() && !m_orders.isEmpty() ? m_orders.value(QStringLiteral("id")).toString() : QString();
}

QString TProductOrderListLogic::OrderTemplate(int form)
{
    return form <= 1 ? QStringLiteral("CUSTOM-QRV-PATSADU-ORDER")
                     : QStringLiteral("CUSTOM-QRV-PATSADU-ORDER") + QString::number(qMin(form, 3));
}
