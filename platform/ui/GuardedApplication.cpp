/*
 * Every event is delivered inside a try block: notify() reads the open-edit epoch, applies the
 * desktop rules, passes the event on and, on any exception, cancels the edits begun after that
 * mark, names the action with actionOf() and hands the failure to report(). report() writes one
 * timed line through writeLog(), which goes to the standard error stream and then the optional log
 * hook, and shows a dialog only when no other report is on screen, as counted by g_reporting.
 */
#include "platform/ui/GuardedApplication.h"

#include "platform/data/OpenEdits.h"
#include "platform/ui/DesktopRules.h"
#include "platform/ui/DialogService.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QWheelEvent>
#include <exception>

namespace {
std::function<void(const QString&)>& logHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Removes every '&' mnemonic marker and the spaces around the text, so "&Save " gives "Save"; a
// doubled "&&" is removed too.
QString plainText(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// Nested failures (a message box's own loop inside a failing handler) are shown one at a
// time; a failure while a report is on screen is only logged.
int g_reporting = 0;
}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuardedApplication::setLogHook(std::function<void(const QString&)> hook) { logHook() = std::move(hook); }

QString GuardedApplication::actionOf(QObject* receiver, QEvent* event)
{
    if (!receiver || !event) return {};
    // Only a mouse button release, a key press or release and a shortcut can name an action; a
    // press, a move or a paint gives an empty name.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        break;
    default:
        return {};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(receiver)) {
        const QString t = plainText(b->text());
        // A button with no text, such as an icon button, falls back to its tool tip.
        return t.isEmpty() ? plainText(b->toolTip()) : t;
    }
    // A menu names its highlighted action; a menu with none falls through and gives an empty name.
    if (auto* m = qobject_cast<QMenu*>(receiver))
        if (QAction* a = m->activeAction()) return plainText(a->text());
    if (auto* a = qobject_cast<QAction*>(receiver)) return plainText(a->text());
    return {};
}

namespace {
void writeLog(const QString& line)
{
    // The line reaches stderr before the hook runs, so nothing is lost when the hook is unset or
    // throws, and the hook's own exceptions are swallowed so logging cannot raise a second failure
    // inside the guard.
    fprintf(stderr, "%s\n", line.toUtf8().constData());
    if (const auto& hook = logHook()) {
        try {
            hook(line);
        } catch (...) {}
    }
}
}  // namespace

void GuardedApplication::log(const QString& text)
{
    // Prefixes the time with a trailing space, for example "14:03:07 " followed by the text.
    writeLog(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss ")) + text);
}

void GuardedApplication::report(const std::exception* e, const QString& action)
{
    const QString message = e ? QString::fromUtf8(e->what()) : QStringLiteral("ข้อผิดพลาดที่ไม่รู้จัก");
    // With an action this reads like 14:03:07 Error in "Save" followed by the message; without
    // one, 14:03:07 Error followed by the message.
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")) +
                         (action.isEmpty() ? QStringLiteral(" Error ") : QStringLiteral(" Error in \"%1\" ").arg(action)) +
                         message;
    writeLog(line);
    // Every failure is logged, but only the outermost one is shown: a failure raised while
    // showException's own dialog loop runs finds g_reporting at 1 and returns here.
    if (g_reporting > 0) return;
    ++g_reporting;
    // A failure inside showException is swallowed, and the counter drops back either way, so the
    // next failure is shown again.
    try {
        const QString caption = action.isEmpty() ? QStringLiteral("เกิดข้อผิดพลาด")
                                                 : QStringLiteral("ทำรายการ \"%1\" ไม่สำเร็จ").arg(action);
        if (e) {
            DialogService::instance().showException(*e, caption);
        } else {
            // showException takes an exception reference, so an unknown failure is wrapped in a
            // runtime_error with the same fixed text.
            const std::runtime_error unknown("ข้อผิดพลาดที่ไม่รู้จัก");
            DialogService::instance().showException(unknown, caption);
        }
    } catch (...) {}
    --g_reporting;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Read before the event: the edits it begins are those with a later mark.
    const quint64 mark = OpenEdits::epoch();
    bool failed = false;
    std::exception_ptr error;
    try {
        // The rules every window follows (DesktopRules.h): the wheel is taken here, before Qt
        // gives a box the focus for it.
        if (event->type() == QEvent::Wheel && DesktopRules::passWheelOn(receiver, static_cast<QWheelEvent*>(event)))
            return true;
        // A command held because its window shows a date box without a date counts as handled and
        // goes no further.
        if (DesktopRules::holdCommandOnWrongDate(receiver, event)) return true;
        DesktopRules::prepare(receiver, event);
        // A window's show, move or resize is followed by its place on the screen.
        const QEvent::Type type = event->type();
        // A spontaneous move or resize of a window is delivered while a WindowSystemReport object
        // lives and returns without settle().
        if ((type == QEvent::Move || type == QEvent::Resize) && receiver->isWindowType() && event->spontaneous()) {
            const DesktopRules::WindowSystemReport report;
            return QApplication::notify(receiver, event);
        }
        // Only Show, Move and Resize of a top-level widget go on to settle(); every other event
        // passes straight through.
        if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || !receiver->isWidgetType() ||
            !static_cast<QWidget*>(receiver)->isWindow())
            return QApplication::notify(receiver, event);
        // The handler may delete the receiver, and the QPointer keeps settle() from touching a
        // freed object.
        const QPointer<QObject> alive(receiver);
        const bool handled = QApplication::notify(receiver, event);
        if (alive) DesktopRules::settle(receiver, event);
        return handled;
    } catch (const std::exception&) {
        failed = true;
        // The exception is kept as an exception_ptr so it can be read after leaving the catch; any
        // other thrown type leaves error empty and is reported as unknown.
        error = std::current_exception();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Undone before the report shows, so the dialog never sits over a record that is half
        // edited.
        OpenEdits::cancelBegunAfter(mark);
        const QString action = actionOf(receiver, event);
        try {
            // Rethrowing is how the stored std::exception is reached again so its text can be
            // passed to report().
            if (error) std::rethrow_exception(error);
            report(nullptr, action);
        } catch (const std::exception& e) {
            report(&e, action);
        } catch (...) {
            report(nullptr, action);
        }
    }
    // A failed event counts as not handled.
    return false;
}
