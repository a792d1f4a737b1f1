/*
 * Sends a report's finished pages to an output: an in-memory recording, a PDF file, one picture
 * file per page, a system printer, or a page archive file. Each device is driven by print in the
 * order startJob, drawPage for every page, endJob, and print stops at the first step that returns
 * false. The PDF and printer devices set the page layout before each page, begin their painter on
 * the first page and call newPage for later ones, then hand the drawing to PageRenderer.
 * PageArchive stores pages with QDataStream behind a four-byte marker and a version.
 * makePrinterDevice chooses the PDF device or a system printer from a printer name.
 */
#include "platform/report/ReportDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include "platform/report/PageRenderer.h"
#include "platform/report/TextLayerPdfWriter.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/StatusNotice.h"

namespace report {

namespace {
// Sizes are in thousandths of a millimetre: a paperSize of 297000 x 210000 becomes 210 x 297 mm.
// FuzzyMatch lets a size close to a standard paper be taken as that paper.
QPageSize pageSizeOf(const ReportPage& page)
{
    // Paper as portrait plus an orientation, so printers pick the right tray.
    const QSize s = page.paperSize;
    const QSizeF mm(qMin(s.width(), s.height()) / 1000.0, qMax(s.width(), s.height()) / 1000.0);
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}
// Only a page wider than tall is landscape; a square page counts as portrait.
QPageLayout::Orientation orientationOf(const ReportPage& page)
{
    return page.paperSize.width() > page.paperSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}
}  // namespace

ReportDevice::~ReportDevice() = default;

// When a page fails, endJob is not called and the remaining pages are not drawn.
bool ReportDevice::print(const QList<ReportPage>& pages, const PrinterSetup& setup)
{
    if (!startJob(setup)) return false;
    for (const ReportPage& p : pages)
        if (!drawPage(p)) return false;
    return endJob();
}

// ---------------------------------------------------------------- recording

bool RecordingDevice::startJob(const PrinterSetup& s)
{
    // Each job replaces what the previous one recorded; jobs counts the jobs started.
    setup = s;
    pages.clear();
    ++jobs;
    return true;
}

bool RecordingDevice::drawPage(const ReportPage& page)
{
    pages.append(page);
    return true;
}

bool RecordingDevice::endJob() { return true; }

// Page 0 means every page. Only Text and RotatedText commands are collected, in page order and
// then command order.
QStringList RecordingDevice::texts(int page) const
{
    QStringList out;
    for (const ReportPage& p : pages)
        if (page == 0 || p.number == page)
            for (const DrawCommand& c : p.commands)
                if (c.kind == DrawKind::Text || c.kind == DrawKind::RotatedText) out.append(c.text);
    return out;
}

// Returns the first command on that page whose component matches the name ignoring case. Unlike
// texts and findAll, page 0 matches only a page numbered 0. The pointer points into pages, so it
// is valid only until pages changes.
const DrawCommand* RecordingDevice::find(const QString& component, int page) const
{
    for (const ReportPage& p : pages)
        if (p.number == page)
            for (const DrawCommand& c : p.commands)
                if (c.component.compare(component, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QList<const DrawCommand*> RecordingDevice::findAll(const QString& component, int page) const
{
    QList<const DrawCommand*> out;
    for (const ReportPage& p : pages)
        if (page == 0 || p.number == page)
            for (const DrawCommand& c : p.commands)
                if (c.component.compare(component, Qt::CaseInsensitive) == 0) out.append(&c);
    return out;
}

// ---------------------------------------------------------------- PDF

PdfDevice::PdfDevice(QString fileName, int resolution) : m_fileName(std::move(fileName)), m_resolution(resolution) {}
PdfDevice::~PdfDevice() = default;

// A new writer is made for each job; m_first marks that no page has begun yet.
bool PdfDevice::startJob(const PrinterSetup& setup)
{
    m_writer = std::make_unique<TextLayerPdfWriter>(m_fileName);
    m_writer->setResolution(m_resolution);
    m_writer->setTitle(setup.documentName);
    m_writer->setCreator(QStringLiteral("Ravelle"));
    m_first = true;
    return true;
}

// The layout is set before begin or newPage so that the page being started takes this page's size
// and orientation.
bool PdfDevice::drawPage(const ReportPage& page)
{
    m_writer->setPageLayout(QPageLayout(pageSizeOf(page), orientationOf(page), QMarginsF()));
    if (m_first) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_error = QStringLiteral("Cannot write the PDF file ") + m_fileName;
            return false;
        }
        m_first = false;
    } else if (!m_writer->newPage()) {
        m_error = QStringLiteral("Cannot add a page to ") + m_fileName;
        return false;
    }
    PageRenderer(*m_painter, m_resolution, DeviceKind::File).render(page);
    return true;
}

// m_first still true means no page was drawn. Success is judged by whether the file exists once
// the painter has ended and the writer is gone.
bool PdfDevice::endJob()
{
    if (m_first) {
        // A report without pages still gives a valid (empty) document.
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_error = QStringLiteral("Cannot write the PDF file ") + m_fileName;
            return false;
        }
    }
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    return QFileInfo::exists(m_fileName);
}

// ---------------------------------------------------------------- pictures

ImageDevice::ImageDevice(QString fileName, double dpi, int quality)
    : m_fileName(std::move(fileName))
    , m_dpi(dpi)
    , m_quality(quality)
{}

bool ImageDevice::startJob(const PrinterSetup&) { return true; }
bool ImageDevice::endJob() { return true; }

// For example, "out/report.png" and page 3 give "out/report0003.png". A name without a suffix gets
// "bmp". Numbers are padded to four digits, and pages above 9999 simply get more digits.
QString ImageDevice::pageFileName(int page) const
{
    const QFileInfo fi(m_fileName);
    const QString suffix = fi.suffix().isEmpty() ? QStringLiteral("bmp") : fi.suffix();
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral("%1").arg(page, 4, 10, QChar(u'0')) + u'.' +
                             suffix);
}

