/*
 * Wraps one freexl workbook handle, which is opened once by open() and closed by the destructor.
 * open() checks that the file exists, opens it and caches the sheet count. sheets() and cells()
 * both select a worksheet on that one shared handle before asking for its dimensions, so each call
 * leaves a different sheet active. cells() flattens a sheet into one row per readable cell, using
 * a fixed layout of eight fields. Only the field that matches the cell's kind is filled, and the
 * others keep their null values.
 */
#include "platform/office/FreexlBook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <freexl.h>

namespace {

// Builds a field definition from just a name and a type; every other member keeps its default.
FieldDef field(const char* name, FieldType type)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    return f;
}

}  // namespace

FreexlBook::~FreexlBook()
{
    if (m_handle) freexl_close(m_handle);
}

void FreexlBook::open(const QString& path)
{
    // Checking for the file first gives a plain "not found" message instead of a bare freexl error
    // code.
    if (!QFile::exists(path)) throw XlsError(QStringLiteral("File not found: %1").arg(path));
    const QByteArray p = QFile::encodeName(path);
    const void* h = nullptr;
    const int rc = freexl_open(p.constData(), &h);
    if (rc != FREEXL_OK) {
        // A partly opened handle is released before throwing. m_handle is set only after success,
        // so the destructor never closes a handle that failed to open.
        if (h) freexl_close(h);
        throw XlsError(QStringLiteral("%1 is not a readable Excel 97-2003 workbook (error %2)").arg(path).arg(rc));
    }
    m_handle = h;
    m_path = path;
    unsigned int count = 0;
    // If the count cannot be read, the book has zero sheets instead of failing. The clamp to 65535
    // keeps every index within the unsigned short that the worksheet calls take.
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    m_sheetCount = int(qMin(count, 65535u));
}

DataPacket FreexlBook::sheets() const
{
    DataPacket p;
    p.addField(field("name", FieldType::Memo));
    p.addField(field("rows", FieldType::Integer));
    p.addField(field("columns", FieldType::Integer));
    // When open() never succeeded, m_sheetCount is still 0, so no freexl call is made on a null
    // handle.
    for (int i = 0; i < m_sheetCount; ++i) {
        const char* name = nullptr;
        QString n;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
            n = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        const bool ok = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(i)) == FREEXL_OK &&
                        freexl_worksheet_dimensions(m_handle, &rows, &cols) == FREEXL_OK;
        // Rows are clamped to 2^30 so the int cannot turn negative. The name stays empty when its
        // lookup fails, while rows and columns become -1 only when selecting the sheet or reading
        // its size fails.
        p.rows.append(Row{n, ok ? int(qMin(rows, 1u << 30)) : -1, ok ? int(cols) : -1});
    }
    return p;
}

DataPacket FreexlBook::cells(int sheet) const
{
    unsigned int rows = 0;
    unsigned short cols = 0;
    // The index is range-checked before the handle is touched, and any failure names the sheet
    // counted from 1.
    if (sheet < 0 || sheet >= m_sheetCount ||
        freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK)
        throw XlsError(QStringLiteral("Cannot read sheet %1 of %2").arg(sheet + 1).arg(m_path));
    // Rejecting sizes past the format's limits caps the nested loop below at 65536 × 256 =
    // 16,777,216 cell lookups, so a damaged size claim cannot make it run longer.
    if (rows > unsigned(kMaxRows) || cols > kMaxColumns)
        throw XlsError(QStringLiteral("Sheet %1 of %2 is damaged: it claims %3 rows and %4 columns, an Excel 97-2003 "
                                      "sheet has at most %5 rows and %6 columns")
                           .arg(sheet + 1)
                           .arg(m_path)
                           .arg(rows)
                           .arg(cols)
                           .arg(kMaxRows)
                           .arg(kMaxColumns));
    DataPacket p;
    p.addField(field("row", FieldType::Integer));
    p.addField(field("col", FieldType::Integer));
    p.addField(field("int", FieldType::LargeInt));
    p.addField(field("float", FieldType::Float));
    p.addField(field("text", FieldType::Memo));
    p.addField(field("date", FieldType::Date));
    p.addField(field("time", FieldType::Time));
    p.addField(field("datetime", FieldType::DateTime));
    // Each row starts as a copy of this all-null row, so only the column for the cell's kind ends
    // up with a value.
    Row blank;
    for (const FieldDef& f : p.fields) blank << f.nullValue();
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // A cell that freexl cannot read is skipped, and the rest of the sheet is still read.
            if (freexl_get_cell_value(m_handle, r, static_cast<unsigned short>(c), &v) != FREEXL_OK) continue;
            Row row = blank;
            row[0] = int(r);
            row[1] = int(c);
            switch (v.type) {
            case FREEXL_CELL_INT:
                row[2] = qlonglong(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                row[3] = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                row[4] = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                // Date, time and date-time cells arrive as text. Text that fails to parse gives an
                // invalid value rather than an error.
                row[5] = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
                break;
            case FREEXL_CELL_TIME:
                row[6] = QTime::fromString(QString::fromLatin1(v.value.text_value), u"HH:mm:ss");
                break;
            case FREEXL_CELL_DATETIME:
                row[7] = QDateTime::fromString(QString::fromLatin1(v.value.text_value), u"yyyy-MM-dd HH:mm:ss");
                break;
            // Any other kind of cell, such as an empty one, is skipped without appending a row.
            default:
                continue;
            }
            p.rows.append(row);
        }
    }
    return p;
}
