#include "platform/data/Resolver.h"

#include <QSet>
#include <map>
#include <optional>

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
    struct Done {
        Resolver* r;
        ~Done()
        {
            r->m_applying = false;
            r->m_planFor = nullptr;
        }
    } done{this};
    // A hook may write a row itself, in a transaction of its own: rows then go one at a
    // time, as the hook expects. SQLite has no round trips to save.
    if (beforeRow || m_conn.dialect() != SqlDialect::MySql) return applyRowByRow(delta);
    return applyBatched(delta);
}

int Resolver::applyRowByRow(const Delta& delta)
{
    for (int i = 0; i < delta.rows.size(); ++i) {
        const DeltaRow& row = delta.rows[i];
        try {
            if (beforeRow && beforeRow(delta, row, row.kind)) continue;
            const QString sql = statementFor(delta, row);
            if (sql.isEmpty()) continue;
            const qint64 n = m_conn.execute(sql);
            if (row.kind != UpdateKind::Insert && n == 0) throw DataError(notFoundMessage());
        } catch (const DataError& e) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, e);
        } catch (const std::exception& e) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, DataError(QString::fromUtf8(e.what())));
        }
    }
    return int(m_failed.size());
}

// Every row in one transaction, the statements sent many to a round trip. A statement
// that fails fails its row only: the server ran the ones before it, the ones after it go
// in the next round trip. Should a failure end the transaction (a deadlock, a lost
// connection), the rows written in it are sent again in a new one. Failures are reported
// once the outcome is known, in row order.
int Resolver::applyBatched(const Delta& delta)
{
    enum class State : quint8 { Pending, Applied, Failed };
    struct Item {
        int row;
        QString sql;
        State state = State::Pending;
        int group = -1;  // in `groups` while the group is untried or applied
    };
    QList<Item> items;
    std::map<int, DataError> failures;  // row -> why, in row order
    auto fail = [&](int row, const DataError& e) { failures.insert_or_assign(row, e); };
    auto failAll = [&](State state, const DataError& e) {
        for (Item& it : items)
            if (it.state == state) {
                it.state = State::Failed;
                fail(it.row, e);
            }
    };
    for (int i = 0; i < delta.rows.size(); ++i) {
        try {
            const QString sql = statementFor(delta, delta.rows[i]);
            if (!sql.isEmpty()) items.append({i, sql});
        } catch (const DataError& e) {
            fail(i, e);
        } catch (const std::exception& e) {
            fail(i, DataError(QString::fromUtf8(e.what())));
        }
    }
    const QList<Group> groups = groupModifies(delta, items.size(), [&](qsizetype k) { return items[k].row; });
    for (int g = 0; g < groups.size(); ++g)
        for (qsizetype k = groups[g].first; k < groups[g].first + groups[g].count; ++k) items[k].group = g;

    const bool ownTransaction = !m_conn.inTransaction();
    auto transactionAlive = [&] {
        try {
            return m_conn.query(QStringLiteral("SELECT @@in_transaction")).value(0, 0).toInt() != 0;
        } catch (const DataError&) {
            return false;
        }
    };

    // After a failure that ended the transaction: what it held is gone. Starts it again
    // with those rows pending; false when it may not (the caller's transaction, or too
    // many times).
    int restarts = 0;
    auto restart = [&](const DataError& error) -> bool {
        if (!ownTransaction || restarts == kMaxRestarts) {
            const DataError lost(QStringLiteral("The changes were rolled back: %1").arg(error.message()));
            failAll(State::Applied, lost);
            failAll(State::Pending, lost);
            return false;
        }
        ++restarts;
        for (Item& it : items)
            if (it.state == State::Applied) it.state = State::Pending;
        m_conn.rollback();  // the server has none open; this only tells the connection
        m_conn.begin();
        return true;
    };

    // Runs the pending items; false when the transaction was lost for good.
    auto run = [&]() -> bool {
        qsizetype next = 0;
        for (;;) {
            while (next < items.size() && items[next].state != State::Pending) ++next;
            if (next >= items.size()) return true;
            if (items[next].group >= 0) {
                // Many rows in one UPDATE, under a savepoint: it stands only when it found
                // every row; otherwise it is undone and its rows go one by one.
                const Group& g = groups[items[next].group];
                QList<qint64> affected;
                bool whole = false;
                try {
                    m_conn.executeBatch({QStringLiteral("SAVEPOINT ravelle_apply"), g.sql}, affected);
                    whole = affected.size() == 2 && affected[1] == g.count;
                } catch (const DataError& e) {
                    if (!transactionAlive()) {
                        if (!restart(e)) return false;
                        next = 0;
                        continue;
                    }
                }
                if (!whole && affected.size() == 2)
                    m_conn.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ravelle_apply"));
                for (qsizetype k = g.first; k < g.first + g.count; ++k) {
                    if (whole) items[k].state = State::Applied;
                    if (!whole) items[k].group = -1;
                }
                if (whole) next = g.first + g.count;
                continue;
            }
            QStringList batch;
            QList<qsizetype> at;
            qsizetype chars = 0;
            for (qsizetype k = next; k < items.size() && batch.size() < kBatchRows; ++k) {
                if (items[k].state != State::Pending) continue;
                if (items[k].group >= 0) break;
                if (!batch.isEmpty() && chars + items[k].sql.size() > kBatchChars) break;
                batch.append(items[k].sql);
                at.append(k);
                chars += items[k].sql.size();
            }
            QList<qint64> affected;
            std::optional<DataError> error;
            try {
                m_conn.executeBatch(batch, affected);
            } catch (const DataError& e) {
                error = e;
            }
            for (qsizetype j = 0; j < affected.size() && j < at.size(); ++j) {
                Item& it = items[at[j]];
                if (delta.rows[it.row].kind != UpdateKind::Insert && affected[j] == 0) {
                    it.state = State::Failed;
                    fail(it.row, DataError(notFoundMessage()));
                } else {
                    it.state = State::Applied;
                }
            }
            next = at.last() + 1;
            if (!error) continue;
            if (affected.size() < at.size()) {
                Item& bad = items[at[affected.size()]];
                bad.state = State::Failed;
                fail(bad.row, *error);
                next = at[affected.size()] + 1;
            }
            if (transactionAlive()) continue;
            if (!restart(*error)) return false;
            next = 0;
        }
    };

    if (!items.isEmpty()) {
        try {
            if (ownTransaction) m_conn.begin();
            const bool kept = run();
            if (ownTransaction) {
                if (kept)
                    m_conn.commit();
                else
                    m_conn.rollback();
            }
        } catch (const DataError& e) {
            // BEGIN or COMMIT failed, or the connection did: nothing of the transaction stays.
            if (ownTransaction) {
                try {
                    m_conn.rollback();
                } catch (const DataError&) {}
            }
            failAll(State::Applied, e);
            failAll(State::Pending, e);
        }
    }

    for (const auto& [index, error] : failures) {
        m_failed.append(index);
        const DeltaRow& row = delta.rows[index];
        if (onFailure) onFailure(delta, row, row.kind, error);
    }
    return int(m_failed.size());
}

