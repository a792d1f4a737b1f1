// The data module's requests against plain Connector/C in the same run:
//   - Kevra_GetDataSet of 100 000 rows x 12 mixed columns against a fetch of the same rows
//     into rows of QVariants. Goal: <= 0.8x the old packet code, which measured 0.93x this
//     baseline, so <= 0.74x.
//   - Kevra_UpdateDelta of 10 000 modified rows against the same UPDATE statements sent one
//     by one in autocommit. Goal: <= 0.5x.
#include "bench/BenchSupport.h"
#include "core/KevraDMU.h"
#include "platform/data/Resolver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kUpdateRows = 10000;
const QString kQuery = bench::fetchQuery(QStringLiteral("dm_rows"));
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<TKevraDM> g_dm;

void setUp()
{
    g_db = std::make_unique<TestDatabase>("bench_dm");
    bench::createFetchTable(*g_db, QStringLiteral("dm_rows"), kRows);
    g_dm = std::make_unique<TKevraDM>();
    KevraDM = g_dm.get();
    g_dm->GetMainConnection().setParams(bench::serverParams(g_db->name(), QStringLiteral("mysql-4.1")));
}

void BM_PlainConnectorFetch(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    for (auto _ : state) benchmark::DoNotOptimize(bench::plainFetch(m, kQuery));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_KevraGetDataSet(benchmark::State& state)
{
    for (auto _ : state) {
        DataPacket p = Kevra_GetDataSet(kQuery);
        if (p.rowCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A delta that sets `name` of the first kUpdateRows rows to a text with the given mark.
Delta modifiedRows(int mark)
{
    ClientDataSet ds;
    ds.setData(Kevra_GetDataSet(QStringLiteral("select * from dm_rows where id <= %1 order by id").arg(kUpdateRows)));
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue("name", QStringLiteral("ผู้ป่วย %1 รอบ %2").arg(ds.value("id").toInt()).arg(mark));
        ds.post();
    }
    return ds.delta();
}

const QString kApplySql = QStringLiteral("select * from dm_rows limit 0");

void BM_DirectUpdates(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    int mark = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Delta d = modifiedRows(++mark);
        Resolver r(g_dm->GetMainConnection());
        r.setApplySql(kApplySql);
        QList<QByteArray> statements;
        for (const DeltaRow& row : d.rows) statements.append(Cp874::encode(r.statementFor(d, row)));
        state.ResumeTiming();
        for (const QByteArray& s : statements)
            if (mysql_real_query(m, s.constData(), s.size()) != 0) state.SkipWithError(mysql_error(m));
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kUpdateRows);
}

void BM_KevraUpdateDelta(benchmark::State& state)
{
    int mark = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const Delta d = modifiedRows(++mark);
        state.ResumeTiming();
        if (Kevra_UpdateDelta(d, kApplySql) != 0) state.SkipWithError("apply failed");
    }
    state.SetItemsProcessed(state.iterations() * kUpdateRows);
}

BENCHMARK(BM_PlainConnectorFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KevraGetDataSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DirectUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KevraUpdateDelta)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    QTemporaryDir dataDir;
    qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
    setUp();
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("query", "BM_KevraGetDataSet", "BM_PlainConnectorFetch", 0.8 * 0.93);
    reporter.ratio("apply", "BM_KevraUpdateDelta", "BM_DirectUpdates", 0.5);
    g_dm.reset();
    KevraDM = nullptr;
    g_db.reset();
    return 0;
}
