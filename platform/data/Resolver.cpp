#include "platform/data/Resolver.h"

#include "platform/data/ConnectionDriver.h"
#include "platform/data/ConnectionRecovery.h"
#include "platform/data/TextWriter.h"

#include <QHash>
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
    m_plan.quotedTable = m_conn.quoteIdentifier(m_table.qualified());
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
            m_plan.quotedColumns.append(m_conn.quoteIdentifier(column));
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
            m_plan.quotedWhere.append(m_plan.quotedColumns[found]);
            m_plan.wherePos.append(found);
        }
    } else {
        for (int j = 0; j < m_plan.fieldIdx.size(); ++j) {
            const FieldDef& f = delta.fields[m_plan.fieldIdx[j]];
            // Blobs and single-precision floats cannot be compared reliably.
            if (isBlobType(f.type) || (f.type == FieldType::Float && f.size == 4)) continue;
            m_plan.whereIdx.append(m_plan.fieldIdx[j]);
            m_plan.whereCols.append(m_plan.columns[j]);
            m_plan.quotedWhere.append(m_plan.quotedColumns[j]);
            m_plan.wherePos.append(j);
        }
        if (m_plan.whereIdx.isEmpty())
            m_plan.error = QStringLiteral("No fields to find the record by in table %1").arg(m_table.qualified());
    }
}

namespace {
constexpr qsizetype kLongValue = 64 * 1024;  // from this size a value goes as a bound parameter

qsizetype valueSize(const QVariant& v)
{
    // Read in place: a copy of the value would cost more than the check.
    const int type = v.typeId();
    if (type == QMetaType::QByteArray) return static_cast<const QByteArray*>(v.constData())->size();
    if (type == QMetaType::QString) return static_cast<const QString*>(v.constData())->size();  // a byte each
    return 0;
}

// Apart from the check that calls it, which runs for every value of every row.
[[noreturn]] Q_DECL_COLD_FUNCTION void throwTooLarge(const QString& column, qsizetype size, qint64 maxPacket)
{
    throw DataError(QStringLiteral("The value of field \"%1\" (%2 bytes) is larger than the database server "
                                   "accepts (%3 bytes, max_allowed_packet); the record was not saved")
                        .arg(column)
                        .arg(size)
                        .arg(maxPacket));
}

// A whole-number key read straight from the value (the usual key), else none.
std::optional<qint64> wholeKey(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::Int) return *static_cast<const int*>(v.constData());
    if (type == QMetaType::LongLong) return *static_cast<const qlonglong*>(v.constData());
    return std::nullopt;
}
}  // namespace

Resolver::Statement Resolver::boundStatementFor(const Delta& delta, const DeltaRow& row)
{
    Statement out;
    if (!buildStatement(delta, row, out, true)) return {};
    return out;
}

