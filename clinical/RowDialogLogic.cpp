/*
 * Loads one row of a table by a multi-column key into m_row, then saves or deletes it inside the
 * main transaction. load() must run before setValue, save or remove, since each of them works on
 * the dataset it filled. selectSql() is rebuilt from the current key on each call, so the same
 * text that loads the row is also handed to ApplyOrThrow for the apply.
 */
#include "clinical/RowDialogLogic.h"

#include "clinical/ClinicalData.h"
#include "core/KevraDMU.h"

RowDialogLogic::RowDialogLogic(QString table, QString keyColumn, QString counter)
    : m_table(std::move(table))
    , m_keyColumn(std::move(keyColumn))
    , m_counter(std::move(counter))
{}

QString RowDialogLogic::selectSql() const
{
    QString sql = QStringLiteral("select * from ") + m_table;
    // Each key part adds one condition with its value passed through Quoted: the first is joined
    // with " where " and the rest with " and ". An empty key gives no WHERE clause at all.
    for (int i = 0; i < m_key.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + m_key[i].column + QLatin1Char('=') +
               Quoted(m_key[i].value.toString());
    return sql;
}

void RowDialogLogic::load()
{
    m_row.setData(Kevra_GetDataSet(selectSql()));
    m_found = !m_row.isEmpty();
    if (m_found) {
        m_row.edit();
        return;
    }
    m_row.append();
    for (const KeyPart& k : m_key)
        if (k.column != m_keyColumn || m_counter.isEmpty()) m_row.setValue(k.column, k.value);
    for (const KeyPart& v : m_newValues) m_row.setValue(v.column, v.value);
}

void RowDialogLogic::setValue(const QString& field, const QVariant& value)
{
    if (m_row.state() == ClientDataSet::State::Browse) m_row.edit();
    m_row.setValue(field, value);
}

void RowDialogLogic::save()
{
    if (beforeSave) beforeSave(*this);
    // The new key is set before PostIfEditing so that it is part of the posted row that
    // ApplyOrThrow sends.
    if (!m_counter.isEmpty() && IsEmptyKey(m_row.value(m_keyColumn)))
        setValue(m_keyColumn, NextFreeKey(m_counter, m_table, m_keyColumn));
    PostIfEditing(m_row);
    InMainTransaction([&] { ApplyOrThrow(m_row, selectSql(), m_table); });
}

void RowDialogLogic::remove()
{
    PostIfEditing(m_row);
    // A row that was never found exists only in memory, so once the edit is posted there is
    // nothing to delete.
    if (!m_found) return;
    try {
        InMainTransaction([&] {
            for (const QString& statement : m_childDeletes) Kevra_GetDataSet(statement, m_childParams);
            m_row.remove();
            ApplyOrThrow(m_row, selectSql(), m_table);
        });
    } catch (...) {
        // On any failure the pending delete is dropped from the dataset before rethrowing, so the
        // row stays as it was loaded.
        m_row.cancelUpdates();
        throw;
    }
}

void RowDialogLogic::discard()
{
    if (m_row.state() == ClientDataSet::State::Edit || m_row.state() == ClientDataSet::State::Insert) m_row.cancel();
    m_row.cancelUpdates();
}
