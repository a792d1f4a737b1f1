#pragma once
// Rules every window of the program follows, applied once for all of them by
// GuardedApplication (the programs' and the test programs' application), so no window needs
// its own:
// - The wheel turns a choice, spin or date box only while that box has the focus. Over a box
//   without it the turn goes to what holds the box, so a form scrolls on under the pointer
//   instead of changing the values that pass beneath it. These boxes take the focus by a
//   click or Tab, never by the wheel.
// - A dialog (or a form shown as a window of its own) opens whole within the work area of
//   its screen (moved onto it, and made smaller where it is larger than the work area and
//   its layout allows). One its code has not
//   placed opens centred on its owner's window (the main window for a dialog without one),
//   whatever the window manager would choose.
// - A command does not run on a date nobody typed: while a window shows a date box whose
//   text is no date (EraDates::firstWrongDate), a button pressed there (by the mouse, Space,
//   Enter, its shortcut, or Enter reaching a dialog's default button) does nothing but say
//   which text is no date and put the focus on its box. So a search, a print or a send never
//   runs on the last date the box took while the box shows another. What must always work is
//   left alone: closing and cancelling (a button box's reject or discard button, a button
//   whose caption is ปิด, ยกเลิก, ออก, Close, Cancel or Exit, or whose name is CloseButton,
//   CancelButton, CloseBtn or CancelBtn; the title bar's close), the date box's own calendar,
//   and tick and option boxes, which choose a value rather than run a command.
class QEvent;
class QMargins;
class QRect;
class QObject;
class QWheelEvent;
class QWidget;

namespace DesktopRules {
// Before `receiver` handles `event`: the boxes' focus policy when they are polished.
void prepare(QObject* receiver, QEvent* event);
// After `receiver` handled `event`: a dialog's place when it is shown.
void settle(QObject* receiver, QEvent* event);
// While it lives, the moves and resizes widgets receive are the window system's report of
// where their window is (delivered to the window itself), not a size the code gave them.
class WindowSystemReport {
public:
    WindowSystemReport();
    ~WindowSystemReport();
    WindowSystemReport(const WindowSystemReport&) = delete;
    WindowSystemReport& operator=(const WindowSystemReport&) = delete;
    static bool active();
};
// A wheel turn over a box without the focus, handed to the widgets around it (innermost
// first, as Qt passes on a turn nobody took). False when the receiver takes it as usual.
bool passWheelOn(QObject* receiver, QWheelEvent* event);
// A button press refused because the window shows a date box whose text is no date: the
// warning has been given and `event` must not reach the receiver. False when it goes on.
bool holdCommandOnWrongDate(QObject* receiver, QEvent* event);
// The window a widget belongs to for the user: its top-level window, or the child window of
// the work area (QMdiSubWindow) it lies in.
QWidget* windowOf(const QWidget* widget);
// Centres a top-level dialog its code has not placed on its owner, then moves (and if need
// be shrinks) it into its screen's work area.
void fitOnScreen(QWidget* dialog);
// Where fitOnScreen puts a dialog whose inner rectangle is `now` inside a frame of `frame`:
// centred on its owner first when `centre`, then moved (and shrunk) into the work area.
QRect fitted(const QWidget* dialog, QRect now, const QMargins& frame, bool centre);
// The window a dialog opens over: its parent's window, else the program's main window
// (a shown QMainWindow); none when neither is shown.
QWidget* ownerOf(const QWidget* dialog);
}  // namespace DesktopRules
