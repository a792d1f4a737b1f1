/*
 * Reads an .xls workbook without loading freexl in this process: every read runs the helper
 * through ReaderChild and turns its failure into an XlsError. open asks the helper for the sheet
 * list with each sheet's size, selectSheet checks and adopts one sheet's size, and the cells are
 * fetched only on the first cell() or rows() call after a selection, then cached in a hash until
 * the next selection or close.
 */
#include "platform/office/XlsReader.h"

#include "platform/office/FreexlBook.h"
#include "platform/office/ReaderChild.h"

#include <QFile>

namespace {

DataPacket runReader(const QString& path, const QStringList& args)
{
    try {
        return ReaderChild::run(path, args);
    } catch (const ReaderChildError& e) {
        // Only the message is kept; whether the reader refused the file or the child failed is not
        // passed on.
        throw XlsError(e.message());
    }
}

}  // namespace

XlsReader::~XlsReader() { close(); }

void XlsReader::open(const QString& path)
{
    close();
    if (!QFile::exists(path)) throw XlsError(QStringLiteral("File not found: %1").arg(path));
    // Each answer row describes one sheet: its name in field 0, row count in field 1, column count
    // in field 2.
    const DataPacket sheets = runReader(path, {QStringLiteral("xls-sheets"), path});
    for (int i = 0; i < sheets.rowCount(); ++i) {
        m_sheets << sheets.value(i, 0).toString();
        m_sizes << qMakePair(sheets.value(i, 1).toInt(), sheets.value(i, 2).toInt());
    }
    m_open = true;
    m_path = path;
    // With no sheets, m_current stays -1 and rows() returns an empty list.
    if (!m_sheets.isEmpty()) selectSheet(0);
}

void XlsReader::close()
{
    m_open = false;
    m_sheets.clear();
    m_sizes.clear();
    m_current = -1;
    m_rows = m_columns = 0;
    m_loaded = false;
    m_cells.clear();
}

void XlsReader::selectSheet(int index)
{
    if (!m_open) throw XlsError(QStringLiteral("No workbook is open"));
    if (index < 0 || index >= m_sheets.size())
        throw XlsError(QStringLiteral("Sheet %1 does not exist in %2").arg(index + 1).arg(m_path));
    const auto [rows, columns] = m_sizes[index];
    if (rows < 0 || columns < 0) throw XlsError(QStringLiteral("Cannot read sheet %1 of %2").arg(index + 1).arg(m_path));
    if (rows > FreexlBook::kMaxRows || columns > FreexlBook::kMaxColumns)
        throw XlsError(QStringLiteral("Sheet %1 of %2 is damaged: it claims %3 rows and %4 columns, an Excel 97-2003 "
                                      "sheet has at most %5 rows and %6 columns")
                           .arg(index + 1)
                           .arg(m_path)
                           .arg(rows)
                           .arg(columns)
                           .arg(FreexlBook::kMaxRows)
                           .arg(FreexlBook::kMaxColumns));
    m_current = index;
    m_rows = rows;
    m_columns = columns;
    m_loaded = false;
    m_cells.clear();
}

void XlsReader::loadCells() const
{
    if (m_loaded) return;
    const DataPacket p = runReader(m_path, {QStringLiteral("xls-read"), m_path, QString::number(m_current)});
    for (int i = 0; i < p.rowCount(); ++i) {
        const int r = p.value(i, 0).toInt(), c = p.value(i, 1).toInt();
        // Cells outside the size reported for the sheet are dropped, so rows() can index its grid
        // without bounds checks.
        if (r < 0 || c < 0 || r >= m_rows || c >= m_columns) continue;
        // Fields from 2 on each hold one kind of value; the first non-null one is the cell's
        // value, and a row whose fields are all null leaves the cell empty.
        for (int k = 2; k < p.fields.size(); ++k) {
            const QVariant v = p.value(i, k);
            if (!v.isNull()) {
                // With at most 256 columns, row * 65536 + column is unique; for example row 3,
                // column 5 gives 196613.
                m_cells.insert(qint64(r) * 65536 + c, v);
                break;
            }
        }
    }
    m_loaded = true;
}

QVariant XlsReader::cell(int row, int column) const
{
    if (!m_open || row < 0 || column < 0 || row >= m_rows || column >= m_columns) return {};
    loadCells();
    return m_cells.value(qint64(row) * 65536 + column);
}

QList<QVariantList> XlsReader::rows() const
{
    QList<QVariantList> out;
    if (!m_open || m_current < 0) return out;
    loadCells();
    out.reserve(m_rows);
    for (int r = 0; r < m_rows; ++r) out << QVariantList(m_columns);
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        out[int(it.key() / 65536)][int(it.key() % 65536)] = it.value();
    return out;
}
