#include "platform/data/Resolver.h"

#include "platform/data/ConnectionRecovery.h"

#include <QSet>
#include <map>
#include <optional>

namespace {
// A failure as the server error it may be (code 0 when it is not one), kept whole in copies.
DatabaseError asDatabaseError(const DataError& e)
{
    const auto* db = dynamic_cast<const DatabaseError*>(&e);
    return DatabaseError(e.message(), db ? db->code() : 0, db ? db->sql() : QString());
}

}  // namespace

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
    QList<ColumnInfo>& cols = m_columns;
    cols.clear();
    try {
        cols = m_conn.columns(m_table.qualified());
        m_maxPacket = maxAllowedPacket(m_conn);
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

namespace {
constexpr qsizetype kLongValue = 64 * 1024;  // from this size a value goes as a bound parameter

qsizetype valueSize(const QVariant& v)
{
    if (v.isNull()) return 0;
    if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray().size();
    if (v.metaType().id() == QMetaType::QString) return v.toString().size();  // code page 874: a byte each
    return 0;
}
}  // namespace

Resolver::Statement Resolver::boundStatementFor(const Delta& delta, const DeltaRow& row)
{
    if (!m_applying || m_planFor != &delta) preparePlan(delta);
    const bool my = m_conn.dialect() == SqlDialect::MySql;
    const QString table = m_conn.quoteIdentifier(m_table.qualified());
    Statement out;
    // A mark no identifier holds stands for each value until the text is split at them.
    const QString q(QChar(0xFFFF));
    auto bind = [&](int planPos, const QVariant& v) {
        const qsizetype size = valueSize(v);
        if (m_maxPacket > 0 && size > m_maxPacket)
            throw DataError(QStringLiteral("The value of field \"%1\" (%2 bytes) is larger than the database server "
                                           "accepts (%3 bytes, max_allowed_packet); the record was not saved")
                                .arg(m_plan.columns.value(planPos))
                                .arg(size)
                                .arg(m_maxPacket));
        if (size >= kLongValue) out.hasLong = true;
        out.values.append(v);
        return q;
    };
    if (row.kind == UpdateKind::Insert) {
        QStringList cols, vals;
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const QVariant& v = row.newValues[m_plan.fieldIdx[j]];
            if (v.isNull()) continue;  // the column default applies (auto-increment keys too)
            cols.append(m_conn.quoteIdentifier(m_plan.columns[j]));
            vals.append(bind(j, v));
        }
        if (cols.isEmpty())
            out.sql = my ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table)
                         : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        else
            out.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        return finish(out);
    }
    if (!m_plan.error.isEmpty()) throw DataError(m_plan.error);
    QStringList sets;
    if (row.kind == UpdateKind::Modify) {
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const int f = m_plan.fieldIdx[j];
            if (!row.isChanged(f)) continue;
            sets.append(m_conn.quoteIdentifier(m_plan.columns[j]) + QStringLiteral(" = ") + bind(j, row.newValues[f]));
        }
        if (sets.isEmpty()) return {};
    }
    QStringList where;
    const QString eq = my ? QStringLiteral(" <=> ") : QStringLiteral(" IS ");
    for (int j = 0; j < m_plan.whereIdx.size(); ++j) {
        const int planPos = int(m_plan.fieldIdx.indexOf(m_plan.whereIdx[j]));
        where.append(m_conn.quoteIdentifier(m_plan.whereCols[j]) + eq + bind(planPos, row.oldValues[m_plan.whereIdx[j]]));
    }
    QString whereText = where.join(QStringLiteral(" AND "));
    // Without a key, rows may repeat: change only one of them.
    const bool one = m_whereMode == WhereMode::AllColumns;
    if (one && !my) whereText = QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(table, whereText);
    const QString limit = one && my ? QStringLiteral(" LIMIT 1") : QString();
    if (row.kind == UpdateKind::Delete)
        out.sql = QStringLiteral("DELETE FROM %1 WHERE %2%3").arg(table, whereText, limit);
    else
        out.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3%4").arg(table, sets.join(QStringLiteral(", ")), whereText, limit);
    return finish(out);
}

