/*
 * Writes one or more tables into an .xlsx workbook through libxlsxwriter. The dataset and packet
 * overloads copy their fields and rows into an XlsxSheet and pass a one-sheet list to the list
 * overload. That overload first maps each requested column to a field index and checks the
 * worksheet limits, then creates the workbook with three shared number formats, writes the title
 * lines, header and rows of each sheet, and closes the workbook. writeCell picks each cell's Excel
 * type from the field type, or from the value's own type when the field's is unknown.
 */
#include "platform/office/XlsxExport.h"

#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <xlsxwriter.h>

namespace {

// The library's message is UTF-8 text and is decoded as such for the exception.
QString lxwMessage(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

struct Formats {
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* time = nullptr;
};

lxw_datetime toLxw(const QDate& d, const QTime& t)
{
    // Fields of an invalid date or time stay zero from this initialisation; milliseconds go into
    // the fractional seconds, so 12:30:05.250 gives sec 5.25.
    lxw_datetime r{};
    if (d.isValid()) {
        r.year = d.year();
        r.month = d.month();
        r.day = d.day();
    }
    if (t.isValid()) {
        r.hour = t.hour();
        r.min = t.minute();
        r.sec = t.second() + t.msec() / 1000.0;
    }
    return r;
}

// Writes one cell; returns the library's result.
lxw_error writeCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const FieldDef& field, const QVariant& v,
                    const Formats& fmt)
{
    // Both an invalid QVariant and a typed null leave the cell empty, and this counts as success.
    if (!v.isValid() || v.isNull()) return LXW_NO_ERROR;
    auto text = [&](const QString& s) {
        // Text is cut to MaxCellText QChars before encoding, so the limit counts UTF-16 units, not
        // bytes.
        const QByteArray utf8 = s.left(XlsxExport::MaxCellText).toUtf8();
        return worksheet_write_string(ws, row, col, utf8.constData(), nullptr);
    };
    // Excel counts days from 1900; earlier dates are written as text.
    auto date = [&](const QDate& d, const QTime& t, lxw_format* f, const char* textFormat) {
        // Example: 15/3/1850 in a date field is written as the string "15/3/1850", and in a
        // date-time field with no time as "15/3/1850 0:00:00".
        if (d.isValid() && d.year() < 1900)
            return text(QDateTime(d, t.isValid() ? t : QTime(0, 0)).toString(QLatin1String(textFormat)));
        lxw_datetime dt = toLxw(d, t);
        return worksheet_write_datetime(ws, row, col, &dt, f);
    };
    FieldType type = field.type;
    // Integer, unsigned and floating types all become Float and are written as numbers; any type
    // not listed, QString included, is written as text.
    if (type == FieldType::Unknown) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            type = FieldType::Float;
            break;
        case QMetaType::Bool:
            type = FieldType::Boolean;
            break;
        case QMetaType::QDate:
            type = FieldType::Date;
            break;
        case QMetaType::QDateTime:
            type = FieldType::DateTime;
            break;
        case QMetaType::QTime:
            type = FieldType::Time;
            break;
        case QMetaType::QByteArray:
            type = FieldType::Blob;
            break;
        default:
            type = FieldType::String;
            break;
        }
    }
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Decimal: {
        bool ok = false;
        // A value that does not convert to a double, such as the text "abc" in a numeric field, is
        // written as text instead.
        const double d = v.toDouble(&ok);
        return ok ? worksheet_write_number(ws, row, col, d, nullptr) : text(v.toString());
    }
    case FieldType::Boolean:
        return worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
    case FieldType::Date: {
        // A date field holding a QDateTime keeps only its date.
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? date(d, QTime(), fmt.date, "d/M/yyyy") : text(v.toString());
    }
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? date(dt.date(), dt.time(), fmt.dateTime, "d/M/yyyy H:mm:ss") : text(v.toString());
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        if (!t.isValid()) return text(v.toString());
        // No date goes in, so year, month and day stay zero and only the time of day is set.
        lxw_datetime dt = toLxw(QDate(), t);
        return worksheet_write_datetime(ws, row, col, &dt, fmt.time);
    }
    case FieldType::Bytes:
    case FieldType::Blob:
        // Binary fields write nothing and report success, leaving the cell empty.
        return LXW_NO_ERROR;
    default:
        return text(v.toString());
    }
}

}  // namespace

XlsxSheet XlsxSheet::fromPacket(const DataPacket& packet)
{
    XlsxSheet s;
    s.fields = packet.fields;
    s.rows = packet.rows;
    return s;
}

XlsxSheet XlsxSheet::fromDataSet(const ClientDataSet& ds)
{
    XlsxSheet s;
    s.fields = ds.fields();
    const int n = ds.recordCount();
    s.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        Row row;
        row.reserve(s.fields.size());
        for (int c = 0; c < s.fields.size(); ++c) row << ds.valueAt(r, c);
        s.rows << row;
    }
    return s;
}

