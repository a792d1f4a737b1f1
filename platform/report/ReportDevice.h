#pragma once
// Output devices. Every device takes finished pages one by one between
// startJob and endJob; all of them draw through PageRenderer.

#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/report/DrawCommand.h"
#include "platform/report/ReportModel.h"

class QPrinter;
class QPainter;

namespace report {

class TextLayerPdfWriter;

class ReportDevice {
public:
    virtual ~ReportDevice();
    virtual bool startJob(const PrinterSetup& setup) = 0;
    virtual bool drawPage(const ReportPage& page) = 0;
    virtual bool endJob() = 0;
    QString errorString() const { return m_error; }

    // startJob, every page, endJob.
    bool print(const QList<ReportPage>& pages, const PrinterSetup& setup);

protected:
    QString m_error;
};

// Keeps the pages as drawn, for tests and for the preview.
class RecordingDevice : public ReportDevice {
public:
    bool startJob(const PrinterSetup& setup) override;
    bool drawPage(const ReportPage& page) override;
    bool endJob() override;

    QList<ReportPage> pages;
    PrinterSetup setup;
    int jobs = 0;

    // Texts of one page (or of all pages with page = 0), in drawing order.
    QStringList texts(int page = 0) const;
    // The first text command of that component on that page, if any.
    const DrawCommand* find(const QString& component, int page = 1) const;
    QList<const DrawCommand*> findAll(const QString& component, int page = 0) const;
};

// Where a print on the PDF printer goes: "prints/<document>-<time>.pdf" in the data folder
// (a number is added when that name is taken).
QString PdfPrinterFileName(const QString& documentName);

// The device that prints on a printer by name. "Default" is resolved through PrinterList; the
// PDF printer writes PdfPrinterFileName(documentName), names the file in the status bar when
// the job ends, and puts it in `pdfFile`.
std::unique_ptr<ReportDevice> makePrinterDevice(const QString& printerName, int copies, const QString& documentName,
                                                QString* pdfFile = nullptr);

// PDF whose text layer reads back exactly as drawn (Thai marks included).
class PdfDevice : public ReportDevice {
public:
    explicit PdfDevice(QString fileName, int resolution = 600);
    ~PdfDevice() override;
    bool startJob(const PrinterSetup& setup) override;
    bool drawPage(const ReportPage& page) override;
    bool endJob() override;

private:
    QString m_fileName;
    int m_resolution;
    std::unique_ptr<TextLayerPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_first = true;
};

// One picture per page: "jpg.bmp" gives "jpg0001.bmp", "jpg0002.bmp" ...; the
// picture format follows the extension (bmp, jpg, png).
class ImageDevice : public ReportDevice {
public:
    explicit ImageDevice(QString fileName, double dpi = 96, int quality = 100);
    bool startJob(const PrinterSetup& setup) override;
    bool drawPage(const ReportPage& page) override;
    bool endJob() override;

    QString pageFileName(int page) const;
    static QImage renderPage(const ReportPage& page, double dpi, DeviceKind device = DeviceKind::File);

private:
    QString m_fileName;
    double m_dpi;
    int m_quality;
};

// The printer by name ("Default" or "" = the default printer), with copies.
class PrinterDevice : public ReportDevice {
public:
    // printer: an already configured printer to use (tests print to a file).
    explicit PrinterDevice(QString printerName = QStringLiteral("Default"), int copies = 1,
                           QPrinter* printer = nullptr);
    ~PrinterDevice() override;
    bool startJob(const PrinterSetup& setup) override;
    bool drawPage(const ReportPage& page) override;
    bool endJob() override;

private:
    QString m_name;
    int m_copies;
    QPrinter* m_printer;
    std::unique_ptr<QPrinter> m_own;
    std::unique_ptr<QPainter> m_painter;
    bool m_first = true;
};

// Our own archive of generated pages: the draw commands, readable back into the
// preview. Format: "RVPA", a version number, then the pages (QDataStream).
class PageArchive {
public:
    static QByteArray toBytes(const QList<ReportPage>& pages);
    static std::optional<QList<ReportPage>> fromBytes(const QByteArray& data, QString* error = nullptr);
    static bool write(const QString& fileName, const QList<ReportPage>& pages, QString* error = nullptr);
    static std::optional<QList<ReportPage>> read(const QString& fileName, QString* error = nullptr);
};

class ArchiveDevice : public ReportDevice {
public:
    explicit ArchiveDevice(QString fileName);
    bool startJob(const PrinterSetup& setup) override;
    bool drawPage(const ReportPage& page) override;
    bool endJob() override;

private:
    QString m_fileName;
    QList<ReportPage> m_pages;
};

}  // namespace report
