#include "platform/ui/Clock.h"

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::instance()
{
    static SystemClock real;
    return g_installed ? *g_installed : real;
}

void Clock::setInstance(Clock* clock) { g_installed = clock; }

FixedClock::FixedClock(QDateTime start) : previous_(&Clock::instance()), now_(std::move(start))
{
    Clock::setInstance(this);
}

FixedClock::~FixedClock()
{
    if (&Clock::instance() == this) Clock::setInstance(previous_);
}
