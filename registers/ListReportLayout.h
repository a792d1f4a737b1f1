#pragma once
// A plain list layout built in code (title, column captions, one detail line per row) in
// the report stream's text form, and its screen preview over a dataset: the print of lists
// that have no stored template of their own.
#include <QByteArray>
#include <QList>
#include <QString>

class ClientDataSet;

struct ListReportColumn {
    QString field;
    QString caption;
    int widthMm;
};

// Landscape A4; columns left to right in the given widths (millimetres).
QByteArray ListReportLayout(const QString& title, const QList<ListReportColumn>& columns);
// Shows the layout over the rows in the screen preview; throws DataError when the layout
// cannot be loaded.
void PreviewListReport(const QByteArray& layout, ClientDataSet& rows);
