#pragma once
// The name a print goes out under (the PDF file, the spool job).
#include "platform/report/Report.h"

#include <QString>

// A template that leaves its print's document name at the default "Report" takes the stored
// report's name, so a queue card's file or spool job is told apart from an appointment card's.
inline void NameReportDocument(report::Report& report, const QString& reportName)
{
    QString& document = report.printerSetup().documentName;
    if (!reportName.trimmed().isEmpty() && (document.trimmed().isEmpty() || document == QLatin1String("Report")))
        document = reportName.trimmed();
}
