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
    place();
    show();
    raise();
    m_hideTimer->start(4000 + 60 * int(text.size()));
    Q_EMIT spoken(text);
}

void AssistantBalloon::setBalloonFont(const QFont& font) { m_label->setFont(font); }

void AssistantBalloon::setAnchor(const QPoint& anchorInParent)
{
    m_anchor = anchorInParent;
    place();
}

void AssistantBalloon::place()
{
    if (m_anchor.isNull()) return;
    QPoint topLeft(m_anchor.x() - width() + 24, m_anchor.y() - height());
    if (parentWidget()) topLeft.setX(qMin(topLeft.x(), parentWidget()->width() - width()));
    if (topLeft.x() < 0) topLeft.setX(0);
    if (topLeft.y() < 0) topLeft.setY(0);
    move(topLeft);
}

void AssistantBalloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
