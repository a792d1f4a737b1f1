#pragma once
// The supplies order list: the orders, the lines of the current one and what the three order
// forms print.
#include "platform/data/ClientDataSet.h"

class TProductOrderListLogic {
public:
    ClientDataSet& orders() { return m_orders; }
    ClientDataSet& lines() { return m_lines; }
    void loadOrders();
    // The lines of the current order, with the product's name and unit.
    void loadLines();
    QString currentId() const;

    // The template of order form 1, 2 or 3 ("CUSTOM-QRV-PATSADU-ORDER", ..."2", ..."3").
    static QString OrderTemplate(int form);

private:
    ClientDataSet m_orders, m_lines;
};
