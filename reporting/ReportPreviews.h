#pragma once
// Previews of a printed template: the page archive, the PDF and a JPEG of the first page,
// stored into the template's `reporttemplate` row and, with the whole row, into a packet
// file "GenerateReport/<name>.cds" in the data folder. Also the page picture's conversion
// into a JPEG with bilinear down-scaling.
#include "platform/data/ClientDataSet.h"

#include <QImage>
#include <QString>
#include <functional>

// What one generation wrote (paths in the private temporary folder; empty when that output
// was not made).
struct ReportPreviewFiles {
    QString archive;  // "Archive1000.rtm"
    QString pdf;      // "pdf.pdf"
    QString jpeg;     // "jpg0001.jpg"
};

// Prints the template file `templateFile` over `data` to the page archive, the PDF and the
// page pictures; the first page becomes a JPEG at most `maxJpegWidth` pixels wide. The
// archive and the PDF are required (DataError when they fail); a failing JPEG conversion
// is reported through `warn` and leaves `jpeg` empty.
ReportPreviewFiles RenderReportPreviews(ClientDataSet& data, const QString& templateFile, int maxJpegWidth,
                                        const std::function<void(const QString&)>& warn);

// Loads the three files into the `reporttemplate` row of that name (each on its own; a
// missing file leaves its column as it was), applies it, and saves the row set as
// "GenerateReport/<file name>.cds" in the data folder. Returns that file's path.
// DataError when the row cannot be stored.
QString StoreTemplatePreviews(const QString& templateName, const ReportPreviewFiles& files);

// The template name as a file name: path separators, characters no file system takes and
// leading dots removed; "report" when nothing is left.
QString ReportFileBaseName(const QString& name);

// Writes "<file>.jpg" beside the bitmap file (".bmp" replaced by ".jpg"), scaled down to
// maxWidth when wider (the bitmap file is then removed once the JPEG is written; it stays
// when it was not scaled or the JPEG failed). False (after "Save jpeg fail" through `warn`)
// when the picture cannot be read or the JPEG cannot be written.
bool ConvertBitmapToJpeg(const QString& FileName, int MaxWidth,
                         const std::function<void(const QString&)>& warn = {});
// Creates the folder (with its parents) when missing and writes the picture as a JPEG of
// that quality. False when it cannot be written.
bool SaveBitmapAsJpeg(const QImage& Bitmap, const QString& Folder, const QString& FileName, int Quality);
// Draws Source into Dest's size by bilinear interpolation in 16.16 fixed point over 24-bit
// pixels. Both become 24-bit pictures. Reads only inside Source; an empty Source or Dest
// leaves Dest as it is (in 24 bits).
void ResampleBitmap(const QImage& Source, QImage& Dest);
// Windows' MulDiv: a * b / c rounded to the nearest (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);
