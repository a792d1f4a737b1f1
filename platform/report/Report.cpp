/*
 * Holds a report template: the object tree, the ReportDefinition built from the chosen report
 * node, the bound pipelines, the handed parameters and the output settings. Loading finds where
 * the stream starts and reads the binary or text form. It then picks a report node and keeps the
 * bytes around the stream, the original bytes and a copy of the tree, so an unchanged template is
 * saved byte for byte. reloadLayout rebuilds the definition from m_node and reapplies handed
 * parameters. generate runs a fresh ReportGenerator; print picks a device from deviceType and goes
 * through printTo.
 */
#include "platform/report/Report.h"

#include <QFile>
#include <QSaveFile>

#include "platform/report/ReportPreview.h"
#include "platform/ui/Clock.h"

namespace report {

// The pipeline set exists before newReport builds the empty report's definition.
Report::Report() : m_pipelines(PipelineSet::standard()) { newReport(); }
Report::~Report() = default;

namespace {
bool isReportClass(const StreamObject& o, bool root)
{
    // TppChildReport counts only at the root, where a file holds a child report on its own. Class
    // names are compared case-insensitively.
    return o.className.compare(u"TppReport", Qt::CaseInsensitive) == 0 ||
           (root && o.className.compare(u"TppChildReport", Qt::CaseInsensitive) == 0);
}

// The reports of a file in file order: the root itself, or the report components a form or
// data module holds (a report's own subreports are part of it).
void findReports(StreamObject& o, bool root, QList<StreamObject*>& out)
{
    // The search stops at a report, so subreports nested inside it are never listed separately.
    if (isReportClass(o, root)) {
        out.append(&o);
        return;
    }
    for (auto& c : o.children) findReports(c, false, out);
}

// Where the stream starts: at the resource header or signature of the binary form, or at the
// first object of the text form.
qsizetype streamStart(const QByteArray& data)
{
    // Data that is already a binary stream starts at offset 0.
    if (ObjectStream::isBinary(data)) return 0;
    // Otherwise a binary signature may follow leading bytes, such as a resource header.
    qsizetype start = data.indexOf("TPF0");
    // Without a signature, the text form starts at whichever comes first, "object " or "inherited
    // ". The result is -1 when none is found.
    if (start < 0) {
        start = data.indexOf("object ");
        const qsizetype inherited = data.indexOf("inherited ");
        if (inherited >= 0 && (start < 0 || inherited < start)) start = inherited;
    }
    return start;
}
}  // namespace

// Clearing m_original means saveToBytes can never hand back a previous file's bytes.
void Report::newReport()
{
    m_tree = std::make_unique<StreamObject>(newReportTree());
    m_node = m_tree.get();
    m_prefix.clear();
    m_suffix.clear();
    m_textForm = false;
    // The empty report has no source file, so nothing is kept for a byte-for-byte save.
    m_original.clear();
    m_originalTree = StreamObject();
    reloadLayout();
}

void Report::reloadLayout()
{
    // The definition is rebuilt from scratch, then handed parameters are applied on top, so they
    // override the template's stored values.
    m_definition = std::make_unique<ReportDefinition>();
    m_definition->load(*m_node);
    for (const auto& [name, value] : m_handedParameters) m_definition->setParameter(name, value);
}

void Report::setParameter(const QString& name, const QVariant& value)
{
    // Names match case-insensitively. An existing entry is updated in place, otherwise a new one
    // is appended.
    for (auto& p : m_handedParameters)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            m_definition->setParameter(name, value);
            return;
        }
    m_handedParameters.append({name, value});
    m_definition->setParameter(name, value);
}

QStringList Report::reportNames(const QByteArray& data)
{
    const qsizetype start = streamStart(data);
    if (start < 0) return {};
    // tryRead signals failure by an empty result instead of throwing, so an unreadable file gives
    // an empty list.
    auto root = ObjectStream::tryRead(QByteArrayView(data).sliced(start));
    if (!root) return {};
    QList<StreamObject*> reports;
    findReports(*root, true, reports);
    QStringList names;
    for (StreamObject* r : reports) names.append(r->name);
    return names;
}

