/*
 * Loads, totals and saves one supplies order: a header row in m_order and its item lines in
 * m_lines, both keyed by the order id, plus m_products for the product lookup of the lines. open()
 * fills a new order with defaults, recalculate() writes total, vat and totalall into the header,
 * and save() recalculates, checks the lines, copies the header id onto every line and applies both
 * datasets in one call. For a new order the id is checked at save and moved on a second at a time
 * while another order holds it.
 */
#include "registers/ProductOrderEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/DataError.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/Clock.h"
#include "registers/RegisterApply.h"

#include <cmath>

namespace {
const QString kOrderSql = QStringLiteral("select * from psd_order");
const QString kLinesSql = QStringLiteral("select * from psd_order_detail");
// At most this many passes of the save loop, both for moving a taken id and for retrying an apply.
constexpr int kIdAttempts = 10;

// Rounds to the nearest ten-thousandth: 12.34567 × 10000 = 123456.7 gives 123457.
qint64 tenThousandths(double v) { return qint64(std::llround(v * 10000.0)); }
}  // namespace

// A line takes the order's id when posted (and again at save), so a line appended and never
// filled in stays untouched and is dropped.
TProductOrderEditLogic::TProductOrderEditLogic()
{
    m_lines.beforePost = [this](ClientDataSet& ds) {
        if (ds.value(QStringLiteral("id")).isNull()) ds.setValue(QStringLiteral("id"), orderId());
    };
}

