/*
 * Builds one INSERT statement text per batch. add() appends each row's escaped literals to a
 * shared VALUES list and flushes once the list reaches the size limit; flush() sends the head, the
 * values and the update clause together. Rows below the limit wait until flush() is called.
 */
#include "registers/BatchUpsert.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

BatchUpsert::BatchUpsert(Connection& db, const QString& table, const QStringList& columns,
                         const QStringList& keepWhenNull, qsizetype maxBytes)
    : m_db(db), m_maxBytes(maxBytes), m_columns(int(columns.size()))
{
    m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u','));
    m_tail = updateClause(table, columns, keepWhenNull);
    m_values.reserve(maxBytes + 4096);
}

// The first column, the key, is skipped: for table t, columns id,a,b and keepWhenNull b the result
// is t.a=VALUES(a),t.b=IFNULL(VALUES(b),t.b).
QString BatchUpsert::updateClause(const QString& table, const QStringList& columns, const QStringList& keepWhenNull)
{
    // Qualified: in an INSERT ... SELECT the source table may have the same column names.
    QStringList sets;
    for (const QString& c : columns.mid(1)) {
        if (keepWhenNull.contains(c))
            sets << QStringLiteral("%2.%1=IFNULL(VALUES(%1),%2.%1)").arg(c, table);
        else
            sets << QStringLiteral("%2.%1=VALUES(%1)").arg(c, table);
    }
    return QStringLiteral(" ON DUPLICATE KEY UPDATE ") + sets.join(u',');
}

void BatchUpsert::add(const QVariantList& values)
{
    if (values.size() != m_columns)
        throw DataError(QStringLiteral("%1 values for %2 columns").arg(values.size()).arg(m_columns));
    if (m_rows > 0) m_values += u',';
    m_values += u'(';
    for (int i = 0; i < m_columns; ++i) {
        if (i > 0) m_values += u',';
        m_values += m_db.literal(values[i]);
    }
    m_values += u')';
    ++m_rows;
    // The length is counted in QString characters and checked after the row is added, so a
    // statement can pass the limit by one row.
    if (m_values.size() >= m_maxBytes) flush();
}

void BatchUpsert::flush()
{
    if (m_rows == 0) return;
    m_db.execute(m_head + m_values + m_tail);
    m_values.resize(0);  // keeps its capacity for the next statement
    m_rows = 0;
}