// The statement of a row into `out`; false when there is nothing to write. Without
// `withText` only the checks run and `hasLong` is set: a row that goes in a run of one
// UPDATE never needs a text of its own, unless the run fails.
bool Resolver::buildStatement(const Delta& delta, const DeltaRow& row, Statement& out, bool withText)
{
    if (!m_applying || m_planFor != &delta) preparePlan(delta);
    // Read only here: the lists' const access needs no check for a shared copy.
    const Plan& plan = m_plan;
    const bool my = m_conn.dialect() == SqlDialect::MySql;
    const QString& table = plan.quotedTable;
    // The text between values, built straight into the statement's pieces.
    QString piece;
    if (withText) piece.reserve(64 + table.size());
    auto add = [&](auto&&... parts) {
        if (withText) (piece.append(parts), ...);
    };
    auto bind = [&](int planPos, const QVariant& v) {
        const qsizetype size = valueSize(v);
        if (m_maxPacket > 0 && size > m_maxPacket) throwTooLarge(plan.columns.value(planPos), size, m_maxPacket);
        if (size >= kLongValue) out.hasLong = true;
        if (!withText) return;
        out.values.append(v);
        out.pieces.append(piece);
        piece.resize(0);
    };
    auto finish = [&] {
        if (!withText) return true;
        out.pieces.append(piece);
        out.sql = out.pieces.join(QLatin1Char('?'));
        return true;
    };
    if (row.kind == UpdateKind::Insert) {
        QList<int> written;
        written.reserve(plan.fieldIdx.size());
        for (int j = 0; j < plan.fieldIdx.size(); ++j)
            if (!row.newValues[plan.fieldIdx[j]].isNull()) written.append(j);  // NULL: the column default applies
        if (written.isEmpty()) {
            if (withText)
                piece = (my ? QStringLiteral("INSERT INTO %1 () VALUES ()")
                            : QStringLiteral("INSERT INTO %1 DEFAULT VALUES"))
                            .arg(table);
            return finish();
        }
        add(QLatin1String("INSERT INTO "), table, QLatin1String(" ("));
        for (qsizetype k = 0; k < written.size(); ++k) {
            if (k) add(QLatin1String(", "));
            add(plan.quotedColumns[written[k]]);
        }
        add(QLatin1String(") VALUES ("));
        for (qsizetype k = 0; k < written.size(); ++k) {
            if (k) add(QLatin1String(", "));
            bind(written[k], row.newValues[plan.fieldIdx[written[k]]]);
        }
        add(QLatin1Char(')'));
        return finish();
    }
    if (!plan.error.isEmpty()) throw DataError(plan.error);
    if (row.kind == UpdateKind::Modify) {
        add(QLatin1String("UPDATE "), table, QLatin1String(" SET "));
        bool any = false;
        for (int j = 0; j < plan.fieldIdx.size(); ++j) {
            const int f = plan.fieldIdx[j];
            if (!row.isChanged(f)) continue;
            if (any) add(QLatin1String(", "));
            any = true;
            add(plan.quotedColumns[j], QLatin1String(" = "));
            bind(j, row.newValues[f]);
        }
        if (!any) return false;
        add(QLatin1String(" WHERE "));
    } else {
        add(QLatin1String("DELETE FROM "), table, QLatin1String(" WHERE "));
    }
    // Without a key, rows may repeat: change only one of them.
    const bool one = m_whereMode == WhereMode::AllColumns;
    if (one && !my) add(QLatin1String("rowid = (SELECT rowid FROM "), table, QLatin1String(" WHERE "));
    const QLatin1String eq = my ? QLatin1String(" <=> ") : QLatin1String(" IS ");
    for (int j = 0; j < plan.whereIdx.size(); ++j) {
        if (j) add(QLatin1String(" AND "));
        add(plan.quotedWhere[j], eq);
        bind(plan.wherePos[j], row.oldValues[plan.whereIdx[j]]);
    }
    if (one) add(my ? QLatin1String(" LIMIT 1") : QLatin1String(" LIMIT 1)"));
    return finish();
}

