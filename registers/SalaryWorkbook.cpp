/*
 * Reads the cells of a sheet from either a binary .xls workbook (through XlsReader) or a zipped
 * .xlsx workbook. The constructor detects the format from the file's first bytes and collects the
 * sheet names. For .xlsx it also maps each sheet to its zip entry through the workbook
 * relationships. rows() returns the chosen sheet as a grid of QVariants, parsing the .xlsx sheet
 * XML together with its shared strings. checkUsedRange() rejects a range over the cell limit
 * before memory is taken for it. Archive and XlsReader errors are thrown again as
 * SalaryWorkbookError.
 */
#include "registers/SalaryWorkbook.h"

#include "platform/archive/Archive.h"
#include "platform/office/XlsReader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {

// What a sheet or its shared strings may take unpacked, and the cells of a sheet's used
// range (rows times the widest row). A salary sheet is some hundreds of rows; the limits
// keep a damaged or hostile workbook from taking the workstation's memory.
constexpr qint64 kMaxPartBytes = 200LL << 20;
// Also bounds the number of shared strings.
constexpr qint64 kMaxCells = 2000000;
// The largest sheet Excel makes.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;  // XFD

// Returns the unpacked bytes of the zip entry called name, or an empty array when the workbook has
// no such entry; a missing shared-strings entry thus leaves the shared list empty. shownName only
// names the part in the too-large message.
QByteArray zipEntry(const QString& path, const QString& name, const QString& shownName)
{
    try {
        archive_io::ArchiveReader zip(path);
        archive_io::Entry e;
        while (zip.next(e)) {
            if (e.path != name) continue;
            QByteArray data;
            char buf[65536];
            for (qint64 n; (n = zip.read(buf, sizeof buf)) > 0;) {
                // The check comes before the append, so the buffer never holds more than
                // kMaxPartBytes.
                if (data.size() + n > kMaxPartBytes)
                    throw SalaryWorkbookError(QStringLiteral("%1 of %2 is larger than %3 MB unpacked: too large for a "
                                                             "salary workbook")
                                                  .arg(shownName, path)
                                                  .arg(kMaxPartBytes >> 20));
                // Grow by doubling, so a large part is not copied over and over.
                if (data.size() + n > data.capacity()) data.reserve(qMax(data.size() + n, 2 * data.capacity()));
                data.append(buf, n);
            }
            return data;
        }
    } catch (const archive_io::ArchiveError& e) {
        // Archive errors carry their message in the local 8-bit encoding.
        throw SalaryWorkbookError(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

// "BC12" -> 54 (0-based column); -1 when there are no letters, -2 when the letters name a
// column past XFD (the last one Excel has).
int columnOf(const QString& ref)
{
    // "BC12": B gives 2, C gives 2*26+3 = 55, and the digits stop the loop, so the result is 54.
    // "XFD" sums to 16384 and gives 16383. "XFE" gives 16385 and so -2, as does any fourth letter,
    // which also keeps col from overflowing. Lower-case letters count the same as capitals.
    int col = 0, letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z') break;
        if (++letters > 3) return -2;
        col = col * 26 + (u - 'A' + 1);
    }
    if (!letters) return -1;
    return col > kMaxColumns ? -2 : col - 1;
}

// 0 -> "A", 16383 -> "XFD".
QString columnName(int col)
{
    QString name;
    // Base 26 with no zero digit. For 16383, n = 16384 gives D, then n = 630 gives F, then n = 24
    // gives X, making "XFD"; for 0, n = 1 gives "A".
    for (int n = col + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString resolvePart(const QString& target)
{
    // A target that starts with "/" is taken from the zip root; any other is taken as relative to
    // xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    return QStringLiteral("xl/") + target;
}

}  // namespace

SalaryWorkbook::SalaryWorkbook(const QString& path) : m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw SalaryWorkbookError(QStringLiteral("Cannot open ") + path);
    const QByteArray magic = f.read(4);
    f.close();
    // A zip file starts with "PK"; anything else, including a file shorter than two bytes, goes to
    // XlsReader, and its failure becomes a SalaryWorkbookError.
    m_xlsx = magic.startsWith("PK");
    if (!m_xlsx) {
        try {
            XlsReader xls;
            xls.open(path);
            m_sheets = xls.sheetNames();
        } catch (const XlsError& e) {
            throw SalaryWorkbookError(e.message());
        }
        // For .xls, m_sheetParts stays empty, and rows() opens the file again with XlsReader on
        // each call.
        return;
    }
    QHash<QString, QString> targets;  // relationship id -> part
    QXmlStreamReader rels(zipEntry(path, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("The sheet list")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
            targets.insert(rels.attributes().value("Id").toString(),
                           resolvePart(rels.attributes().value("Target").toString()));
    }
    QXmlStreamReader wb(zipEntry(path, QStringLiteral("xl/workbook.xml"), QStringLiteral("The sheet list")));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet")) {
            m_sheets << wb.attributes().value("name").toString();
            QString id;
            for (const QXmlStreamAttribute& a : wb.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            m_sheetParts << targets.value(id);
        }
    }
    // Malformed workbook XML and a workbook with no sheet element are both reported as having no
    // sheet.
    if (wb.hasError() || m_sheets.isEmpty()) throw SalaryWorkbookError(QStringLiteral("No sheet in ") + path);
}

QList<QVariantList> SalaryWorkbook::rows(int sheet) const
{
    // The index is checked here, so both formats reject it the same way.
    if (sheet < 0 || sheet >= m_sheets.size()) throw SalaryWorkbookError(QStringLiteral("No such sheet"));
    if (m_xlsx) return xlsxRows(sheet);
    try {
        XlsReader xls;
        xls.open(m_path);
        xls.selectSheet(sheet);
        // The range is checked before xls.rows() builds the grid.
        checkUsedRange(sheet, xls.rowCount(), xls.columnCount());
        return xls.rows();
    } catch (const XlsError& e) {
        throw SalaryWorkbookError(e.message());
    }
}

QList<QVariantList> SalaryWorkbook::xlsxRows(int sheet) const
{
    QStringList shared;
    QXmlStreamReader ss(zipEntry(m_path, QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("The shared texts")));
    QString current;
    bool inItem = false;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (ss.isStartElement() && ss.name() == QLatin1String("t") && inItem) {
            // A rich-text item spreads its text over several t runs. They are joined into one
            // entry, so the indexes of later items stay right.
            current += ss.readElementText();
        } else if (ss.isEndElement() && ss.name() == QLatin1String("si")) {
            if (shared.size() >= kMaxCells)
                throw SalaryWorkbookError(QStringLiteral("The shared texts of %1 hold more than %2 texts: too large for "
                                                         "a salary workbook")
                                              .arg(m_path)
                                              .arg(kMaxCells));
            shared << current;
            inItem = false;
        }
    }

    QList<QVariantList> rows;
    int width = 0;
    const QString shown = QStringLiteral("Sheet \"%1\"").arg(m_sheets[sheet]);
    QXmlStreamReader x(zipEntry(m_path, m_sheetParts.value(sheet), shown));
    int rowIndex = -1;
    auto outside = [&](const QString& what) {
        return SalaryWorkbookError(QStringLiteral("%1 of %2 is damaged: %3 lies outside a worksheet (the last cell "
                                                  "is XFD1048576)")
                                       .arg(shown, m_path, what));
    };
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("row")) {
            const QString ref = x.attributes().value("r").toString();
            bool numbered = false;
            const qlonglong r = ref.toLongLong(&numbered);
            // The r attribute counts from 1; a missing or unparsable one means the row after the
            // previous one. Clamping to kMaxRows+1 before the int cast keeps a huge number from
            // wrapping: r = 5000000000 becomes index 1048576, which the next line rejects.
            rowIndex = numbered && r > 0 ? int(qMin<qlonglong>(r, kMaxRows + 1LL)) - 1 : rowIndex + 1;
            if (rowIndex >= kMaxRows) throw outside(QStringLiteral("row ") + ref);
            // Checked with the width so far, before the gap rows are appended, so a row number far
            // down the sheet cannot first allocate millions of empty rows.
            checkUsedRange(sheet, rowIndex + 1, width);
            while (rows.size() <= rowIndex) rows.append(QVariantList{});
        } else if (x.name() == QLatin1String("c") && rowIndex >= 0) {
            const QString type = x.attributes().value("t").toString();
            const QString ref = x.attributes().value("r").toString();
            int col = columnOf(ref);
            if (col == -2) throw outside(QStringLiteral("cell ") + ref);
            // A cell whose reference has no letters goes after the row's last cell.
            if (col < 0) col = int(rows[rowIndex].size());
            if (col >= kMaxColumns) throw outside(QStringLiteral("cell ") + columnName(col) + QString::number(rowIndex + 1));
            // Checks the width this cell would give before the row is padded out to col.
            checkUsedRange(sheet, int(rows.size()), qMax(width, col + 1));
            QString value;
            bool inline_ = false;
            // Reads the cell's children up to its end tag: v holds the value or a shared-string
            // index, and the t runs of an inline string are joined.
            while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("t")) {
                    value += x.readElementText();
                    inline_ = true;
                }
            }
            QVariant cell;
            // The types are handled as follows. "s" looks up the shared string, and an index past
            // the list gives an invalid cell. "str" and "inlineStr", or any t child, keep the
            // text. "b" gives 0 or 1. Anything else is a number: integer text becomes qlonglong
            // and other text becomes double. A cell with no value stays invalid.
            if (type == QLatin1String("s"))
                cell = shared.value(value.toInt());
            else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || inline_)
                cell = value;
            else if (type == QLatin1String("b"))
                cell = qlonglong(value.toInt());
            else if (!value.isEmpty()) {
                bool ok = false;
                const qlonglong i = value.toLongLong(&ok);
                cell = ok ? QVariant(i) : QVariant(value.toDouble());
            }
            QVariantList& row = rows[rowIndex];
            while (row.size() <= col) row.append(QVariant());
            row[col] = cell;
            // width tracks the widest row so far; it is used by the limit checks and by the final
            // padding.
            width = qMax(width, int(row.size()));
        }
    }
    if (x.hasError()) throw SalaryWorkbookError(QStringLiteral("%1 of %2 is damaged: %3").arg(shown, m_path, x.errorString()));
    // Padding every row to the widest one lets callers index any column of any row; checkUsedRange
    // has already bounded rows times width.
    for (QVariantList& row : rows)
        while (row.size() < width) row.append(QVariant());
    return rows;
}

void SalaryWorkbook::checkUsedRange(int sheet, int rows, int columns) const
{
    // The product is taken in 64 bits, so 1048576 rows by 16384 columns does not overflow. For
    // example, 3000 rows by 1000 columns gives 3000000 cells, reported as the range A1:ALL3000.
    if (qint64(rows) * columns <= kMaxCells) return;
    throw SalaryWorkbookError(QStringLiteral("Sheet \"%1\" of %2 uses the range A1:%3%4 (%5 cells); a salary sheet "
                                             "can have at most %6 cells. Clear what lies outside the salary table "
                                             "and save the workbook again.")
                                  .arg(m_sheets.value(sheet), m_path, columnName(columns - 1))
                                  .arg(rows)
                                  .arg(qint64(rows) * columns)
                                  .arg(kMaxCells));
}
