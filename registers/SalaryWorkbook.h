#pragma once
// The cells of a salary workbook's sheets: Excel 97-2003 (.xls, through XlsReader) or
// Office Open XML (.xlsx, read from its sheet XML). Values as XlsReader gives them:
// numbers as qlonglong or double, text as QString, an empty cell as an invalid QVariant.
// A damaged or oversized workbook is an error naming the file and the sheet, never a
// crash or unbounded memory: a sheet's XML at most 200 MB unpacked, a used range at most
// 2 000 000 cells, cell references inside A1:XFD1048576.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

class SalaryWorkbookError : public std::runtime_error {
public:
    explicit SalaryWorkbookError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class SalaryWorkbook {
public:
    // Opens the workbook (by its content: a compound file is .xls, a zip .xlsx); throws
    // SalaryWorkbookError.
    explicit SalaryWorkbook(const QString& path);

    const QStringList& sheetNames() const { return m_sheets; }
    // Every row of the sheet, padded to the sheet's width; throws SalaryWorkbookError.
    QList<QVariantList> rows(int sheet) const;

private:
    QList<QVariantList> xlsxRows(int sheet) const;
    void checkUsedRange(int sheet, int rows, int columns) const;

    QString m_path;
    bool m_xlsx = false;
    QStringList m_sheets;
    QStringList m_sheetParts;  // .xlsx: the zip entry of each sheet
};
