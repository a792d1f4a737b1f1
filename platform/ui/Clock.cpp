/*
 * Clock::instance returns the installed clock, or else a function-static SystemClock. FixedClock
 * installs itself on construction and, on destruction, puts back the clock it found, but only if
 * it is still the installed one.
 */
#include "platform/ui/Clock.h"

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::instance()
{
    // Created on the first call, which is when its monotonic timer starts.
    static SystemClock real;
    return g_installed ? *g_installed : real;
}

void Clock::setInstance(Clock* clock) { g_installed = clock; }

QDate SystemClock::today() const
{
    // Per thread, so callers on worker threads need no lock.
    thread_local qint64 dayStart = 0, dayEnd = 0;
    thread_local QDate day;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The date is recomputed only when the time leaves the cached local day; the initial bounds of
    // 0 force this on a thread's first call.
    if (ms < dayStart || ms >= dayEnd) {
        day = QDateTime::fromMSecsSinceEpoch(ms).date();
        dayStart = day.startOfDay().toMSecsSinceEpoch();
        dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    return day;
}

FixedClock::FixedClock(QDateTime start) : previous_(&Clock::instance()), now_(std::move(start))
{
    Clock::setInstance(this);
}

FixedClock::~FixedClock()
{
    // If another clock has replaced this one since, that clock stays installed.
    if (&Clock::instance() == this) Clock::setInstance(previous_);
}
