/*
 * Turns the host window into a speech balloon by routing its events through a BalloonWatcher child
 * object. Paints go to paint(); a show places the balloon, rebuilds the mask and arms the effect;
 * a resize rebuilds the mask; a left click may hide the window. The watcher also filters the
 * anchor and the anchor's window, so their moves and resizes re-run placement while the balloon is
 * visible. Placement picks an outline kind through PlaceBalloon, setKind keeps controls off the
 * tail's strip, and updateMask clips the window to the region outline. The effect timer steps
 * effectStep from 1 to 2, then marks the effect shown, and only after that does paint draw the
 * body.
 */
#include "platform/ui/BalloonPopup.h"

#include "platform/ui/BalloonGuard.h"

#include <QApplication>
#include <QBitmap>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {
const QColor kBalloonColor(0xFF, 0xFF, 0xCE);  // light yellow
// Pixels of exactly this colour in a custom glyph are the ones passed to DrawTransparentGlyph as
// its transparent colour.
const QColor kGlyphTransparent(0x80, 0x80, 0x00);
}  // namespace

// Watches the balloon's window (paint, show, resize, clicks) and its anchor (moves and
// resizes of the anchor and of the anchor's window), and runs the effect's timer.
class BalloonWatcher : public QObject {
public:
    // The watcher is parented to the balloon's window. Only the window's filter is installed here;
    // the anchor's filters are added by watchAnchor.
    BalloonWatcher(TBalloonPopup& balloon, QWidget* window) : QObject(window), m_balloon(balloon)
    {
        m_timer.setInterval(TBalloonPopup::EffectInterval);
        // Each timeout advances the effect by one step, and effectTick stops the timer after the
        // last step.
        connect(&m_timer, &QTimer::timeout, this, [this] { m_balloon.effectTick(); });
        window->installEventFilter(this);
    }

    void watchAnchor(QWidget* anchor)
    {
        // Filters come off the previous anchor and its window before the new ones get them, so a
        // replaced anchor stops reporting. QPointer yields null for widgets already destroyed, and
        // those are skipped.
        for (QWidget* w : {m_anchor.data(), m_anchorWindow.data()})
            if (w) w->removeEventFilter(this);
        m_anchor = anchor;
        m_anchorWindow = anchor ? anchor->window() : nullptr;
        for (QWidget* w : {m_anchor.data(), m_anchorWindow.data()})
            if (w) w->installEventFilter(this);
    }

    QTimer m_timer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* window = m_balloon.m_window;
        // Events from any other object come from the anchor or its window. Only their moves and
        // resizes matter, only while the balloon shows, and they are never consumed.
        if (watched != window) {
            if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && window->isVisible())
                m_balloon.stickToAnchor();
            return false;
        }
        switch (event->type()) {
        case QEvent::Paint:
            m_balloon.paint();
            // Consuming the paint keeps the window's own paintEvent from running.
            return true;
        case QEvent::Show:
            // Placement may change the kind and the tail, so the mask is built after it; the
            // effect restarts for every showing.
            m_balloon.stickToAnchor();
            m_balloon.updateMask();
            m_balloon.armEffect();
            return false;
        case QEvent::Resize:
            m_balloon.updateMask();
            return false;
        case QEvent::MouseButtonPress: {
            // The window's own handling first, then the balloon's.
            static_cast<QObject*>(window)->event(event);
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !window->isModal() &&
                m_balloon.m_hideOnClick)
                window->hide();
            // The window's event() has already handled the press, so returning true keeps that
            // handling from running a second time.
            return true;
        }
        default:
            return false;
        }
    }

private:
    TBalloonPopup& m_balloon;
    QPointer<QWidget> m_anchor, m_anchorWindow;
};

TBalloonPopup::TBalloonPopup(QWidget* window) : m_window(window), m_watcher(new BalloonWatcher(*this, window))
{
    // paint() fills the whole rectangle itself, so the window is opaque-painted with autofill off.
    // Tracking lets BalloonGuard hide this balloon while a modal question shows.
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, kBalloonColor);
    window->setPalette(p);
    window->setAutoFillBackground(false);
    BalloonGuard::track(window);
}

