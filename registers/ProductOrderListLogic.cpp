#include "registers/ProductOrderListLogic.h"

#include "core/KevraDMU.h"

void TProductOrderListLogic::loadOrders()
{
    DataPacket orders = Kevra_GetDataSet(QStringLiteral("select * from psd_order order by id desc"));
    // The amounts are stored to the ten-thousandth; the list shows them in baht and satang,
    // like every other amount on screen (the order itself keeps the stored value).
    for (FieldDef& f : orders.fields)
        if (f.type == FieldType::Decimal && f.scale > 2 &&
            (f.name == QLatin1String("total") || f.name == QLatin1String("vat") || f.name == QLatin1String("totalall")))
            f.scale = 2;
    m_orders.setData(orders);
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
