/*
 * Turns a generated page's draw commands into QPainter calls. Positions are in thousandths of a
 * millimetre; they become device pixels through m_scale plus the paper origin. render(page) sends
 * each command by kind to a draw method. Text drawing keeps the last font in m_lastFont/m_haveFont
 * and the last text pen colour in m_penColor/m_havePen, so unchanged settings are not set again.
 * Every non-text draw method sets its own pen and so clears m_havePen; drawRotated also clears
 * m_haveFont. When the painter's device is a TextLayerPdfWriter, simple one-line text is drawn
 * unclipped inside a text group, and the writer clips it afterwards.
 */
#include "platform/report/PageRenderer.h"

#include <cmath>

#include "platform/report/TextLayerPdfWriter.h"
#include "platform/report/ThaiFontMap.h"

namespace report {

// Pen widths count 96-dpi screen pixels. They are scaled to the device, rounded, and never drop
// below one pixel: width 2 at 600 dpi gives lround(12.5) = 13.
int penWidthPx(const ReportPen& pen, double dpi) { return qMax(1, int(std::lround(pen.width * dpi / 96.0))); }

int textFlags(const DrawCommand& c)
{
    // The alignment bits and the wrap bits share one flags word, so a TextWrapAnywhere stored in
    // the alignment carries through. Tabs are always expanded.
    int flags = c.alignment;
    if (c.wordWrap) flags |= Qt::TextWordWrap;
    flags |= Qt::TextExpandTabs;
    return flags;
}

// There are 25400 thousandths of a millimetre in an inch, so at 600 dpi a 210000-wide rect (210
// mm) becomes about 4961 px. m_pdf stays null unless the painter's device is a TextLayerPdfWriter.
PageRenderer::PageRenderer(QPainter& painter, double dpi, DeviceKind device, QPointF origin)
    : m_painter(painter)
    , m_dpi(dpi)
    , m_scale(dpi / 25400.0)
    , m_device(device)
    , m_origin(origin)
    , m_pdf(dynamic_cast<TextLayerPdfWriter*>(painter.device()))
{}

QRectF PageRenderer::toPx(const QRect& r) const
{
    // Only the position gets the origin added; width and height are just scaled.
    return QRectF(m_origin.x() + r.x() * m_scale, m_origin.y() + r.y() * m_scale, r.width() * m_scale,
                  r.height() * m_scale);
}

void PageRenderer::render(const ReportPage& page)
{
    for (const auto& c : page.commands) render(c);
}

void PageRenderer::render(const DrawCommand& c)
{
    switch (c.kind) {
    case DrawKind::Text:
        drawText(c);
        break;
    case DrawKind::Shape:
        drawShape(c);
        break;
    case DrawKind::Line:
        drawLine(c);
        break;
    case DrawKind::Image:
        drawImage(c);
        break;
    case DrawKind::Frame:
        drawFrame(c);
        break;
    case DrawKind::RotatedText:
        drawRotated(c);
        break;
    case DrawKind::SimpleGrid:
        drawGrid(c);
        break;
    }
}

void PageRenderer::applyFont(const ReportFont& font)
{
    // The cache is valid only while m_haveFont is set, and drawRotated clears it.
    if (m_haveFont && font == m_lastFont) return;
    m_painter.setFont(ThaiFontMap::qfont(font));
    m_lastFont = font;
    m_haveFont = true;
}

QPen PageRenderer::qpen(const ReportPen& pen) const
{
    // A Clear pen gives NoPen before any width is computed. Solid and unknown styles fall to the
    // default branch and keep QPen's solid line.
    if (pen.style == PenStyle::Clear) return Qt::NoPen;
    QPen p(pen.color);
    p.setWidth(penWidthPx(pen, m_dpi));
    switch (pen.style) {
    case PenStyle::Dash:
        p.setStyle(Qt::DashLine);
        break;
    case PenStyle::Dot:
        p.setStyle(Qt::DotLine);
        break;
    case PenStyle::DashDot:
        p.setStyle(Qt::DashDotLine);
        break;
    case PenStyle::DashDotDot:
        p.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    return p;
}

// Where the text could go beyond its line: a second line, or length variants.
static bool singleLine(const QString& text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Any C0 control character, including tab and newline, DEL, the C1 range or a Unicode line
        // or paragraph separator rules out the direct path. So "A\tB" is drawn the ordinary way.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return false;
    }
    return true;
}

void PageRenderer::drawText(const DrawCommand& c)
{
    const QRectF r = toPx(c.rect);
    // The background is filled even when the text is empty, so an empty opaque label still paints
    // its box.
    if (!c.transparent) m_painter.fillRect(r, c.color);
    if (c.text.isEmpty()) return;
    applyFont(c.font);
    // The pen is set only when the text colour differs from the last text pen. Other draw methods
    // clear m_havePen because they leave their own pen on the painter.
    if (!m_havePen || m_penColor != c.font.color) {
        m_painter.setPen(c.font.color);
        m_penColor = c.font.color;
        m_havePen = true;
    }
    const int flags = textFlags(c);
    // On our PDF writer a line of text that overflows its box is clipped by the writer after
    // it is drawn, exactly where QPainter would have clipped it (its line box is not inside
    // the box), without QPainter's change of the whole graphics state around it.
    if (m_pdf && !(flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextDontClip)) && !c.font.underline &&
        !c.font.strikeOut && m_painter.combinedTransform().isIdentity() && singleLine(c.text)) {
        QRectF bounds;
        m_pdf->beginTextGroup();
        // TextDontClip keeps QPainter from clipping. The bounds it reports are compared with the
        // box, and endTextGroup gets the box only when the text spilled outside it, or nullptr
        // when it fits.
        m_painter.drawText(r, flags | Qt::TextDontClip, c.text, &bounds);
        m_pdf->endTextGroup(r.contains(bounds) ? nullptr : &r);
        return;
    }
    // This is the general path: wrapping, underline, strike-out, a transform or multi-line text.
    // QPainter does its own clipping here.
    m_painter.drawText(r, flags, c.text);
}

