#include "reporting/ReportPrint.h"

#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"
#include "reporting/PrintStatusU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportDocumentName.h"
#include "reporting/ReportPrintLogic.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QStringList tenValues(const QStringList& values)
{
    QStringList ten = values.mid(0, 10);
    while (ten.size() < 10) ten << QString();
    return ten;
}

// "report.cds": the data of the last print from code, in the binary client-dataset form,
// rewritten at every print and read by nobody in the program. The dataset as loaded holds the
// packet's rows unchanged: the packet is written, without a pass over the dataset's records.
void SaveLastReportData(const DataPacket& data)
{
    RewriteScratchFile(ReportDataFile(QStringLiteral("report.cds")), BinaryPacketFile::toBinary(data));
}

// Steps D, C and E of a print from code: the script first (it may prepare what the SQL
// reads), then the values into the SQL text, then the data into ReportDataSet.
void prepareFromCode(const TReportPrintLogic& logic, const QStringList& values)
{
    const QString name = logic.name();
    WriteReportParamFile(values);
    PrintingFromCode = true;
    EnsureReportTemplate(name, logic.lastUpdate());
    ReportValues = values;
    PrintHospitalName = logic.hospitalName();
    RunReportScript(logic.script(), logic.scriptDfm());
    const QString stored = logic.storedSql();
    const QString sql = logic.sqlWithValues(stored, values);
    const DataPacket packet = ReadReportData(sql, stored);
    auto data = std::make_unique<ClientDataSet>();
    data->setData(packet);
    ReportDataSet = std::move(data);
    SaveLastReportData(packet);
    LastReportName = name;
}

struct RBuilderScope {
    TRBuilderDM dm;
    RBuilderScope()
    {
        RBuilderDM = &dm;
        dm.ReportCDS.setData(ReportDataSet ? ReportDataSet->data() : DataPacket());
        dm.loadTemplate(ReportTempFile(QStringLiteral("ZNB-Report.RTM")));
        NameReportDocument(dm.ppReport, LastReportName);
    }
    ~RBuilderScope() { RBuilderDM = nullptr; }
};

}  // namespace

void PrintReportWithValues(const QString& Name, const QStringList& values)
{
    TReportPrintLogic logic;
    if (!logic.choose(Name)) return;
    const QStringList ten = tenValues(values);
    struct Reset {
        ~Reset()
        {
            PrintingFromCode = false;
            PrintHospitalName.reset();
        }
    } reset;
    prepareFromCode(logic, ten);
    ClosePrintStatus();
    RBuilderScope scope;
    scope.dm.preview();
}

void PrintReportToPrinterWithValues(const QString& Name, const QStringList& values, const QString& PrinterName)
{
    TReportPrintLogic logic;
    if (!logic.choose(Name)) return;
    DialogService& dialogs = DialogService::instance();
    if (PrinterName.trimmed().isEmpty() && dialogs.askYesNo(QStringLiteral("No printer selected !\nAbort Print ?")))
        return;
    // "Default" where printers are installed but none is the default: the user picks the
    // printer once for this print, before the status balloon covers anything; a cancelled
    // choice prints nothing.
    QString printer = PrinterName;
    if (PrinterList::isDefault(PrinterName) && PrinterList::instance().resolveWithoutAsking(PrinterName).isEmpty()) {
        printer = PrinterList::instance().resolve(PrinterName);
        if (printer.isEmpty()) return;
    }
    ClosePrintStatus();
    const QStringList ten = tenValues(values);
    struct Reset {
        ~Reset()
        {
            PrintingFromCode = false;
            PrintHospitalName.reset();
            ClosePrintStatus();
        }
    } reset;
    ShowPrintStatus(printer);
    // The data step runs once: a retry repeats only the output, never the script or the
    // statement lines (they may insert rows).
    try {
        prepareFromCode(logic, ten);
    } catch (const std::exception& e) {
        ClosePrintStatus();
        dialogs.showError(QStringLiteral("Error While Prepare Printing...!\n") + QString::fromUtf8(e.what()));
        return;
    }
    if (printer == QLatin1String("QUEUE")) return;
    int failures = 0;
    for (;;) {
        try {
            RBuilderScope scope;
            scope.dm.printToPrinter(printer);
            return;
        } catch (const std::exception& e) {
            if (++failures <= 3) {
                QCoreApplication::processEvents();
                continue;
            }
            failures = 0;
            // The status balloon stays on top: it must not cover the questions (and a No
            // ends the job, so it goes for good).
            ClosePrintStatus();
            dialogs.showError(QStringLiteral("Error While Prepare Printing...!\n") + QString::fromUtf8(e.what()));
            if (!dialogs.askYesNo(QStringLiteral("Reprint ?"))) return;
            ShowPrintStatus(printer);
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
