#pragma once
// A PDF paint device like QPdfWriter, whose text layer gives back the text that was drawn.
//
// Qt's PDF writer draws Thai right, but its text layer comes from the embedded font's
// glyph-to-character map alone: marks above and below the line that the font draws as
// shifted glyphs (reachable only through its shaping tables) have no character there, and
// SARA AM drawn as two glyphs reads back as two characters. Here every drawn text item is
// marked with the characters it stands for (a /Span with /ActualText around its glyphs), so
// text extraction and search read exactly what was drawn; the drawing itself is Qt's.

#include <QByteArray>
#include <QPageLayout>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <memory>

namespace report {

class TextLayerPdfEngine;

class TextLayerPdfWriter : public QPaintDevice {
public:
    explicit TextLayerPdfWriter(const QString& fileName);
    ~TextLayerPdfWriter() override;

    void setResolution(int dpi);
    int resolution() const;
    void setTitle(const QString& title);
    void setCreator(const QString& creator);
    // The layout of the next page (before painting starts, or before newPage()).
    void setPageLayout(const QPageLayout& layout);
    bool newPage();

    // The text items drawn between these two calls (by one QPainter::drawText without its own
    // clip) are clipped afterwards to `clip` (device pixels; none: left as drawn), each with a
    // clip of its own around it. QPainter's clip for text that overflows its box changes the
    // whole graphics state before the text and back after it, at several times the cost.
    // Only for an untransformed painter and text without decorations (these are drawn
    // outside the text items).
    void beginTextGroup();
    void endTextGroup(const QRectF* clip);

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<TextLayerPdfEngine> m_engine;
};

// The bytes the writer puts into the page by hand.
namespace pdftext {

// "/Span <</ActualText (...)>> BDC\n": the characters as a UTF-16BE text string, written as
// a literal string (two bytes a character rather than four hex digits: the page stream is
// compressed, and its size is what the writing costs). actualTextLength() is its exact
// length; actualTextStart() writes it into `out` and gives that length, or -1 (writing
// nothing) where `capacity` is less.
qsizetype actualTextLength(const QChar* chars, int count);
qsizetype actualTextStart(const QChar* chars, int count, char* out, qsizetype capacity);

struct Piece {
    qsizetype at;  // where in the bytes as they were before any piece went in
    const char* bytes;
    qsizetype size;
};
// Puts the pieces (in the order of their places) into `data`: one growth of the array and
// one move of each stretch between two places, rather than a move of everything behind each
// piece. Pieces out of order, outside the bytes or of a negative size are refused whole
// (false, `data` unchanged).
bool insertPieces(QByteArray& data, const Piece* pieces, int count);

// `v` with three decimals (a thousandth of a device pixel), at most kFixedMax bytes: `v` is
// held within 10^12 of 0, and a value that is no number is written as 0. Gives the end.
constexpr int kFixedMax = 18;
char* putFixed(char* out, qreal v);

}  // namespace pdftext

}  // namespace report
