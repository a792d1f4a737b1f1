/*
 * Keeps one stock document, either a receipt or an issue. Its header row lives in stockin or
 * stockout, and its lines live in stockcard, where each line carries the document's number, a
 * stocktype from the kind and a batch (lot_id). open reads or starts a document, and discard drops
 * unsaved changes. Lines are added by appendLine or, for issues, by chooseBatch from the batches
 * that searchBatches finds. save checks the lines and applies header and lines together while
 * checking each touched batch's balance; for a new document whose number is taken, it moves to a
 * later time-based number.
 */
#include "registers/StockDocumentLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "registers/RegisterApply.h"

#include <QSet>

namespace {
// The statement the lines' changes are applied with.
const QString kLinesSql = QStringLiteral("select * from stockcard");
// Up to this many numbers are tried for a new document before save stops renumbering.
constexpr int kIdAttempts = 10;
}  // namespace

// A line takes the document's id, its type and (received) a batch of its own, named by the
// server, when posted, so a line appended and never filled in stays untouched and is dropped.
TStockDocumentLogic::TStockDocumentLogic(StockKind kind) : m_kind(kind)
{
    m_lines.beforePost = [this](ClientDataSet& ds) {
        // documentId() is empty while the header is not open.
        if (ds.value(QStringLiteral("stock_id")).isNull()) ds.setValue(QStringLiteral("stock_id"), documentId());
        if (ds.value(QStringLiteral("stocktype")).isNull())
            ds.setValue(QStringLiteral("stocktype"), QString::number(int(m_kind)));
        if (ds.value(QStringLiteral("lot_id")).isNull())
            ds.setValue(QStringLiteral("lot_id"), GetSQLData(QStringLiteral("select upper(uuid()) AS cc")));
    };
}

QString TStockDocumentLogic::table() const
{
    return m_kind == StockKind::Receipt ? QStringLiteral("stockin") : QStringLiteral("stockout");
}

QString TStockDocumentLogic::keyField() const
{
    return m_kind == StockKind::Receipt ? QStringLiteral("stockin_id") : QStringLiteral("stockout_id");
}

// Only these four names give data, and any other table gives an empty packet. Only the literal
// supplier or customer name is put into the statement.
DataPacket TStockDocumentLogic::codeTable(const QString& table) const
{
    if (table == QLatin1String("employee"))
        return Kevra_GetDataSet(QStringLiteral("select id, name from employee order by id"));
    if (table == QLatin1String("supplier") || table == QLatin1String("customer"))
        return Kevra_GetDataSet(QStringLiteral("select code, name from ") + table + QStringLiteral(" order by code"));
    if (table == QLatin1String("product"))
        return Kevra_GetDataSet(QStringLiteral("select pcode, pname from product order by pcode"));
    return {};
}

void TStockDocumentLogic::open(const QString& id)
{
    discard();
    // A blank id starts a document numbered from the current time.
    const QString key = id.trimmed().isEmpty() ? DocumentIdAt(Clock::instance().now()) : id.trimmed();
    m_header.setData(Kevra_GetDataSet(QStringLiteral("select * from ") + table() + QStringLiteral(" where ") +
                                          keyField() + QStringLiteral(" = ?"),
                                      QVariantList{key}));
    // Lines match on number and kind together, so a receipt and an issue with the same number keep
    // their own lines.
    m_lines.setData(Kevra_GetDataSet(QStringLiteral("select * from stockcard where stock_id = ? and stocktype = ?"),
                                     QVariantList{key, QString::number(int(m_kind))}));
    m_new = m_header.isEmpty();
    if (!m_new) return;
    m_header.append();
    m_header.setValue(keyField(), key);
    m_header.setValue(m_kind == StockKind::Receipt ? QStringLiteral("indate") : QStringLiteral("outdate"),
                      Clock::instance().now());
}

QString TStockDocumentLogic::documentId() const
{
    return m_header.active() && !m_header.isEmpty() ? m_header.value(keyField()).toString() : QString();
}

void TStockDocumentLogic::appendLine()
{
    // The current line is posted or dropped first, so only one line at a time is being inserted.
    PostOrDrop(m_lines);
    m_lines.append();
}

