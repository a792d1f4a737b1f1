#pragma once
// Writes datasets to an Excel workbook (.xlsx): the dataset export behind the lists' and
// the report print dialog's "Excel" outputs.
//
// One sheet per dataset: optional title lines in column A, then a header row of captions,
// then one row per record in the dataset's view order. Cells are typed: numbers as numbers,
// booleans as booleans, dates and date-times as Excel dates ("d/m/yyyy", "d/m/yyyy h:mm:ss"),
// times as times, text as text; NULL leaves the cell empty; binary columns stay empty.
// Text longer than Excel's cell limit (32767 characters) is cut to it.
#include "platform/data/DataPacket.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class ClientDataSet;

class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct XlsxColumn {
    QString field;    // field name (case-insensitive)
    QString caption;  // header text; empty = the field name
};

struct XlsxSheet {
    QString name;  // empty = "Sheet1", "Sheet2", ... (at most 31 characters, no []:*?/\)
    FieldList fields;
    QList<Row> rows;
    QList<XlsxColumn> columns;  // the columns to write in this order; empty = every field
    QStringList titleLines;     // written one per row in column A above the header

    static XlsxSheet fromPacket(const DataPacket& packet);
    static XlsxSheet fromDataSet(const ClientDataSet& dataSet);  // its view: order, filter
};

class XlsxExport {
public:
    // Writes (replaces) the workbook. Throws XlsxError (unknown column, bad sheet name,
    // file not writable).
    static void write(const QString& path, const QList<XlsxSheet>& sheets);
    static void write(const QString& path, const ClientDataSet& dataSet, const QList<XlsxColumn>& columns = {});
    static void write(const QString& path, const DataPacket& packet, const QList<XlsxColumn>& columns = {});

    static constexpr int MaxCellText = 32767;
};