Resolver::Statement& Resolver::finish(Statement& s)
{
    s.pieces = s.sql.split(QChar(0xFFFF));
    s.sql = s.pieces.join(QLatin1Char('?'));
    return s;
}

QString Resolver::text(const Statement& s) const
{
    QString out = s.pieces.value(0);
    for (qsizetype k = 0; k < s.values.size(); ++k) out += m_conn.literal(s.values[k]) + s.pieces.value(k + 1);
    return out;
}

QString Resolver::statementFor(const Delta& delta, const DeltaRow& row)
{
    const Statement s = boundStatementFor(delta, row);
    return s.sql.isEmpty() ? QString() : text(s);
}

qint64 Resolver::execute(const Statement& statement)
{
    const qint64 n = statement.hasLong ? m_conn.execute(statement.sql, statement.values)
                                       : m_conn.execute(text(statement));
    if (m_currentRow >= 0 && statement.sql.startsWith(QLatin1String("INSERT"))) {
        const qint64 key = m_conn.lastGeneratedKey();
        if (key != 0) m_generated.insert(m_currentRow, key);
    }
    return n;
}

bool Resolver::isFinal(const DataError& error)
{
    return databaseErrorCause(error) != DatabaseErrorCause::Other;
}

// The sessions other than this one that hold row locks, as "user on computer" (the server
// tells them only to an account that may see other sessions).
QString Resolver::lockHolders()
{
    if (m_conn.dialect() != SqlDialect::MySql) return {};
    try {
        const DataPacket p = m_conn.query(QStringLiteral(
            "SELECT DISTINCT p.USER, p.HOST FROM information_schema.INNODB_TRX t "
            "JOIN information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id "
            "WHERE t.trx_mysql_thread_id <> CONNECTION_ID() AND t.trx_rows_locked > 0 LIMIT 3"));
        QStringList who;
        for (int r = 0; r < p.rowCount(); ++r) {
            const QString user = p.value(r, 0).toString();
            QString host = p.value(r, 1).toString();
            const int colon = int(host.lastIndexOf(QLatin1Char(':')));
            if (colon > 0) host.truncate(colon);
            who.append(host.isEmpty() ? QStringLiteral("user %1").arg(user)
                                      : QStringLiteral("user %1 on computer %2").arg(user, host));
        }
        return who.join(QStringLiteral(", "));
    } catch (const DataError&) {
        return {};
    }
}

DatabaseError Resolver::explain(const DataError& error)
{
    const auto* db = dynamic_cast<const DatabaseError*>(&error);
    if (!db) return asDatabaseError(error);
    const QString table = m_table.qualified();
    QString text;
    switch (databaseErrorCause(db->code())) {
    case DatabaseErrorCause::DuplicateKey:
        text = QStringLiteral("A record with the same key is already in table %1; the record was not saved (%2)")
                   .arg(table, db->message());
        break;
    case DatabaseErrorCause::DataTooLong: {
        // "Data too long for column 'x' at row 1"
        const qsizetype a = db->message().indexOf(QLatin1Char('\''));
        const qsizetype b = a < 0 ? -1 : db->message().indexOf(QLatin1Char('\''), a + 1);
        const QString column = b > a ? db->message().mid(a + 1, b - a - 1) : QString();
        int size = 0;
        for (const ColumnInfo& c : std::as_const(m_columns))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) size = c.size;
        text = size > 0 ? QStringLiteral("The value of field \"%1\" is too long for table %2: it holds at most %3 "
                                         "characters; the record was not saved")
                              .arg(column, table)
                              .arg(size)
                        : QStringLiteral("The value of field \"%1\" is too long for table %2; the record was not saved")
                              .arg(column, table);
        break;
    }
    case DatabaseErrorCause::LockWait: {
        const QString who = lockHolders();
        text = QStringLiteral("A record of table %1 is locked by another user%2 and the wait for it timed out; "
                              "nothing was saved. Try again")
                   .arg(table, who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who));
        break;
    }
    case DatabaseErrorCause::Deadlock:
        text = QStringLiteral("Another user's save on table %1 collided with this one (deadlock); nothing was "
                              "saved. Try again")
                   .arg(table);
        break;
    case DatabaseErrorCause::ConnectionLost:
    case DatabaseErrorCause::Unreachable:
    case DatabaseErrorCause::Other:
        return *db;
    }
    return DatabaseError(text, db->code(), db->sql());
}

