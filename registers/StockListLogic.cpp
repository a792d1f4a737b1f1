/*
 * Loads the receipt or issue documents, newest first, and the stock-card lines of the current one.
 * loadDocuments reloads the lines after it every time, and the list window reloads them again
 * whenever the current document changes; both read the key through currentId.
 */
#include "registers/StockListLogic.h"

#include "core/KevraDMU.h"

void TStockListLogic::loadDocuments()
{
    // The supplier, customer and staff are shown by name; a code without a row in its table
    // shows as the code.
    m_documents.setData(Kevra_GetDataSet(
        m_kind == StockKind::Receipt
            ? QStringLiteral("select i.*, coalesce(s.name, i.supplier_no) as supplier_name, "
                             "coalesce(e.name, i.recieve_by) as recieve_by_name from stockin i "
                             "left outer join supplier s on s.code = i.supplier_no "
                             "left outer join employee e on e.id = i.recieve_by order by i.indate desc")
            : QStringLiteral("select o.*, coalesce(c.name, o.customer_no) as customer_name, "
                             "coalesce(e.name, o.send_by) as send_by_name from stockout o "
                             "left outer join customer c on c.code = o.customer_no "
                             "left outer join employee e on e.id = o.send_by order by o.outdate desc")));
    loadLines();
}

void TStockListLogic::loadLines()
{
    // The stock card holds both kinds, told apart by stocktype, which is the enum's number as
    // text: Receipt gives "1" and Issue "2". pname is null for a code without a product row.
    m_lines.setData(Kevra_GetDataSet(QStringLiteral("select s.*, p.pname from stockcard s left outer join product p on "
                                                    "p.pcode = s.pcode where s.stocktype = ? and s.stock_id = ? "
                                                    "order by s.pcode"),
                                     QVariantList{QString::number(int(m_kind)), currentId()}));
}

QString TStockListLogic::currentId() const
{
    // Without an open data set or any row there is no current document, and an empty id is
    // returned.
    if (!m_documents.active() || m_documents.isEmpty()) return {};
    return m_documents
        .value(m_kind == StockKind::Receipt ? QStringLiteral("stockin_id") : QStringLiteral("stockout_id"))
        .toString();
}
