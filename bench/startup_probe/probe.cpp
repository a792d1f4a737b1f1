// A stopwatch preloaded into the real program by bench_startup (LD_PRELOAD), so the
// program is timed from exec, dynamic loading included, without any switch of its own.
//
// It hangs on Qt's start-up hook (the one debugging tools use), watches the application's
// events and writes the monotonic times of the milestones below, one "name nanoseconds"
// line each, to the file named by STARTUP_PROBE_OUT; after the login dialog's first frame
// it ends the process. Without STARTUP_PROBE_OUT it does nothing. With STARTUP_PROBE_SHOT
// naming a .png file it saves the screen as it is then (after the last mark), for a person
// to look at.
//   app      the application object exists (exec and loading are behind)
//   splash   the splash window is hidden
//   main     the main window is shown
//   login    the login dialog has drawn its first frame
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Exported by QtCore: the table of hooks for debugging tools. Index 5 is the start-up
// callback, called while the application object is set up.
extern quintptr qtHookData[];

namespace {

constexpr int kHookDataSize = 1;
constexpr int kStartupHook = 5;

std::FILE* g_out = nullptr;
void (*g_previousStartup)() = nullptr;

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void mark(const char* name)
{
    std::fprintf(g_out, "%s %lld\n", name, monotonicNs());
    std::fflush(g_out);
}

// The window an object belongs to, by object names (no widget library needed).
bool within(const QObject* o, const char* windowName)
{
    for (; o; o = o->parent())
        if (o->objectName() == QLatin1String(windowName)) return true;
    return false;
}

class Watcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
        case QEvent::Hide:
            if (!m_splash && watched->objectName() == QLatin1String("SplashForm")) {
                m_splash = true;
                mark("splash");
            }
            break;
        case QEvent::Show:
            if (!m_main && watched->objectName() == QLatin1String("MainForm")) {
                m_main = true;
                mark("main");
            }
            break;
        case QEvent::Paint:
            // The frame is drawn widget by widget inside one repaint: the mark is taken once
            // the whole frame is done, when the event loop comes round again.
            // A dialog drawn off the screen ahead of time is not its first frame.
            if (!m_login && within(watched, "LoginForm") && watched->property("visible").toBool()) {
                m_login = true;
                QMetaObject::invokeMethod(
                    this,
                    [] {
                        mark("login");
                        std::fclose(g_out);
                        const QString shot = qEnvironmentVariable("STARTUP_PROBE_SHOT");
                        if (!shot.isEmpty())
                            if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(shot);
                        std::_Exit(0);
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_splash = false, m_main = false, m_login = false;
};

void onStartup()
{
    mark("app");
    QCoreApplication::instance()->installEventFilter(new Watcher);
    if (g_previousStartup) g_previousStartup();
}

__attribute__((constructor)) void installProbe()
{
    const char* path = std::getenv("STARTUP_PROBE_OUT");
    if (!path || !*path) return;
    if (qtHookData[kHookDataSize] <= quintptr(kStartupHook)) return;
    g_out = std::fopen(path, "w");
    if (!g_out) return;
    g_previousStartup = reinterpret_cast<void (*)()>(qtHookData[kStartupHook]);
    qtHookData[kStartupHook] = reinterpret_cast<quintptr>(&onStartup);
}

}  // namespace
