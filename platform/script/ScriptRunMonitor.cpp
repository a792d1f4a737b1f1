/*
 * Pumps the GUI event loop from inside a running script while holding back user input. The
 * constructor hooks step() into the engine's monitor callback and the destructor unhooks it.
 * pump() installs the event filter only for one processEvents call, and eventFilter() drops input
 * aimed outside the widgets given to allowInput(). step() and processEvents() share m_inStep, so
 * neither starts a second pump from inside the first.
 */
#include "platform/script/ScriptRunMonitor.h"

#include "platform/script/ScriptEngine.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace script {

RunMonitor::RunMonitor(Interpreter& in) : RunMonitor(in, Options()) {}

RunMonitor::RunMonitor(Interpreter& in, Options options) : m_in(in), m_options(options)
{
    // The lambda captures this, so the destructor must clear the hook before the monitor goes
    // away.
    m_in.engine().monitor = [this] { step(); };
}

RunMonitor::~RunMonitor()
{
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    m_in.engine().monitor = nullptr;
}

void RunMonitor::allowInput(QWidget* widget)
{
    if (widget) m_allowed.emplace_back(widget);
}

void RunMonitor::step()
{
    // Handlers run while events are pumped step as well; they run inside this call.
    if (m_inStep) return;
    const Engine& e = m_in.engine();
    const qint64 now = Clock::instance().msecsSinceStart();
    // A new runSerial means a new run: the pump clock restarts from that run's start, and a "No"
    // answered in an earlier run no longer applies.
    if (m_run != e.runSerial) {
        m_run = e.runSerial;
        m_lastPump = e.runStartedMs;
        m_limitLifted = false;
    }
    // With pumpIntervalMs 100, calls at 40 and 90 ms of run time return here and the call at 120
    // ms pumps.
    if (now - m_lastPump < m_options.pumpIntervalMs) return;
    m_lastPump = now;
    m_inStep = true;
    // Clears m_inStep on every way out, a throw from pump() or the question included, and keeps it
    // set while the question is asked.
    struct Leave {
        bool& b;
        ~Leave() { b = false; }
    } leave{m_inStep};
    pump();
    // An unattended run has nobody to ask: its own limit stops it (Engine::stepSlow).
    if (m_options.askAfterMs > 0 && !m_limitLifted && !e.stopRequested && e.unattendedLimitMs == 0 &&
        now - e.runStartedMs >= m_options.askAfterMs) {
        // After 30050 ms with askAfterMs 30000, the integer division reports 30 seconds.
        const QString question =
            QStringLiteral("The script has been running for %1 seconds. Stop it?").arg((now - e.runStartedMs) / 1000);
        if (DialogService::instance().askYesNo(question))
            m_in.requestStop();
        else
            m_limitLifted = true;
    }
}

void RunMonitor::processEvents()
{
    if (m_inStep) return;
    m_inStep = true;
    pump();
    m_inStep = false;
}

void RunMonitor::pump()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    app->installEventFilter(this);
    // At most 50 ms of events per pump, so the script resumes even while events keep arriving.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    app->removeEventFilter(this);
}

bool RunMonitor::allowed(QObject* target) const
{
    for (const QPointer<QWidget>& w : m_allowed) {
        // A QPointer turns null when its widget is deleted; such entries are skipped.
        if (!w) continue;
        if (auto* tw = qobject_cast<QWidget*>(target)) {
            if (tw == w || w->isAncestorOf(tw)) return true;
        } else if (auto* win = qobject_cast<QWindow*>(target)) {
            // Input reaches the top-level window first, then the widget under it.
            if (w->window()->windowHandle() == win) return true;
        }
    }
    return false;
}

bool RunMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Esc stops the run from any window, allowed ones included, and is consumed.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_in.requestStop();
            return true;
        }
        // Returning true drops the event, so input outside the allowed widgets never reaches its
        // target.
        return !allowed(watched);
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return !allowed(watched);
    case QEvent::Close:
        // The user closing a window (the running form, the main window) waits for the script.
        return event->spontaneous() && !allowed(watched);
    default:
        return false;
    }
}

}  // namespace script
