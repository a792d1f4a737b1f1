/*
 * Decides, after a save whose outcome is unknown, whether one delta row's change is in the table.
 * It runs COUNT(*) queries that match the row's primary key and, where needed, its other written
 * values. The column list and auto-increment flags come from the connection, and delta fields are
 * mapped to table columns. Two lambdas build WHERE clauses, one for the key and one for the
 * values, and they share a `used` set so no column is matched twice. Counts taken with the new
 * values and with the old values then choose the answer.
 */
#include "platform/data/StoredRow.h"

#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QSet>
#include <QStringList>

StoredState deltaRowStored(Connection& c, const TableName& table, const Delta& delta, const DeltaRow& row,
                           qint64 generatedKey)
{
    const QString qualified = table.qualified();
    QStringList columns;
    QSet<QString> autoIncrement;
    // Auto-increment names are kept lower-cased, so the later `key.toLower()` lookups match
    // whatever case the catalog and the primary-key list use.
    for (const ColumnInfo& info : c.columns(qualified)) {
        columns << info.name;
        if (info.autoIncrement) autoIncrement.insert(info.name.toLower());
    }
    // A field maps to a column only when it has no origin table or its origin is this table. The
    // table's own spelling of the column is returned; a field that maps to no column gives an
    // empty string and is never matched.
    auto columnOf = [&](int f) -> QString {
        const FieldDef& d = delta.fields[f];
        if (!d.originTable.isEmpty() && d.originTable.compare(table.table, Qt::CaseInsensitive) != 0) return {};
        const QString name = d.originColumn.isEmpty() ? d.name : d.originColumn;
        for (const QString& column : std::as_const(columns))
            if (column.compare(name, Qt::CaseInsensitive) == 0) return column;
        return {};
    };
    // MySQL's `<=>` is null-safe equality, so a null value matches a NULL cell where `=` would
    // match nothing. Other dialects get `IS ?` for the same role. Both strings end in a space so
    // joined clauses stay apart.
    const QString eq = c.dialect() == SqlDialect::MySql ? QStringLiteral(" <=> ? ") : QStringLiteral(" IS ? ");
    const QStringList keys = c.primaryKeyColumns(qualified);
    if (keys.isEmpty()) throw DataError(QStringLiteral("Table %1 has no primary key").arg(qualified));

    // The key's columns with the row's new (or, `old`, its old) key values.
    bool serverKey = false;
    auto keyWhere = [&](bool old, QStringList& where, QVariantList& values, QSet<QString>& used) {
        for (const QString& key : keys) {
            int f = -1;
            for (int i = 0; i < delta.fields.size() && f < 0; ++i)
                if (columnOf(i).compare(key, Qt::CaseInsensitive) == 0) f = i;
            if (f < 0)
                throw DataError(QStringLiteral("Key field '%1' of table %2 is not in the data").arg(key, qualified));
            // A key is taken from the new values only for an insert or for a modify that changed
            // that field. A delete, or a modify with the key untouched, uses the old values, which
            // equal the key still stored.
            const bool newKey =
                !old && (row.kind == UpdateKind::Insert || (row.kind == UpdateKind::Modify && row.isChanged(f)));
            QVariant value = newKey ? row.newValues.value(f) : row.oldValues.value(f);
            // An inserted row without its key: the server gave it one. Only the key the server
            // answered with finds it; without that key the row cannot be told from others.
            if (row.kind == UpdateKind::Insert &&
                (value.isNull() || (autoIncrement.contains(key.toLower()) && value.toLongLong() == 0 &&
                                    value.typeId() != QMetaType::QString))) {
                if (!autoIncrement.contains(key.toLower()) || generatedKey == 0)
                    throw DataError(QStringLiteral("The key of the new row of table %1 was given by the server and "
                                                   "its answer was lost")
                                        .arg(qualified));
                value = generatedKey;
                serverKey = true;
            }
            where << c.quoteIdentifier(key) + eq;
            values << value;
            // The key column is recorded so `valueWhere` does not add it a second time.
            used.insert(key.toLower());
        }
    };
    // The written fields (new values) or the changed fields' old values besides the key.
    auto valueWhere = [&](bool old, QStringList& where, QVariantList& values, QSet<QString>& used) {
        for (int f = 0; f < delta.fields.size(); ++f) {
            const QString column = columnOf(f);
            if (column.isEmpty() || used.contains(column.toLower()) || !row.isChanged(f)) continue;
            const QVariant v = old ? row.oldValues.value(f) : row.newValues.value(f);
            const FieldDef& def = delta.fields[f];
            // A null on insert left the column to its default, whose stored value is unknown, so
            // it is not compared.
            if (row.kind == UpdateKind::Insert && v.isNull()) continue;  // the column default
            // Blob and 4-byte float columns are left out of the comparison, so a difference there
            // cannot make the row look different.
            if (isBlobType(def.type) || (def.type == FieldType::Float && def.size == 4)) continue;
            where << c.quoteIdentifier(column) + eq;
            values << v;
            used.insert(column.toLower());
        }
    };
    auto count = [&](const QStringList& where, const QVariantList& values) {
        return c
            .query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                       .arg(c.quoteIdentifier(qualified), where.join(QStringLiteral("AND "))),
                   values)
            .value(0, 0)
            .toLongLong();
    };

    QStringList where;
    QVariantList values;
    QSet<QString> used;
    switch (row.kind) {
    case UpdateKind::Delete:
        keyWhere(true, where, values, used);
        // A deleted row counts as stored once no row with its old key remains.
        return count(where, values) == 0 ? StoredState::Stored : StoredState::NotStored;
    case UpdateKind::Insert: {
        keyWhere(false, where, values, used);
        const bool keyFound = count(where, values) > 0;
        // A server-given key is looked up alone, so finding it is enough. A written key that is
        // absent means the insert is not there.
        if (serverKey || !keyFound) return keyFound ? StoredState::Stored : StoredState::NotStored;
        // The key is present, so the written values must match as well. If they do not, the row
        // may be another's or may have been changed by the server, which gives InDoubt.
        valueWhere(false, where, values, used);
        return count(where, values) > 0 ? StoredState::Stored : StoredState::InDoubt;
    }
    case UpdateKind::Modify:
    // Any kind other than Delete or Insert is handled as a modify.
    default: {
        keyWhere(false, where, values, used);
        valueWhere(false, where, values, used);
        if (count(where, values) > 0) return StoredState::Stored;
        // The old values get fresh lists and a fresh `used` set, because the first pass filled the
        // shared ones.
        QStringList oldWhere;
        QVariantList oldValues;
        QSet<QString> oldUsed;
        keyWhere(true, oldWhere, oldValues, oldUsed);
        valueWhere(true, oldWhere, oldValues, oldUsed);
        return count(oldWhere, oldValues) > 0 ? StoredState::NotStored : StoredState::InDoubt;
    }
    }
}
