#pragma once
// The goods receipt and goods issue lists: the documents and the stock-card lines of the
// current one, with the product's name.
#include "platform/data/ClientDataSet.h"
#include "registers/StockDocumentLogic.h"

class TStockListLogic {
public:
    explicit TStockListLogic(StockKind kind) : m_kind(kind) {}
    ClientDataSet& documents() { return m_documents; }
    ClientDataSet& lines() { return m_lines; }
    void loadDocuments();
    void loadLines();
    QString currentId() const;

private:
    StockKind m_kind;
    ClientDataSet m_documents, m_lines;
};
