// A loop-heavy script (integer arithmetic, string building, a 10 000-entry string list
// sorted) run by the script interpreter against the same program in Python 3, timed in the
// same run. Goal: the interpreter takes at most 1.0x Python's time.
#include "platform/script/ScriptInterpreter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, double> g_times;

const char* kScript = R"(
var i, total: Integer; s: string; L: TStringList;
begin
  total := 0;
  for i := 1 to 1000000 do
    total := total + (i mod 7) * 3 - i div 5;
  s := '';
  for i := 1 to 100000 do
    s := s + IntToStr(i mod 10);
  L := TStringList.Create;
  for i := 1 to 10000 do
    L.Add('item' + IntToStr((i * 7919) mod 10007));
  L.Sort;
  WriteLn(total, ' ', Length(s), ' ', L[0]);
end.
)";

// The same work; the program times itself so interpreter start-up is not counted.
const char* kPython = R"(
import time
t0 = time.perf_counter()
total = 0
for i in range(1, 1000001):
    total = total + (i % 7) * 3 - i // 5
s = ''
for i in range(1, 100001):
    s = s + str(i % 10)
L = []
for i in range(1, 10001):
    L.append('item' + str((i * 7919) % 10007))
L.sort(key=str.lower)
t1 = time.perf_counter()
print(total, len(s), L[0])
print(t1 - t0)
)";

QString g_scriptOutput, g_pythonOutput;

void BM_ScriptLoop(benchmark::State& state)
{
    for (auto _ : state) {
        script::Interpreter in;
        in.setOutput([](const QString& s) { g_scriptOutput = s; });
        const auto t0 = std::chrono::steady_clock::now();
        if (!in.runProgram(QString::fromUtf8(kScript))) {
            state.SkipWithError(in.errorText().toStdString().c_str());
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void BM_Python3Loop(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kPython)});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("python3 did not run");
            return;
        }
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        g_pythonOutput = lines.value(0).trimmed();
        state.SetIterationTime(lines.value(1).toDouble());
    }
}

BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Python3Loop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) g_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("script printed: %s\npython printed: %s\n", qPrintable(g_scriptOutput), qPrintable(g_pythonOutput));
    if (g_times.count("BM_ScriptLoop") && g_times.count("BM_Python3Loop"))
        std::printf("script loop ratio (interpreter / python3): %.2f (goal <= 1.0)\n",
                    g_times["BM_ScriptLoop"] / g_times["BM_Python3Loop"]);
    return 0;
}
