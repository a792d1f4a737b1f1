// Applying a delta of 10 000 modified rows through the Resolver (one transaction, statements
// batched per round trip) against sending the same UPDATE statements directly over
// Connector/C, one by one in autocommit. Goal: <= 0.5x.
#include "bench/BenchSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"

#include <QCoreApplication>
#include <memory>

namespace {

constexpr int kRows = 10000;
std::unique_ptr<TestDatabase> g_db;

ConnectionParams params() { return bench::serverParams(g_db->name()); }

void setUp()
{
    g_db = std::make_unique<TestDatabase>("bench_apply");
    g_db->exec("create table apply_rows (id int not null primary key, name varchar(60), qty int, amount decimal(12,2), "
               "note varchar(100)) default charset=tis620");
    g_db->exec(QStringLiteral("insert into apply_rows select seq, concat('ชื่อ ', seq), seq %% 50, seq * 2.5, "
                              "concat('หมายเหตุ ', seq) from seq_1_to_%1")
                   .arg(kRows)
                   .replace("%%", "%"));
}

// Two deltas that flip every row between two states, so each apply really writes.
struct Deltas {
    Delta toB, toA;
};

Deltas makeDeltas(Connection& c)
{
    ClientDataSet ds;
    ds.setData(c.query("select * from apply_rows order by id"));
    ds.first();
    while (!ds.eof()) {
        ds.edit();
        ds.setValue("name", ds.value("name").toString() + QStringLiteral(" แก้"));
        ds.setValue("qty", ds.value("qty").toInt() + 1);
        ds.post();
        ds.next();
    }
    Deltas d;
    d.toB = ds.delta();
    d.toA = d.toB;
    for (DeltaRow& r : d.toA.rows) std::swap(r.oldValues, r.newValues);
    return d;
}

void BM_DirectUpdates(benchmark::State& state)
{
    Connection c(params());
    const Deltas d = makeDeltas(c);
    MYSQL* m = static_cast<MYSQL*>(c.nativeHandle());
    // The statements a careful programmer would write by hand, prepared outside the loop.
    auto statements = [&](const Delta& delta) {
        std::vector<QByteArray> out;
        for (const DeltaRow& r : delta.rows)
            out.push_back(Cp874::encode(QStringLiteral("UPDATE apply_rows SET name = %1, qty = %2 WHERE id = %3")
                                            .arg(c.quoteString(r.newValues[1].toString()))
                                            .arg(r.newValues[2].toInt())
                                            .arg(r.oldValues[0].toInt())));
        return out;
    };
    const std::vector<QByteArray> toB = statements(d.toB), toA = statements(d.toA);
    bool flip = false;
    for (auto _ : state) {
        for (const QByteArray& s : flip ? toA : toB)
            if (mysql_real_query(m, s.constData(), s.size()) != 0 || mysql_affected_rows(m) != 1)
                state.SkipWithError("update failed");
        flip = !flip;
    }
    if (flip) {  // leave the table as found for the next benchmark
        for (const QByteArray& s : toA) mysql_real_query(m, s.constData(), s.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ResolverApply(benchmark::State& state)
{
    Connection c(params());
    const Deltas d = makeDeltas(c);
    Resolver r(c);
    r.setApplySql("select * from apply_rows limit 0");
    bool flip = false;
    for (auto _ : state) {
        if (r.apply(flip ? d.toA : d.toB) != 0) state.SkipWithError("apply failed");
        flip = !flip;
    }
    if (flip) r.apply(d.toA);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_DirectUpdates)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ResolverApply)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    setUp();
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("apply", "BM_ResolverApply", "BM_DirectUpdates", 0.5);
    g_db.reset();
    return 0;
}
