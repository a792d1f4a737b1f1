#pragma once
// One line for the main window's status bar from code that cannot reach the main window
// (the platform's printer and print devices, say). The main window sets the sink at start;
// without one the line is only kept, so tests can read it.
#include <QString>
#include <functional>

namespace StatusNotice {
void setSink(std::function<void(const QString&)> sink);
void show(const QString& text);
// The last line shown ("" before the first).
QString last();
}  // namespace StatusNotice