QString Resolver::text(const Statement& s) const
{
    qsizetype size = 0;
    for (const QString& piece : s.pieces) size += piece.size();
    for (const QVariant& v : s.values) size += valueSize(v) + 16;
    QString out;
    out.reserve(size);
    out += s.pieces.value(0);
    for (qsizetype k = 0; k < s.values.size(); ++k) {
        m_conn.appendLiteral(out, s.values[k]);
        out += s.pieces.value(k + 1);
    }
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
    // Small, as there is one for each row: the text of a row that goes on its own is made
    // when it goes, and kept in `statements`.
    struct Item {
        int row;
        bool hasLong = false;  // a value that goes to the server as a bound parameter
        State state = State::Pending;
        int group = -1;  // in `groups` while the group is untried or applied
    };
    QList<Item> items;
    QHash<int, Statement> statements;  // row -> its statement, once made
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
    items.reserve(delta.rows.size());
    for (int i = 0; i < delta.rows.size(); ++i) {
        try {
            Statement st;
            if (buildStatement(delta, delta.rows[i], st, false)) items.append({i, st.hasLong});
        } catch (const DataError& e) {
            fail(i, e);
        } catch (const std::exception& e) {
            fail(i, DataError(QString::fromUtf8(e.what())));
        }
    }
    std::vector<int> rowAt(size_t(items.size()));
    std::vector<bool> longAt(size_t(items.size()));
    for (qsizetype k = 0; k < items.size(); ++k) {
        rowAt[size_t(k)] = items[k].row;
        longAt[size_t(k)] = items[k].hasLong;
    }
    QList<Group> groups = groupModifies(delta, rowAt, longAt);
    for (int g = 0; g < groups.size(); ++g)
        for (qsizetype k = groups[g].first; k < groups[g].first + groups[g].count; ++k) items[k].group = g;

    // The text of a row that goes on its own: the checks passed already, for the same row.
    auto built = [&](const Item& it) -> const Statement& {
        auto found = statements.find(it.row);
        if (found == statements.end()) {
            found = statements.insert(it.row, Statement());
            buildStatement(delta, delta.rows[it.row], *found, true);
        }
        return *found;
    };

    // A round trip stays well inside the server's packet limit, whatever it is set to (a
    // text's characters are a byte each in code page 874).
    const qsizetype tripChars = m_maxPacket > 0 ? qMin(kBatchChars, m_maxPacket / 2) : kBatchChars;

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
                // Runs of rows, each one UPDATE, several runs that follow each other to a
                // round trip behind one savepoint. A run stands only when it found every row;
                // otherwise the round trip is undone to its savepoint, the short run's rows go
                // one by one and the other runs of the trip go again. A run that fails with
                // an error changed nothing (a statement is undone whole), so the runs before
                // it stand.
                QStringList batch{QStringLiteral("SAVEPOINT ravelle_apply")};
                QList<int> sent;  // the runs in the batch, in order
                qsizetype rows = 0, chars = 0;
                for (int g = items[next].group; g < groups.size(); ++g) {
                    const Group& group = groups[g];
                    if (items[group.first].group != g || items[group.first].state != State::Pending) break;
                    groupSql(delta, groups[g], rowAt);
                    if (!sent.isEmpty() && (rows + group.count > kBatchRows || chars + group.sql.size() > tripChars))
                        break;
                    batch.append(group.sql);
                    sent.append(g);
                    rows += group.count;
                    chars += group.sql.size();
                    if (g + 1 < groups.size() && groups[g + 1].first != group.first + group.count) break;
                }
                QList<qint64> affected;
                std::optional<DatabaseError> error;
                // While the server runs this trip, the next trip's texts are made.
                const auto makeNext = [&, from = sent.last() + 1] {
                    qsizetype ahead = 0;
                    for (int g = from; g < groups.size() && ahead < kBatchRows; ++g) {
                        groupSql(delta, groups[g], rowAt);
                        ahead += groups[g].count;
                    }
                };
                try {
                    m_conn.executeBatch(batch, affected, nullptr, makeNext);
                } catch (const DataError& e) {
                    error = asDatabaseError(e);
                }
                // The result of run s's UPDATE, when it ran (the savepoint's comes first).
                auto ran = [&](qsizetype s) { return affected.size() >= s + 2; };
                auto whole = [&](qsizetype s) { return ran(s) && affected[s + 1] == groups[sent[s]].count; };
                qsizetype s = 0;
                while (s < sent.size() && whole(s)) ++s;
                if (error) {
                    const qsizetype failed = qBound(qsizetype(0), qsizetype(affected.size()) - 1, sent.size() - 1);
                    if (stopsApply(*error)) {
                        const DatabaseError named = explain(*error);
                        const Group& group = groups[sent[failed]];
                        items[group.first].state = State::Failed;
                        fail(items[group.first].row, named);
                        return giveUp(named);
                    }
                    if (!transactionAlive()) {
                        if (!restart(explain(*error))) return false;
                        next = 0;
                        continue;
                    }
                }
                // A short run undoes the whole trip: the runs before it go again.
                const bool undone = s < sent.size() && ran(s);
                if (undone) m_conn.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ravelle_apply"));
                // A run that stands, or whose rows now go one by one, needs its text no more
                // (a restart makes it again): the memory goes to the next trip's texts
                // rather than new pages for each.
                if (!undone)
                    for (qsizetype w = 0; w < s; ++w) {
                        Group& group = groups[sent[w]];
                        for (qsizetype k = group.first; k < group.first + group.count; ++k)
                            items[k].state = State::Applied;
                        next = group.first + group.count;
                        group.sql = QString();
                    }
                if (s < sent.size()) {
                    Group& group = groups[sent[s]];
                    for (qsizetype k = group.first; k < group.first + group.count; ++k) items[k].group = -1;
                    next = undone ? groups[sent[0]].first : group.first;
                    group.sql = QString();
                }
                continue;
            }
            if (items[next].hasLong) {
                // A long value goes alone, bound to a prepared statement.
                Item& it = items[next];
                m_currentRow = it.row;
                try {
                    const qint64 n = execute(built(it));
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
                if (items[k].group >= 0 || items[k].hasLong) break;
                QString sql = text(built(items[k]));
                if (!batch.isEmpty() && chars + sql.size() > tripChars) break;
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
QList<Resolver::Group> Resolver::groupModifies(const Delta& delta, const std::vector<int>& rowOf,
                                               const std::vector<bool>& isLong)
{
    QList<Group> out;
    const Plan& plan = m_plan;
    if (m_whereMode != WhereMode::KeyOnly || !plan.error.isEmpty() || plan.whereIdx.size() != 1) return out;
    const int keyField = plan.whereIdx[0];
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
    // Whether each written field's type may go in a run, once rather than per row.
    std::vector<bool> safe(size_t(plan.fieldIdx.size()));
    for (qsizetype j = 0; j < plan.fieldIdx.size(); ++j) safe[size_t(j)] = safeType(delta.fields[plan.fieldIdx[j]].type);
    // The changed columns of a row that may join a run (positions in the plan), into
    // `cols`; false when the row may not.
    auto changedColumns = [&](const DeltaRow& row, std::vector<int>& cols) {
        cols.clear();
        if (row.kind != UpdateKind::Modify || keyField >= row.oldValues.size() || row.oldValues[keyField].isNull())
            return false;
        for (int j = 0; j < plan.fieldIdx.size(); ++j) {
            const int f = plan.fieldIdx[j];
            if (f >= row.changed.size() || !row.changed[f]) continue;
            if (f == keyField || !safe[size_t(j)]) return false;
            cols.push_back(j);
        }
        return !cols.empty();
    };
    std::vector<int> cols, next;
    cols.reserve(size_t(plan.fieldIdx.size()));
    next.reserve(size_t(plan.fieldIdx.size()));
    // Keys already in the run: whole numbers (the usual key) by value, in a short list a
    // run's length at most; others by their literal.
    std::vector<qint64> seenNumbers;
    bool ascending = true;  // each whole-number key of the run above the one before
    seenNumbers.reserve(size_t(kGroupRows));
    QSet<QString> seen;
    auto firstTime = [&](const QVariant& v) {
        if (const std::optional<qint64> whole = wholeKey(v)) {
            // Rows usually come in key order: a key above the last of keys that only rose
            // is above all of them.
            const bool rising = seenNumbers.empty() || *whole > seenNumbers.back();
            if (!rising || !ascending)
                for (const qint64 n : seenNumbers)
                    if (n == *whole) return false;
            ascending = ascending && rising;
            seenNumbers.push_back(*whole);
            return true;
        }
        const qsizetype before = seen.size();
        seen.insert(m_conn.literal(v));
        return seen.size() != before;
    };
    const qsizetype count = qsizetype(rowOf.size());
    for (qsizetype k = 0; k < count;) {
        qsizetype end = k + 1;
        if (!isLong[size_t(k)] && changedColumns(delta.rows[rowOf[size_t(k)]], cols)) {
            seen.clear();
            seenNumbers.clear();
            ascending = true;
            firstTime(delta.rows[rowOf[size_t(k)]].oldValues[keyField]);
            for (; end < count && end - k < kGroupRows; ++end) {
                const DeltaRow& r = delta.rows[rowOf[size_t(end)]];
                if (isLong[size_t(end)] || !changedColumns(r, next) || next != cols) break;
                if (!firstTime(r.oldValues[keyField])) break;
            }
        }
        if (end - k >= 2) out.append({k, end - k, QString(), QList<int>(cols.begin(), cols.end())});
        k = end;
    }
    return out;
}

void Resolver::groupSql(const Delta& delta, Group& group, const std::vector<int>& rowOf)
{
    if (!group.sql.isEmpty()) return;
    const Plan& plan = m_plan;
    const QString& table = plan.quotedTable;
    const QString& key = plan.quotedWhere[0];
    const int keyField = plan.whereIdx[0];
    const QList<int>& cols = group.cols;
    const qsizetype k = group.first, end = group.first + group.count;
    auto rowAt = [&](qsizetype i) -> const DeltaRow& { return delta.rows[rowOf[size_t(i)]]; };
    // Texts escape by the connection's rules straight into the statement; that needs a
    // MariaDB session (the only kind runs are sent on).
    const bool my = m_conn.dialect() == SqlDialect::MySql;
    // The keys' literals, made once for the CASEs and the IN list: whole numbers as their
    // digits, others as the connection writes them. Key i is keyText[keyAt[i], keyAt[i + 1]).
    QString keyText;
    std::vector<qsizetype> keyAt(size_t(group.count) + 1);
    {
        TextWriter kw(keyText, group.count * 8);
        for (qsizetype i = k; i < end; ++i) {
            const QVariant& v = rowAt(i).oldValues[keyField];
            if (const std::optional<qint64> whole = wholeKey(v))
                kw.number(*whole);
            else
                kw.put(m_conn.literal(v));
            keyAt[size_t(i - k + 1)] = kw.size();
        }
        kw.done();
    }
    auto putKey = [&](TextWriter& w, qsizetype i) {
        const qsizetype from = keyAt[size_t(i - k)];
        w.put(QStringView(keyText).mid(from, keyAt[size_t(i - k + 1)] - from));
    };
    // As the connection's appendLiteral writes it.
    QString other;
    auto putValue = [&](TextWriter& w, const QVariant& v) {
        if (!v.isNull()) {
            if (v.typeId() == QMetaType::QString && my) {
                const QString& text = *static_cast<const QString*>(v.constData());
                char16_t* at = w.room(2 * text.size() + 2);
                *at++ = u'\'';
                at = writeEscaped(at, text);
                *at++ = u'\'';
                w.wrote(at);
                return;
            }
            if (const std::optional<qint64> whole = wholeKey(v)) {
                w.number(*whole);
                return;
            }
        }
        other.resize(0);
        m_conn.appendLiteral(other, v);
        w.put(other);
    };
    // Room for the whole text at once: keys, values (texts as if every character were
    // escaped) and words.
    qsizetype size = 64 + table.size() + key.size() * (cols.size() + 1);
    for (const int j : cols) size += plan.quotedColumns[j].size() + 24;
    for (qsizetype i = k; i < end; ++i) {
        size += (keyAt[size_t(i - k + 1)] - keyAt[size_t(i - k)] + 14) * (cols.size() + 1);
        for (const int j : cols) {
            const QVariant& v = rowAt(i).newValues[plan.fieldIdx[j]];
            size += v.typeId() == QMetaType::QString ? 2 * static_cast<const QString*>(v.constData())->size() + 2 : 24;
        }
    }
    QString sql;
    TextWriter w(sql, size);
    w.put(u"UPDATE ");
    w.put(table);
    w.put(u" SET ");
    for (qsizetype c = 0; c < cols.size(); ++c) {
        const int j = cols[c];
        if (c) w.put(u", ");
        w.put(plan.quotedColumns[j]);
        w.put(u" = CASE ");
        w.put(key);
        for (qsizetype i = k; i < end; ++i) {
            w.put(u" WHEN ");
            putKey(w, i);
            w.put(u" THEN ");
            putValue(w, rowAt(i).newValues[plan.fieldIdx[j]]);
        }
        w.put(u" END");
    }
    w.put(u" WHERE ");
    w.put(key);
    w.put(u" IN (");
    for (qsizetype i = k; i < end; ++i) {
        if (i > k) w.put(u", ");
        putKey(w, i);
    }
    w.put(u')');
    w.done();
    group.sql = std::move(sql);
}
