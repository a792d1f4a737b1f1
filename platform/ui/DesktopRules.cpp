#include "platform/ui/DesktopRules.h"

#include "platform/ui/EraDateEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QTextEdit>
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
        // A frame not read yet from the window manager may not even hold the window.
        if (!outer.contains(inner)) continue;
        const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
        if (!m.isNull()) return m;
    }
    return {};
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// The button `event` would press (click) when `receiver` handles it as Qt does, else nullptr.
QAbstractButton* buttonPressedBy(QObject* receiver, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || !w->isEnabled()) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(w);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (button && button->isDown() && mouse->button() == Qt::LeftButton &&
            button->rect().contains(mouse->position().toPoint()))
            return button;
        return nullptr;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (button && button->isDown() && !key->isAutoRepeat() &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select))
            return button;
        return nullptr;
    }
    case QEvent::Shortcut:
        return button && !static_cast<QShortcutEvent*>(event)->isAmbiguous() ? button : nullptr;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnter(key)) return nullptr;
        if (auto* push = qobject_cast<QPushButton*>(w); push && (push->autoDefault() || push->isDefault()))
            return push;
        // Enter the focused box passes on reaches the dialog, which presses its default button.
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return nullptr;
        auto* dialog = qobject_cast<QDialog*>(w->window());
        if (!dialog) return nullptr;
        for (QPushButton* push : dialog->findChildren<QPushButton*>())
            if (push->isDefault() && push->isVisible()) return push->isEnabled() ? push : nullptr;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

bool namesClosing(const QString& text)
{
    static const QStringList words{QStringLiteral("ปิด"),   QStringLiteral("ยกเลิก"), QStringLiteral("ออก"),
                                   QStringLiteral("Close"), QStringLiteral("Cancel"), QStringLiteral("Exit"),
                                   QStringLiteral("CloseButton"), QStringLiteral("CancelButton"),
                                   QStringLiteral("CloseBtn"), QStringLiteral("CancelBtn")};
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return words.contains(plain.trimmed(), Qt::CaseInsensitive);
}

// Buttons that work whatever the dates say: those that close or cancel, the date box's own
// (its calendar), and tick and option boxes.
bool alwaysWorks(const QAbstractButton* button)
{
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) return true;
    if (const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget())) {
        const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(button));
        if (role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::DestructiveRole) return true;
    }
    if (namesClosing(button->text()) || namesClosing(button->objectName())) return true;
    for (const QWidget* up = button->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QDateTimeEdit*>(up)) return true;
    return false;
}

}  // namespace

QWidget* DesktopRules::windowOf(const QWidget* widget)
{
    auto* w = const_cast<QWidget*>(widget);
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    return w;
}

bool DesktopRules::holdCommandOnWrongDate(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
        break;
    default:
        return false;
    }
    QAbstractButton* button = buttonPressedBy(receiver, event);
    if (!button || alwaysWorks(button)) return false;
    QWidget* window = windowOf(button);
    // A section still being typed (a press that takes no focus) ends first, as leaving the
    // box ends it.
    EraDates::finishTyping(QApplication::focusWidget());
    if (!EraDates::firstWrongDate(window)) return false;
    // Released without its click, and the box named.
    button->setDown(false);
    event->accept();
    EraDates::checkTypedDates(window);
    return true;
}

void DesktopRules::prepare(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* w = qobject_cast<QWidget*>(receiver); w && isValueBox(w) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        break;
    default:
        break;
    }
}

namespace {
int g_windowSystemReports = 0;
}

DesktopRules::WindowSystemReport::WindowSystemReport() { ++g_windowSystemReports; }
DesktopRules::WindowSystemReport::~WindowSystemReport() { --g_windowSystemReports; }
bool DesktopRules::WindowSystemReport::active() { return g_windowSystemReports > 0; }