bool Report::loadFromBytes(const QByteArray& data, const QString& reportName)
{
    const qsizetype start = streamStart(data);
    if (start < 0) {
        m_error = QStringLiteral("Not a report template");
        return false;
    }
    const QByteArrayView stream = QByteArrayView(data).sliced(start);
    auto root = std::make_unique<StreamObject>();
    // used starts at the whole stream. readBinary narrows it to the bytes it consumed, and the
    // rest becomes the suffix; the text form keeps no suffix.
    qsizetype used = stream.size();
    const bool text = !ObjectStream::isBinary(stream);
    try {
        *root = text ? ObjectStream::readText(stream) : ObjectStream::readBinary(stream, &used);
    } catch (const StreamError& e) {
        m_error = QStringLiteral("Cannot read the report template: ") + e.message();
        return false;
    }
    QList<StreamObject*> reports;
    findReports(*root, true, reports);
    StreamObject* chosen = nullptr;
    // An empty name takes the first report in file order. Otherwise the names compare
    // case-insensitively.
    for (StreamObject* r : reports)
        if (reportName.isEmpty() || r->name.compare(reportName, Qt::CaseInsensitive) == 0) {
            chosen = r;
            break;
        }
    if (!chosen) {
        m_error = reportName.isEmpty()
                      ? QStringLiteral("The template holds no report (root class %1)").arg(root->className)
                      : QStringLiteral("The template holds no report named %1").arg(reportName);
        return false;
    }
    // The current template is replaced only after a successful read and match, so a failed load
    // leaves the previous report in place.
    m_tree = std::move(root);
    m_node = chosen;
    m_prefix = data.left(start);
    m_suffix = text ? QByteArray() : data.mid(start + used);
    m_textForm = text;
    m_original = data;
    m_originalTree = *m_tree;
    reloadLayout();
    m_error.clear();
    return true;
}

bool Report::loadFromFile(const QString& fileName, const QString& reportName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open ") + fileName;
        return false;
    }
    return loadFromBytes(f.readAll(), reportName);
}

QByteArray Report::saveToBytes(bool textForm)
{
    m_definition->save();
    // The original bytes are returned only when a file was read, the requested form matches the
    // form read, and the tree, after the definition is saved into it, still equals the tree read.
    if (!m_original.isEmpty() && textForm == m_textForm && *m_tree == m_originalTree) return m_original;
    // Text output keeps the prefix only if the template was read as text. A binary-read file
    // written as text loses its header bytes.
    if (textForm) {
        const QByteArray out = ObjectStream::writeText(*m_tree);
        return m_textForm ? m_prefix + out : out;
    }
    const QByteArray out = ObjectStream::writeBinary(*m_tree);
    // A template read as text gets no prefix or suffix in binary form. One read as binary is
    // wrapped in the bytes kept around its stream.
    return m_textForm ? out : m_prefix + out + m_suffix;
}

bool Report::saveToFile(const QString& fileName, bool textForm)
{
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves the old file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(saveToBytes(textForm)) < 0 || !f.commit()) {
        m_error = QStringLiteral("Cannot write ") + fileName;
        return false;
    }
    return true;
}

QList<ReportPage> Report::generate()
{
    // A valid printDateTime fixes the date and time variables. Otherwise the clock's current time
    // is used.
    const QDateTime when = printDateTime.isValid() ? printDateTime : Clock::instance().now();
    // Each run builds a new generator. The pages are stored so pages() and printTo use the last
    // result.
    ReportGenerator generator(*m_definition, m_pipelines, eventHandler, when);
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
    // The device name is compared after trimming and lowercasing, so " PDF " selects the PDF
    // device.
    const QString type = deviceType.trimmed().toLower();
    const PrinterSetup& setup = m_definition->printerSetup;
    if (type == u"screen") {
        generate();
        // The showPreview hook replaces the preview window when it is set.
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
    // This check comes before the file types are matched. An unknown device type without a file
    // name is therefore reported as a missing output file.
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
