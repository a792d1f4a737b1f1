// Start of the real program to its login dialog on the demo database, against the 3 s the
// splash is shown by design.
//
// The program (build/.../app/ravelle, or the one named by --program, e.g. a build of an
// older checkout) is started as a user starts it, under the offscreen platform on a
// 1366x768 screen, with the demo database and settings that ravelle-demo-setup makes on the
// private server. A stopwatch library preloaded into it (startup_probe) writes when the
// application object exists, when the splash goes, when the main window shows and when the
// login dialog has drawn its first frame, and then ends it; the times count from just
// before the program is started, so exec and dynamic loading are in. Each run starts the
// program afresh; the median of the runs is the figure, best and worst are printed too.
// "ravelle --version" is timed the same way: exec, loading and exit of the same program.
//   bench_startup [--program PATH] [--runs N] [--shot FILE.png]
// --shot saves the screen at the login (main window and login dialog) after the timed runs.
// Goal: start to login <= 3.1 s, i.e. ratio (ours / the 3 s splash) <= 1.03.
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kSplashMs = 3000.0;
constexpr double kGoal = 1.03;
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
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = QFileInfo(args[++i]).absoluteFilePath();
        else {
            std::fprintf(stderr, "usage: bench_startup [--program PATH] [--runs N] [--shot FILE.png]\n");
            return 2;
        }
    }
    if (!TestServer::available()) {
        std::fprintf(stderr, "bench_startup: no server (start one with tools/db-server start --tests)\n");
        return 1;
    }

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

    std::vector<double> toApp, toSplashEnd, splashToMain, mainToLogin, toLogin, version;
    // One start first, not counted: the first start after a build reads the program from disk.
    for (int i = 0; i <= runs; ++i) {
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
                return 1;
            }
        const long long v0 = run(program, {QStringLiteral("--version")}, plainEnv, errors);
        const long long v1 = monotonicNs();
        if (i == 0) continue;
        auto ms = [](long long a, long long b) { return double(b - a) / 1e6; };
        toApp.push_back(ms(t0, at["app"]));
        toSplashEnd.push_back(ms(t0, at["splash"]));
        splashToMain.push_back(ms(at["splash"], at["main"]));
        mainToLogin.push_back(ms(at["main"], at["login"]));
        toLogin.push_back(ms(t0, at["login"]));
        version.push_back(ms(v0, v1));
    }

    if (!shot.isEmpty()) {
        std::vector<std::string> shotEnv = env;
        shotEnv.push_back("STARTUP_PROBE_SHOT=" + shot.toStdString());
        run(program, {}, shotEnv, errors);
    }

    std::printf("bench_startup: %s, %d runs, demo database %s\n", qPrintable(program), runs, qPrintable(kDatabase));
    printRow("exec to application object", toApp);
    printRow("exec to splash gone", toSplashEnd);
    printRow("splash gone to main window shown", splashToMain);
    printRow("main window shown to login drawn", mainToLogin);
    printRow("\"ravelle --version\" (exec to exit)", version);
    printRow("start to login drawn", toLogin);
    const double ratio = median(toLogin) / kSplashMs;
    std::printf("start to login ratio (ours / the 3 s splash): %.3f (goal <= %.2f)\n", ratio, kGoal);
    return 0;
}
