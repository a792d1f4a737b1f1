#pragma once
// Rules every window of the program follows, applied once for all of them by
// GuardedApplication (the programs' and the test programs' application), so no window needs
// its own:
// - The wheel turns a choice, spin or date box only while that box has the focus. Over a box
//   without it the turn goes to what holds the box, so a form scrolls on under the pointer
//   instead of changing the values that pass beneath it. These boxes take the focus by a
//   click or Tab, never by the wheel.
// - A dialog opens whole within the work area of its screen (moved onto it, and made smaller
//   where it is larger than the work area and its layout allows).
class QEvent;
class QObject;
class QWheelEvent;
class QWidget;

namespace DesktopRules {
// Before `receiver` handles `event`: the boxes' focus policy when they are polished, a
// dialog's place when it is shown.
void prepare(QObject* receiver, QEvent* event);
// A wheel turn over a box without the focus, handed to the widgets around it (innermost
// first, as Qt passes on a turn nobody took). False when the receiver takes it as usual.
bool passWheelOn(QObject* receiver, QWheelEvent* event);
// Moves (and if need be shrinks) a top-level dialog into its screen's work area.
void fitOnScreen(QWidget* dialog);
}  // namespace DesktopRules