void DesktopRules::settle(QObject* receiver, QEvent* event)
{
    // After the dialog's own show, which gives a message box its size and lets Qt place it
    // (Qt marks a place it chose as no place of the code's).
    // A window of its own beside the main window (a form shown outside the work area) is
    // placed as a dialog is.
    auto* d = qobject_cast<QWidget*>(receiver);
    if (!d || !d->isWindow() || !(qobject_cast<QDialog*>(d) || d->inherits("FormBase"))) return;
    // The place chosen at the show, until the window manager's frame is there; and whether
    // that place was centred (the code had placed the dialog nowhere).
    static const char* const placed = "desktopRulesPlaced";
    static const char* const centred = "desktopRulesCentred";
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        const bool centre = !d->testAttribute(Qt::WA_Moved);
        fitOnScreen(d);
        d->setProperty(placed, d->geometry());
        d->setProperty(centred, centre);
        return;
    }
    // Until the frame is there, a size the code gives the dialog (a layout settling) is the
    // size it is placed for; a size the window system reports on the way is not: it may still
    // be the one the window was made with.
    const bool reported = event->spontaneous() || WindowSystemReport::active();
    if (event->type() == QEvent::Resize && !reported && d->property(placed).isValid() &&
        (d->frameGeometry() == d->geometry() || !d->frameGeometry().contains(d->geometry()))) {
        QRect at = d->property(placed).toRect();
        at.setSize(d->size());
        d->setProperty(placed, at);
        return;
    }
    // The frame the window manager puts round it is known only once it is there (a
    // maximised owner's says nothing of a dialog's borders): the first move or resize that
    // brings it fits the dialog again with its own frame. While the window manager takes the
    // window into its frame the window system reports passing places (the frame's corner)
    // that are not where the dialog goes: the fit starts again from the place chosen at the
    // show, for the size the code gave it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && d->isVisible() &&
        d->property(placed).isValid() && d->frameGeometry() != d->geometry() &&
        d->frameGeometry().contains(d->geometry())) {
        const QRect outer = d->frameGeometry(), inner = d->geometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        QRect from = d->property(placed).toRect();
        if (event->type() == QEvent::Resize && !reported) from.setSize(inner.size());
        // A size reported on the way (the size the window was made with, the window
        // manager's first guess) is not the dialog's, and a frame read against it is no
        // frame: the fit waits for the report of the dialog's own size.
        if (reported && inner.size() != from.size()) return;
        const bool centre = d->property(centred).toBool();
        d->setProperty(placed, QVariant());
        const QRect want = fitted(d, from, frame, centre);
        if (want != inner) d->setGeometry(want);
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

QWidget* DesktopRules::ownerOf(const QWidget* dialog)
{
    if (const QWidget* parent = dialog->parentWidget(); parent && parent->window()->isVisible())
        return parent->window();
    // A dialog with no owner of its own (a message with no active window) belongs to the
    // program's main window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != dialog && top->isVisible() && top->inherits("QMainWindow") && !top->isMinimized()) return top;
    return nullptr;
}

QRect DesktopRules::fitted(const QWidget* dialog, QRect now, const QMargins& frame, bool centre)
{
    const QWidget* owner = ownerOf(dialog);
    QScreen* screen = owner ? owner->screen() : dialog->screen();
    if (!screen) return now;
    const QRect area = screen->availableGeometry();
    // The room inside the frame, and the inner rectangle's place in it.
    const QRect room = area.marginsRemoved(frame);
    // A dialog its code has not placed opens centred on its owner, frame and all (the
    // window system's own placement would put it in a corner), else on the screen.
    if (centre) {
        QRect outer = now.marginsAdded(frame);
        outer.moveCenter(owner ? owner->frameGeometry().center() : area.center());
        now.moveTopLeft(outer.topLeft() + QPoint(frame.left(), frame.top()));
    }
    QSize size = now.size().boundedTo(room.size()).expandedTo(dialog->minimumSize());
    const auto place = [](int at, int length, int low, int high) {
        return std::max(low, std::min(at, high - length + 1));
    };
    return QRect(place(now.x(), size.width(), room.left(), room.right()),
                 place(now.y(), size.height(), room.top(), room.bottom()), size.width(), size.height());
}

void DesktopRules::fitOnScreen(QWidget* dialog)
{
    const QRect want = fitted(dialog, dialog->geometry(), frameOf(dialog), !dialog->testAttribute(Qt::WA_Moved));
    if (want != dialog->geometry() || !dialog->testAttribute(Qt::WA_Moved)) dialog->setGeometry(want);
}