void PageRenderer::drawShape(const DrawCommand& c)
{
    m_havePen = false;
    QRectF r = toPx(c.rect);
    // The rect is shrunk by half the pen width on each side because the stroke is centred on the
    // path. A 100 px box with a 4 px pen gets a 96 px path whose stroke covers exactly 0..100.
    const double pw = c.pen.style == PenStyle::Clear ? 0 : penWidthPx(c.pen, m_dpi);
    r.adjust(pw / 2, pw / 2, -pw / 2, -pw / 2);
    if (c.shape == ShapeKind::Square || c.shape == ShapeKind::Circle || c.shape == ShapeKind::RoundSquare) {
        // Square, circle and rounded square use the shorter side, centred in the box.
        const double side = qMin(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    m_painter.setPen(qpen(c.pen));
    m_painter.setBrush(c.brush.style == BrushStyle::Clear ? QBrush(Qt::NoBrush) : QBrush(c.brush.color));
    switch (c.shape) {
    case ShapeKind::Ellipse:
    case ShapeKind::Circle:
        m_painter.drawEllipse(r);
        break;
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare: {
        // The corner radius is one eighth of the shorter side.
        const double radius = qMin(r.width(), r.height()) / 8;
        m_painter.drawRoundedRect(r, radius, radius);
        break;
    }
    default:
        m_painter.drawRect(r);
        break;
    }
    // The brush is cleared so later commands do not fill with this shape's brush.
    m_painter.setBrush(Qt::NoBrush);
}

void PageRenderer::drawLine(const DrawCommand& c)
{
    m_havePen = false;
    QPen pen = qpen(c.pen);
    // The line weight is in points (72 per inch) and replaces the width qpen gave. For example,
    // 0.75 at 600 dpi gives a 6.25 px line.
    pen.setWidthF(qMax(1.0, c.lineWeight * m_dpi / 72.0));
    m_painter.setPen(pen);
    const QPointF a(m_origin.x() + c.p1.x() * m_scale, m_origin.y() + c.p1.y() * m_scale);
    const QPointF b(m_origin.x() + c.p2.x() * m_scale, m_origin.y() + c.p2.y() * m_scale);
    m_painter.drawLine(a, b);
    if (c.doubleLine) {
        // The second line of a double line sits two pen widths away. It moves down for horizontal
        // lines and right for every other line, diagonals included.
        const double gap = pen.widthF() * 2;
        const QPointF d = (a.y() == b.y()) ? QPointF(0, gap) : QPointF(gap, 0);
        m_painter.drawLine(a + d, b + d);
    }
}

void PageRenderer::drawImage(const DrawCommand& c)
{
    m_havePen = false;
    if (c.image.isNull()) return;
    const QRectF box = toPx(c.rect);
    QRectF target;
    // A stretched image fills the box. With the aspect ratio kept, it is scaled to fit inside the
    // box and placed at the top-left unless centred.
    if (c.stretch) {
        target = box;
        if (c.maintainAspectRatio) {
            QSizeF s = QSizeF(c.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            target = QRectF(box.topLeft(), s);
            if (c.center) target.moveCenter(box.center());
        }
    } else {
        // Unstretched pictures keep their own size at 96 dpi, cut to the box.
        QSizeF s(c.image.width() * m_dpi / 96.0, c.image.height() * m_dpi / 96.0);
        // For example, a 96x48 image at 300 dpi gets a 300x150 px target.
        target = QRectF(box.topLeft(), s);
        if (c.center) target.moveCenter(box.center());
    }
    // The clip is set between save and restore, so it does not reach later commands.
    m_painter.save();
    m_painter.setClipRect(box);
    m_painter.drawImage(target, c.image);
    m_painter.restore();
}

void PageRenderer::drawFrame(const DrawCommand& c)
{
    m_havePen = false;
    // A dashed gray one-pixel outline, drawn with no fill. ReportComponent's default generate
    // emits this kind to mark where a component would print.
    QPen pen(Qt::gray);
    pen.setWidth(1);
    pen.setStyle(Qt::DashLine);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toPx(c.rect));
}

void PageRenderer::drawRotated(const DrawCommand& c)
{
    m_havePen = false;
    // The command's fields are copied into TDrawRotatedText, which draws at the box's top-left.
    TDrawRotatedText t;
    t.Angle = c.angle;
    t.Offset = c.offset;
    t.Text = c.text;
    t.Font = c.font;
    t.Color = c.color;
    t.Transparent = c.transparent;
    t.WordWrap = c.wordWrap;
    const QRectF r = toPx(c.rect);
    t.draw(m_painter, r.topLeft().toPoint(), m_dpi, m_device);
    // The font cache is dropped so the next text command sets its font again.
    m_haveFont = false;
}

void PageRenderer::drawGrid(const DrawCommand& c)
{
    m_havePen = false;
    const int pw = penWidthPx(c.pen, m_dpi);
    TDrawSimpleGrid g;
    g.ColCount = c.colCount;
    g.RowCount = c.rowCount;
    g.Brush = c.brush;
    g.Pen = c.pen;
    g.Transparent = c.transparent;
    // The grid's box comes from boxFor, given the device rect and the pen width in device pixels.
    g.Box = TDrawSimpleGrid::boxFor(toPx(c.rect).toRect(), pw);
    g.draw(m_painter, m_device, pw);
}

}  // namespace report
