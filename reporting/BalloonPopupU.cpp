/*
 * Draws the balloon entirely in paintEvent: a full fill, then either the opening effect's
 * rectangles or the outline with an optional glyph and caption. showEvent and resizeEvent set the
 * window mask from BalloonRegionOutline, and showEvent arms the effect timer, whose ticks take
 * m_effectStep from 1 to 2 and then mark the effect shown. Each setter repaints only when its
 * value changes, apart from the glyph, which always repaints.
 */
#include "reporting/BalloonPopupU.h"

#include "platform/ui/BalloonGuard.h"

#include <QApplication>
#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {
const QColor kBalloonColor(0xFF, 0xFF, 0xCE);  // light yellow
const QColor kGlyphTransparent(0x80, 0x80, 0x00);
}  // namespace

TBalloonPopup::TBalloonPopup(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // paintEvent fills every pixel itself, so Qt need not clear the window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBalloonColor);
    setPalette(p);
    setAutoFillBackground(false);
    m_effectTimer.setInterval(EffectInterval);
    connect(&m_effectTimer, &QTimer::timeout, this, &TBalloonPopup::effectTick);
    BalloonGuard::track(this);
}

void TBalloonPopup::setBalloonPosition(TOffBalnPosition p)
{
    if (p == m_position) return;
    m_position = p;
    update();
}

void TBalloonPopup::setCustomGlyph(const QImage& glyph)
{
    m_glyph = glyph.copy();
    update();
}

void TBalloonPopup::setFrameColor(const QColor& c)
{
    if (c == m_frameColor) return;
    m_frameColor = c;
    update();
}

void TBalloonPopup::setHideOnClick(bool on)
{
    if (on == m_hideOnClick) return;
    m_hideOnClick = on;
    update();
}

void TBalloonPopup::setShowCaption(bool on)
{
    if (on == m_showCaption) return;
    m_showCaption = on;
    update();
}

// The tail wants x = 24: a 30-pixel window gives 20, a 20-pixel one gives 15.
int TBalloonPopup::tailPosition() const { return BalloonTailPosition(24, width()); }

void TBalloonPopup::armEffect()
{
    m_effectShown = false;
    // Step 1 means the first paint already shows one rectangle.
    m_effectStep = 1;
    m_effectTimer.start();
    update();
}

void TBalloonPopup::effectTick()
{
    // At 40 ms the second rectangle joins; at 80 ms the timer stops and the body is drawn.
    if (m_effectStep < 2) {
        ++m_effectStep;
    } else {
        m_effectTimer.stop();
        m_effectStep = 0;
        m_effectShown = true;
    }
    update();
}

void TBalloonPopup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    updateMask();
    armEffect();
}

void TBalloonPopup::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updateMask();
}

void TBalloonPopup::updateMask()
{
    // The mask is the outline one pixel larger, so the frame drawn on BalloonOutline falls inside
    // the visible area.
    setMask(QRegion(BalloonRegionOutline(width(), height(), tailPosition()), Qt::WindingFill));
}

void TBalloonPopup::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    // A modal balloon never hides on a click.
    if (event->button() == Qt::LeftButton && !isModal() && m_hideOnClick) hide();
}

void TBalloonPopup::DrawTransparentGlyph(QPainter& painter, int x, int y, const QImage& glyph,
                                         const QColor& transparent)
{
    QPixmap pm = QPixmap::fromImage(glyph);
    pm.setMask(QBitmap::fromImage(glyph.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    painter.drawPixmap(x, y, pm);
}

void TBalloonPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_tailKind = 1;
    const int w = width(), h = height();
    painter.fillRect(rect(), kBalloonColor);
    if (!m_effectShown) {
        // The opening effect: hollow rectangles in the button-shadow colour, the body later.
        const QColor shadow = QApplication::palette().color(QPalette::Dark);
        painter.setPen(QPen(shadow, 1));
        painter.setBrush(Qt::NoBrush);
        // For a 200 x 100 window, i = 1 gives (35,10)-(165,90) and i = 2 gives (20,-5)-(180,105);
        // the -1 keeps the pen inside each rectangle's right and bottom edges.
        for (int i = 1; i <= m_effectStep; ++i) painter.drawRect(BalloonEffectRect(i, w, h).adjusted(0, 0, -1, -1));
        return;
    }
    painter.setPen(QPen(m_frameColor, 1));
    painter.drawPolyline(BalloonOutline(w, h, tailPosition()));
    if (!m_showCaption) return;
    QImage glyph = m_glyph;
    const bool custom = !glyph.isNull();
    // Without a custom glyph the window icon at 32 x 32 is used; if that is null nothing is drawn
    // and the text starts at x = 16.
    if (!custom) glyph = windowIcon().pixmap(32, 32).toImage();
    const int gx = m_tailKind == 4 ? 24 : 8, gy = 8;
    if (custom)
        DrawTransparentGlyph(painter, gx, gy, glyph, kGlyphTransparent);
    else if (!glyph.isNull())
        painter.drawImage(gx, gy, glyph);
    const int gw = glyph.width(), gh = glyph.height();
    const int th = painter.fontMetrics().height();
    // The caption is centred on the glyph: with a 32-pixel glyph and 16-pixel text it spans y = 16
    // to 40 and starts at x = 48.
    QRect text(QPoint(gw + 16, gh / 2 + 8 - th / 2), QPoint(w - 24, gh / 2 + 8 + th));
    if (m_tailKind == 4) text.setCoords(gw + 32, text.top(), w - 8, text.bottom());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, windowTitle().left(255));
}
