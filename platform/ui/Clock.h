#pragma once
// The time of day and a monotonic counter, through one service so tests can fix them.
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;           // local time
    virtual qint64 msecsSinceStart() const = 0;  // monotonic, for timeouts and intervals
    virtual QDate today() const { return now().date(); }

    static Clock& instance();
    static void setInstance(Clock* clock);  // not owned; nullptr restores the system clock
};

class SystemClock : public Clock {
public:
    SystemClock() { timer_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 msecsSinceStart() const override { return timer_.elapsed(); }
    // The local date without converting the time at every call: the day's bounds in UTC are
    // kept, so the date changes exactly at local midnight.
    QDate today() const override;

private:
    QElapsedTimer timer_;
};

// Test double: stands still until advanced. Installs itself while it lives.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime start = QDateTime(QDate(2024, 12, 25), QTime(9, 30)));
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    QDateTime now() const override { return now_; }
    qint64 msecsSinceStart() const override { return elapsed_; }
    void advance(qint64 msecs)
    {
        now_ = now_.addMSecs(msecs);
        elapsed_ += msecs;
    }
    void set(const QDateTime& when) { now_ = when; }  // the monotonic counter does not move

private:
    Clock* previous_;
    QDateTime now_;
    qint64 elapsed_ = 0;
};