TBalloonPopup::~TBalloonPopup()
{
    // The window outlives this part of it for a moment: nothing may reach the balloon then.
    m_window->removeEventFilter(m_watcher);
    // Dropping every filter and deleting the watcher here means no later event of the still-living
    // window can call into this destroyed part.
    m_watcher->watchAnchor(nullptr);
    delete m_watcher;
}

void TBalloonPopup::setBalloonPosition(TOffBalnPosition p)
{
    if (p == m_position) return;
    m_position = p;
    m_window->update();
}

void TBalloonPopup::setCustomGlyph(const QImage& glyph)
{
    m_glyph = glyph.copy();
    m_window->update();
}

void TBalloonPopup::setFrameColor(const QColor& c)
{
    if (c == m_frameColor) return;
    m_frameColor = c;
    m_window->update();
}

void TBalloonPopup::setHideOnClick(bool on)
{
    if (on == m_hideOnClick) return;
    m_hideOnClick = on;
    m_window->update();
}

void TBalloonPopup::setShowCaption(bool on)
{
    if (on == m_showCaption) return;
    m_showCaption = on;
    m_window->update();
}

void TBalloonPopup::setStickTo(QWidget* anchor)
{
    if (anchor == m_anchor) return;
    m_anchor = anchor;
    m_watcher->watchAnchor(anchor);
    // Without an anchor, the balloon returns at once to kind 1, its own tail place and a matching
    // mask. A new anchor is applied now only if the window is visible; otherwise it is applied at
    // the next Show.
    if (!anchor) {
        setKind(1);
        m_anchorTail = -1;
        updateMask();
    } else if (m_window->isVisible()) {
        stickToAnchor();
    }
    m_window->update();
}

void TBalloonPopup::stickToAnchor()
{
    if (!m_anchor) return;
    // The primary screen is used when the anchor has none yet; with no screen at all, nothing
    // changes.
    const QScreen* screen = m_anchor->screen() ? m_anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The anchor's rectangle in global coordinates, the same space as screen->geometry().
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const BalloonPlacement place = PlaceBalloon(m_position, anchor, screen->geometry(), m_window->size());
    setKind(place.kind);
    m_anchorTail = place.tail;
    // When no side fits, PlaceBalloon returns kind 1, tail -1 and moved false, so the window stays
    // put.
    if (place.moved) m_window->move(place.topLeft);
    updateMask();
    m_window->update();
}

void TBalloonPopup::setKind(int kind)
{
    // Returning early on the same kind keeps the 16-pixel room from being added twice.
    if (kind == m_kind) return;
    // Controls keep to the body: 16 pixels in from the side the tail is on. A window laid
    // out by a layout gets the room as margins; others have their controls moved.
    auto room = [](int k) { return k == 4 ? QMargins(16, 0, 0, 0) : k == 3 ? QMargins(0, 0, 16, 0) : QMargins(); };
    const QMargins before = room(m_kind), after = room(kind);
    if (QLayout* layout = m_window->layout()) {
        // For example, going from kind 1 to kind 4 widens a layout's left margin by 16, or without
        // a layout moves every direct child 16 pixels right. Going from 4 to 3 moves children 16
        // left; children are never moved for a right-side change.
        layout->setContentsMargins(layout->contentsMargins() - before + after);
    } else if (after.left() != before.left()) {
        for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->move(child->pos() + QPoint(after.left() - before.left(), 0));
    }
    m_kind = kind;
}

int TBalloonPopup::tailPosition() const
{
    // The anchor's tail is used only with an anchor, a kind other than 1, and a value at or above
    // PlaceBalloon's clamp floor of -10. Otherwise 24 is clamped into the window: a width of 200
    // gives 24, a width of 20 gives 15.
    if (m_anchor && m_kind != 1 && m_anchorTail >= -10) return m_anchorTail;
    return BalloonTailPosition(24, m_window->width());
}

