/*
 * Ties a report to its datasets and sends it to the screen, a printer or a PDF file. The
 * constructor binds the main pipeline to ReportCDS and the ten link pipelines to their datasets.
 * loadTemplate reads a file, passes the current values in as parameters and attaches the
 * template's code as the event handler. preview, printToPrinter and printToPdf then run the report
 * and turn a failure into a DataError.
 */
#include "reporting/RBuilderDMU.h"

#include "platform/data/DataError.h"
#include "platform/report/ReportPreview.h"


// Static, so one hook serves every instance until it is cleared.
std::function<std::unique_ptr<report::ReportDevice>(const QString&)> TRBuilderDM::DeviceFactory;
std::function<void(report::Report&, const QList<report::ReportPage>&)> TRBuilderDM::PreviewHook;
QString TRBuilderDM::LastPdfPrint;

TRBuilderDM::TRBuilderDM()
{
    ppReport.bindDataSet(QStringLiteral("ppDBPipeline"), &ReportCDS).userName = QStringLiteral("DBPipeline");
    // Runs from 1 to 10 to match linkDataSet's 1-based numbering.
    for (int i = 1; i <= 10; ++i) {
        const QString name = QStringLiteral("DBPipeLineLink%1").arg(i);
        ppReport.bindDataSet(name, &linkDataSet(i)).userName = name;
    }
    ppReport.printerSetup().documentName = QStringLiteral("Report");
}

void TRBuilderDM::loadTemplate(const QString& fileName)
{
    // The handler is cleared before the old code object is freed, so the report never holds a
    // pointer to freed code, even if loading throws.
    ppReport.eventHandler = nullptr;
    m_code.reset();
    if (!ppReport.loadFromFile(fileName))
        throw DataError(QStringLiteral("Cannot read the report template: ") + ppReport.errorString());
    // The values of the print in progress reach the template's code as the report's
    // parameters, each under its item's description.
    for (qsizetype k = 0; k < ReportParamItems.size() && k < 10; ++k) {
        // The parameter name is the item's text before its first ':', trimmed; e.g. "Start: date"
        // gives "Start", with the value at the same index. Only the first ten items are used.
        const QString name = ReportParamItems[k].section(u':', 0, 0).trimmed();
        if (!name.isEmpty()) ppReport.setParameter(name, ReportValues.value(k));
    }
    m_code = std::make_unique<ReportCode>(ppReport);
    if (m_code->hasCode()) ppReport.eventHandler = m_code.get();
}

void TRBuilderDM::refreshCode()
{
    // A handler set by something other than this module's code is left in place.
    if (ppReport.eventHandler && ppReport.eventHandler != m_code.get()) return;
    ppReport.eventHandler = nullptr;
    m_code = std::make_unique<ReportCode>(ppReport);
    if (m_code->hasCode()) ppReport.eventHandler = m_code.get();
}

void TRBuilderDM::bindMain(ClientDataSet* dataSet)
{
    // A null dataset makes m_main fall back to ReportCDS.
    m_main = dataSet ? dataSet : &ReportCDS;
    ppReport.bindDataSet(QStringLiteral("ppDBPipeline"), dataSet).userName = QStringLiteral("DBPipeline");
}

void TRBuilderDM::preview()
{
    ppReport.deviceType = QStringLiteral("Screen");
    ppReport.allowPrintToFile = true;
    ppReport.showPrintDialog = true;
    ppReport.modalPreview = true;
    // The pages are copied so that the code-problem note is added without changing the generated
    // list.
    ppReport.showPreview = [this](report::Report& r, const QList<report::ReportPage>& generated) {
        QList<report::ReportPage> pages = generated;
        if (m_code) AddReportCodeNote(pages, m_code->problems());
        if (PreviewHook)
            PreviewHook(r, pages);
        else
            report::ReportPreview::show(r, pages);
    };
    if (!ppReport.print()) throw DataError(ppReport.errorString());
}

void TRBuilderDM::send(report::ReportDevice& device)
{
    if (!ppReport.printTo(device)) {
        QString reason = device.errorString();
        // The device's reason comes first, and the report's reason is used only when the device
        // gives none.
        if (reason.isEmpty()) reason = ppReport.errorString();
        throw DataError(QStringLiteral("Printing failed: ") + reason);
    }
}

void TRBuilderDM::printToPrinter(const QString& printerName)
{
    ppReport.printerSetup().printerName = printerName;
    ppReport.deviceType = QStringLiteral("Printer");
    std::unique_ptr<report::ReportDevice> device;
    // A factory that returns null falls through to the real printer device.
    if (DeviceFactory) device = DeviceFactory(printerName);
    if (!device) {
        QString pdfFile;
        device = report::makePrinterDevice(printerName, ppReport.printerSetup().copies,
                                           ppReport.printerSetup().documentName, &pdfFile);
        // LastPdfPrint changes only when the device reports a PDF file, so a print to a real
        // printer keeps the previous value.
        if (!pdfFile.isEmpty()) LastPdfPrint = pdfFile;
    }
    send(*device);
}

void TRBuilderDM::printToPdf(const QString& fileName)
{
    report::PdfDevice device(fileName);
    send(device);
}

void AddReportCodeNote(QList<report::ReportPage>& pages, const QStringList& problems)
{
    if (problems.isEmpty()) return;
    // An empty report still gets one blank page, so the note is shown.
    if (pages.isEmpty()) pages.append(report::ReportPage());
    report::DrawCommand note;
    note.kind = report::DrawKind::Text;
    note.component = QStringLiteral("ReportCodeProblems");
    note.text = problems.join(QLatin1Char('\n'));
    note.font.name = QStringLiteral("Tahoma");
    note.font.size = 8;
    note.font.color = Qt::red;
    note.wordWrap = true;
    note.transparent = false;
    note.color = QColor(255, 255, 224);
    const QSize paper = pages.first().paperSize;
    // Inset 3000 on each side, 4000 high per problem and capped at ten problems; e.g. 3 problems
    // give a height of 12000.
    note.rect = QRect(3000, 1000, paper.width() - 6000, 4000 * int(qMin<qsizetype>(problems.size(), 10)));
    pages.first().commands.append(note);
}
