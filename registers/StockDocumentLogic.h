#pragma once
// A goods receipt or a goods issue with its lines on the stock card. Every received line
// opens a batch (a new upper-case id from the server); an issue line draws from one batch.
// A save is refused when any batch it touches would be issued beyond what was received, and
// a received line with issues against it cannot be deleted. Quantities are whole numbers
// of the database's int range, so 10 000 and more are kept as typed.
#include "platform/data/ClientDataSet.h"

#include <QDateTime>

enum class StockKind { Receipt = 1, Issue = 2 };

class TStockDocumentLogic {
public:
    explicit TStockDocumentLogic(StockKind kind);

    StockKind kind() const { return m_kind; }
    ClientDataSet& header() { return m_header; }
    ClientDataSet& lines() { return m_lines; }
    ClientDataSet& batches() { return m_batches; }
    // employee plus supplier (receipts) or customer (issues), and product: code and name.
    DataPacket codeTable(const QString& table) const;

    // An id of " " (or "") starts a new document with an id of the date and time.
    void open(const QString& id);
    bool isNew() const { return m_new; }
    QString documentId() const;

    // Receipts: a new line; it gets a batch of its own when saved.
    void appendLine();
    // Issues: the received batches of a product with what is left of each (use_value 0).
    void searchBatches(const QString& pcode);
    // Issues: a line for the current batch with its use_value as quantity; throws DataError
    // when nothing or more than is left is asked.
    void chooseBatch();
    // Throws DataError "No Stock Entry to delete" without a line, and for a received line
    // that issues have drawn from.
    void removeLine();
    void save();
    void discard();

    // Received minus issued of a batch.
    static qlonglong Balance(const QString& lotId);

private:
    QString table() const;
    QString keyField() const;

    StockKind m_kind;
    ClientDataSet m_header, m_lines, m_batches;
    bool m_new = false;
};
