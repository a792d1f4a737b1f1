#pragma once
// What a long database job tells its window, and how the window stops it. Every member is
// optional; a job calls them between units of work (a table, a counter, a visit), so a
// window can move its bars, pump events and offer a Cancel button.
#include <QString>
#include <functional>

struct ToolProgress {
    std::function<void(const QString& line)> log;                // one memo line
    std::function<void(const QString& text)> status;             // the status label
    std::function<void(qint64 position, qint64 total)> overall;  // the overall bar
    std::function<void(qint64 position, qint64 total)> current;  // the bar of the current item
    std::function<bool()> cancelled;                             // true once the user asked to stop
    std::function<void()> idle;  // while a job waits (a statement on the server): keep the window live

    void say(const QString& line) const
    {
        if (log) log(line);
    }
    void show(const QString& text) const
    {
        if (status) status(text);
    }
    void step(qint64 position, qint64 total) const
    {
        if (overall) overall(position, total);
    }
    void part(qint64 position, qint64 total) const
    {
        if (current) current(position, total);
    }
    bool stopRequested() const { return cancelled && cancelled(); }
};

// Thrown by a job that stopped because the user cancelled it.
struct ToolCancelled : std::exception {
    const char* what() const noexcept override { return "Cancelled."; }
};
