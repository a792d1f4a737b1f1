#include "platform/report/Report.h"

#include <QFile>
#include <QSaveFile>

#include "platform/report/ReportPreview.h"
#include "platform/ui/Clock.h"

namespace report {

Report::Report() : m_pipelines(PipelineSet::standard()) { newReport(); }
Report::~Report() = default;

void Report::newReport()
{
    m_tree = std::make_unique<StreamObject>(newReportTree());
    reloadLayout();
}

void Report::reloadLayout()
{
    m_definition = std::make_unique<ReportDefinition>();
    m_definition->load(*m_tree);
}

bool Report::loadFromBytes(const QByteArray& data)
{
    // Some writers put a header before the stream: start at its signature or at
    // the first "object" of the text form.
    qsizetype start = data.indexOf("TPF0");
    if (start < 0) {
        start = data.indexOf("object ");
        const qsizetype inherited = data.indexOf("inherited ");
        if (inherited >= 0 && (start < 0 || inherited < start)) start = inherited;
    }
    if (start < 0) {
        m_error = QStringLiteral("Not a report template");
        return false;
    }
    QString err;
    auto root = ObjectStream::tryRead(QByteArrayView(data).sliced(start), &err);
    if (!root) {
        m_error = QStringLiteral("Cannot read the report template: ") + err;
        return false;
    }
    if (root->className.compare(u"TppReport", Qt::CaseInsensitive) != 0 &&
        root->className.compare(u"TppChildReport", Qt::CaseInsensitive) != 0) {
        // A data module holding the report: use the first report inside.
        std::function<StreamObject*(StreamObject&)> findReport = [&](StreamObject& o) -> StreamObject* {
            for (auto& c : o.children) {
                if (c.className.compare(u"TppReport", Qt::CaseInsensitive) == 0) return &c;
                if (StreamObject* r = findReport(c)) return r;
            }
            return nullptr;
        };
        StreamObject* inner = findReport(*root);
        if (!inner) {
            m_error = QStringLiteral("The template holds no report (root class %1)").arg(root->className);
            return false;
        }
        StreamObject copy = *inner;
        root = std::move(copy);
    }
    m_tree = std::make_unique<StreamObject>(std::move(*root));
    reloadLayout();
    m_error.clear();
    return true;
}

bool Report::loadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open ") + fileName;
        return false;
    }
    return loadFromBytes(f.readAll());
}

QByteArray Report::saveToBytes(bool textForm)
{
    m_definition->save();
    return textForm ? ObjectStream::writeText(*m_tree) : ObjectStream::writeBinary(*m_tree);
}

bool Report::saveToFile(const QString& fileName, bool textForm)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(saveToBytes(textForm)) < 0 || !f.commit()) {
        m_error = QStringLiteral("Cannot write ") + fileName;
        return false;
    }
    return true;
}

QList<ReportPage> Report::generate()
{
    const QDateTime when = printDateTime.isValid() ? printDateTime : Clock::instance().now();
    ReportGenerator generator(*m_definition, m_pipelines, events, when);
    m_pages = generator.run();
    return m_pages;
}

bool Report::printTo(ReportDevice& device)
{
    generate();
    if (!device.print(m_pages, m_definition->printerSetup)) {
        m_error = device.errorString();
        return false;
    }
    return true;
}

bool Report::print()
{
    const QString type = deviceType.trimmed().toLower();
    const PrinterSetup& setup = m_definition->printerSetup;
    if (type == u"screen") {
        generate();
        if (showPreview)
            showPreview(*this, m_pages);
        else
            ReportPreview::show(*this, m_pages);
        return true;
    }
    if (type == u"printer") {
        PrinterDevice device(setup.printerName, setup.copies);
        return printTo(device);
    }
    if (textFileName.isEmpty()) {
        m_error = QStringLiteral("No output file for device ") + deviceType;
        return false;
    }
    if (type == u"pdf") {
        PdfDevice device(textFileName);
        return printTo(device);
    }
    if (type == u"archivefile" || type == u"archive") {
        ArchiveDevice device(textFileName);
        return printTo(device);
    }
    if (type == u"graphicfile" || type == u"jpeg" || type == u"jpg" || type == u"bmp") {
        ImageDevice device(textFileName, graphicDpi);
        return printTo(device);
    }
    m_error = QStringLiteral("Unknown output device ") + deviceType;
    return false;
}

}  // namespace report