void TStockDocumentLogic::searchBatches(const QString& pcode)
{
    // Quantities as 64-bit integers: a fixed literal such as 0000.00 would type the column
    // too narrow for 10 000 and more.
    m_batches.setData(Kevra_GetDataSet(
        QStringLiteral(
            "select cast(0 as signed) as use_value, cast(coalesce((select sum(r.r_qty) from stockcard r "
            "where r.lot_id = i.lot_id and r.stocktype = \"1\"), 0) - coalesce((select sum(s.s_qty) from "
            "stockcard s where s.lot_id = i.lot_id and s.stocktype = \"2\"), 0) as signed) as instock_value, "
            "p.pcode, p.pname, sti.indate, sti.stockin_id, i.* from stockcard i left outer join product p "
            "on i.pcode = p.pcode left outer join stockin sti on i.stock_id = sti.stockin_id where i.pcode "
            "= ? and i.stocktype = \"1\" order by sti.indate, i.lot_id"),
        QVariantList{pcode.trimmed()}));
}

void TStockDocumentLogic::chooseBatch()
{
    // Posting first makes the quantity typed into the batch row readable. For example, a batch
    // with 50 in stock and 20 wanted adds a line with s_qty 20. Wanting 60 is refused with a
    // message naming 50, wanting 0 is refused, and a batch already on the document is refused.
    PostOrDrop(m_batches);
    if (!m_batches.active() || m_batches.isEmpty()) return;
    const qlonglong want = m_batches.value(QStringLiteral("use_value")).toLongLong();
    const qlonglong left = m_batches.value(QStringLiteral("instock_value")).toLongLong();
    const QString lot = m_batches.value(QStringLiteral("lot_id")).toString();
    for (m_lines.first(); !m_lines.eof(); m_lines.next())
        if (m_lines.value(QStringLiteral("lot_id")).toString() == lot)
            throw DataError(QStringLiteral("เลือกรายการนี้แล้ว"));
    if (want <= 0) throw DataError(QStringLiteral("ต้องระบุจำนวนที่เบิก"));
    if (want > left) throw DataError(QStringLiteral("จำนวนที่เบิกเกินยอดคงเหลือ (%1)").arg(left));
    PostOrDrop(m_lines);
    m_lines.append();
    m_lines.setValue(QStringLiteral("lot_id"), lot);
    m_lines.setValue(QStringLiteral("cprice"), m_batches.value(QStringLiteral("cprice")));
    m_lines.setValue(QStringLiteral("pcode"), m_batches.value(QStringLiteral("pcode")));
    m_lines.setValue(QStringLiteral("s_qty"), want);
    m_lines.post();
}

void TStockDocumentLogic::removeLine()
{
    // A line being inserted was never posted, so it is simply cancelled without any check.
    if (m_lines.state() == ClientDataSet::State::Insert) {
        m_lines.cancel();
        return;
    }
    if (!m_lines.active() || m_lines.isEmpty()) throw DataError(QStringLiteral("No Stock Entry to delete"));
    // A receipt line whose batch has any issue line on the server cannot be removed, because the
    // issues draw from it.
    if (m_kind == StockKind::Receipt) {
        const qlonglong issued =
            GetSQLData(QStringLiteral("select count(*) as cc from stockcard where lot_id = ? and stocktype = \"2\""),
                       QVariantList{m_lines.value(QStringLiteral("lot_id"))})
                .toLongLong();
        if (issued > 0) throw DataError(QStringLiteral("มีการเบิกจากรายการรับนี้แล้ว ลบไม่ได้"));
    }
    // The removal stays local until save applies it.
    m_lines.remove();
}

qlonglong TStockDocumentLogic::Balance(const QString& lotId)
{
    // Gives received minus issued for the batch, or 0 when it has no lines: 100 received with 30
    // and 20 issued gives 50.
    return GetSQLData(QStringLiteral("select coalesce(sum(case when stocktype = \"1\" then r_qty else 0 end), 0) - "
                                     "coalesce(sum(case when stocktype = \"2\" then s_qty else 0 end), 0) as cc from "
                                     "stockcard where lot_id = ?"),
                      QVariantList{lotId})
        .toLongLong();
}

