// Fetch speed of Connection::query into a DataPacket against a plain Connector/C fetch of
// the same 100 000 rows x 12 columns into QVariants, and the packet's memory per row
// against the raw size of the data on the wire.
#include "bench/BenchSupport.h"

#include <malloc.h>

#include <QCoreApplication>
#include <memory>

namespace {

constexpr int kRows = 100000;
const QString kQuery = bench::fetchQuery(QStringLiteral("fetch_rows"));
std::unique_ptr<TestDatabase> g_db;

void BM_PlainConnectorFetch(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    for (auto _ : state) benchmark::DoNotOptimize(bench::plainFetch(m, kQuery));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ConnectionQueryPacket(benchmark::State& state)
{
    Connection c(bench::serverParams(g_db->name()));
    c.open();
    for (auto _ : state) {
        DataPacket p = c.query(kQuery);
        if (p.rowCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_PlainConnectorFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConnectionQueryPacket)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void reportMemory()
{
    MYSQL* m = bench::rawConnect(g_db->name());
    size_t raw = 0;
    bench::plainFetch(m, kQuery, &raw);
    mysql_close(m);
    Connection c(bench::serverParams(g_db->name()));
    c.open();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    DataPacket p = c.query(kQuery);
    const size_t after = mallinfo2().uordblks;
    std::printf("packet memory: %.1f bytes/row (raw data %.1f bytes/row, %.2fx)\n", double(after - before) / kRows,
                double(raw) / kRows, double(after - before) / double(raw));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    g_db = std::make_unique<TestDatabase>("bench_fetch");
    bench::createFetchTable(*g_db, QStringLiteral("fetch_rows"), kRows);
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("fetch", "BM_ConnectionQueryPacket", "BM_PlainConnectorFetch", 1.3);
    reportMemory();
    g_db.reset();
    return 0;
}
