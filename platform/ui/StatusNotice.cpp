/*
 * Keeps the last status line in a function-local static and forwards each line to the sink
 * whenever one is set; setSink can replace it at any time.
 */
#include "platform/ui/StatusNotice.h"

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
QString& lastLine()
{
    static QString s;
    return s;
}
}  // namespace

void StatusNotice::setSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

void StatusNotice::show(const QString& text)
{
    lastLine() = text;
    if (sink()) sink()(text);
}

QString StatusNotice::last() { return lastLine(); }