void TStockDocumentLogic::save()
{
    // Pending edits are settled before the lines are checked and tagged.
    PostOrDrop(m_header);
    PostOrDrop(m_lines);
    const QString qty = m_kind == StockKind::Receipt ? QStringLiteral("r_qty") : QStringLiteral("s_qty");
    for (m_lines.first(); !m_lines.eof(); m_lines.next()) {
        if (m_lines.value(QStringLiteral("pcode")).toString().trimmed().isEmpty())
            throw DataError(QStringLiteral("ต้องระบุสินค้าทุกรายการ"));
        // The quantity column follows the kind; zero passes, and a negative number stops the save.
        if (m_lines.value(qty).toLongLong() < 0) throw DataError(QStringLiteral("จำนวนต้องไม่ติดลบ"));
    }
    // Every line, including one loaded earlier, takes the current number and kind before applying.
    SetOnEveryRecord(m_lines, QStringLiteral("stock_id"), documentId());
    SetOnEveryRecord(m_lines, QStringLiteral("stocktype"), QString::number(int(m_kind)));
    // Every batch the save touches, also of deleted and changed lines.
    QSet<QString> lots;
    // Old and new values both count. A line moved from batch A to batch B checks both A and B, and
    // a deleted line checks its batch. Without a lot_id column, nothing is checked.
    const Delta delta = m_lines.delta();
    const int lotField = delta.indexOf(QStringLiteral("lot_id"));
    for (const DeltaRow& r : delta.rows) {
        if (lotField < 0) break;
        for (const QVariant& v : {r.oldValues.value(lotField), r.newValues.value(lotField)})
            if (!v.toString().isEmpty()) lots.insert(v.toString());
    }
    // ApplyTogether calls this with its connection; a batch left below zero throws, and the save
    // fails.
    auto checkBalances = [&](Connection& c) {
        for (const QString& lot : lots) {
            // A locking read: another workstation's issue of the same batch waits for ours.
            const qlonglong left =
                c.query(QStringLiteral("select coalesce(sum(case when stocktype = '1' then r_qty else 0 end), 0) - "
                                       "coalesce(sum(case when stocktype = '2' then s_qty else 0 end), 0) from "
                                       "stockcard where lot_id = ? for update"),
                        QVariantList{lot})
                    .value(0, 0)
                    .toLongLong();
            if (left < 0) throw DataError(QStringLiteral("จำนวนที่เบิกเกินยอดคงเหลือ (batch %1)").arg(lot));
        }
    };
    // A document whose last save may be stored holds its number itself: the number taken is
    // no other workstation's, and the user decides whether it goes again.
    const bool inDoubt = m_header.inDoubtCount() > 0 || m_lines.inDoubtCount() > 0;
    // Example: a new document whose number is taken gets DocumentIdAt(now + 1 s) on attempt 1, now
    // + 2 s on attempt 2, and so on. From attempt 10 on, it is applied as it stands. A document in
    // doubt is never renumbered.
    for (int attempt = 1;; ++attempt) {
        if (m_new && !inDoubt && KeyTaken(table(), keyField(), documentId()) && attempt < kIdAttempts) {
            const QString id = DocumentIdAt(Clock::instance().now().addSecs(attempt));
            m_header.edit();
            m_header.setValue(keyField(), id);
            m_header.post();
            SetOnEveryRecord(m_lines, QStringLiteral("stock_id"), id);
            continue;
        }
        // A failed apply loops again only for a new document whose outcome is known, before
        // attempt 10, and whose number is now taken; any other failure is rethrown.
        try {
            ApplyTogether({{&m_header, QStringLiteral("select * from ") + table()}, {&m_lines, kLinesSql}},
                          checkBalances);
            break;
        } catch (const DataError& e) {
            // A lost reply to the save: the number may be taken by this very save.
            if (outcomeUnknown(e) || !m_new || attempt >= kIdAttempts || !KeyTaken(table(), keyField(), documentId()))
                throw;
        }
    }
    // Later saves update the stored document and skip renumbering.
    m_new = false;
}

void TStockDocumentLogic::discard()
{
    // Sets that were never opened are skipped. An unposted edit is cancelled before cancelUpdates
    // drops changes not yet applied.
    for (ClientDataSet* ds : {&m_header, &m_lines}) {
        if (!ds->active()) continue;
        if (ds->state() != ClientDataSet::State::Browse) ds->cancel();
        ds->cancelUpdates();
    }
}
