// Backup and restore of a demo-sized hospital database (the schema plus a 200 000-row
// visit-item table with Thai text, numbers, dates and NULLs), against plain tools doing the
// same work in the same run:
//   - backup: mariadb-dump | 7z (LZMA2 at the same level 5, one thread as ours), to a file;
//   - restore: the mariadb client loading the same dump uncompressed (our archive's entries
//     written out as one SQL file, each table dropped first as the client cannot swap).
// Ours dumps each table streamed into a private folder and compresses it (MySQLBackup::Backup),
// and restores through staging tables swapped in at the end (MySQLBackup::Restore): the
// archive is decompressed and every statement checked while it loads, decompression
// included in the time.
// The restore is timed twice: the archive of the tables alone, and the same tables with a
// trigger that sets its own row, one that writes another table (the restore asks about it;
// the bench answers Yes) and a view, each against the client loading the same dump.
// Goals: backup <= 1.0x the dump-and-7z pipe; restore <= 1.1x the plain load, with and
// without the triggers and the view.
// Run it against a server started as a hospital's is (tools/db-server start, without
// --tests), whose writes wait for the disk: the bench prints the server's durability settings.
// Needs mariadb-dump and 7z (Debian packages mariadb-client and p7zip-full).
#include "bench/BenchSupport.h"
#include "dbtools/MySQLBackupLogic.h"
#include "dbtools/SqlNames.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kRows = 200000;
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<QTemporaryDir> g_dir;

QString clientArgs()
{
    QString a = QStringLiteral("-u %1 ").arg(TestServer::user());
    if (!TestServer::socket().isEmpty())
        a += QStringLiteral("-S %1 ").arg(TestServer::socket());
    else
        a += QStringLiteral("-h %1 -P %2 ").arg(TestServer::host()).arg(TestServer::port());
    return a;
}