// Pixels = thousandths of a mm / 25400 * dpi: 210000 x 297000 at 96 dpi gives 794 x 1123. The dots
// per metre are dpi / 0.0254, which is 3780 for 96. The fill is needed because a new QImage's
// pixels are uninitialised.
QImage ImageDevice::renderPage(const ReportPage& page, double dpi, DeviceKind device)
{
    const QSize px(qRound(page.paperSize.width() * dpi / 25400.0), qRound(page.paperSize.height() * dpi / 25400.0));
    QImage img(px, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PageRenderer(p, dpi, device).render(page);
    p.end();
    return img;
}

// The folder is created first. The null format lets save pick the format from the file's suffix,
// and m_quality is passed through unchanged.
bool ImageDevice::drawPage(const ReportPage& page)
{
    const QImage img = renderPage(page, m_dpi);
    const QString name = pageFileName(page.number);
    QDir().mkpath(QFileInfo(name).absolutePath());
    if (!img.save(name, nullptr, m_quality)) {
        m_error = QStringLiteral("Cannot write the picture ") + name;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- printer

PrinterDevice::PrinterDevice(QString printerName, int copies, QPrinter* printer)
    : m_name(std::move(printerName))
    , m_copies(qMax(1, copies))
    , m_printer(printer)
{}

PrinterDevice::~PrinterDevice() = default;

// A QPrinter given to the constructor is used as it is, with no name check. Otherwise an owned
// high-resolution printer is created and the name must resolve to a listed system printer. Copies
// were already raised to at least 1 in the constructor.
bool PrinterDevice::startJob(const PrinterSetup& setup)
{
    if (!m_printer) {
        m_own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_own.get();
        const QString name = m_name.trimmed();
        // makePrinterDevice has asked what "Default" stands for; an empty name is a choice
        // the user cancelled.
        if (name.isEmpty()) {
            m_error = QStringLiteral("No printer was chosen");
            return false;
        }
        const QString resolved = PrinterList::instance().resolve(name);
        if (PrinterList::isPdfPrinter(resolved) ||
            !PrinterList::instance().names().contains(resolved, Qt::CaseInsensitive)) {
            // The PDF printer is no system printer: makePrinterDevice gives its own device.
            m_error = QStringLiteral("Printer not found: ") + resolved;
            return false;
        }
        m_printer->setPrinterName(resolved);
    }
    m_printer->setCopyCount(m_copies);
    m_printer->setDocName(setup.documentName);
    m_printer->setFullPage(true);
    m_first = true;
    return true;
}

// Same order as PdfDevice::drawPage. Passing the printer's resolution lets PageRenderer map page
// coordinates to the printer's device units.
bool PrinterDevice::drawPage(const ReportPage& page)
{
    m_printer->setPageLayout(QPageLayout(pageSizeOf(page), orientationOf(page), QMarginsF()));
    if (m_first) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer)) {
            m_error = QStringLiteral("Cannot start printing on ") + m_printer->printerName();
            return false;
        }
        m_first = false;
    } else if (!m_printer->newPage()) {
        m_error = QStringLiteral("Cannot add a page on ") + m_printer->printerName();
        return false;
    }
    // The printer's own unprintable margin is outside our coordinates: full page.
    PageRenderer(*m_painter, m_printer->resolution(), DeviceKind::Printer).render(page);
    return true;
}

// The painter exists only if a page was begun, so a job with no pages sends nothing to the
// printer.
bool PrinterDevice::endJob()
{
    if (m_painter) m_painter->end();
    m_painter.reset();
    return true;
}

// ---------------------------------------------------------------- archive

namespace {
// The marker and version are written first; fromBytes rejects any other marker or version.
constexpr char kMagic[] = "RVPA";
constexpr qint32 kArchiveVersion = 1;
}  // namespace

