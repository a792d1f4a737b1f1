// Fetch speed and memory of Connection::query into a DataPacket, 100 000 rows x 12 columns,
// against two plain Connector/C fetches of the same rows in the same run:
//   - rows of QVariants, each cell converted by hand (the layout packets had before they
//     were kept by column; the old packet code measured 0.97x this baseline),
//   - simple structures (one struct per row: ints, doubles, std::string texts).
// A third plain fetch only reads the rows and keeps nothing: the time the server and the
// socket take to hand the rows over, below which no fetch of this result can go.
// Goals: fetch <= 0.6x the simple structures (the floor for a fetch that keeps typed
// values); fetch <= 0.8x the old packet code, i.e. <= 0.78x the QVariant-rows baseline;
// packet memory <= 2x the raw size of the data on the wire.
#include "bench/BenchSupport.h"
#include "platform/data/ClientDataSet.h"

#include <malloc.h>

#include <QCoreApplication>
#include <memory>

namespace {

constexpr int kRows = 100000;
// Old packet code (one QVariant per cell) against the QVariant-rows baseline, as measured
// before the column layout; the goal is 0.8 of it.
constexpr double kOldRatio = 0.97;
const QString kQuery = bench::fetchQuery(QStringLiteral("fetch_rows"));
std::unique_ptr<TestDatabase> g_db;

void BM_PlainConnectorFetch(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    for (auto _ : state) benchmark::DoNotOptimize(bench::plainFetch(m, kQuery));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PlainConnectorStructs(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    for (auto _ : state) benchmark::DoNotOptimize(bench::plainFetchStructs(m, kQuery));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PlainConnectorDrain(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    const QByteArray q = kQuery.toUtf8();
    for (auto _ : state) {
        if (mysql_real_query(m, q.constData(), q.size()) != 0) state.SkipWithError(mysql_error(m));
        MYSQL_RES* res = mysql_use_result(m);
        qsizetype rows = 0;
        while (mysql_fetch_row(res)) ++rows;
        mysql_free_result(res);
        if (rows != kRows) state.SkipWithError("wrong row count");
    }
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

// Loading the packet into a dataset and reading every cell once through it, as a grid
// does: the price of making QVariants only at the API.
void BM_DataSetReadAll(benchmark::State& state)
{
    Connection c(bench::serverParams(g_db->name()));
    const DataPacket p = c.query(kQuery);
    for (auto _ : state) {
        ClientDataSet ds;
        ds.setData(p);
        qsizetype chars = 0;
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int f = 0; f < ds.fieldCount(); ++f) chars += ds.valueAt(r, f).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_PlainConnectorFetch)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainConnectorStructs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainConnectorDrain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConnectionQueryPacket)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DataSetReadAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

size_t heapUsed()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void reportMemory()
{
    MYSQL* m = bench::rawConnect(g_db->name());
    size_t raw = 0;
    bench::plainFetch(m, kQuery, &raw);
    mysql_close(m);
    Connection c(bench::serverParams(g_db->name()));
    c.open();
    const size_t before = heapUsed();
    DataPacket p = c.query(kQuery);
    const size_t packet = heapUsed() - before;
    std::printf("packet memory: %.1f bytes/row (raw data %.1f bytes/row, %.2fx, goal <= 2.0x)\n",
                double(packet) / kRows, double(raw) / kRows, double(packet) / double(raw));
    // A dataset shares the packet's rows; it adds its record order and view.
    ClientDataSet ds;
    ds.setData(p);
    const size_t withDataSet = heapUsed() - before;
    std::printf("packet + dataset memory: %.1f bytes/row (%.2fx raw)\n", double(withDataSet) / kRows,
                double(withDataSet) / double(raw));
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
    reporter.ratio("fetch vs plain structs", "BM_ConnectionQueryPacket", "BM_PlainConnectorStructs", 0.6);
    reporter.cpuRatio("fetch vs plain structs", "BM_ConnectionQueryPacket", "BM_PlainConnectorStructs");
    reporter.ratio("fetch vs reading the rows alone", "BM_ConnectionQueryPacket", "BM_PlainConnectorDrain", 0);
    reporter.ratio("plain structs vs reading the rows alone", "BM_PlainConnectorStructs", "BM_PlainConnectorDrain", 0);
    reporter.ratio("fetch vs QVariant rows", "BM_ConnectionQueryPacket", "BM_PlainConnectorFetch", 0.8 * kOldRatio);
    reporter.ratio("QVariant rows vs plain structs", "BM_PlainConnectorFetch", "BM_PlainConnectorStructs", 0);
    reportMemory();
    g_db.reset();
    return 0;
}
