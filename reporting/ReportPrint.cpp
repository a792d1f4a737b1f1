#include "reporting/ReportPrint.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/ui/DialogService.h"
#include "reporting/PrintStatusU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrintLogic.h"

#include <QCoreApplication>

namespace {

QStringList tenValues(const QStringList& values)
{
    QStringList ten = values.mid(0, 10);
    while (ten.size() < 10) ten << QString();
    return ten;
}

// Steps D, C and E of a print from code: the script first (it may prepare what the SQL
// reads), then the values into the SQL text, then the data into ReportDataSet.
void prepareFromCode(const QString& name, const QStringList& values)
{
    WriteReportParamFile(values);
    PrintingFromCode = true;
    SkipDateRangeDialog = true;
    TReportPrintLogic logic;
    logic.load(name);
    SkipDateRangeDialog = false;
    EnsureReportTemplate(name, logic.lastUpdate());
    ReportValues = values;
    RunReportScript(logic.script(), logic.scriptDfm());
    const QString sql = logic.sqlWithValues(values);
    auto data = std::make_unique<ClientDataSet>();
    data->setData(ReadReportData(sql, logic.storedSql()));
    ReportDataSet = std::move(data);
    PacketFile::saveDataSet(*ReportDataSet, ReportDataFile(QStringLiteral("report.cds")));
    LastReportName = name;
}

struct RBuilderScope {
    TRBuilderDM dm;
    RBuilderScope()
    {
        RBuilderDM = &dm;
        dm.ReportCDS.setData(ReportDataSet ? ReportDataSet->data() : DataPacket());
        dm.loadTemplate(ReportTempFile(QStringLiteral("ZNB-Report.RTM")));
    }
    ~RBuilderScope() { RBuilderDM = nullptr; }
};

}  // namespace

void PrintReportWithValues(const QString& Name, const QStringList& values)
{
    const QString name = ChooseReportTemplate(Name, true);
    if (name.isEmpty()) return;
    const QStringList ten = tenValues(values);
    struct Reset {
        ~Reset() { PrintingFromCode = false; }
    } reset;
    prepareFromCode(name, ten);
    ClosePrintStatus();
    RBuilderScope scope;
    scope.dm.preview();
}

void PrintReportToPrinterWithValues(const QString& Name, const QStringList& values, const QString& PrinterName)
{
    const QString name = ChooseReportTemplate(Name, true);
    if (name.isEmpty()) return;
    DialogService& dialogs = DialogService::instance();
    if (PrinterName.trimmed().isEmpty() && dialogs.askYesNo(QStringLiteral("No printer selected !\nAbort Print ?")))
        return;
    ClosePrintStatus();
    const QStringList ten = tenValues(values);
    struct Reset {
        ~Reset()
        {
            PrintingFromCode = false;
            ClosePrintStatus();
        }
    } reset;
    ShowPrintStatus(PrinterName);
    // The data step runs once: a retry repeats only the output, never the script or the
    // statement lines (they may insert rows).
    try {
        prepareFromCode(name, ten);
    } catch (const std::exception& e) {
        dialogs.showError(QStringLiteral("Error While Prepare Printing...!\n") + QString::fromUtf8(e.what()));
        return;
    }
    if (PrinterName == QLatin1String("QUEUE")) return;
    int failures = 0;
    for (;;) {
        try {
            RBuilderScope scope;
            scope.dm.printToPrinter(PrinterName);
            return;
        } catch (const std::exception& e) {
            if (++failures <= 3) {
                QCoreApplication::processEvents();
                continue;
            }
            failures = 0;
            dialogs.showError(QStringLiteral("Error While Prepare Printing...!\n") + QString::fromUtf8(e.what()));
            if (!dialogs.askYesNo(QStringLiteral("Reprint ?"))) return;
        }
    }
}

void PrintReportWithParam(const QString& Name, const QString& P1, const QString& P2, const QString& P3,
                          const QString& P4, const QString& P5, const QString& P6, const QString& P7, const QString& P8,
                          const QString& P9, const QString& P10)
{
    PrintReportWithValues(Name, {P1, P2, P3, P4, P5, P6, P7, P8, P9, P10});
}

void PrintReportToPrinterWithParam(const QString& Name, const QString& P1, const QString& P2, const QString& P3,
                                   const QString& P4, const QString& P5, const QString& P6, const QString& P7,
                                   const QString& P8, const QString& P9, const QString& P10, const QString& PrinterName)
{
    PrintReportToPrinterWithValues(Name, {P1, P2, P3, P4, P5, P6, P7, P8, P9, P10}, PrinterName);
}
