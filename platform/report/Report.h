#pragma once
// A report ready to print: its template (object tree and layout), its data
// pipelines bound to client datasets, the hooks for the template's code and the
// output settings. The print module creates one per output.
//
//   report::Report r;
//   r.loadFromBytes(templateBlob);                  // binary "TPF0" or text form
//   r.bindDataSet("ppDBPipeline", &reportCds);      // or "DBPipeline", "DBPipeLineLink3" ...
//   r.deviceType = "PDF"; r.textFileName = tmp + "pdf.pdf";
//   if (!r.print()) showError(r.errorString());

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

#include "platform/report/DataPipeline.h"
#include "platform/report/ReportDevice.h"
#include "platform/report/ReportGenerator.h"
#include "platform/report/ReportModel.h"

class QWidget;

namespace report {

class Report {
public:
    Report();
    ~Report();

    // ---- template
    // Reads a stored template (binary or text form; bytes before and after the stream are
    // kept and written back around it). A file that holds several reports (a form or data
    // module with report components) loads the one named `reportName`, or the first one.
    // False and the reason in errorString() when unreadable.
    bool loadFromBytes(const QByteArray& data, const QString& reportName = {});
    bool loadFromFile(const QString& fileName, const QString& reportName = {});
    // The names of the reports a stored file holds, in file order (empty when unreadable).
    static QStringList reportNames(const QByteArray& data);
    // Writes the layout back into the tree and returns the whole file: an untouched template
    // gives back the bytes it was read from, in either form (binary form unless text).
    QByteArray saveToBytes(bool textForm = false);
    bool saveToFile(const QString& fileName, bool textForm = false);
    // An empty report: A4, header, detail and footer bands.
    void newReport();
    // Rebuilds the layout after the tree has been changed structurally.
    void reloadLayout();
    void clear() { newReport(); }

    StreamObject& tree() { return *m_node; }      // the report's object
    StreamObject& fileRoot() { return *m_tree; }  // the file's root (the report, or what holds it)
    ReportDefinition& definition() { return *m_definition; }
    PrinterSetup& printerSetup() { return m_definition->printerSetup; }

    // ---- data
    PipelineSet& pipelines() { return m_pipelines; }
    DataPipeline& bindDataSet(const QString& pipelineName, ClientDataSet* dataSet)
    {
        return m_pipelines.bind(pipelineName, dataSet);
    }

    // Hands the report a parameter value for this print (Report.Parameters['name'] in its
    // code); it replaces the template's stored value, is kept when the layout is rebuilt and
    // is never written to the template.
    void setParameter(const QString& name, const QVariant& value);

    // The template's code, run for band and component events (none: nothing runs).
    ReportEventHandler* eventHandler = nullptr;

    // ---- output
    // "Screen" (preview), "Printer", "PDF", "ArchiveFile", "GraphicFile" (or "JPEG").
    QString deviceType = QStringLiteral("Screen");
    QString textFileName;  // the file of PDF, archive and picture output
    bool modalPreview = true;
    bool showPrintDialog = false;  // the preview's print button asks for the printer
    bool allowPrintToFile = true;
    double graphicDpi = 96;
    // Time shown by date and time system variables; invalid = the clock's now.
    QDateTime printDateTime;
    // The preview's parent window.
    QWidget* previewParent = nullptr;

    // Lays the report out with the bound data.
    QList<ReportPage> generate();
    // generate() and send the pages to the device chosen by deviceType.
    bool print();
    // generate() and send the pages to a given device.
    bool printTo(ReportDevice& device);
    const QList<ReportPage>& pages() const { return m_pages; }
    QString errorString() const { return m_error; }

    // Screen output, replaceable for tests (a preview window otherwise).
    std::function<void(Report&, const QList<ReportPage>&)> showPreview;

private:
    std::unique_ptr<StreamObject> m_tree;
    StreamObject* m_node = nullptr;  // the loaded report inside m_tree
    QByteArray m_prefix, m_suffix;   // bytes around the stream, kept for writing back
    bool m_textForm = false;         // the form the template was read in
    // The bytes read and the tree they gave: saved in the same form and still the same tree,
    // the template is written back as it was read (a text form in its own spelling too).
    QByteArray m_original;
    StreamObject m_originalTree;
    std::unique_ptr<ReportDefinition> m_definition;
    PipelineSet m_pipelines;
    QList<ReportPage> m_pages;
    QString m_error;
    QList<QPair<QString, QVariant>> m_handedParameters;
};

}  // namespace report
