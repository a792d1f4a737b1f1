// The TTM CSV export (ExportTTMLogic::run, the eleven files) over a range holding 100 000
// outpatient services, against the mariadb client writing the same rows of the largest
// file (the -OPDVisit query, bound with the same values) to a file with --batch, in the
// same run. Goal: export <= 1.5x the client.
#include "bench/BenchSupport.h"
#include "registers/ExportTTMLogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kRows = 100000;
// Set in main before any benchmark runs and read by both benchmarks; g_db is reset at the end of
// main.
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<QTemporaryDir> g_dir;
// The seeded service dates are 2026-01-01 plus seq%365 days, so they run from January 1 to
// December 31 and every one of the 100 000 services falls in this range.
const QDate kFirst(2026, 1, 1), kLast(2026, 12, 31);

// Builds the client's connection options, each ending in a space so the database name can follow
// directly. A socket, when set, replaces host and port.
QString clientArgs()
{
    QString a = QStringLiteral("-u %1 ").arg(TestServer::user());
    // The client only takes the password when it is attached to -p with no space.
    if (!TestServer::password().isEmpty()) a += QStringLiteral("-p%1 ").arg(TestServer::password());
    if (!TestServer::socket().isEmpty())
        a += QStringLiteral("-S %1 ").arg(TestServer::socket());
    else
        a += QStringLiteral("-h %1 -P %2 ").arg(TestServer::host()).arg(TestServer::port());
    return a;
}

// Only the process is timed: the SQL is bound with the hospital code and range and written out
// once, then each iteration starts a shell running the client over that script.
void BM_MariadbBatch(benchmark::State& state)
{
    Connection conn(bench::serverParams(g_db->name()));
    QString sql;
    // If more than one file had this suffix, the last match would win.
    for (const auto& f : ExportTTMLogic::files())
        if (f.suffix == QStringLiteral("-OPDVisit.csv")) sql = conn.bindParams(f.sql, {QStringLiteral("10999"), kFirst, kLast});
    const QString sqlFile = g_dir->filePath(QStringLiteral("visit.sql"));
    QFile q(sqlFile);
    q.open(QIODevice::WriteOnly);
    // Written in the single-byte Thai encoding that the client reads with
    // --default-character-set=tis620.
    q.write(Cp874::encode(sql));
    q.close();
    const QString out = g_dir->filePath(QStringLiteral("batch.txt"));
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("mariadb %1 --default-character-set=tis620 --batch -N %2 < %3 > %4")
                                           .arg(clientArgs(), g_db->name(), sqlFile, out)});
        p.waitForFinished(-1);
        // The shell's exit status is the client's, so a failed query marks the benchmark as
        // errored.
        if (p.exitCode() != 0) state.SkipWithError("mariadb --batch failed");
    }
}

// Exports all eleven files on each pass, while the baseline writes only the largest one.
void BM_ExportTTM(benchmark::State& state)
{
    Connection conn(bench::serverParams(g_db->name()));
    const QString folder = g_dir->filePath(QStringLiteral("ttm/"));
    for (auto _ : state) ExportTTMLogic(conn).run(folder, kFirst, kLast);
}

BENCHMARK(BM_MariadbBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTTM)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    g_db = std::make_unique<TestDatabase>("bench_ttmcsv");
    g_dir = std::make_unique<QTemporaryDir>();
    // Seeds 2 000 patients and 100 000 visits and services. For example, seq 5 gives vn
    // 690000000005 for patient 000000006 with a NULL dx2, as every fifth visit has.
    g_db->exec(QStringLiteral(
        "INSERT INTO opdconfig (hospitalcode) VALUES ('10999');"
        "INSERT INTO patient (hn, pname, fname, lname, sex, cid, marrystatus, occupation, addrpart, moopart, chwpart,"
        " amppart, tmbpart, birthday) SELECT LPAD(seq,9,'0'),'นาย',CONCAT('สมชาย',seq),CONCAT('ใจดี',seq),'1',"
        " 1000000000000+seq,'2','0001',CONCAT(seq,'/1'),'3','10','01','01','1980-05-01' FROM seq_1_to_2000;"
        "INSERT INTO vn_stat (vn, hn, pdx, dx1, dx2, pttype) SELECT CONCAT('69',LPAD(seq,10,'0')),"
        " LPAD(1+seq%2000,9,'0'),'U5710','U5720',IF(seq%5=0,NULL,'U5730'),'10' FROM seq_1_to_100000;"
        "INSERT INTO health_med_service (health_med_service_id, health_med_service_type_id, service_date,"
        " service_time, hn, vn, health_med_doctor_id, health_med_treatment_type_id)"
        " SELECT seq,1,'2026-01-01' + INTERVAL (seq%365) DAY,'09:30:00',LPAD(1+seq%2000,9,'0'),"
        " CONCAT('69',LPAD(seq,10,'0')),1+seq%5,1 FROM seq_1_to_100000"));
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("TTM CSV export vs mariadb --batch", "BM_ExportTTM", "BM_MariadbBatch", 1.5);
    // Dropped here, while the application object still exists.
    g_db.reset();
    return 0;
}
