/*
 * Implements a speech balloon that acts only once loadCharacter() has been given a non-empty name.
 * speak() sizes the label and asks place() for a free spot. If one is found, the balloon is shown
 * with a hide timer; otherwise the text goes to the overflow sink. setAnchor() and recheck() hide
 * the balloon when its spot is no longer free. The obstacle provider is queried afresh on each
 * placement or recheck.
 */
#include "platform/ui/AssistantBalloon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr int kTail = 10;
constexpr int kMaxWidth = 300;
}  // namespace

AssistantBalloon::AssistantBalloon(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The extra kTail at the bottom keeps the label clear of the tail that paintEvent draws below
    // the body.
    row->setContentsMargins(10, 8, 10, 8 + kTail);
    row->setSpacing(8);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("AssistantText"));
    // The balloon paints its own light background: its text is dark whatever the skin.
    m_label->setStyleSheet(QStringLiteral("QLabel { color: #2b2410; background: transparent; }"));
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(kMaxWidth);
    row->addWidget(m_label, 1);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void AssistantBalloon::loadCharacter(const QString& name) { m_character = name; }

void AssistantBalloon::stopAll()
{
    if (!connected()) return;
    m_hideTimer->stop();
    hide();
}

void AssistantBalloon::play(const QString& animation)
{
    if (!connected() || animation.isEmpty()) return;
    // The animation is the character's state; the balloon shows only what is said.
    m_state = animation;
    Q_EMIT stateChanged(animation);
}

void AssistantBalloon::speak(const QString& text)
{
    if (!connected() || text.isEmpty()) return;
    m_text = text;
    m_label->setText(text);
    adjustSize();
    if (!place()) {
        // Nowhere to stand without covering a window: say it in the status bar instead.
        hide();
        if (m_overflow) m_overflow(text);
        // spoken is emitted in both branches, so listeners see the text whether the balloon or the
        // sink showed it.
        Q_EMIT spoken(text);
        return;
    }
    show();
    raise();
    // A 50-character text stays 4000 + 60 × 50 = 7000 ms. A new speak() restarts the timer.
    m_hideTimer->start(4000 + 60 * int(text.size()));
    Q_EMIT spoken(text);
}

void AssistantBalloon::setBalloonFont(const QFont& font) { m_label->setFont(font); }

void AssistantBalloon::setAnchor(const QPoint& anchorInParent)
{
    m_anchor = anchorInParent;
    if (!place() && isVisible()) hide();
}

void AssistantBalloon::setObstacles(std::function<Obstacles()> provider) { m_obstacles = std::move(provider); }

void AssistantBalloon::setOverflow(std::function<void(const QString&)> sink) { m_overflow = std::move(sink); }

void AssistantBalloon::recheck()
{
    if (!isVisible() || !m_obstacles) return;
    const Obstacles o = m_obstacles();
    for (const QRect& w : o.windows)
        if (w.intersects(geometry())) {
            m_hideTimer->stop();
            hide();
            return;
        }
}

bool AssistantBalloon::place()
{
    // Without a parent, the room is the balloon's own size, so only a candidate placed at the
    // origin can fit.
    const QRect room = parentWidget() ? parentWidget()->rect() : QRect(QPoint(0, 0), size());
    const Obstacles o = m_obstacles ? m_obstacles() : Obstacles{};
    auto fits = [&](const QRect& r) {
        if (!room.contains(r)) return false;
        for (const QRect& w : o.windows)
            if (w.intersects(r)) return false;
        return !o.dialog.intersects(r);
    };
    QList<QRect> candidates;
    if (!o.dialog.isEmpty()) {
        // Beside the dialog being answered: right of it, else left, else above or below.
        const int gap = 8;
        candidates << QRect(QPoint(o.dialog.right() + gap, o.dialog.top()), size())
                   << QRect(QPoint(o.dialog.left() - gap - width(), o.dialog.top()), size())
                   << QRect(QPoint(o.dialog.left(), o.dialog.top() - gap - height()), size())
                   << QRect(QPoint(o.dialog.left(), o.dialog.bottom() + gap), size());
    }
    // A null point, (0,0), counts as no anchor.
    if (!m_anchor.isNull()) {
        // Putting the left edge at width minus 24 to the left of the anchor places the spot where
        // paintEvent starts the tail on the anchor. The rectangle is then clamped into the room
        // horizontally and kept below its top.
        QPoint topLeft(m_anchor.x() - width() + 24, m_anchor.y() - height());
        topLeft.setX(qMax(0, qMin(topLeft.x(), room.width() - width())));
        topLeft.setY(qMax(0, topLeft.y()));
        candidates << QRect(topLeft, size());
    }
    for (const QRect& r : candidates)
        if (fits(r)) {
            move(r.topLeft());
            return true;
        }
    // Without a parent's view of its windows, the anchor's place is taken as it is.
    if (!m_obstacles) {
        // Candidates are tried in order, so the anchor spot comes last. With no provider, that
        // spot is used even if it leaves the room. With no candidates at all, the balloon stays
        // where it was.
        if (!candidates.isEmpty()) move(candidates.last().topLeft());
        return true;
    }
    return false;
}

void AssistantBalloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets put the 1-pixel border on pixel centres, and the body leaves kTail pixels
    // below it for the tail.
    const QRectF body(0.5, 0.5, width() - 1.0, height() - kTail - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    QPainterPath tail;
    const qreal tx = width() - 24;
    tail.moveTo(tx - 8, body.bottom() - 1);
    tail.lineTo(tx + 2, height() - 1.0);
    tail.lineTo(tx + 4, body.bottom() - 1);
    tail.closeSubpath();
    path = path.united(tail);
    p.fillPath(path, QColor(0xff, 0xfc, 0xd9));
    p.setPen(QPen(QColor(0xb8, 0xa0, 0x50), 1));
    p.drawPath(path);
}

void AssistantBalloon::mousePressEvent(QMouseEvent*)
{
    // A click dismisses the balloon, as with the real assistant.
    m_hideTimer->stop();
    hide();
}
