#pragma once
// The change log of a client dataset, as the resolver applies it: inserted rows (new
// values), deleted rows (old values) and modified rows (old and new values, with the
// fields that changed marked). Rows stand in the order the changes were made.
#include "platform/data/DataPacket.h"

#include <QList>

enum class UpdateKind { Insert, Modify, Delete };

struct DeltaRow {
    UpdateKind kind = UpdateKind::Insert;
    Row oldValues;        // Modify, Delete: values as loaded (empty for Insert)
    Row newValues;        // Insert, Modify: values as posted (empty for Delete)
    QList<bool> changed;  // Modify: per field, whether the new value differs

    // The value a key or WHERE clause uses: old for Modify/Delete, new for Insert.
    const QVariant& keyValue(int field) const
    {
        return kind == UpdateKind::Insert ? newValues[field] : oldValues[field];
    }
    // The value to write: new for Insert/Modify (null for Delete).
    QVariant newValue(int field) const { return kind == UpdateKind::Delete ? QVariant() : newValues.value(field); }
    bool isChanged(int field) const
    {
        return kind == UpdateKind::Insert || (kind == UpdateKind::Modify && changed.value(field));
    }
    bool operator==(const DeltaRow&) const = default;
};

class Delta {
public:
    FieldList fields;
    QList<DeltaRow> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    int count() const { return int(rows.size()); }
    int indexOf(const QString& name) const;
    bool operator==(const Delta&) const = default;
};
