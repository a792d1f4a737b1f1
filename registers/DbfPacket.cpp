/*
 * Reads a whole dBase table into a DataPacket. Each file field except type '0' becomes a packet
 * field with a mapped type, and then every record is copied row by row. DbfTable errors are
 * rethrown as DataError with the same message.
 */
#include "registers/DbfPacket.h"

#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"

#include <QList>

namespace {

FieldType packetType(const DbfField& f)
{
    switch (f.type) {
    case 'N':
    case 'F':
        // Numeric fields map by decimals: N with 0 decimals becomes LargeInt, and N with 2 becomes
        // Float.
        return f.decimals == 0 ? FieldType::LargeInt : FieldType::Float;
    case 'I':
        return FieldType::Integer;
    case 'B':
    case 'Y':
        return FieldType::Float;
    case 'D':
        return FieldType::Date;
    case 'T':
        return FieldType::DateTime;
    case 'L':
        return FieldType::Boolean;
    case 'M':
        return FieldType::Memo;
    // Any other type letter, such as 'C', becomes String.
    default:
        return FieldType::String;
    }
}

}  // namespace

DataPacket ReadDbfPacket(const QString& path, bool upperCaseNames)
{
    DataPacket p;
    try {
        DbfTable t;
        t.open(path, true);
        // Holds the file indices of the kept fields, so each row reads the same fields in the same
        // order as the packet's definitions.
        QList<int> columns;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const DbfField& f = t.fields()[i];
            if (f.type == '0') continue;  // FoxPro's hidden null flags
            FieldDef def;
            def.name = upperCaseNames ? f.name.toUpper() : f.name;
            def.type = packetType(f);
            def.size = f.length;
            p.addField(def);
            columns << i;
        }
        for (t.first(); !t.eof(); t.next()) {
            Row row;
            row.reserve(columns.size());
            for (int i : columns) row << t.value(i);
            p.rows.append(row);
        }
    } catch (const DbfError& e) {
        throw DataError(e.message());
    }
    return p;
}