bool sh(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ConnectionParams params()
{
    ConnectionParams p = bench::serverParams(g_db->name());
    return p;
}

// What the server did for a benchmark's iterations, from its own counters: InnoDB's syncs to
// disk, pages written (each also to the doublewrite buffer when that is on) and bytes of log
// written. Where the time goes on a server that waits for its disk.
class ServerWork {
public:
    ServerWork() : m_before(read()) {}
    void report(benchmark::State& state) const
    {
        const QMap<QString, double> after = read();
        auto add = [&](const char* counter, const char* status, double scale) {
            state.counters[counter] = benchmark::Counter(
                (after.value(QLatin1String(status)) - m_before.value(QLatin1String(status))) / scale,
                benchmark::Counter::kAvgIterations);
        };
        add("data_fsyncs", "Innodb_data_fsyncs", 1);
        add("pages_written", "Innodb_pages_written", 1);
        add("log_MB", "Innodb_os_log_written", 1e6);
    }

private:
    static QMap<QString, double> read()
    {
        QMap<QString, double> out;
        Connection c(params());
        const DataPacket d = c.query(QStringLiteral(
            "SHOW GLOBAL STATUS WHERE Variable_name IN ('Innodb_data_fsyncs', 'Innodb_pages_written', "
            "'Innodb_os_log_written')"));
        for (int r = 0; r < d.rowCount(); ++r) out.insert(d.value(r, 0).toString(), d.value(r, 1).toDouble());
        return out;
    }
    QMap<QString, double> m_before;
};

void BM_DumpPipe7z(benchmark::State& state)
{
    const QString out = g_dir->filePath(QStringLiteral("pipe.7z"));
    for (auto _ : state) {
        QFile::remove(out);
        if (!sh(QStringLiteral("mariadb-dump %1 --default-character-set=binary %2 | 7z a -bd -si -mx=5 -m0=lzma2 "
                               "-mmt=1 %3 >/dev/null")
                    .arg(clientArgs(), g_db->name(), out)))
            state.SkipWithError("mariadb-dump | 7z failed");
    }
}

void BM_Backup(benchmark::State& state)
{
    const QString out = g_dir->filePath(QStringLiteral("ours.7z"));
    for (auto _ : state) MySQLBackup::Backup(params(), out);
    state.counters["archive_MB"] = QFile(out).size() / 1e6;
}

// The archive of the tables alone, and the one with the triggers and the view (both made
// in main, the plain one first).
QString g_plainArchive, g_triggerArchive;
constexpr const char* kView = "opitem_view";

// The archive's entries written out as one SQL file for the client, each table (or view)
// dropped first.
QString plainDump(const QString& archive, const QString& name)
{
    const QString dump = g_dir->filePath(name);
    QFile out(dump);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    archive_io::ArchiveReader reader(archive);
    archive_io::Entry e;
    QByteArray buf(1 << 20, Qt::Uninitialized);
    while (reader.next(e)) {
        const QString table = SqlNames::decodeFileName(e.fileName.chopped(4));
        out.write((table == QLatin1String(kView) ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") +
                  SqlNames::quote(table).toUtf8() + ";\n");
        for (qint64 n; (n = reader.read(buf.data(), buf.size())) > 0;) out.write(buf.constData(), n);
    }
    return dump;
}

void plainLoad(benchmark::State& state, const QString& dump)
{
    for (auto _ : state)
        if (!sh(QStringLiteral("mariadb %1 --default-character-set=binary %2 < %3")
                    .arg(clientArgs(), g_db->name(), dump)))
            state.SkipWithError("mariadb load failed");
}

void BM_PlainLoad(benchmark::State& state)
{
    const ServerWork work;
    plainLoad(state, plainDump(g_plainArchive, QStringLiteral("plain.sql")));
    work.report(state);
}

// The time up to the swap (reading, checking and loading the rows) and from it (renames,
// drops, triggers and views), per restore.
struct RestorePhases {
    double loadMs = 0, swapMs = 0;
    QStringList run(const QString& archive)
    {
        QElapsedTimer t;
        qint64 swapAt = -1;
        ToolProgress progress;
        progress.status = [&](const QString& text) {
            if (text.startsWith(QLatin1String("Swap in"))) swapAt = t.nsecsElapsed();
        };
        t.start();
        const QStringList lines = MySQLBackup::Restore(params(), archive, {}, progress);
        const qint64 end = t.nsecsElapsed();
        if (swapAt < 0) swapAt = end;
        loadMs += swapAt / 1e6;
        swapMs += (end - swapAt) / 1e6;
        return lines;
    }
    void report(benchmark::State& state) const
    {
        state.counters["load_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
        state.counters["swap_ms"] = benchmark::Counter(swapMs, benchmark::Counter::kAvgIterations);
    }
};

void BM_Restore(benchmark::State& state)
{
    const ServerWork work;
    RestorePhases phases;
    for (auto _ : state) phases.run(g_plainArchive);
    phases.report(state);
    work.report(state);
}

void BM_PlainLoadTriggers(benchmark::State& state)
{
    const ServerWork work;
    plainLoad(state, plainDump(g_triggerArchive, QStringLiteral("plain-triggers.sql")));
    work.report(state);
}

// The question about the trigger that writes another table is answered Yes, as a user who
// restores the hospital's own backup does.
void BM_RestoreTriggers(benchmark::State& state)
{
    ScriptedDialogService dialogs;
    DialogService::setInstance(&dialogs);
    const ServerWork work;
    RestorePhases phases;
    for (auto _ : state) {
        dialogs.answerYes();
        const QStringList lines = phases.run(g_triggerArchive);
        if (!lines.join('\n').contains(QLatin1String("Restored trigger scan_bench_log")))
            state.SkipWithError("the trigger that writes another table was not restored");
    }
    phases.report(state);
    work.report(state);
    DialogService::setInstance(nullptr);
}

BENCHMARK(BM_DumpPipe7z)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainLoadTriggers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreTriggers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    double load[1] = {-1};
    getloadavg(load, 1);
    g_db = std::make_unique<TestDatabase>("bench_backup");
    g_dir = std::make_unique<QTemporaryDir>();
    {
        Connection c(params());
        const DataPacket d = c.query(QStringLiteral(
            "SELECT @@innodb_doublewrite, @@innodb_flush_log_at_trx_commit, @@innodb_file_per_table"));
        std::printf("server: innodb_doublewrite %s, innodb_flush_log_at_trx_commit %s, innodb_file_per_table %s%s\n",
                    qPrintable(d.value(0, 0).toString()), qPrintable(d.value(0, 1).toString()),
                    qPrintable(d.value(0, 2).toString()),
                    d.value(0, 0).toInt() == 0 ? " (a test server: start one without --tests for the goal)" : "");
        std::printf("1-minute load at start: %.2f\n", load[0]);
    }
    bench::createFetchTable(*g_db, QStringLiteral("opitem_bench"), kRows);
    g_db->exec(
        QStringLiteral("CREATE TABLE scan_bench (id int NOT NULL PRIMARY KEY, picture blob) DEFAULT CHARSET=tis620;"
                       "INSERT INTO scan_bench SELECT seq, unhex(sha2(seq, 512)) FROM seq_1_to_20000"));
    g_plainArchive = g_dir->filePath(QStringLiteral("plain.7z"));
    MySQLBackup::Backup(params(), g_plainArchive);
    // The same tables with what a hospital's database also holds: a trigger that sets its
    // own row, one that writes another table, and a view.
    g_triggerArchive = g_dir->filePath(QStringLiteral("triggers.7z"));
    g_db->exec(QStringLiteral(
        "CREATE TABLE scan_log (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, scan_id int, changed datetime) "
        "DEFAULT CHARSET=tis620;"
        "CREATE TRIGGER opitem_bench_flag BEFORE INSERT ON opitem_bench FOR EACH ROW SET NEW.flag = upper(NEW.flag);"
        "CREATE TRIGGER scan_bench_log AFTER UPDATE ON scan_bench FOR EACH ROW "
        "INSERT INTO scan_log (scan_id, changed) VALUES (NEW.id, now());"
        "CREATE VIEW opitem_view AS SELECT id, hn, name, amount FROM opitem_bench WHERE qty > 50"));
    MySQLBackup::Backup(params(), g_triggerArchive);
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("backup vs mariadb-dump | 7z", "BM_Backup", "BM_DumpPipe7z", 1.0);
    reporter.ratio("restore vs mariadb load of the same dump", "BM_Restore", "BM_PlainLoad", 1.1);
    reporter.ratio("restore with triggers and a view vs mariadb load of the same dump", "BM_RestoreTriggers",
                   "BM_PlainLoadTriggers", 1.1);
    g_db.reset();
    return 0;
}