void TBalloonPopup::armEffect()
{
    m_effectShown = false;
    // Step 1 shows the first rectangle at once. The timer adds the second after EffectInterval and
    // ends the effect one interval later.
    m_effectStep = 1;
    m_watcher->m_timer.start();
    m_window->update();
}

void TBalloonPopup::effectTick()
{
    // The sequence is 1 (armed), 2 (first tick), then 0 with the effect shown (second tick), so
    // the body appears about 80 ms after showing.
    if (m_effectStep < 2) {
        ++m_effectStep;
    } else {
        m_watcher->m_timer.stop();
        m_effectStep = 0;
        m_effectShown = true;
    }
    m_window->update();
}

void TBalloonPopup::updateMask()
{
    // The region outline is one larger in R, B and T than the drawn one, so the one-pixel frame
    // lies inside the mask.
    m_window->setMask(QRegion(BalloonRegionOutline(m_window->width(), m_window->height(), tailPosition(), m_kind),
                              Qt::WindingFill));
}

void TBalloonPopup::DrawTransparentGlyph(QPainter& painter, int x, int y, const QImage& glyph,
                                         const QColor& transparent)
{
    QPixmap pm = QPixmap::fromImage(glyph);
    pm.setMask(QBitmap::fromImage(glyph.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    painter.drawPixmap(x, y, pm);
}

void TBalloonPopup::paint()
{
    QPainter painter(m_window);
    // Records the kind actually painted; without an anchor it is 1.
    m_tailKind = m_anchor ? m_kind : 1;
    const int w = m_window->width(), h = m_window->height();
    // With opaque painting and autofill off, this fill is what clears the previous frame.
    painter.fillRect(m_window->rect(), kBalloonColor);
    if (!m_effectShown) {
        // The opening effect: hollow rectangles in the button-shadow colour, the body later.
        const QColor shadow = QApplication::palette().color(QPalette::Dark);
        painter.setPen(QPen(shadow, 1));
        painter.setBrush(Qt::NoBrush);
        // For a 200 x 100 window, rectangle 1 spans (35, 10) to (165, 90) and rectangle 2 spans
        // (20, -5) to (180, 105).
        for (int i = 1; i <= m_effectStep; ++i) painter.drawRect(BalloonEffectRect(i, w, h).adjusted(0, 0, -1, -1));
        return;
    }
    painter.setPen(QPen(m_frameColor, 1));
    // A polyline is enough because the outline's last point repeats its first.
    painter.drawPolyline(BalloonOutline(w, h, tailPosition(), m_tailKind));
    if (!m_showCaption) return;
    QImage glyph = m_glyph;
    const bool custom = !glyph.isNull();
    // Without a custom glyph, the window icon at 32 x 32 is used. If that is null too, nothing is
    // drawn and the text starts as if the glyph had width 0.
    if (!custom) glyph = m_window->windowIcon().pixmap(32, 32).toImage();
    // Kind 4's body starts at x 16, so the glyph and the text move 16 pixels right.
    const int gx = m_tailKind == 4 ? 24 : 8, gy = 8;
    if (custom)
        DrawTransparentGlyph(painter, gx, gy, glyph, kGlyphTransparent);
    else if (!glyph.isNull())
        painter.drawImage(gx, gy, glyph);
    const int gw = glyph.width(), gh = glyph.height();
    const int th = painter.fontMetrics().height();
    // With a 32 x 32 glyph and a 16-pixel font height, the text box spans x 48 to w-24 and y 16 to
    // 40, starting half a line above the glyph's middle.
    QRect text(QPoint(gw + 16, gh / 2 + 8 - th / 2), QPoint(w - 24, gh / 2 + 8 + th));
    if (m_tailKind == 4) text.setCoords(gw + 32, text.top(), w - 8, text.bottom());
    painter.setPen(m_window->palette().color(QPalette::WindowText));
    // The title is cut to 255 characters and drawn on one line.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_window->windowTitle().left(255));
}