int Resolver::apply(const Delta& delta)
{
    m_failed.clear();
    m_generated.clear();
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
            r->m_currentRow = -1;
        }
    } done{this};
    // A hook may write a row itself, in a transaction of its own: rows then go one at a
    // time, as the hook expects. SQLite has no round trips to save.
    if (beforeRow || m_conn.dialect() != SqlDialect::MySql) return applyRowByRow(delta);
    return applyBatched(delta);
}

namespace {
// Failures after which the apply goes no further: another row would only wait again, or
// there is no connection to send it on.
bool stopsApply(const DataError& e)
{
    const DatabaseErrorCause c = databaseErrorCause(e);
    return c == DatabaseErrorCause::LockWait || c == DatabaseErrorCause::ConnectionLost;
}
}  // namespace

int Resolver::applyRowByRow(const Delta& delta)
{
    std::optional<DatabaseError> stop;
    for (int i = 0; i < delta.rows.size(); ++i) {
        const DeltaRow& row = delta.rows[i];
        if (stop) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, *stop);
            continue;
        }
        m_currentRow = i;
        try {
            if (beforeRow && beforeRow(delta, row, row.kind)) continue;
            const Statement st = boundStatementFor(delta, row);
            if (st.sql.isEmpty()) continue;
            const qint64 n = execute(st);
            if (row.kind != UpdateKind::Insert && n == 0) throw DataError(notFoundMessage());
        } catch (const DataError& e) {
            m_failed.append(i);
            const DatabaseError named = explain(e);
            if (stopsApply(e)) stop = named;
            if (onFailure) onFailure(delta, row, row.kind, named);
        } catch (const std::exception& e) {
            m_failed.append(i);
            if (onFailure) onFailure(delta, row, row.kind, DataError(QString::fromUtf8(e.what())));
        }
    }
    return int(m_failed.size());
}

