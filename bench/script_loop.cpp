// The script interpreter against Python 3 on the same programs, timed in the same run:
// a loop of integer arithmetic with a sorted string list, building a string piece by piece,
// calls of built-in routines, and recursive calls (fib(25)). Python runs each program inside
// a function (at module level its variables are slower globals), and times itself so its
// start-up is not counted. Both sides count CPU time and the ratio compares each side's best
// iteration: the machine's other load only ever adds time (caches, memory bandwidth). Each
// pair prints its ratio and its goal.
// The process keeps to the processor it started on, and Python's processes inherit that: on
// a virtual machine some processors run half as fast as others for minutes at a time, and
// the two sides must not be timed on different ones.
#include "platform/script/ScriptInterpreter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <sched.h>
#include <map>
#include <memory>
#include <string>

namespace {

struct Program {
    const char* name;
    double goal;         // the interpreter's time at most this times Python's
    const char* script;  // prints its result with WriteLn
    const char* python;  // the body of main(); prints the same result
};

const Program kPrograms[] = {
    {"Loop", 1.0, R"(
var i, total: Integer; L: TStringList;
begin
  total := 0;
  for i := 1 to 1000000 do
    total := total + (i mod 7) * 3 - i div 5;
  L := TStringList.Create;
  for i := 1 to 10000 do
    L.Add('item' + IntToStr((i * 7919) mod 10007));
  L.Sort;
  WriteLn(total, ' ', L[0]);
end.
)",
     R"(
    total = 0
    for i in range(1, 1000001):
        total = total + (i % 7) * 3 - i // 5
    L = []
    for i in range(1, 10001):
        L.append('item' + str((i * 7919) % 10007))
    L.sort(key=str.lower)
    print(total, L[0])
)"},
    // Python's "s = s + a + b" copies s on every turn (its in-place append only applies to
    // "s += x"), so its baseline uses the linear form.
    {"StringBuild", 1.0, R"(
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to 300000 do
    s := s + IntToStr(i mod 10) + ',';
  WriteLn(Length(s), ' ', Copy(s, 1, 8));
end.
)",
     R"(
    s = ''
    for i in range(1, 300001):
        s += str(i % 10) + ','
    print(len(s), s[0:8])
)"},
    {"Builtins", 1.0, R"(
var i, n: Integer;
begin
  n := 0;
  for i := 1 to 200000 do
    n := n + Length(IntToStr(i)) + Abs(i - 500) + Max(i mod 7, 3) + Pos('5', IntToStr(i)) +
      Length(Copy(UpperCase('abcdef'), 2, 3));
  WriteLn(n);
end.
)",
     R"(
    n = 0
    for i in range(1, 200001):
        n = n + len(str(i)) + abs(i - 500) + max(i % 7, 3) + (str(i).find('5') + 1) + \
            len('abcdef'.upper()[1:4])
    print(n)
)"},
    {"Fib25", 1.0, R"(
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
begin
  WriteLn(Fib(25));
end.
)",
     R"(
    def fib(n):
        if n < 2:
            return n
        return fib(n - 1) + fib(n - 2)
    print(fib(25))
)"},
};

std::map<std::string, double> g_best;  // the fastest iteration of each benchmark, seconds

void keepBest(const std::string& name, double seconds)
{
    auto it = g_best.find(name);
    if (it == g_best.end() || seconds < it->second) g_best[name] = seconds;
}

// The interpreter itself rather than a launcher in front of it (a version manager's shim
// can take seconds to start on a busy machine, for every iteration).
QString pythonExecutable()
{
    static const QString path = [] {
        QProcess proc;
        proc.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
        if (!proc.waitForFinished(120000) || proc.exitCode() != 0) return QStringLiteral("python3");
        const QString exe = QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
        return exe.isEmpty() ? QStringLiteral("python3") : exe;
    }();
    return path;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
std::map<std::string, QString> g_printed;

// One run of the script; false when it failed.
bool runScriptOnce(benchmark::State& state, const Program* p, double& seconds)
{
    script::Interpreter in;
    QString printed;
    in.setOutput([&](const QString& s) { printed = s; });
    const double t0 = threadCpuSeconds();
    if (!in.runProgram(QString::fromUtf8(p->script))) {
        state.SkipWithError(in.errorText().toStdString().c_str());
        return false;
    }
    seconds = threadCpuSeconds() - t0;
    keepBest(std::string("BM_Script") + p->name, seconds);
    g_printed[std::string("script ") + p->name] = printed;
    return true;
}

// One run of the program in a new Python process, which times itself.
bool runPythonOnce(benchmark::State& state, const Program* p, double& seconds)
{
    const QString code = QStringLiteral("import time\ndef main():\n%1\nt0 = time.process_time()\nmain()\n"
                                        "print(time.process_time() - t0)\n")
                             .arg(QString::fromUtf8(p->python));
    QProcess proc;
    proc.start(pythonExecutable(), {QStringLiteral("-c"), code});
    if (!proc.waitForFinished(120000) || proc.exitCode() != 0) {
        state.SkipWithError("python3 did not run");
        return false;
    }
    const QStringList lines = QString::fromUtf8(proc.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    g_printed[std::string("python ") + p->name] = lines.value(0).trimmed();
    seconds = lines.value(1).toDouble();
    keepBest(std::string("BM_Python") + p->name, seconds);
    return true;
}

// The two sides in turn, one run each per iteration: a processor's speed on a virtual
// machine changes from one second to the next, and each side's best must come from the
// same spells as the other's.
void runPair(benchmark::State& state, const Program* p)
{
    for (auto _ : state) {
        double script = 0, python = 0;
        if (!runScriptOnce(state, p, script) || !runPythonOnce(state, p, python)) return;
        state.SetIterationTime(script + python);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    // The first two interpreters of the process, before anything else made one: what a
    // user's first script run waits for before its first statement.
    double firstMs[2] = {};
    for (double& ms : firstMs) {
        const double t0 = threadCpuSeconds();
        auto in = std::make_unique<script::Interpreter>();
        ms = (threadCpuSeconds() - t0) * 1e3;
    }
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark((std::string("BM_") + p.name).c_str(), runPair, &p)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3.0);
    }
    benchmark::Initialize(&argc, argv);
    std::printf("python: %s\n", qPrintable(pythonExecutable()));
    benchmark::RunSpecifiedBenchmarks();
    std::printf("first interpreters made in %.2f ms and %.2f ms CPU (goal <= 5 ms each)\n", firstMs[0],
                firstMs[1]);
    for (const Program& p : kPrograms) {
        const std::string s = std::string("BM_Script") + p.name, py = std::string("BM_Python") + p.name;
        if (!g_best.count(s) || !g_best.count(py)) continue;
        std::printf("%-12s script printed: %s / python printed: %s\n", p.name,
                    qPrintable(g_printed[std::string("script ") + p.name]),
                    qPrintable(g_printed[std::string("python ") + p.name]));
        std::printf("%-12s best %.1f ms / %.1f ms, ratio (interpreter / python3): %.2f (goal <= %.1f)\n", p.name,
                    g_best[s] * 1e3, g_best[py] * 1e3, g_best[s] / g_best[py], p.goal);
    }
    return 0;
}
