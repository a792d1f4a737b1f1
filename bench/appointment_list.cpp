// The appointment queue's list of one day out of 1 000 000 appointments (about 1 000 a
// day), with its joins, through the window's controller, against the same SELECT fetched by
// plain Connector/C in the same run. Goal: <= 1.3x.
#include "bench/BenchSupport.h"
#include "clinical/AppointmentQueueViewLogic.h"
#include "core/KevraDMU.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kAppointments = 1000000;
// Day 884 after 2022-01-01: 365 + 365 + 154 (Jan to Jun 2 of 2024). Its appointments come from
// visit days 824 to 883, all inside the 0 to 1000 range the data covers, so the list holds a full
// day.
const QDate kDay(2024, 6, 3);
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<TKevraDM> g_dm;
// Row count of the day's list, taken from the plain fetch in main before any benchmark runs; both
// benchmarks check each pass against it.
int g_dayRows = 0;

void setUp()
{
    g_db = std::make_unique<TestDatabase>("bench_appt");
    TestDatabase& db = *g_db;
    // Every code column is zero-padded with lpad so that the `seq mod n + 1` keys in ovst and oapp
    // render to the same strings as these master rows.
    db.exec("insert into clinic (clinic, name) select lpad(seq, 3, '0'), concat('คลินิก ', seq) from seq_1_to_20");
    db.exec("insert into doctor (code, name) select lpad(seq, 4, '0'), concat('นพ.แพทย์ ', seq) from seq_1_to_50");
    db.exec("insert into znbdepartment (depcode, department) select lpad(seq, 3, '0'), concat('ห้องตรวจ ', seq) "
            "from seq_1_to_20");
    db.exec("insert into hospcode (hospcode, hosptype, name, chwpart, amppart, tmbpart) select lpad(seq, 5, '0'), "
            "'สถานีอนามัย', concat('บ้าน ', seq), '40', lpad(seq div 10 + 1, 2, '0'), lpad(seq mod 10 + 1, 2, '0') "
            "from seq_1_to_50");
    db.exec("insert into patient (hn, pname, fname, lname, cid, addrpart, moopart, chwpart, amppart, tmbpart, hometel) "
            "select lpad(seq, 7, '0'), 'นาย', concat('ผู้ป่วย', seq), concat('ทดสอบ', seq), lpad(seq, 13, '1'), seq mod "
            "200, seq mod 12, '40', lpad(seq mod 5 + 1, 2, '0'), lpad(seq mod 10 + 1, 2, '0'), '0800000000' "
            "from seq_1_to_50000");
    // One visit per appointment, on the day it was made; appointments 1 to 60 days later.
    db.exec("insert into ovst (vn, hn, vstdate, vsttime, oqueue, doctor, main_dep) select lpad(seq, 12, '0'), "
            "lpad(seq mod 50000 + 1, 7, '0'), '2022-01-01' + interval (seq div 1000) day, '08:00:00', seq mod 200, "
            "lpad(seq mod 50 + 1, 4, '0'), lpad(seq mod 20 + 1, 3, '0') from seq_1_to_1000000");
    // A row's nextdate is its visit day (seq div 1000) plus 1 to 60 days (seq mod 60 + 1). For
    // example, seq 824059 has visit day 824 and offset 60, which lands on kDay.
    db.exec("insert into oapp (oapp_id, vn, hn, vstdate, nextdate, nexttime, clinic, doctor, depcode, spclty, note) "
            "select seq, lpad(seq, 12, '0'), lpad(seq mod 50000 + 1, 7, '0'), '2022-01-01' + interval (seq div 1000) "
            "day, '2022-01-01' + interval (seq div 1000 + seq mod 60 + 1) day, '09:00:00', lpad(seq mod 20 + 1, 3, "
            "'0'), lpad(seq mod 50 + 1, 4, '0'), lpad(seq mod 20 + 1, 3, '0'), '01', if(seq mod 4 = 0, "
            "'งดอาหาร', null) from seq_1_to_1000000");
    // Refreshes the index statistics after the bulk loads so that the server plans the joins on
    // real row counts.
    db.exec("analyze table oapp, ovst, patient, hospcode");
    g_dm = std::make_unique<TKevraDM>();
    // The global KevraDM is set before the main connection gets its params, and main clears it
    // again after resetting g_dm.
    KevraDM = g_dm.get();
    g_dm->GetMainConnection().setParams(bench::serverParams(g_db->name(), QStringLiteral("mysql-4.1")));
}

// The list's SELECT with the day written in, as the baseline sends it.
QString literalStatement()
{
    QString sql = AppointmentQueueViewLogic::ListStatement(AppointmentQueue::ShowAppointments);
    // Double-quoted literals in the list statement become single-quoted before the day is written
    // in.
    sql.replace(QLatin1Char('"'), QLatin1Char('\''));
    // Fills the first two placeholders, in order, with the quoted ISO day. This matches the {kDay,
    // kDay} range that the controller is given.
    for (int i = 0; i < 2; ++i) sql.replace(sql.indexOf(QLatin1Char('?')), 1, "'" + kDay.toString(Qt::ISODate) + "'");
    return sql;
}

void BM_PlainConnectorList(benchmark::State& state)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    const QString sql = literalStatement();
    for (auto _ : state) {
        const size_t n = bench::plainFetch(m, sql);
        // Each pass must return exactly the rows counted in main, so a short or failed fetch is
        // not timed as a fast one.
        if (int(n) != g_dayRows) state.SkipWithError("wrong row count");
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * g_dayRows);
}

void BM_AppointmentQueueShow(benchmark::State& state)
{
    AppointmentQueueViewLogic logic;
    for (auto _ : state) {
        // Show runs the same SELECT through the controller and fills logic.cds, which is checked
        // against the same count.
        logic.Show(AppointmentQueue::ShowAppointments, {kDay, kDay});
        if (logic.cds.recordCount() != g_dayRows) state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * g_dayRows);
}

BENCHMARK(BM_PlainConnectorList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AppointmentQueueShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    QTemporaryDir dataDir;
    // The temporary directory lives until main returns, so the variable stays valid through every
    // benchmark.
    qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
    setUp();
    MYSQL* m = bench::rawConnect(g_db->name());
    // The expected count must be set before runBenchmarks; otherwise both benchmarks would compare
    // against 0.
    g_dayRows = int(bench::plainFetch(m, literalStatement()));
    mysql_close(m);
    std::printf("appointments on %s: %d of %d\n", qPrintable(kDay.toString(Qt::ISODate)), g_dayRows, kAppointments);
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    // Reports BM_AppointmentQueueShow's time over BM_PlainConnectorList's time against the 1.3
    // goal.
    reporter.ratio("list", "BM_AppointmentQueueShow", "BM_PlainConnectorList", 1.3);
    // The data module is destroyed, and the global cleared, before the test database is dropped.
    g_dm.reset();
    KevraDM = nullptr;
    g_db.reset();
    return 0;
}
