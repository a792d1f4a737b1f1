#include "platform/data/Resolver.h"

#include <QSet>

Resolver::Resolver(Connection& connection) : m_conn(connection) {}

void Resolver::setApplySql(const QString& selectSql)
{
    const TableName t = SqlAnalyzer::firstTable(selectSql);
    if (t.isEmpty()) throw DataError(QStringLiteral("Cannot find the table to update in: %1").arg(selectSql.left(200)));
    setTable(t);
}

void Resolver::setTable(const TableName& table)
{
    m_table = table;
    m_keysLoaded = false;
    m_planFor = nullptr;
    if (!m_keysSet) m_keyColumns.clear();
}

QStringList Resolver::keyColumns()
{
    if (!m_keysSet && !m_keysLoaded) {
        m_keyColumns = m_conn.primaryKeyColumns(m_table.qualified());
        m_keysLoaded = true;
    }
    return m_keyColumns;
}

void Resolver::preparePlan(const Delta& delta)
{
    m_plan = Plan();
    m_planFor = &delta;
    if (m_table.isEmpty()) {
        m_plan.error = QStringLiteral("No table to apply the changes to");
        return;
    }
    QList<ColumnInfo> cols;
    try {
        cols = m_conn.columns(m_table.qualified());
    } catch (const DataError& e) {
        m_plan.error = e.message();
        return;
    }
    auto tableColumn = [&](const QString& name) -> QString {
        for (const ColumnInfo& c : cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c.name;
        return {};
    };
    QSet<QString> taken;
    // Two passes: fields named like their column first, so an alias ("hn as hn2") never
    // wins over the column itself.
    QList<QPair<int, QString>> mapped;
    for (int i = 0; i < delta.fields.size(); ++i) {
        const FieldDef& f = delta.fields[i];
        QString column;
        if (!f.originTable.isEmpty()) {
            if (f.originTable.compare(m_table.table, Qt::CaseInsensitive) != 0) continue;
            if (!m_table.schema.isEmpty() && !f.originDatabase.isEmpty() &&
                f.originDatabase.compare(m_table.schema, Qt::CaseInsensitive) != 0)
                continue;
            column = tableColumn(f.originColumn.isEmpty() ? f.name : f.originColumn);
        } else {
            column = tableColumn(f.name);
        }
        if (!column.isEmpty()) mapped.append({i, column});
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [i, column] : mapped) {
            const bool sameName = delta.fields[i].name.compare(column, Qt::CaseInsensitive) == 0;
            if ((pass == 0) != sameName) continue;
            if (taken.contains(column.toLower())) continue;
            taken.insert(column.toLower());
            m_plan.fieldIdx.append(i);
            m_plan.columns.append(column);
        }
    }
    if (m_whereMode == WhereMode::KeyOnly) {
        QStringList keys;
        try {
            keys = keyColumns();
        } catch (const DataError& e) {
            m_plan.error = e.message();
            return;
        }
        if (keys.isEmpty()) {
            m_plan.error = QStringLiteral("Unable to find record. No key specified (table %1 has no primary key)")
                               .arg(m_table.qualified());
            return;
        }
        for (const QString& k : keys) {
            int found = -1;
            for (int j = 0; j < m_plan.columns.size(); ++j)
                if (m_plan.columns[j].compare(k, Qt::CaseInsensitive) == 0) found = j;
            if (found < 0) {
                m_plan.error =
                    QStringLiteral("Key field '%1' of table %2 is not in the data").arg(k, m_table.qualified());
                return;
            }
            m_plan.whereIdx.append(m_plan.fieldIdx[found]);
            m_plan.whereCols.append(m_plan.columns[found]);
        }
    } else {
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const FieldDef& f = delta.fields[m_plan.fieldIdx[j]];
            // Blobs and single-precision floats cannot be compared reliably.
            if (isBlobType(f.type) || (f.type == FieldType::Float && f.size == 4)) continue;
            m_plan.whereIdx.append(m_plan.fieldIdx[j]);
            m_plan.whereCols.append(m_plan.columns[j]);
        }
        if (m_plan.whereIdx.isEmpty())
            m_plan.error = QStringLiteral("No fields to find the record by in table %1").arg(m_table.qualified());
    }
}

QString Resolver::statementFor(const Delta& delta, const DeltaRow& row)
{
    if (!m_applying || m_planFor != &delta) preparePlan(delta);
    const bool my = m_conn.dialect() == SqlDialect::MySql;
    const QString table = m_conn.quoteIdentifier(m_table.qualified());
    if (row.kind == UpdateKind::Insert) {
        QStringList cols, vals;
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const QVariant& v = row.newValues[m_plan.fieldIdx[j]];
            if (v.isNull()) continue;  // the column default applies (auto-increment keys too)
            cols.append(m_conn.quoteIdentifier(m_plan.columns[j]));
            vals.append(m_conn.literal(v));
        }
        if (cols.isEmpty())
            return my ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table)
                      : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    }
    if (!m_plan.error.isEmpty()) throw DataError(m_plan.error);
    QStringList where;
    const QString eq = my ? QStringLiteral(" <=> ") : QStringLiteral(" IS ");
    for (int j = 0; j < m_plan.whereIdx.size(); ++j)
        where.append(m_conn.quoteIdentifier(m_plan.whereCols[j]) + eq +
                     m_conn.literal(row.oldValues[m_plan.whereIdx[j]]));
    QString whereText = where.join(QStringLiteral(" AND "));
    // Without a key, rows may repeat: change only one of them.
    const bool one = m_whereMode == WhereMode::AllColumns;
    if (one && !my) whereText = QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(table, whereText);
    const QString limit = one && my ? QStringLiteral(" LIMIT 1") : QString();
    if (row.kind == UpdateKind::Delete) return QStringLiteral("DELETE FROM %1 WHERE %2%3").arg(table, whereText, limit);
    QStringList sets;
    for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
        const int f = m_plan.fieldIdx[j];
        if (!row.isChanged(f)) continue;
        sets.append(m_conn.quoteIdentifier(m_plan.columns[j]) + QStringLiteral(" = ") +
                    m_conn.literal(row.newValues[f]));
    }
    if (sets.isEmpty()) return {};
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3%4").arg(table, sets.join(QStringLiteral(", ")), whereText, limit);
}

int Resolver::apply(const Delta& delta)
{
    m_failed.clear();
    m_planFor = nullptr;
    if (delta.rows.isEmpty()) return 0;
    preparePlan(delta);
    m_applying = true;
    for (int i = 0; i < delta.rows.size(); ++i) {
        const DeltaRow& row = delta.rows[i];
        try {
            if (beforeRow && beforeRow(delta, row, row.kind)) continue;
            const QString sql = statementFor(delta, row);
            if (sql.isEmpty()) continue;
            const qint64 n = m_conn.execute(sql);
            if (row.kind != UpdateKind::Insert && n == 0)
                throw DataError(QStringLiteral("Record not found or changed by another user"));
        } catch (const DataError& e) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, e);
        } catch (const std::exception& e) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, DataError(QString::fromUtf8(e.what())));
        }
    }
    m_applying = false;
    m_planFor = nullptr;
    return int(m_failed.size());
}
