#pragma once
// Ties a job's ToolProgress to a window's memo, status label and bars, pumping events at
// most every 100 ms so the window stays live. While a job runs the window's buttons are
// off (so nothing re-enters the job) and its stop button sets the cancel flag.
#include "dbtools/ToolProgress.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class ToolProgressBinding {
public:
    // Newest memo line on top (as the tools' memos show it) unless `appendAtEnd`.
    ToolProgressBinding(QPlainTextEdit* memo, QLabel* status, QProgressBar* overall, QProgressBar* current,
                        bool appendAtEnd = false);
    ToolProgress progress();
    void requestCancel() { m_cancel = true; }
    void reset() { m_cancel = false; }
    bool running() const { return m_running; }
    void setRunning(bool on) { m_running = on; }

private:
    void pump();

    QPointer<QPlainTextEdit> m_memo;
    QPointer<QLabel> m_status;
    QPointer<QProgressBar> m_overall, m_current;
    bool m_atEnd;
    bool m_cancel = false;
    bool m_running = false;
    QElapsedTimer m_sincePump;
};

// Puts a line at the top of a memo (the tools' memos show the newest line first).
void InsertMemoLineAtTop(QPlainTextEdit* memo, const QString& line);
