#include "registers/StockListLogic.h"

#include "core/KevraDMU.h"

void TStockListLogic::loadDocuments()
{
    m_documents.setData(Kevra_GetDataSet(m_kind == StockKind::Receipt
                                             ? QStringLiteral("select * from stockin order by indate desc")
                                             : QStringLiteral("select * from stockout order by outdate desc")));
    loadLines();
}

void TStockListLogic::loadLines()
{
    m_lines.setData(Kevra_GetDataSet(QStringLiteral("select s.*, p.pname from stockcard s left outer join product p on "
                                                    "p.pcode = s.pcode where s.stocktype = ? and s.stock_id = ? "
                                                    "order by s.pcode"),
                                     QVariantList{QString::number(int(m_kind)), currentId()}));
}

QString TStockListLogic::currentId() const
{
    if (!m_documents.active() || m_documents.isEmpty()) return {};
    return m_documents
        .value(m_kind == StockKind::Receipt ? QStringLiteral("stockin_id") : QStringLiteral("stockout_id"))
        .toString();
}
