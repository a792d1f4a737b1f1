// Drawing of the two draw commands of BuilderControls.
#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "platform/report/BuilderControls.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ThaiFontMap.h"

using namespace report;

// Insets the component by half the pen width on each side and takes one more pixel off the far
// edges, so the ruled lines fit inside the component. With a 100 x 40 box and a 3-pixel pen, half
// is 1: the box starts one pixel in and measures 97 x 37.
QRect TDrawSimpleGrid::boxFor(const QRect& c, int penWidthPx)
{
    const int half = penWidthPx / 2;
    const int left = half;
    const int top = half;
    const int right = c.width() + half - 2 * half - 1;
    const int bottom = c.height() + half - 2 * half - 1;
    return QRect(c.x() + left, c.y() + top, right - left, bottom - top);
}

TDrawSimpleGrid::Geometry TDrawSimpleGrid::geometry(DeviceKind device) const
{
    Geometry g;
    // Counts below 1 are treated as 1, so the divisions and modulo below never see zero.
    const int cols = qMax(1, ColCount);
    const int rows = qMax(1, RowCount);
    g.left = Box.x();
    g.top = Box.y();
    g.right = Box.x() + Box.width();
    g.bottom = Box.y() + Box.height();
    // On the screen the right and bottom edges always lose at least one pixel, then keep shrinking
    // until the span divides evenly; on the printer they shrink only when needed. With a width of
    // 99 and 3 columns the printer keeps 99 (step 33) while the screen goes to 96 (step 32).
    if (device == DeviceKind::Screen) {
        // The preview gives up one pixel before snapping to whole cells.
        do --g.right;
        while (g.right > g.left && (g.right - g.left) % cols != 0);
        do --g.bottom;
        while (g.bottom > g.top && (g.bottom - g.top) % rows != 0);
    } else {
        while (g.right > g.left && (g.right - g.left) % cols != 0) --g.right;
        while (g.bottom > g.top && (g.bottom - g.top) % rows != 0) --g.bottom;
    }
    g.colStep = (g.right - g.left) / cols;
    g.rowStep = (g.bottom - g.top) / rows;
    // When more cells are asked for than there are pixels, the edges shrink back to left or top
    // and the step comes out 0; forcing it to 1 lets the loops below end.
    if (g.colStep <= 0) g.colStep = 1;
    if (g.rowStep <= 0) g.rowStep = 1;
    // The span is a multiple of the step, so when it is nonzero the lines include both edges: cols
    // + 1 verticals and rows + 1 horizontals, four x positions for 3 columns.
    for (int x = g.left; x <= g.right; x += g.colStep) g.xs.append(x);
    for (int y = g.top; y <= g.bottom; y += g.rowStep) g.ys.append(y);
    return g;
}

void TDrawSimpleGrid::draw(QPainter& painter, DeviceKind device, int penWidthPx) const
{
    const Geometry g = geometry(device);
    painter.save();
    QPen pen(Pen.color);
    pen.setWidth(penWidthPx);
    // A clear pen style draws no lines at all, whatever its width.
    if (Pen.style == PenStyle::Clear) pen = Qt::NoPen;
    // A rectangle built from two corner points includes both, so the fill also covers the pixels
    // of the outermost lines.
    if (!Transparent && Brush.style != BrushStyle::Clear)
        painter.fillRect(QRect(QPoint(g.left, g.top), QPoint(g.right, g.bottom)), Brush.color);
    painter.setPen(pen);
    for (int x : g.xs) painter.drawLine(x, g.top, x, g.bottom);
    for (int y : g.ys) painter.drawLine(g.left, y, g.right, y);
    painter.restore();
}

// Walks the four corners of the text box turned by the angle, starting and ending at (0,0), and
// keeps the extremes; maxima are truncated then raised by one, minima only truncated. At angle 0 a
// 50 x 10 box gives a 51 x 11 rect with origin (0,0).
TDrawRotatedText::RotatedBox TDrawRotatedText::rotatedBox(const QSizeF& box, int angleDeg)
{
    const double a = angleDeg * M_PI / 180.0;
    const double h = box.height(), w = box.width();
    const QPointF A(h * std::sin(a), h * std::cos(a));
    const QPointF B(w * std::cos(a), -w * std::sin(a));
    int left = 0, top = 0, right = 0, bottom = 0;
    QPointF p(0, 0);
    auto widen = [&](const QPointF& q) {
        if (q.x() > right) right = int(std::trunc(q.x())) + 1;
        if (q.x() < left) left = int(std::trunc(q.x()));
        if (q.y() > bottom) bottom = int(std::trunc(q.y())) + 1;
        if (q.y() < top) top = int(std::trunc(q.y()));
    };
    p += A;
    widen(p);
    p += B;
    widen(p);
    p -= A;
    widen(p);
    p -= B;
    widen(p);
    RotatedBox r;
    r.rect = QRect(0, 0, right - left, bottom - top);
    // Shifting by the negated minima puts the box's top-left at (0,0); the text's start is where
    // the walk began.
    r.origin = QPoint(-left, -top);
    return r;
}

bool TDrawRotatedText::isTrueType(const QString& name)
{
    // Raster fonts of the workstations templates come from; they cannot turn.
    static const QStringList raster = {"ms sans serif", "ms serif", "system", "courier", "small fonts",
                                       "terminal",      "fixedsys", "modern", "roman",   "script"};
    // Names are matched trimmed and case-insensitively against the raster list; anything else is
    // judged by whether its mapped family scales smoothly.
    if (raster.contains(name.trimmed().toLower())) return false;
    const QString family = ThaiFontMap::substitute(name).family;
    return QFontDatabase::isSmoothlyScalable(family);
}

void TDrawRotatedText::draw(QPainter& painter, const QPoint& pos, double dpi, DeviceKind device) const
{
    // A font that fails isTrueType draws nothing, not even the background.
    if (!isTrueType(Font.name)) return;
    painter.save();
    const QFont qf = ThaiFontMap::qfont(Font);
    painter.setFont(qf);
    QFontMetricsF fm(qf, painter.device());
    // Text is measured in a box 1920 pixels wide at 96 dpi, scaled to this device's dpi, and
    // practically unbounded in height; that width is where word wrap breaks lines. At 600 dpi it
    // is 12000 pixels.
    const double screenWidth = 1920.0 * dpi / 96.0;
    int flags = Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;
    if (WordWrap) flags |= Qt::TextWordWrap;
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, screenWidth, 1e6), flags, Text);
    const RotatedBox rb = rotatedBox(textBox.size(), Angle);
    const QPoint topLeft = pos;
    QPoint origin = topLeft + rb.origin;
    // On the screen a nonzero Offset, stored at 96 dpi, replaces the origin taken from the rotated
    // box; the printer always uses the rotated box.
    if (device == DeviceKind::Screen && !Offset.isNull())
        origin = topLeft + QPoint(std::lround(Offset.x() * dpi / 96.0), std::lround(Offset.y() * dpi / 96.0));
    if (!Transparent) painter.fillRect(rb.rect.translated(topLeft), Color);
    painter.translate(origin);
    // Qt turns clockwise for positive degrees, so the negation turns a positive Angle
    // counter-clockwise about the origin.
    painter.rotate(-Angle);
    painter.setPen(Font.color);
    painter.drawText(QRectF(QPointF(0, 0), textBox.size()), flags, Text);
    painter.restore();
}
