#pragma once
// The programs' QApplication: an exception that escapes an event handler or a slot ends
// that event, never the program. It is shown through DialogService::showException (with
// the action that failed, where the event tells it: a button's or menu command's text)
// and logged; edits of datasets that the failed handler began are cancelled, so a window
// is never left with a half-edited record. The event loop then goes on.
// It also applies the rules every window follows (platform/ui/DesktopRules.h): the wheel
// never changes a box without the focus, dialogs open on the screen, and a button does not
// run while its window shows a date box whose text is no date.
#include <QApplication>
#include <functional>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Where a caught failure is logged besides the standard error stream (the program's
    // message memo); unset, only there.
    static void setLogHook(std::function<void(const QString& line)> hook);
    // One line (time first) to the standard error stream and the log hook.
    static void log(const QString& text);

    // The user's name for what the event was doing: a button's text, the command of a
    // menu, a shortcut's action; empty when the event does not tell.
    static QString actionOf(QObject* receiver, QEvent* event);

    // What the guard does with a failure (public for the programs' own loops and tests).
    static void report(const std::exception* e, const QString& action);
};
