/*
 * Turns a window's memo, status label and two bars into the callbacks of a ToolProgress. Each
 * callback updates its widget if that widget still exists, then pumps events at most once per 100
 * ms. The cancel callback reads the flag that requestCancel sets, so a job sees a stop request
 * only at its next stopRequested check.
 */
#include "dbtools/ToolProgressBinding.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>

void InsertMemoLineAtTop(QPlainTextEdit* memo, const QString& line)
{
    if (!memo) return;
    QTextCursor c(memo->document());
    c.movePosition(QTextCursor::Start);
    // On an empty memo no newline is added, so the first line leaves no blank line under it.
    c.insertText(memo->document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

ToolProgressBinding::ToolProgressBinding(QPlainTextEdit* memo, QLabel* status, QProgressBar* overall,
                                         QProgressBar* current, bool appendAtEnd)
    : m_memo(memo)
    , m_status(status)
    , m_overall(overall)
    , m_current(current)
    , m_atEnd(appendAtEnd)
{
    m_sincePump.start();
}

void ToolProgressBinding::pump()
{
    // Many updates a few ms apart lead to only one processEvents call.
    if (m_sincePump.elapsed() < 100) return;
    m_sincePump.restart();
    QCoreApplication::processEvents();
}

namespace {
void setBar(QProgressBar* bar, qint64 pos, qint64 total)
{
    if (!bar) return;
    // Bars hold ints: large totals (bytes) are scaled to thousandths.
    if (total > 1000000) {
        bar->setRange(0, 1000);
        // For example, total 5,000,000 and pos 2,500,000 give 500 of 1000.
        bar->setValue(int(pos * 1000 / total));
    } else {
        // A total of 0 still gives a range of 0..1, because a 0..0 range makes a QProgressBar show
        // a busy indicator.
        bar->setRange(0, int(qMax<qint64>(total, 1)));
        bar->setValue(int(qMin(pos, total)));
    }
}
}  // namespace

ToolProgress ToolProgressBinding::progress()
{
    ToolProgress p;
    p.log = [this](const QString& line) {
        if (m_memo) {
            if (m_atEnd)
                m_memo->appendPlainText(line);
            else
                InsertMemoLineAtTop(m_memo, line);
        }
        pump();
    };
    p.status = [this](const QString& text) {
        if (m_status) m_status->setText(text);
        pump();
    };
    p.overall = [this](qint64 pos, qint64 total) {
        setBar(m_overall, pos, total);
        pump();
    };
    p.current = [this](qint64 pos, qint64 total) {
        setBar(m_current, pos, total);
        pump();
    };
    p.cancelled = [this] { return m_cancel; };
    p.idle = [this] { pump(); };
    return p;
}
