// The visit resync over 10 000 and 100 000 visits (each with two diagnoses and three item
// lines, one patient per five visits), in visits per second, against the set-based rebuild
// of the visit summaries (TableMaintenanceLogic::quickResync) over the same database as the
// baseline. The per-visit resync does far more (item lines, incoth, inc_opd_stat, summaries,
// one transaction per visit), so the ratio shows its price; the goal is that its cost grows
// linearly: the time per visit at 100 000 within 1.3x that at 10 000.
#include "bench/BenchSupport.h"
#include "dbtools/TableMaintenanceLogic.h"
#include "dbtools/VNResync.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Test databases keyed by visit count, filled in main before any benchmark runs; the benchmarks
// index this map with state.range(0), so only the registered counts (10 000 and 100 000) may be
// used.
std::map<int, std::unique_ptr<TestDatabase>> g_dbs;

// Builds a database of the given size: the income codes, two pttypes and 700 items first, then
// patients, visits, two diagnoses and three item lines per visit.
void fill(TestDatabase& db, int visits)
{
    // p is the patient count, visits / 5, kept at least 1 so that "1 + seq % p" never takes a zero
    // divisor; 10 000 visits gives 2 000 patients.
    const QString n = QString::number(visits), p = QString::number(qMax(1, visits / 5));
    db.exec(QStringLiteral(
        "INSERT INTO income (income, income_group) VALUES ('01','01'), ('02','02'), ('03','03');"
        "INSERT INTO pttype (pttype, pcode, region_type, paidst, debtor) VALUES ('10','UC',1,'02','Y'), "
        "('20','A1',1,'01','N');"
        "INSERT INTO drugitems (icode, income, unitcost) SELECT concat('1', lpad(seq,6,'0')), '01', seq FROM "
        "seq_1_to_500;"
        "INSERT INTO nondrugitems (icode, income, unitcost) SELECT concat('3', lpad(seq,6,'0')), '02', seq FROM "
        "seq_1_to_200;"));
    // "%%" is SQL's modulo. It becomes "%" before arg() fills %1 = p, %2 = p and %3 = visits, and
    // each such "%" is followed by a space, so arg() never reads it as a placeholder. vn is '67',
    // a two-digit month and seq padded to 8, and the diagnosis and item statements rebuild it the
    // same way to join ovst. For seq 1234 that gives '670200001234'. Each visit's hn, 1 + seq % p,
    // always names one of the p patients.
    db.exec(QStringLiteral(
                "INSERT INTO patient (hn, sex, chwpart, amppart, tmbpart, birthday, cid) SELECT lpad(seq,9,'0'), "
                "1 + seq %% 2, '10', '01', '02', '1960-01-01' + interval (seq %% 20000) day, '' FROM seq_1_to_%1;"
                "INSERT INTO ovst (vn, hn, vstdate, vsttime, pttype, spclty, hospmain, hospsub) SELECT "
                "concat('67', lpad(1 + (seq div 1000) %% 12, 2, '0'), lpad(seq, 8, '0')), lpad(1 + seq %% %2, 9, '0'), "
                "'2024-01-01' + interval (seq div 1000) %% 365 day, sec_to_time(28800 + seq %% 30000), "
                "if(seq %% 3 = 0, '20', '10'), '01', '10999', '10999' FROM seq_1_to_%3;"
                "INSERT INTO ovstdiag (ovst_diag_id, vn, hn, vstdate, icd10, diagtype) SELECT seq * 2 + d.k, o.vn, "
                "o.hn, o.vstdate, if(d.k = 0, concat('J0', seq %% 10), 'E119'), if(d.k = 0, '1', '2') FROM (SELECT "
                "seq, concat('67', lpad(1 + (seq div 1000) %% 12, 2, '0'), lpad(seq, 8, '0')) vn FROM seq_1_to_%3) s "
                "JOIN ovst o ON o.vn = s.vn JOIN (SELECT 0 k UNION SELECT 1) d;"
                "INSERT INTO opitemrece (kev_guid, vn, hn, icode, vstdate, pttype, paidst, qty, unitprice, sum_price) "
                "SELECT concat(o.vn, '-', d.k), o.vn, o.hn, if(d.k = 2, concat('3', lpad(1 + s.seq %% 200, 6, '0')), "
                "concat('1', lpad(1 + (s.seq + d.k) %% 500, 6, '0'))), o.vstdate, '', '', 1 + d.k, 12.5 + d.k, 0 FROM "
                "(SELECT seq, concat('67', lpad(1 + (seq div 1000) %% 12, 2, '0'), lpad(seq, 8, '0')) vn FROM "
                "seq_1_to_%3) s JOIN ovst o ON o.vn = s.vn JOIN (SELECT 0 k UNION SELECT 1 UNION SELECT 2) d;")
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                .arg(p, p, n));
}

