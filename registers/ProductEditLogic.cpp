/*
 * Opens, checks, saves and deletes one psd_product row held in a ClientDataSet. open() loads the
 * row by id or appends a blank one, save() gives a row without an id a new one from the key
 * counter before applying, remove() deletes the stored row and applies at once, and discard()
 * drops every change not yet applied. open() and remove() both begin with discard(), so edits left
 * pending never travel into the next call.
 */
#include "registers/ProductEditLogic.h"

#include "core/KevraDMU.h"
#include "registers/RegisterApply.h"

namespace {
// Passed with the dataset to ApplyTogether in save() and remove().
const QString kSql = QStringLiteral("select * from psd_product");
}

// A new product holds 0 until it is saved and takes its id.
DataPacket TProductEditLogic::groupItems()
{
    return Kevra_GetDataSet(QStringLiteral("select id, name from psd_pgroup order by id"));
}

TProductEditLogic::TProductEditLogic()
{
    m_product.beforePost = [](ClientDataSet& ds) {
        // Only a null id is replaced; an id already set is kept.
        if (ds.value(QStringLiteral("id")).isNull()) ds.setValue(QStringLiteral("id"), 0);
    };
}

void TProductEditLogic::open(int productId)
{
    // Drops the previous product's pending edits before the new row is loaded.
    discard();
    m_product.setData(
        Kevra_GetDataSet(QStringLiteral("select * from psd_product where id = ?"), QVariantList{productId}));
    // Any id with no stored row, not only 0, starts a new product on an appended blank row.
    m_new = m_product.isEmpty();
    if (m_new) m_product.append();
}

std::optional<ValidationProblem> TProductEditLogic::validate() const
{
    // The name is trimmed first, so a name of spaces fails like an empty one.
    if (m_product.value(QStringLiteral("name")).toString().trimmed().isEmpty())
        return ValidationProblem{QStringLiteral("name"), QStringLiteral("ต้องระบุชื่อวัสดุ")};
    return std::nullopt;
}

void TProductEditLogic::save()
{
    // Posts the pending edit so the checks below read the values as entered; if no row is left,
    // nothing is applied.
    PostOrDrop(m_product);
    if (m_product.isEmpty()) return;
    if (KeyMissing(m_product.value(QStringLiteral("id")))) {
        const qlonglong stored = GetSQLData(QStringLiteral("select max(id) as cc from psd_product")).toLongLong();
        // The row is opened for editing and posted again, because PostOrDrop left it posted.
        m_product.edit();
        m_product.setValue(QStringLiteral("id"), NextCounterAbove(QStringLiteral("psd_product_id"), stored));
        m_product.post();
    }
    // m_new is cleared only when the apply returns; a throwing apply leaves the product new.
    ApplyTogether({{&m_product, kSql}});
    m_new = false;
}

void TProductEditLogic::remove()
{
    // A product never stored has nothing to delete, so the call does nothing.
    if (m_new || m_product.isEmpty()) return;
    // Pending edits are dropped first so remove() deletes the row as stored.
    discard();
    m_product.remove();
    try {
        ApplyTogether({{&m_product, kSql}});
    } catch (...) {
        // A failed apply undoes the cached delete so the row stays, and the error goes on to the
        // caller.
        m_product.cancelUpdates();
        throw;
    }
}

void TProductEditLogic::discard()
{
    if (!m_product.active()) return;
    // cancel() ends an unposted edit or insert; cancelUpdates() then drops the posted changes not
    // yet applied.
    if (m_product.state() != ClientDataSet::State::Browse) m_product.cancel();
    m_product.cancelUpdates();
}
