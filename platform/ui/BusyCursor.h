#pragma once
// The hourglass for the life of a scope, also when an exception leaves it. Nests as the
// application's override-cursor stack does.
//
//   BusyCursor busy;
//   logic.load();          // may throw: the cursor comes back all the same
//   busy.release();        // before asking or telling the user anything
#include <QGuiApplication>

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { release(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Gives the normal cursor back early; the destructor then does nothing.
    void release()
    {
        if (m_active) QGuiApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};