// The hospital code 10999 and income codes 01/02/03 match what fill writes to ovst and income, and
// quickResync is given the same code.
TVNResync::Settings settings()
{
    TVNResync::Settings s;
    s.hospitalCode = s.visitHospCode = QStringLiteral("10999");
    s.drugIncomeCodes = {QStringLiteral("01")};
    s.nonDrugIncomeCodes = {QStringLiteral("02")};
    s.drugIncomeList = s.nonDrugAccountIncome = QStringLiteral("01");
    s.group14Income = QStringLiteral("03");
    return s;
}

void BM_Resync(benchmark::State& state)
{
    const int visits = int(state.range(0));
    Connection conn(bench::serverParams(g_dbs[visits]->name()));
    int serial = 0;
    TVNResync::Services services;
    // Hands out 1, 2, 3 and so on, rising across every call within this benchmark.
    services.serialNumber = [&](const QString&) { return ++serial; };
    for (auto _ : state) {
        TVNResync resync(conn, settings(), services);
        const auto r = resync.ExecuteRange(QString(), QString());
        // The timing counts only if the resync reached every visit that fill wrote.
        if (r.done != visits) state.SkipWithError("not every visit was resynced");
    }
    // kIsIterationInvariantRate gives visits times iterations over the measured time.
    state.counters["visits_per_s"] = benchmark::Counter(double(visits), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QuickResync(benchmark::State& state)
{
    const int visits = int(state.range(0));
    Connection conn(bench::serverParams(g_dbs[visits]->name()));
    for (auto _ : state) TableMaintenanceLogic(conn).quickResync(QStringLiteral("10999"));
    state.counters["visits_per_s"] = benchmark::Counter(double(visits), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    for (int visits : {10000, 100000}) {
        g_dbs[visits] = std::make_unique<TestDatabase>(QStringLiteral("bench_resync"));
        fill(*g_dbs[visits], visits);
    }
    for (int visits : {10000, 100000}) {
        const std::string k = std::to_string(visits);
        // One iteration in wall-clock time: the work runs in the server, which this process's CPU
        // time would not include.
        benchmark::RegisterBenchmark(("QuickResync/" + k).c_str(), BM_QuickResync)
            ->Arg(visits)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Resync/" + k).c_str(), BM_Resync)
            ->Arg(visits)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    // These ratios have no goal; they show what the per-visit work costs over the set-based
    // rebuild.
    reporter.ratio("resync vs set-based rebuild, 10 000 visits", "Resync/10000", "QuickResync/10000", 0);
    reporter.ratio("resync vs set-based rebuild, 100 000 visits", "Resync/100000", "QuickResync/100000", 0);
    // Both entries must exist before indexing, because operator[] would insert a zero. For
    // example, 20 s at 10 000 and 240 s at 100 000 give 240 / (10 × 20) = 1.20, within the 1.30
    // goal.
    if (reporter.times.count("Resync/10000") && reporter.times.count("Resync/100000"))
        std::printf("resync time per visit, 100 000 vs 10 000 (linear = 1.00, goal <= 1.30): %.2f\n",
                    reporter.times["Resync/100000"] / (10 * reporter.times["Resync/10000"]));
    // Destroys the databases while app still exists, before main returns.
    g_dbs.clear();
    return 0;
}
