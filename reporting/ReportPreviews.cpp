/*
 * Renders a report template three times over the same data, to a page archive, a PDF and page
 * images, then turns the first page image into a JPEG. It stores the three files into the
 * template's database row and saves that row as a packet file. printWith runs each print on a
 * fresh engine that is temporarily the global RBuilderDM. The archive and PDF steps throw on
 * failure, while the image step only warns. The JPEG path uses MulDiv and a fixed-point bilinear
 * resampler to shrink wide pages.
 */
#include "reporting/ReportPreviews.h"

#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/report/ReportDevice.h"
#include "platform/text/AppPaths.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrintLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdlib>
#include <optional>

namespace {

void printWith(ClientDataSet& data, const QString& templateFile, report::ReportDevice& device)
{
    // A fresh engine per output: the template's code keeps state between runs. It is the
    // program's report data module while it prints, as in every print, so that the
    // template's code can reload its pipelines (ChangeReportSQL, ChangeDBPipeLineLink<n>SQL).
    TRBuilderDM dm;
    // The global is restored by the Restore destructor on every exit, including the throws below,
    // so later prints never see a pointer to this destroyed local engine.
    TRBuilderDM* const previous = RBuilderDM;
    RBuilderDM = &dm;
    struct Restore {
        TRBuilderDM* previous;
        ~Restore() { RBuilderDM = previous; }
    } restore{previous};
    dm.bindMain(&data);
    dm.loadTemplate(templateFile);
    dm.ppReport.allowPrintToFile = true;
    dm.ppReport.showPrintDialog = false;
    dm.ppReport.modalPreview = false;
    if (!dm.ppReport.printTo(device)) {
        QString reason = device.errorString();
        if (reason.isEmpty()) reason = dm.ppReport.errorString();
        throw DataError(QStringLiteral("Printing failed: ") + reason);
    }
    // A file that goes to another hospital must be the report as it was meant: code that
    // could not run stops the output instead of leaving notes in a message memo.
    if (dm.code() && !dm.code()->problems().isEmpty())
        throw DataError(QStringLiteral("The report's code failed:\n") + dm.code()->problems().join(QLatin1Char('\n')));
}

std::optional<QByteArray> readWhole(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

}  // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    // The product is taken in 64 bits so a*b cannot overflow before the division; only the final
    // quotient is narrowed back to int.
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Round halves away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

void ResampleBitmap(const QImage& Source, QImage& Dest)
{
    const QImage src = Source.convertToFormat(QImage::Format_RGB888);
    if (Dest.format() != QImage::Format_RGB888) Dest = Dest.convertToFormat(QImage::Format_RGB888);
    const int sw = src.width(), sh = src.height(), dw = Dest.width(), dh = Dest.height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (sw == dw && sh == dh) {
        Dest = src.copy();
        return;
    }
    // Steps are source pixels per destination pixel in 16.16 fixed point. Example: sw=2, dw=4
    // gives MulDiv(1, 65536, 4)=16384, so sx runs 0, 16384, 32768, 49152: column 0 blended with
    // column 1 at fractions 0, 0.25, 0.5 and 0.75.
    const int xstep = MulDiv(sw - 1, 65536, dw);
    const int ystep = MulDiv(sh - 1, 65536, dh);
    int sy = 0;
    for (int y = 0; y < dh; ++y, sy += ystep) {
        // Rows and columns are kept inside the source: rounding of the steps may otherwise
        // reach one past the last.
        const int r = qMin(sy >> 16, sh - 1);
        const uchar* upper = src.constScanLine(r);
        const uchar* lower = src.constScanLine(r < sh - 1 ? r + 1 : r);
        const int fy = sy & 0xFFFF;
        const int wy1 = fy + 1;
        const int wy0 = 65536 - fy;
        uchar* out = Dest.scanLine(y);
        int sx = 0;
        for (int x = 0; x < dw; ++x, sx += xstep) {
            const int c = qMin(sx >> 16, sw - 1);
            const int c1 = qMin(c + 1, sw - 1);
            const int fx = sx & 0xFFFF;
            // Each row weight is split between the left and right columns by fx: the right share
            // is fx/65536 of it and the left gets the remainder, so the two add back to the row
            // weight.
            const int wTR = MulDiv(fx, wy0, 65536);
            const int wTL = wy0 - wTR;
            const int wBR = MulDiv(fx, wy1, 65536);
            const int wBL = wy1 - wBR;
            for (int k = 0; k < 3; ++k) {
                const long long v = static_cast<long long>(upper[3 * c + k]) * wTL +
                                    static_cast<long long>(upper[3 * c1 + k]) * wTR +
                                    static_cast<long long>(lower[3 * c + k]) * wBL +
                                    static_cast<long long>(lower[3 * c1 + k]) * wBR;
                // The weighted sum is shifted back by 16 bits and clamped to 255, the 8-bit
                // channel limit.
                out[3 * x + k] = static_cast<uchar>(qMin<long long>(v >> 16, 255));
            }
        }
    }
}

bool SaveBitmapAsJpeg(const QImage& Bitmap, const QString& Folder, const QString& FileName, int Quality)
{
    if (Bitmap.isNull()) return false;
    if (!QDir().mkpath(Folder)) return false;
    QImageWriter writer(QDir(Folder).filePath(FileName), "jpeg");
    writer.setQuality(Quality);
    return writer.write(Bitmap.convertToFormat(QImage::Format_RGB888));
}

bool ConvertBitmapToJpeg(const QString& FileName, int MaxWidth, const std::function<void(const QString&)>& warn)
{
    auto fail = [&] {
        if (warn) warn(QStringLiteral("Save jpeg fail"));
        return false;
    };
    QImage bitmap(FileName);
    if (bitmap.isNull()) return fail();
    const QFileInfo info(FileName);
    QString jpegName = info.fileName();
    // Only a ".bmp" suffix, in any case, is replaced: "page.BMP" becomes "page.jpg" while
    // "page.png" becomes "page.png.jpg".
    if (jpegName.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        jpegName.chop(4);
    jpegName += QStringLiteral(".jpg");
    const QString folder = info.absolutePath();
    if (MaxWidth > 0 && bitmap.width() > MaxWidth) {
        // Height keeps the aspect ratio and is at least 1. Example: a 1600x1000 page with MaxWidth
        // 800 becomes 800x500, as MulDiv(800, 1000, 1600)=500.
        QImage scaled(MaxWidth, qMax(1, MulDiv(MaxWidth, bitmap.height(), bitmap.width())), QImage::Format_RGB888);
        ResampleBitmap(bitmap, scaled);
        // The bitmap is put aside while the JPEG is written and put back when that fails.
        const QString aside = info.absoluteFilePath() + QStringLiteral(".$$$");
        QFile::remove(aside);
        // If the rename fails, the bitmap stays in place and the JPEG is still attempted; only a
        // successful move is undone after a failed write.
        const bool movedAside = QFile::rename(FileName, aside);
        if (SaveBitmapAsJpeg(scaled, folder, jpegName, 100)) {
            QFile::remove(aside);
            return true;
        }
        if (movedAside) QFile::rename(aside, FileName);
        return fail();
    }
    // Pages no wider than MaxWidth, or any page when MaxWidth is 0 or less, are saved at full size
    // and the bitmap file is kept.
    return SaveBitmapAsJpeg(bitmap, folder, jpegName, 100) ? true : fail();
}

QString ReportFileBaseName(const QString& name)
{
    QString out;
    for (const QChar ch : name) {
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch == u'*' || ch == u'?' || ch == u'"' || ch == u'<' ||
            ch == u'>' || ch == u'|' || ch.unicode() < 32)
            continue;
        out += ch;
    }
    out = out.trimmed();
    while (out.startsWith(u'.')) out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("report") : out;
}

ReportPreviewFiles RenderReportPreviews(ClientDataSet& data, const QString& templateFile, int maxJpegWidth,
                                        const std::function<void(const QString&)>& warn)
{
    ReportPreviewFiles files;
    const QString archive = ReportTempFile(QStringLiteral("Archive1000.rtm"));
    // Old outputs are removed first so a stale file from an earlier run is never returned as this
    // run's.
    QFile::remove(archive);
    {
        // Each device lives only inside its braces, so it is destroyed before the next step checks
        // or uses its file.
        report::ArchiveDevice device(archive);
        printWith(data, templateFile, device);
    }
    files.archive = archive;

    const QString pdf = ReportTempFile(QStringLiteral("pdf.pdf"));
    QFile::remove(pdf);
    {
        report::PdfDevice device(pdf);
        printWith(data, templateFile, device);
    }
    // A missing or zero-length PDF counts as failure even when the print reported success.
    if (!QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0)
        throw DataError(QStringLiteral("The PDF was not written: ") + pdf);
    files.pdf = pdf;

    const QString jpeg = ReportTempFile(QStringLiteral("jpg0001.jpg"));
    const QString firstPage = ReportTempFile(QStringLiteral("jpg0001.bmp"));
    QFile::remove(jpeg);
    QFile::remove(firstPage);
    try {
        report::ImageDevice device(ReportTempFile(QStringLiteral("jpg.bmp")));
        printWith(data, templateFile, device);
        // The image device is given "jpg.bmp" while the first page is looked for as "jpg0001.bmp";
        // files.jpeg is set only when that bitmap exists, converts, and the JPEG is found
        // afterwards.
        if (QFileInfo::exists(firstPage) && ConvertBitmapToJpeg(firstPage, maxJpegWidth, warn) &&
            QFileInfo::exists(jpeg))
            files.jpeg = jpeg;
    } catch (const std::exception& e) {
        // Any exception in the image step, from printing or conversion, becomes a warning, so the
        // archive and PDF are still returned.
        if (warn) warn(QString::fromUtf8(e.what()));
    }
    return files;
}

QString StoreTemplatePreviews(const QString& templateName, const ReportPreviewFiles& files)
{
    const QString sql = QStringLiteral("select * from reporttemplate where name = \"") + EscapeSQLString(templateName) +
                        QStringLiteral("\"");
    ClientDataSet row;
    row.setData(Kevra_GetDataSet(sql));
    // With no matching row nothing is updated, yet the empty row set is still saved to the packet
    // file below.
    if (row.recordCount() > 0) {
        row.first();
        row.edit();
        auto load = [&](const char* column, const QString& path) {
            if (row.fieldIndex(QString::fromLatin1(column)) < 0) return;
            if (const auto bytes = readWhole(path)) row.setValue(QString::fromLatin1(column), *bytes);
        };
        load("template_preview", files.archive);
        load("preview_pdf", files.pdf);
        load("preview_jpg", files.jpeg);
        row.post();
        // Applying only when changes were recorded avoids a round trip when no file could be read;
        // a positive result from Kevra_UpdateDelta is treated as failure, and on success the
        // change log is merged before the row set is saved.
        if (row.changeCount() > 0) {
            if (Kevra_UpdateDelta(row, sql) > 0)
                throw DataError(QStringLiteral("The previews of report ") + templateName +
                                QStringLiteral(" could not be stored"));
            row.mergeChangeLog();
        }
    }
    QDir dir(AppPaths::dataDir());
    if (!dir.mkpath(QStringLiteral("GenerateReport")))
        throw DataError(QStringLiteral("Cannot create the folder ") + dir.filePath(QStringLiteral("GenerateReport")));
    const QString path =
        dir.filePath(QStringLiteral("GenerateReport/") + ReportFileBaseName(templateName) + QStringLiteral(".cds"));
    BinaryPacketFile::saveDataSet(row, path);
    return path;
}