QByteArray PageArchive::toBytes(const QList<ReportPage>& pages)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The stream version is fixed so that the bytes of Qt types do not change with the Qt version
    // that writes or reads them.
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(kMagic, 4);
    out << kArchiveVersion << qint32(pages.size());
    for (const ReportPage& p : pages) out << p;
    return data;
}

// Checks run in order: the marker, an exact version match, a count from 0 to 1,000,000, then the
// stream status after each page. The error text is set only when a pointer is given.
std::optional<QList<ReportPage>> PageArchive::fromBytes(const QByteArray& data, QString* error)
{
    auto fail = [&](const QString& msg) -> std::optional<QList<ReportPage>> {
        if (error) *error = msg;
        return std::nullopt;
    };
    if (!data.startsWith(kMagic)) return fail(QStringLiteral("Not a page archive"));
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    in.skipRawData(4);
    qint32 version = 0, count = 0;
    in >> version >> count;
    if (version != kArchiveVersion) return fail(QStringLiteral("Unsupported page archive version %1").arg(version));
    // A negative or huge count from a damaged header is rejected before any page is read.
    if (count < 0 || count > 1'000'000) return fail(QStringLiteral("Damaged page archive"));
    QList<ReportPage> pages;
    for (qint32 i = 0; i < count; ++i) {
        ReportPage p;
        in >> p;
        if (in.status() != QDataStream::Ok) return fail(QStringLiteral("Damaged page archive"));
        pages.append(std::move(p));
    }
    return pages;
}

bool PageArchive::write(const QString& fileName, const QList<ReportPage>& pages, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(toBytes(pages)) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("Cannot write ") + fileName;
        return false;
    }
    return true;
}

std::optional<QList<ReportPage>> PageArchive::read(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read ") + fileName;
        return std::nullopt;
    }
    return fromBytes(f.readAll(), error);
}

ArchiveDevice::ArchiveDevice(QString fileName) : m_fileName(std::move(fileName)) {}

// Pages are gathered in memory and written as one file by endJob, whose failure message goes into
// m_error.
bool ArchiveDevice::startJob(const PrinterSetup&)
{
    m_pages.clear();
    return true;
}

bool ArchiveDevice::drawPage(const ReportPage& page)
{
    m_pages.append(page);
    return true;
}

bool ArchiveDevice::endJob() { return PageArchive::write(m_fileName, m_pages, &m_error); }

// ---------------------------------------------------------------- printer by name

namespace {
// The PDF printer's device: says in the status bar where the file went.
class PdfPrinterDevice : public PdfDevice {
public:
    // The base class is built first from a copy of the name, so moving the name into m_file
    // afterwards is safe.
    explicit PdfPrinterDevice(QString fileName) : PdfDevice(fileName), m_file(std::move(fileName)) {}
    bool endJob() override
    {
        const bool ok = PdfDevice::endJob();
        // The status notice, naming the PDF printer and the file, appears only when the file was
        // written.
        if (ok) StatusNotice::show(QStringLiteral("พิมพ์ลง %1 แล้ว: %2").arg(PrinterList::PdfPrinter, m_file));
        return ok;
    }

private:
    QString m_file;
};
}  // namespace

// Builds a fresh file under the prints folder of the data directory, creating the folder if
// needed. For example, "Sales Q1/2" becomes "Sales_Q1_2". An empty name becomes "Report". The
// stamp goes down to milliseconds, and an existing file gets -2, -3 and so on appended.
QString PdfPrinterFileName(const QString& documentName)
{
    QDir dir(AppPaths::dataDir());
    dir.mkpath(QStringLiteral("prints"));
    QString base = documentName;
    for (QChar& c : base)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) c = QLatin1Char('_');
    if (base.isEmpty()) base = QStringLiteral("Report");
    const QString stamp = Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QString name = dir.filePath(QStringLiteral("prints/%1-%2.pdf").arg(base, stamp));
    for (int n = 2; QFile::exists(name); ++n)
        name = dir.filePath(QStringLiteral("prints/%1-%2-%3.pdf").arg(base, stamp).arg(n));
    return name;
}

// The name is resolved once. The PDF printer gets a new file name, reported through pdfFile when
// given, and ignores copies. Any other name goes to PrinterDevice, which checks that the printer
// exists in startJob.
std::unique_ptr<ReportDevice> makePrinterDevice(const QString& printerName, int copies, const QString& documentName,
                                                QString* pdfFile)
{
    const QString resolved = PrinterList::instance().resolve(printerName);
    if (PrinterList::isPdfPrinter(resolved)) {
        const QString file = PdfPrinterFileName(documentName);
        if (pdfFile) *pdfFile = file;
        return std::make_unique<PdfPrinterDevice>(file);
    }
    return std::make_unique<PrinterDevice>(resolved, copies);
}

}  // namespace report
