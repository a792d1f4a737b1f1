// A script that loads 10 000 rows through "datarequest" and walks them (reading three fields
// of each row), against the same load and walk in C++ over the same data module, in the same
// run. Prints the ratio (the script's overhead on a data-heavy stored script).
#include "bench/BenchSupport.h"
#include "core/KevraDMU.h"
#include "reporting/ScriptHost.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kRows = 10000;
const QString kQuery = bench::fetchQuery(QStringLiteral("script_rows"));
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<TKevraDM> g_dm;

void BM_CppRequestWalk(benchmark::State& state)
{
    for (auto _ : state) {
        ClientDataSet& ds = KevraDM->bcds1;
        ds.setData(Kevra_GetDataSet(kQuery));
        double sum = 0;
        qint64 chars = 0;
        for (ds.first(); !ds.eof(); ds.next()) {
            sum += ds.fieldByName(QStringLiteral("amount")).asFloat();
            chars += ds.fieldByName(QStringLiteral("name")).asString().size();
            sum += ds.fieldByName(QStringLiteral("qty")).asInteger();
        }
        if (ds.recordCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScriptRequestWalk(benchmark::State& state)
{
    const QString program =
        QStringLiteral("program walk;\nvar sum: Double; chars: Integer;\nbegin\n  datarequest('") + kQuery +
        QStringLiteral(
            "');\n  sum := 0; chars := 0;\n  fcds.First;\n  while not fcds.Eof do\n  begin\n"
            "    sum := sum + fcds.FieldByName('amount').AsFloat;\n"
            "    chars := chars + Length(fcds.FieldByName('name').AsString);\n"
            "    sum := sum + fcds.FieldByName('qty').AsInteger;\n"
            "    fcds.Next;\n  end;\n  if fcds.RecordCount <> %1 then raise Exception.Create('rows');\nend.\n")
            .arg(kRows);
    script::Interpreter& in = ScriptHost().JvInter();
    for (auto _ : state) {
        in.reset();
        if (!in.runProgram(program)) state.SkipWithError(in.errorText().toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_CppRequestWalk)->Unit(benchmark::kMillisecond)->MinTime(0.6);
BENCHMARK(BM_ScriptRequestWalk)->Unit(benchmark::kMillisecond)->MinTime(0.6);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    QTemporaryDir dataDir;
    qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
    g_db = std::make_unique<TestDatabase>("bench_script");
    bench::createFetchTable(*g_db, QStringLiteral("script_rows"), kRows);
    g_dm = std::make_unique<TKevraDM>();
    KevraDM = g_dm.get();
    g_dm->GetMainConnection().setParams(bench::serverParams(g_db->name(), QStringLiteral("mysql-4.1")));
    // A processor of a virtual machine can run at half speed for seconds at a time: ten
    // short repetitions of each side, interleaved, so each side's best comes from a fast spell.
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter, 10);
    reporter.ratio("datarequest walk", "BM_ScriptRequestWalk", "BM_CppRequestWalk", 1.2);
    ScriptHost().resetObjects();
    g_dm.reset();
    KevraDM = nullptr;
    g_db.reset();
    return 0;
}