// Runs of modifies that can go as one UPDATE: key only, a one-column key that keeps its
// value, the same changed columns, types whose literals keep their value inside a CASE
// (texts, integers, dates and times), distinct keys.
QList<Resolver::Group> Resolver::groupModifies(const Delta& delta, qsizetype count,
                                               const std::function<int(qsizetype)>& rowAt)
{
    QList<Group> out;
    if (m_whereMode != WhereMode::KeyOnly || !m_plan.error.isEmpty() || m_plan.whereIdx.size() != 1) return out;
    const int keyField = m_plan.whereIdx[0];
    auto safeType = [](FieldType t) {
        switch (t) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            return true;
        default:
            return false;
        }
    };
    auto changedColumns = [&](const DeltaRow& row) -> QList<int> {  // positions in the plan
        QList<int> cols;
        if (row.kind != UpdateKind::Modify || row.oldValues.value(keyField).isNull()) return {};
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const int f = m_plan.fieldIdx[j];
            if (!row.isChanged(f)) continue;
            if (f == keyField || !safeType(delta.fields[f].type)) return {};
            cols.append(j);
        }
        return cols;
    };
    const QString table = m_conn.quoteIdentifier(m_table.qualified());
    const QString key = m_conn.quoteIdentifier(m_plan.whereCols[0]);
    for (qsizetype k = 0; k < count;) {
        const QList<int> cols = changedColumns(delta.rows[rowAt(k)]);
        qsizetype end = k + 1;
        QStringList keys;
        if (!cols.isEmpty()) {
            keys.append(m_conn.literal(delta.rows[rowAt(k)].oldValues[keyField]));
            QSet<QString> seen{keys.first()};
            for (; end < count && end - k < kGroupRows; ++end) {
                const DeltaRow& r = delta.rows[rowAt(end)];
                if (changedColumns(r) != cols) break;
                const QString lit = m_conn.literal(r.oldValues[keyField]);
                if (seen.contains(lit)) break;
                seen.insert(lit);
                keys.append(lit);
            }
        }
        if (end - k >= 2) {
            QStringList sets;
            for (int j : cols) {
                QString set = m_conn.quoteIdentifier(m_plan.columns[j]) + QStringLiteral(" = CASE ") + key;
                for (qsizetype i = k; i < end; ++i)
                    set += QStringLiteral(" WHEN ") + keys[i - k] + QStringLiteral(" THEN ") +
                           m_conn.literal(delta.rows[rowAt(i)].newValues[m_plan.fieldIdx[j]]);
                sets.append(set + QStringLiteral(" END"));
            }
            out.append({k, end - k,
                        QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                            .arg(table, sets.join(QStringLiteral(", ")), key, keys.join(QStringLiteral(", ")))});
        }
        k = end;
    }
    return out;
}
