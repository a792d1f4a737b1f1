// Start of the real program to its login dialog on the demo database, against the start
// sequence's own waits: the 3 s the splash is shown and the 100 ms login timer after the main
// window shows.
//
// The program (build/.../app/ravelle, or the one named by --program, e.g. a build of an
// older checkout) is started as a user starts it, with the demo database and settings that
// ravelle-demo-setup makes on the private server, on two displays in turn:
//   offscreen  Qt's offscreen platform on a 1366x768 screen;
//   X          a 1366x768 X display (Xvfb) with a window manager (openbox), as a desktop
//              has: the windows are mapped, placed and decorated by the manager.
// A stopwatch library preloaded into it (startup_probe) writes when the application object
// exists, when the splash goes, when the main window shows and when the login dialog has
// drawn its first frame, and then ends it; the times count from just before the program is
// started, so exec and dynamic loading are in. Each run starts the program afresh, the two
// displays and "ravelle --version" (exec, loading and exit of the same program) taking turns;
// the median of the runs is the figure, best and worst are printed too.
//   bench_startup [--program PATH] [--runs N] [--shot FILE.png] [--offscreen-only]
// --shot saves the offscreen screen at the login (main window and login dialog) after the
// timed runs. The X display needs Xvfb and openbox (tools/install-deps); without them only
// the offscreen runs are made, and the bench says so.
// Goal: start to login within 0.1 s of the waits (3.1 s) on each display, i.e. ratio
// (ours / the 3.1 s of waits) <= 1.032.
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kWaitsMs = 3000.0 + 100.0;  // the splash, then the login timer
constexpr double kGoal = (kWaitsMs + 100.0) / kWaitsMs;
const QString kDatabase = QStringLiteral("bench_startup_demo");

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// This process's environment with `set` put over it.
std::vector<std::string> environment(const QMap<QString, QString>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!set.contains(entry.section(QLatin1Char('='), 0, 0))) env.emplace_back(*e);
    }
    for (auto it = set.cbegin(); it != set.cend(); ++it) env.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());
    return env;
}

// Runs the program to its end, its output to /dev/null and its errors to `errors`; returns
// the monotonic time just before it was started.
long long run(const QString& program, const QStringList& args, const std::vector<std::string>& env,
              const QString& errors)
{
    std::vector<std::string> argStore{program.toStdString()};
    for (const QString& a : args) argStore.push_back(a.toStdString());
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errorFile = errors.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const long long t0 = monotonicNs();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    // A program that never reaches its login (the stopwatch ends it there) is stopped.
    int status = 0;
    const long long deadline = t0 + 60LL * 1000000000LL;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonicNs() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "bench_startup: %s did not reach its login within a minute\n", argv[0]);
            break;
        }
        usleep(200);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile log(errors);
        if (log.open(QIODevice::ReadOnly)) std::fwrite(log.readAll().constData(), 1, size_t(log.size()), stderr);
        std::fprintf(stderr, "bench_startup: %s ended with status %d\n", argv[0], status);
        std::exit(1);
    }
    return t0;
}

