#pragma once
// One supplies order with its item lines: defaults of a new order, the totals with 7 % VAT
// taken out of the sum, and the save of header and lines in one transaction. A new order's
// id (era date and time of day) is checked free at save and moved on by a second while
// another workstation holds it.
#include "platform/data/ClientDataSet.h"

#include <QDateTime>

class TProductOrderEditLogic {
public:
    TProductOrderEditLogic();

    ClientDataSet& order() { return m_order; }
    ClientDataSet& lines() { return m_lines; }
    ClientDataSet& products() { return m_products; }
    // psd_supplier, psd_pgroup, psd_product, psd_man, psd_budget
    DataPacket codeTable(const QString& table) const;
    void reloadProducts();

    // An order id of " " (or "") starts a new order.
    void open(const QString& orderId);
    bool isNew() const { return m_new; }
    QString orderId() const;

    struct Totals {
        double total = 0, vat = 0, totalall = 0;
    };
    // Sum of quantity × price, kept to 4 decimals; VAT := total − total / 1.07.
    Totals recalculate();
    // Throws DataError "No Stock Entry to delete" without a line.
    void removeLine();
    void save();
    void discard();

    // The configured document-number prefix and addressee of new orders (system settings
    // PSD_ORDER_NO and PSD_ORDER_REQTO).
    static QString configuredNo();
    static QString configuredReqTo();

private:
    void setId(const QString& id);

    ClientDataSet m_order, m_lines, m_products;
    bool m_new = false;
};