// Every row in one transaction, the statements sent many to a round trip. A statement
// that fails fails its row only: the server ran the ones before it, the ones after it go
// in the next round trip. Should a deadlock end the transaction, the rows written in it
// are sent again in a new one. A lock wait time-out or a lost connection ends the apply:
// nothing of it stays and every row fails with that cause. Failures are reported once the
// outcome is known, in row order.
int Resolver::applyBatched(const Delta& delta)
{
    enum class State : quint8 { Pending, Applied, Failed };
    struct Item {
        int row;
        Statement st;
        State state = State::Pending;
        int group = -1;  // in `groups` while the group is untried or applied
    };
    QList<Item> items;
    // row -> why, in row order; a server error keeps its code (DatabaseError)
    std::map<int, DatabaseError> failures;
    auto fail = [&](int row, const DataError& e) { failures.insert_or_assign(row, asDatabaseError(e)); };
    auto failAll = [&](State state, const DataError& e) {
        for (Item& it : items)
            if (it.state == state) {
                it.state = State::Failed;
                fail(it.row, e);
            }
    };
    for (int i = 0; i < delta.rows.size(); ++i) {
        try {
            Statement st = boundStatementFor(delta, delta.rows[i]);
            if (!st.sql.isEmpty()) items.append({i, std::move(st)});
        } catch (const DataError& e) {
            fail(i, e);
        } catch (const std::exception& e) {
            fail(i, DataError(QString::fromUtf8(e.what())));
        }
    }
    const QList<Group> groups = groupModifies(delta, items.size(), [&](qsizetype k) { return items[k].row; },
                                              [&](qsizetype k) { return items[k].st.hasLong; });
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

    // A failure that ends the apply: what it wrote is undone (own transaction) and every
    // row not yet failed fails with it.
    auto giveUp = [&](const DataError& error) {
        if (ownTransaction) {
            try {
                m_conn.rollback();
            } catch (const DataError&) {}
            failAll(State::Applied, error);
        }
        failAll(State::Pending, error);
        return false;
    };

    // After a failure that ended the transaction: what it held is gone. Starts it again
    // with those rows pending; false when it may not (the caller's transaction, a lost
    // connection, or too many times).
    int restarts = 0;
    auto restart = [&](const DataError& error) -> bool {
        if (!ownTransaction || restarts == kMaxRestarts || stopsApply(error)) {
            const DatabaseError db = asDatabaseError(error);
            const DatabaseError lost =
                databaseErrorCause(db) == DatabaseErrorCause::ConnectionLost
                    ? db
                    : DatabaseError(QStringLiteral("The changes were rolled back: %1").arg(db.message()), db.code());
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
                    if (stopsApply(e)) {
                        const DatabaseError named = explain(e);
                        items[g.first].state = State::Failed;
                        fail(items[g.first].row, named);
                        return giveUp(named);
                    }
                    if (!transactionAlive()) {
                        if (!restart(explain(e))) return false;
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
            if (items[next].st.hasLong) {
                // A long value goes alone, bound to a prepared statement.
                Item& it = items[next];
                m_currentRow = it.row;
                try {
                    const qint64 n = execute(it.st);
                    if (delta.rows[it.row].kind != UpdateKind::Insert && n == 0) {
                        it.state = State::Failed;
                        fail(it.row, DataError(notFoundMessage()));
                    } else {
                        it.state = State::Applied;
                    }
                } catch (const DataError& e) {
                    const DatabaseError named = explain(e);
                    it.state = State::Failed;
                    fail(it.row, named);
                    if (stopsApply(e)) return giveUp(named);
                    if (!transactionAlive()) {
                        if (!restart(named)) return false;
                        next = 0;
                        continue;
                    }
                }
                ++next;
                continue;
            }
            QStringList batch;
            QList<qsizetype> at;
            qsizetype chars = 0;
            for (qsizetype k = next; k < items.size() && batch.size() < kBatchRows; ++k) {
                if (items[k].state != State::Pending) continue;
                if (items[k].group >= 0 || items[k].st.hasLong) break;
                QString sql = text(items[k].st);
                if (!batch.isEmpty() && chars + sql.size() > kBatchChars) break;
                chars += sql.size();
                batch.append(std::move(sql));
                at.append(k);
            }
            QList<qint64> affected, keys;
            std::optional<DatabaseError> error;
            try {
                m_conn.executeBatch(batch, affected, &keys);
            } catch (const DataError& e) {
                error = asDatabaseError(e);
            }
            for (qsizetype j = 0; j < affected.size() && j < at.size(); ++j) {
                Item& it = items[at[j]];
                if (delta.rows[it.row].kind == UpdateKind::Insert && keys.value(j) != 0)
                    m_generated.insert(it.row, keys.value(j));
                if (delta.rows[it.row].kind != UpdateKind::Insert && affected[j] == 0) {
                    it.state = State::Failed;
                    fail(it.row, DataError(notFoundMessage()));
                } else {
                    it.state = State::Applied;
                }
            }
            next = at.last() + 1;
            if (!error) continue;
            const DatabaseError named = explain(*error);
            if (affected.size() < at.size()) {
                Item& bad = items[at[affected.size()]];
                bad.state = State::Failed;
                fail(bad.row, named);
                next = at[affected.size()] + 1;
            }
            if (stopsApply(*error)) return giveUp(named);
            if (transactionAlive()) continue;
            if (!restart(named)) return false;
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
                                               const std::function<int(qsizetype)>& rowAt,
                                               const std::function<bool(qsizetype)>& isLong)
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
        const QList<int> cols = isLong(k) ? QList<int>() : changedColumns(delta.rows[rowAt(k)]);
        qsizetype end = k + 1;
        QStringList keys;
        if (!cols.isEmpty()) {
            keys.append(m_conn.literal(delta.rows[rowAt(k)].oldValues[keyField]));
            QSet<QString> seen{keys.first()};
            for (; end < count && end - k < kGroupRows; ++end) {
                const DeltaRow& r = delta.rows[rowAt(end)];
                if (isLong(end) || changedColumns(r) != cols) break;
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
