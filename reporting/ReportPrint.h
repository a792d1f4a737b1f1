#pragma once
// The print entries other windows call. Values are strings ("" for the parameters a caller
// does not need); dates as year-month-day.
#include <QString>
#include <QStringList>
#include <functional>

// Prints the named template into the modal screen preview.
void PrintReportWithParam(const QString& Name, const QString& P1 = {}, const QString& P2 = {}, const QString& P3 = {},
                          const QString& P4 = {}, const QString& P5 = {}, const QString& P6 = {},
                          const QString& P7 = {}, const QString& P8 = {}, const QString& P9 = {},
                          const QString& P10 = {});
// Prints on the named printer without dialogs; "QUEUE" prepares script and data but prints
// nothing. The data step runs once; a failing output is retried (three silent retries, then
// "Reprint ?").
void PrintReportToPrinterWithParam(const QString& Name, const QString& P1, const QString& P2, const QString& P3,
                                   const QString& P4, const QString& P5, const QString& P6, const QString& P7,
                                   const QString& P8, const QString& P9, const QString& P10,
                                   const QString& PrinterName);
// The same with the values as a list (at most ten).
void PrintReportWithValues(const QString& Name, const QStringList& values);
void PrintReportToPrinterWithValues(const QString& Name, const QStringList& values, const QString& PrinterName);

// Shows "Prepare to Print Report" for the template.
void ShowReportPrintDialog(const QString& Name);