DataPacket TProductOrderEditLogic::codeTable(const QString& table) const
{
    static const QStringList tables = {QStringLiteral("psd_supplier"), QStringLiteral("psd_pgroup"),
                                       QStringLiteral("psd_product"), QStringLiteral("psd_man"),
                                       QStringLiteral("psd_budget")};
    // The name is joined into the SQL text, so only these five names are queried; any other
    // returns an empty packet.
    if (!tables.contains(table)) return {};
    return Kevra_GetDataSet(QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
}

void TProductOrderEditLogic::reloadProducts() { m_products.setData(codeTable(QStringLiteral("psd_product"))); }

QString TProductOrderEditLogic::configuredNo() { return GetSysVar(QStringLiteral("PSD_ORDER_NO")); }
QString TProductOrderEditLogic::configuredReqTo() { return GetSysVar(QStringLiteral("PSD_ORDER_REQTO")); }

void TProductOrderEditLogic::open(const QString& orderId)
{
    discard();
    // A blank or space-only id makes a fresh id from the current time through DocumentIdAt.
    const QString id = orderId.trimmed().isEmpty() ? DocumentIdAt(Clock::instance().now()) : orderId.trimmed();
    m_order.setData(Kevra_GetDataSet(QStringLiteral("select * from psd_order where id = ?"), QVariantList{id}));
    m_lines.setData(Kevra_GetDataSet(QStringLiteral("select * from psd_order_detail where id = ?"), QVariantList{id}));
    // A header id that is given but not stored also starts a new order, which keeps that id.
    m_new = m_order.isEmpty();
    if (!m_new) return;
    const QDateTime now = Clock::instance().now();
    m_order.append();
    // Field defaults of the new header; no and reqto are read from the system settings at each
    // open.
    const QList<std::pair<const char*, QVariant>> defaults = {
        {"id", id},
        {"datetime", now},
        {"name", QStringLiteral("ขออนุมัติซื้อ")},
        {"yearbudget", DateFormat::format(QStringLiteral("eeee"), now)},
        {"orderman", QStringLiteral("222")},
        {"orderby", QStringLiteral("111")},
        {"order_acc", QStringLiteral("444")},
        {"order_add", QStringLiteral("333")},
        {"order_boss", QStringLiteral("999")},
        {"ordertype", QStringLiteral("1")},
        {"budget_id", QStringLiteral("1")},
        {"reason", QStringLiteral("ปริมาณที่มีอยู่ไม่เพียงพอ")},
        {"no", configuredNo()},
        {"reqto", configuredReqTo()},
    };
    for (const auto& [field, value] : defaults) m_order.setValue(QLatin1String(field), value);
}

QString TProductOrderEditLogic::orderId() const
{
    return m_order.active() && !m_order.isEmpty() ? m_order.value(QStringLiteral("id")).toString() : QString();
}

TProductOrderEditLogic::Totals TProductOrderEditLogic::recalculate()
{
    // Posts a line still being edited so its quantity and price count in the sum.
    PostOrDrop(m_lines);
    qint64 sum = 0;  // in ten-thousandths of a baht: no rounding drift over many lines
    const int at = m_lines.recNo();
    m_lines.disableControls();
    // Each line adds quantity × price in ten-thousandths: 3 × 12.5 adds 3 × 125000 = 375000.
    for (m_lines.first(); !m_lines.eof(); m_lines.next())
        sum += qint64(m_lines.value(QStringLiteral("pvalue")).toLongLong()) *
               tenThousandths(m_lines.value(QStringLiteral("pprice")).toDouble());
    // The walk moves the cursor, so the line current before it is restored, unless there was none.
    if (at > 0) m_lines.setRecNo(at);
    m_lines.enableControls();
    Totals t;
    t.total = double(sum) / 10000.0;
    // VAT is taken out of the total, not added: 37.5 gives 37.5 − 37.5 / 1.07 ≈ 2.45327, rounded
    // to 2.4533, and totalall (375000 − 24533) / 10000 = 35.0467.
    t.vat = double(std::llround((t.total - t.total / 1.07) * 10000.0)) / 10000.0;
    t.totalall = double(sum - tenThousandths(t.vat)) / 10000.0;
    if (m_order.active() && !m_order.isEmpty()) {
        // Writing the totals leaves the header in edit; without an open header the totals are only
        // returned.
        if (m_order.state() == ClientDataSet::State::Browse) m_order.edit();
        m_order.setValue(QStringLiteral("total"), t.total);
        m_order.setValue(QStringLiteral("vat"), t.vat);
        m_order.setValue(QStringLiteral("totalall"), t.totalall);
    }
    return t;
}

void TProductOrderEditLogic::removeLine()
{
    // A line appended but not posted is cancelled instead, so no stored line is touched.
    if (m_lines.state() == ClientDataSet::State::Insert) {
        m_lines.cancel();
        return;
    }
    if (!m_lines.active() || m_lines.isEmpty()) throw DataError(QStringLiteral("No Stock Entry to delete"));
    m_lines.remove();
}

void TProductOrderEditLogic::setId(const QString& id)
{
    // The new header id is posted first, then copied onto every line so header and lines share one
    // key.
    if (m_order.state() == ClientDataSet::State::Browse) m_order.edit();
    m_order.setValue(QStringLiteral("id"), id);
    m_order.post();
    SetOnEveryRecord(m_lines, QStringLiteral("id"), id);
}

void TProductOrderEditLogic::save()
{
    // Recalculates first so the stored totals match the lines.
    recalculate();
    PostOrDrop(m_order);
    PostOrDrop(m_lines);
    // Every line must name a product; the first line without one stops the save before anything is
    // applied.
    for (m_lines.first(); !m_lines.eof(); m_lines.next())
        if (KeyMissing(m_lines.value(QStringLiteral("pcode")))) throw DataError(QStringLiteral("ต้องระบุสินค้าทุกรายการ"));
    // Lines take the header id again here in case it changed after they were posted.
    SetOnEveryRecord(m_lines, QStringLiteral("id"), orderId());
    // An order whose last save may be stored holds its number itself: the number taken is
    // no other workstation's, and the user decides whether it goes again.
    const bool inDoubt = m_order.inDoubtCount() > 0 || m_lines.inDoubtCount() > 0;
    for (int attempt = 1;; ++attempt) {
        // The first two digits plus 2500 give the era year, turned into the calendar year by
        // gregorianYear; the rest are month, day and time of day to the second. One second later
        // becomes the new id, checked again on the next pass; an id that does not parse moves on
        // from the current time.
        if (m_new && !inDoubt && KeyTaken(QStringLiteral("psd_order"), QStringLiteral("id"), orderId())) {
            // Another workstation made an order in the same second: the next second is ours.
            const QDateTime at = QDateTime::fromString(
                QString::number(DateFormat::gregorianYear(2500 + orderId().left(2).toInt())) + orderId().mid(2),
                QStringLiteral("yyyyMMddHHmmss"));
            setId(DocumentIdAt((at.isValid() ? at : Clock::instance().now()).addSecs(1)));
            // On the last pass the moved id is applied without another check.
            if (attempt < kIdAttempts) continue;
        }
        try {
            ApplyTogether({{&m_order, kOrderSql}, {&m_lines, kLinesSql}});
            break;
        } catch (const DataError& e) {
            // A failed apply is retried only for a new order, with a known outcome, passes left
            // and its id now taken; the next pass then moves the id. Any other failure goes to the
            // caller.
            if (outcomeUnknown(e) || !m_new || attempt >= kIdAttempts ||
                !KeyTaken(QStringLiteral("psd_order"), QStringLiteral("id"), orderId()))
                throw;
        }
    }
    // Cleared only after a successful apply, so a failed save keeps the id check for the next try.
    m_new = false;
}

void TProductOrderEditLogic::discard()
{
    for (ClientDataSet* ds : {&m_order, &m_lines}) {
        if (!ds->active()) continue;
        // cancel() ends an unposted edit; cancelUpdates() then drops the posted changes not yet
        // applied.
        if (ds->state() != ClientDataSet::State::Browse) ds->cancel();
        ds->cancelUpdates();
    }
}