void XlsxExport::write(const QString& path, const ClientDataSet& ds, const QList<XlsxColumn>& columns)
{
    XlsxSheet s = XlsxSheet::fromDataSet(ds);
    s.columns = columns;
    write(path, QList<XlsxSheet>{s});
}

void XlsxExport::write(const QString& path, const DataPacket& packet, const QList<XlsxColumn>& columns)
{
    XlsxSheet s = XlsxSheet::fromPacket(packet);
    s.columns = columns;
    write(path, QList<XlsxSheet>{s});
}

void XlsxExport::write(const QString& path, const QList<XlsxSheet>& sheets)
{
    // Resolve every column before anything is written, so a wrong name leaves no file behind.
    QList<QList<int>> indexes;
    for (const XlsxSheet& s : sheets) {
        QList<int> idx;
        if (s.columns.isEmpty()) {
            for (int i = 0; i < s.fields.size(); ++i) idx << i;
        } else {
            for (const XlsxColumn& c : s.columns) {
                int found = -1;
                for (int i = 0; i < s.fields.size() && found < 0; ++i)
                    if (s.fields[i].name.compare(c.field, Qt::CaseInsensitive) == 0) found = i;
                if (found < 0) throw XlsxError(QStringLiteral("Field '%1' not found").arg(c.field));
                idx << found;
            }
        }
        // 16384 columns and 1048576 rows are the .xlsx worksheet limits; the row count adds the
        // title lines and the header row, so 3 title lines leave room for 1048572 records.
        if (idx.size() > 16384) throw XlsxError(QStringLiteral("Too many columns for a worksheet"));
        if (s.rows.size() + s.titleLines.size() + 1 > 1048576)
            throw XlsxError(QStringLiteral("Too many rows for a worksheet"));
        indexes << idx;
    }

    const QByteArray file = path.toUtf8();
    // The path is handed over as UTF-8 bytes; the library builds the file only when the workbook
    // is closed.
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) throw XlsxError(QStringLiteral("Cannot create %1").arg(path));
    Formats fmt;
    // The three formats belong to the workbook and are shared by every sheet; writeCell uses them
    // only for dates, date-times and times.
    fmt.date = workbook_add_format(wb);
    format_set_num_format(fmt.date, "d/m/yyyy");
    fmt.dateTime = workbook_add_format(wb);
    format_set_num_format(fmt.dateTime, "d/m/yyyy h:mm:ss");
    fmt.time = workbook_add_format(wb);
    format_set_num_format(fmt.time, "h:mm:ss");

    QString failure;
    for (int si = 0; si < sheets.size() && failure.isEmpty(); ++si) {
        const XlsxSheet& s = sheets[si];
        const QByteArray name = s.name.toUtf8();
        if (!s.name.isEmpty()) {
            const lxw_error e = workbook_validate_sheet_name(wb, name.constData());
            if (e != LXW_NO_ERROR) {
                failure = QStringLiteral("Invalid sheet name \"%1\": %2").arg(s.name, lxwMessage(e));
                break;
            }
        }
        // A null name lets the library pick the next default sheet name.
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            failure = QStringLiteral("Cannot add sheet \"%1\"").arg(s.name);
            break;
        }
        lxw_row_t row = 0;
        for (const QString& line : s.titleLines) {
            const QByteArray utf8 = line.left(MaxCellText).toUtf8();
            worksheet_write_string(ws, row++, 0, utf8.constData(), nullptr);
        }
        const QList<int>& idx = indexes[si];
        for (int c = 0; c < idx.size(); ++c) {
            const QString caption =
                s.columns.isEmpty() || s.columns[c].caption.isEmpty() ? s.fields[idx[c]].name : s.columns[c].caption;
            const QByteArray utf8 = caption.left(MaxCellText).toUtf8();
            worksheet_write_string(ws, row, lxw_col_t(c), utf8.constData(), nullptr);
        }
        ++row;
        for (const Row& r : s.rows) {
            for (int c = 0; c < idx.size(); ++c) {
                const int f = idx[c];
                const lxw_error e =
                    writeCell(ws, row, lxw_col_t(c), s.fields[f], f < r.size() ? r[f] : QVariant(), fmt);
                if (e != LXW_NO_ERROR) {
                    // row counts from zero, so row + 1 is the row number Excel shows, title lines
                    // and header included.
                    failure = QStringLiteral("Cannot write row %1, field %2: %3")
                                  .arg(row + 1)
                                  .arg(s.fields[f].name, lxwMessage(e));
                    break;
                }
            }
            if (!failure.isEmpty()) break;
            ++row;
        }
    }
    // The workbook is closed even after a failure so its memory is released; the write failure is
    // reported in preference to any close error.
    const lxw_error closed = workbook_close(wb);
    if (!failure.isEmpty()) throw XlsxError(failure);
    if (closed != LXW_NO_ERROR) throw XlsxError(QStringLiteral("Cannot write %1: %2").arg(path, lxwMessage(closed)));
}
