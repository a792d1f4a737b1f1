#pragma once
// Reads the cells of an Excel 97-2003 workbook (.xls, BIFF) — the salary workbook and other
// sheets users bring in.
//
// Cell values (QVariant): integers as qlonglong, other numbers as double, text as QString,
// dates as QDate, date-times as QDateTime, times as QTime; an empty cell is an invalid
// QVariant. Rows and columns count from 0.
//
// freexl trusts the file (a damaged one can crash it), so the workbook is read in a limited
// child process (ReaderChild): a file the child cannot read is an XlsError "The file …
// could not be read", and the program goes on. A sheet larger than the format allows
// (65 536 rows, 256 columns) is an error.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class XlsReader {
public:
    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    void open(const QString& path);  // selects the first sheet; throws XlsError
    void close();
    bool isOpen() const { return m_open; }

    QStringList sheetNames() const { return m_sheets; }
    int sheetCount() const { return int(m_sheets.size()); }
    void selectSheet(int index);  // throws XlsError when out of range
    int currentSheet() const { return m_current; }

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    QVariant cell(int row, int column) const;  // invalid QVariant outside the sheet
    // Every row of the current sheet, each with columnCount() values.
    QList<QVariantList> rows() const;

private:
    void loadCells() const;

    bool m_open = false;
    QString m_path;
    QStringList m_sheets;
    QList<QPair<int, int>> m_sizes;  // rows and columns of each sheet; -1 when unreadable
    mutable bool m_loaded = false;
    mutable QHash<qint64, QVariant> m_cells;  // row * 65536 + column -> the cells that hold something
    int m_current = -1;
    int m_rows = 0;
    int m_columns = 0;
};