// Starts a program in the background, its output and errors to /dev/null; `fd3`, when
// given, becomes its descriptor 3. Returns 0 when it cannot be started.
pid_t spawnBackground(const std::vector<std::string>& args, const std::vector<std::string>& env, int fd3 = -1)
{
    std::vector<std::string> argStore = args, envStore = env;
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// A private X display with a window manager: Xvfb on the first free display number,
// openbox on it. Both end with the object.
class XDisplay {
public:
    ~XDisplay()
    {
        for (pid_t pid : {m_wm, m_server})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }

    // Empty when it cannot be had, with the reason in `why`.
    QString start(QString& why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            why = QStringLiteral("Xvfb or openbox is missing (tools/install-deps installs them)");
            return {};
        }
        int fds[2];
        if (pipe(fds) != 0) return {};
        m_server = spawnBackground({"Xvfb", "-displayfd", "3", "-screen", "0", "1366x768x24", "-nolisten", "tcp"},
                                   environment({}), fds[1]);
        close(fds[1]);
        // Xvfb writes the display number it took once it accepts connections.
        std::string number;
        const long long deadline = monotonicNs() + 20LL * 1000000000LL;
        for (char c; monotonicNs() < deadline;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (m_server == 0 || number.empty()) {
            why = QStringLiteral("Xvfb did not start");
            return {};
        }
        const QString display = QStringLiteral(":") + QString::fromStdString(number);
        const std::vector<std::string> env = environment({{QStringLiteral("DISPLAY"), display}});
        m_wm = spawnBackground({"openbox", "--sm-disable"}, env);
        // The manager is up once it has put its check window on the root window.
        bool managed = false;
        const bool canAsk = !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty();
        for (int i = 0; i < 100 && !managed; ++i) {
            if (!canAsk) {
                usleep(1500 * 1000);
                managed = true;
                break;
            }
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                  QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            managed = xprop.readAllStandardOutput().contains("window id");
            if (!managed) usleep(100 * 1000);
        }
        if (m_wm == 0 || !managed) {
            why = QStringLiteral("openbox did not start");
            return {};
        }
        return display;
    }

private:
    pid_t m_server = 0, m_wm = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printRow(const char* what, const std::vector<double>& ms)
{
    std::printf("  %-34s median %7.1f ms  best %7.1f  worst %7.1f\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

// The milestones of the runs on one display.
struct Times {
    std::vector<double> toApp, toSplashEnd, splashToMain, mainToLogin, toLogin;

    // One start of the program to its login; false (said why) when it never got there.
    bool add(const QString& program, const std::vector<std::string>& env, const QString& marks,
             const QString& errors, bool keep)
    {
        QFile::remove(marks);
        const long long t0 = run(program, {}, env, errors);
        QFile f(marks);
        QMap<QString, long long> at;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (const QList<QByteArray> parts = line.split(' '); parts.size() == 2)
                    at.insert(QString::fromLatin1(parts[0]), parts[1].toLongLong());
        for (const char* m : {"app", "splash", "main", "login"})
            if (!at.contains(QString::fromLatin1(m))) {
                std::fprintf(stderr, "bench_startup: the program never reached \"%s\" (is the probe built?)\n", m);
                return false;
            }
        if (!keep) return true;
        auto ms = [](long long a, long long b) { return double(b - a) / 1e6; };
        toApp.push_back(ms(t0, at["app"]));
        toSplashEnd.push_back(ms(t0, at["splash"]));
        splashToMain.push_back(ms(at["splash"], at["main"]));
        mainToLogin.push_back(ms(at["main"], at["login"]));
        toLogin.push_back(ms(t0, at["login"]));
        return true;
    }

    void print(const char* display) const
    {
        std::printf("%s:\n", display);
        printRow("exec to application object", toApp);
        printRow("exec to splash gone", toSplashEnd);
        printRow("splash gone to main window shown", splashToMain);
        printRow("main window shown to login drawn", mainToLogin);
        printRow("start to login drawn", toLogin);
        std::printf("  over the waits (3 s splash + 100 ms login timer): median %.1f ms, worst %.1f ms\n",
                    median(toLogin) - kWaitsMs, *std::max_element(toLogin.begin(), toLogin.end()) - kWaitsMs);
    }
};

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    QString program = QDir::cleanPath(here + QStringLiteral("/../app/ravelle"));
    const QString setup = QDir::cleanPath(here + QStringLiteral("/../app/ravelle-demo-setup"));
    const QString probe = here + QStringLiteral("/libstartup_probe.so");
    int runs = 5;
    QString shot;
    bool offscreenOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--offscreen-only"))
            offscreenOnly = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--program PATH] [--runs N] [--shot FILE.png] [--offscreen-only]\n");
            return 2;
        }
    }
    if (!TestServer::available()) {
        std::fprintf(stderr, "bench_startup: no server (start one with tools/db-server start --tests)\n");
        return 1;
    }
    const double loadAtStart = loadAverage();

    // The demo database and settings, in a data folder of the bench's own.
    QTemporaryDir data;
    {
        QProcess p;
        QStringList setupArgs{QStringLiteral("--port"), QString::number(TestServer::port()), QStringLiteral("--host"),
                              TestServer::host(), QStringLiteral("--user"), TestServer::user(),
                              QStringLiteral("--database"), kDatabase};
        if (!TestServer::socket().isEmpty()) setupArgs << QStringLiteral("--socket") << TestServer::socket();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RAVELLE_DATA_DIR"), data.path());
        if (!TestServer::password().isEmpty()) env.insert(QStringLiteral("RAVELLE_DEMO_DB_PASSWORD"), TestServer::password());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(setup, setupArgs);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "bench_startup: the demo set-up failed\n");
            return 1;
        }
    }

    // A 1366x768 offscreen screen, the size the program is made to look right at.
    const QString screens = data.path() + QStringLiteral("/screens.json");
    {
        QFile f(screens);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalDpiX": 96, "logicalDpiY": 96}]})");
    }
    const QString marks = data.path() + QStringLiteral("/marks.txt");
    const QString errors = data.path() + QStringLiteral("/errors.txt");
    const std::vector<std::string> env = environment({
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens},
        {QStringLiteral("RAVELLE_DATA_DIR"), data.path()},
        {QStringLiteral("LD_PRELOAD"), probe},
        {QStringLiteral("STARTUP_PROBE_OUT"), marks},
    });
    const std::vector<std::string> plainEnv = environment({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});

    XDisplay x;
    QString display, why = QStringLiteral("--offscreen-only");
    if (!offscreenOnly) display = x.start(why);
    const std::vector<std::string> xEnv = environment({
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
        {QStringLiteral("DISPLAY"), display},
        {QStringLiteral("RAVELLE_DATA_DIR"), data.path()},
        {QStringLiteral("LD_PRELOAD"), probe},
        {QStringLiteral("STARTUP_PROBE_OUT"), marks},
    });

    Times offscreen, onX;
    std::vector<double> version;
    // One start first, not counted: the first start after a build reads the program from disk.
    for (int i = 0; i <= runs; ++i) {
        if (!offscreen.add(program, env, marks, errors, i > 0)) return 1;
        if (!display.isEmpty() && !onX.add(program, xEnv, marks, errors, i > 0)) return 1;
        const long long v0 = run(program, {QStringLiteral("--version")}, plainEnv, errors);
        const long long v1 = monotonicNs();
        if (i > 0) version.push_back(double(v1 - v0) / 1e6);
    }

    if (!shot.isEmpty()) {
        std::vector<std::string> shotEnv = env;
        shotEnv.push_back("STARTUP_PROBE_SHOT=" + shot.toStdString());
        run(program, {}, shotEnv, errors);
    }

    std::printf("bench_startup: %s, %d runs, demo database %s, 1-minute load %.2f at start\n", qPrintable(program),
                runs, qPrintable(kDatabase), loadAtStart);
    offscreen.print("offscreen (1366x768)");
    if (display.isEmpty())
        std::printf("X display: not measured: %s\n", qPrintable(why));
    else
        onX.print("X display (Xvfb 1366x768, openbox)");
    printRow("\"ravelle --version\" (exec to exit)", version);
    std::printf("start to login ratio offscreen (ours / the 3.1 s of waits): %.3f (goal <= %.3f)\n",
                median(offscreen.toLogin) / kWaitsMs, kGoal);
    if (!display.isEmpty())
        std::printf("start to login ratio on X (ours / the 3.1 s of waits): %.3f (goal <= %.3f)\n",
                    median(onX.toLogin) / kWaitsMs, kGoal);
    return 0;
}
