/*
 * Turns look-up column entries into ColumnSpec values, one per result field, pairing entry i with
 * field i by position.
 */
#include "platform/ui/LookupColumns.h"

namespace {

// The n-th ":"-separated part; a missing one reads as one blank.
QString part(const QString& entry, int n)
{
    const QStringList parts = entry.split(QLatin1Char(':'));
    // For "Code:5", parts 2 and 3 read as " ", whose first letter matches neither C, R nor N, so
    // the column is left-aligned and shown.
    return n < parts.size() ? parts[n] : QStringLiteral(" ");
}

QChar firstLetter(const QString& text) { return text.isEmpty() ? QChar() : text[0]; }

}  // namespace

QList<ColumnSpec> LookupColumns(const QStringList& entries, const FieldList& fields)
{
    QList<ColumnSpec> columns;
    // An empty list returns no columns at all rather than one plain column per field.
    if (entries.isEmpty()) return columns;
    for (int i = 0; i < int(fields.size()); ++i) {
        ColumnSpec c;
        c.field = fields[i].name;
        if (i < entries.size()) {
            const QString& e = entries[i];
            c.caption = part(e, 0);
            c.widthChars = part(e, 1).trimmed().toInt();  // 0 (automatic) when not a number
            switch (firstLetter(part(e, 2)).unicode()) {
            case 'C':
                c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
                break;
            case 'R':
                c.alignment = Qt::AlignRight | Qt::AlignVCenter;
                break;
            default:
                break;  // 'L' and anything else: the default, left
            }
            c.visible = firstLetter(part(e, 3)) != QLatin1Char('N');
        }
        columns << c;
    }
    return columns;
}
