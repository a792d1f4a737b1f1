/*
 * Holds the date range and filter for the requests this hospital sent, loads those requests from
 * the DW server, and writes a request's stored preview to a temporary file.
 */
#include "reporting/ReportCenterReceiveListLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportCenterData.h"

#include <QTemporaryFile>

void TReportCenterReceiveListLogic::resetDates()
{
    toDate = Clock::instance().today();
    fromDate = toDate.addDays(-30);
}

void TReportCenterReceiveListLogic::show()
{
    List.setData(GetDataSetDW(ReportCenterRequestListSql(false, fromDate, toDate, notYetSent)));
}

std::optional<QString> TReportCenterReceiveListLogic::storedPreviewFile(int reportMailId, const QString& kind) const
{
    // kind is spliced into the column name, so only xls, pdf and jpg are accepted.
    if (kind != QLatin1String("xls") && kind != QLatin1String("pdf") && kind != QLatin1String("jpg"))
        throw DataError(QStringLiteral("Unknown preview kind ") + kind);
    const DataPacket row = GetDataSetDW(QStringLiteral("select preview_") + kind +
                                        QStringLiteral(" from www_report_preview where report_mail_id = ") +
                                        QString::number(reportMailId));
    if (row.rowCount() < 1) return std::nullopt;
    const QByteArray bytes = row.value(0, 0).toByteArray();
    // A row with an empty value returns an empty name, which keeps it apart from the no-row case.
    if (bytes.isEmpty()) return QString();
    // A new file of the private temporary folder each time: never one another user could
    // have placed or could read.
    const QString suffix = kind == QLatin1String("xls") ? QStringLiteral("xlsx") : kind;
    // Example: kind xls gives a name ending in .xlsx, with the six X filled in by QTemporaryFile.
    // Auto-remove is off, so the file outlives this call for the opener.
    QTemporaryFile file(AppPaths::tempDir() + kind + QStringLiteral("XXXXXX.") + suffix);
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw DataError(QStringLiteral("Cannot write ") + file.fileName());
    return file.fileName();
}
