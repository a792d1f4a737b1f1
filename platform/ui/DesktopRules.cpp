#include "platform/ui/DesktopRules.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QWheelEvent>

namespace {

bool isValueBox(const QWidget* w) { return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w); }

// The box a wheel turn sent to `w` would change: `w` itself or the box its line belongs to.
QWidget* boxOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (isValueBox(p)) return p;
    return nullptr;
}

// What the window system adds around a window: the dialog's own frame once it has one,
// else its owner's (a dialog about to be shown has no frame yet).
QMargins frameOf(const QWidget* dialog)
{
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    for (const QWidget* w : std::initializer_list<const QWidget*>{dialog, owner, QApplication::activeWindow()}) {
        if (!w || !w->isVisible()) continue;
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
        if (!m.isNull()) return m;
    }
    return {};
}

}  // namespace

void DesktopRules::prepare(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* w = qobject_cast<QWidget*>(receiver); w && isValueBox(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::Show:
        if (auto* d = qobject_cast<QDialog*>(receiver); d && d->isWindow()) fitOnScreen(d);
        break;
    default:
        break;
    }
}

bool DesktopRules::passWheelOn(QObject* receiver, QWheelEvent* event)
{
    auto* w = qobject_cast<QWidget*>(receiver);
    QWidget* box = w ? boxOf(w) : nullptr;
    // A box in a pop-up (the calendar's year) is no form that scrolls.
    if (!box || box->hasFocus() || box->window()->windowType() == Qt::Popup) return false;
    QPointF pos = w->mapTo(box, event->position());
    for (QWidget* up = box; !up->isWindow() && up->parentWidget();) {
        pos += QPointF(up->pos());
        up = up->parentWidget();
        QWheelEvent turn(pos, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                         event->modifiers(), event->phase(), event->inverted(), event->source(),
                         event->pointingDevice());
        turn.setTimestamp(event->timestamp());
        QCoreApplication::sendEvent(up, &turn);
        if (turn.isAccepted()) break;
    }
    event->accept();
    return true;
}

void DesktopRules::fitOnScreen(QWidget* dialog)
{
    QScreen* screen = dialog->screen();
    if (const QWidget* owner = dialog->parentWidget(); owner && owner->isVisible()) screen = owner->window()->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(dialog);
    // The room inside the frame, and the inner rectangle's place in it.
    const QRect room = area.marginsRemoved(frame);
    const QRect now = dialog->geometry();
    QSize size = now.size().boundedTo(room.size()).expandedTo(dialog->minimumSize());
    const auto place = [](int at, int length, int low, int high) {
        return std::max(low, std::min(at, high - length + 1));
    };
    const QRect fitted(place(now.x(), size.width(), room.left(), room.right()),
                       place(now.y(), size.height(), room.top(), room.bottom()), size.width(), size.height());
    if (fitted != now) dialog->setGeometry(fitted);
}
