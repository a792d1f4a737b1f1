#pragma once
// The report-engine data module: the report, its main pipeline over ReportCDS and the ten
// linked pipelines over their own datasets, and the three outputs a print uses (screen
// preview, printer, PDF file). One instance lives for one output.
// Its controller is TReportPrintLogic (reporting/ReportPrintLogic.h).
#include "reporting/ReportPrintLogic.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDevice.h"
#include "platform/ui/PrinterList.h"
#include "reporting/ReportCode.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

// The printer name that prints into a PDF file in the data folder's "prints" folder, for
// workstations without a printer.
inline const QString PdfPrinterName = QStringLiteral("Ravelle PDF");  // PrinterList::PdfPrinter

class TRBuilderDM {
public:
    TRBuilderDM();
    TRBuilderDM(const TRBuilderDM&) = delete;
    TRBuilderDM& operator=(const TRBuilderDM&) = delete;

    report::Report ppReport;
    ClientDataSet ReportCDS;
    std::array<ClientDataSet, 10> DBPipeLineLinkCDS;
    // 1-based, as templates name them: DBPipeLineLinkCDS1 ... DBPipeLineLinkCDS10.
    ClientDataSet& linkDataSet(int i) { return DBPipeLineLinkCDS.at(size_t(i - 1)); }

    // Loads the template file and its code; DataError with the engine's reason when it cannot
    // be read.
    void loadTemplate(const QString& fileName);
    // The template's code (null before loadTemplate).
    ReportCode* code() { return m_code.get(); }
    // Binds the template's code to the report's layout again after the layout was rebuilt (the
    // layout designer edits it); a handler someone else set stays.
    void refreshCode();
    // Binds the main pipeline to another dataset than ReportCDS (the dialog's reportcds).
    void bindMain(ClientDataSet* dataSet);
    // The dataset the main pipeline reads (ReportCDS unless bindMain chose another):
    // ChangeReportSQL reloads it.
    ClientDataSet& mainDataSet() { return *m_main; }

    // The modal screen preview (or the preview hook).
    void preview();
    // Prints on that printer without dialogs; PdfPrinterName writes a PDF file instead.
    // DataError when the device fails.
    void printToPrinter(const QString& printerName);
    // Writes the pages as a PDF file.
    void printToPdf(const QString& fileName);

    // The device for a printer name; tests put a failing or recording device here.
    static std::function<std::unique_ptr<report::ReportDevice>(const QString& printerName)> DeviceFactory;
    // The screen preview; tests record the pages here instead of showing a window.
    static std::function<void(report::Report&, const QList<report::ReportPage>&)> PreviewHook;
    // The file the last PDF-printer print went to.
    static QString LastPdfPrint;

private:
    void send(report::ReportDevice& device);
    std::unique_ptr<ReportCode> m_code;
    ClientDataSet* m_main = &ReportCDS;
};

// What the template's code could not run, as a red note on top of the first page (screen
// output: never silent where the user looks).
void AddReportCodeNote(QList<report::ReportPage>& pages, const QStringList& problems);

using report::PdfPrinterFileName;
