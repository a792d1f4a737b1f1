#include "platform/office/XlsReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <freexl.h>

XlsReader::~XlsReader() { close(); }

void XlsReader::open(const QString& path)
{
    close();
    if (!QFile::exists(path)) throw XlsError(QStringLiteral("File not found: %1").arg(path));
    const QByteArray p = QFile::encodeName(path);
    const void* h = nullptr;
    const int rc = freexl_open(p.constData(), &h);
    if (rc != FREEXL_OK) {
        if (h) freexl_close(h);
        throw XlsError(QStringLiteral("%1 is not a readable Excel 97-2003 workbook (error %2)").arg(path).arg(rc));
    }
    m_handle = h;
    m_path = path;
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
            m_sheets << QString::fromUtf8(name);
        else
            m_sheets << QString();
    }
    if (!m_sheets.isEmpty()) selectSheet(0);
}

void XlsReader::close()
{
    if (m_handle) freexl_close(m_handle);
    m_handle = nullptr;
    m_sheets.clear();
    m_current = -1;
    m_rows = m_columns = 0;
}

void XlsReader::selectSheet(int index)
{
    if (!m_handle) throw XlsError(QStringLiteral("No workbook is open"));
    if (index < 0 || index >= m_sheets.size())
        throw XlsError(QStringLiteral("Sheet %1 does not exist in %2").arg(index + 1).arg(m_path));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK)
        throw XlsError(QStringLiteral("Cannot read sheet %1 of %2").arg(index + 1).arg(m_path));
    m_current = index;
    m_rows = int(qMin<unsigned int>(rows, 1048576));
    m_columns = cols;
}

QVariant XlsReader::cell(int row, int column) const
{
    if (!m_handle || row < 0 || column < 0 || row >= m_rows || column >= m_columns) return {};
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, unsigned(row), static_cast<unsigned short>(column), &v) != FREEXL_OK) return {};
    switch (v.type) {
    case FREEXL_CELL_INT:
        return qlonglong(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(v.value.text_value), u"yyyy-MM-dd HH:mm:ss");
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(v.value.text_value), u"HH:mm:ss");
    default:
        return {};
    }
}

QList<QVariantList> XlsReader::rows() const
{
    QList<QVariantList> out;
    out.reserve(m_rows);
    for (int r = 0; r < m_rows; ++r) {
        QVariantList row;
        row.reserve(m_columns);
        for (int c = 0; c < m_columns; ++c) row << cell(r, c);
        out << row;
    }
    return out;
}
