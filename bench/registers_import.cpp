// The population import of a text file of 1 000 000 lines into `hipdata` (ImportMoiLogic,
// which the import window and the menu command run), against the server's own bulk load
// doing the same work in the same run: LOAD DATA LOCAL INFILE of the same file, splitting
// the same fields and turning the same era dates into dates.
// - Into an empty table: against the load straight into `hipdata`. Goal <= 1.5x.
// - Into a table that already holds rows (half the file's people and as many others): against
//   the fair baseline, the load into a staging table followed by the same upsert into
//   `hipdata`, goal <= 1.2x; and, for the record, against that load alone.
// RAVELLE_BENCH_MOI_LINES sets another line count.
#include "bench/BenchSupport.h"
#include "registers/BatchUpsert.h"
#include "registers/ImportMoiLogic.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

int kLines = 1000000;
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<QTemporaryDir> g_dir;
QString g_file;

// Lines as the population files hold them: ";" between fields, Thai names, era dates.
void writeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the population file");
    QByteArray buf;
    for (int i = 0; i < kLines; ++i) {
        const QString line = QStringLiteral("%1;นาย;สมชาย%2;ใจดี%3;25%4%5%6;%7;1001%8;1;25670101;25701231;10999;10999;"
                                            "89;ข้อความ%2;C%2;0%7\r\n")
                                 .arg(1000000000000LL + i)
                                 .arg(i)
                                 .arg(i % 977)
                                 .arg(10 + i % 60)
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 2)
                                 .arg(i % 100, 2, 10, QLatin1Char('0'));
        buf += Cp874::encode(line);
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
}

MYSQL* localInfileConnect()
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "tis620");
    unsigned int on = 1;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &on);
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8(),
                     db = g_db->name().toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), db.constData(),
                            unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(), 0))
        throw std::runtime_error(mysql_error(m));
    return m;
}

void BM_LoadDataInfile(benchmark::State& state)
{
    MYSQL* m = localInfileConnect();
    const QByteArray sql =
        QStringLiteral(
            "LOAD DATA LOCAL INFILE '%1' INTO TABLE hipdata CHARACTER SET tis620 FIELDS TERMINATED BY ';' "
            "OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\r\\n' "
            "(cid,pname,fname,lname,@b,sex,tambon,moi_status,@i,@e,hospmain,hospsub,pttype,mtext,cardid,subtype) "
            "SET birthdate=STR_TO_DATE(@b,'%Y%m%d') - INTERVAL 543 YEAR, "
            "datein=STR_TO_DATE(@i,'%Y%m%d') - INTERVAL 543 YEAR, dateexp=STR_TO_DATE(@e,'%Y%m%d') - INTERVAL 543 YEAR")
            .arg(g_file)
            .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        g_db->exec(QStringLiteral("TRUNCATE TABLE hipdata"));
        state.ResumeTiming();
        if (mysql_real_query(m, sql.constData(), sql.size()) != 0) state.SkipWithError(mysql_error(m));
    }
    mysql_close(m);
}

void BM_ImportPopulationFile(benchmark::State& state)
{
    Connection conn(bench::serverParams(g_db->name()));
    for (auto _ : state) {
        state.PauseTiming();
        g_db->exec(QStringLiteral("TRUNCATE TABLE hipdata"));
        state.ResumeTiming();
        const auto r = ImportMoiLogic(conn).importFile(g_file);
        if (r.stored != kLines) state.SkipWithError("not every line was stored");
    }
}

// The table as it stands before each run of the second case: half the file's people with
// older values, and as many people the file does not hold.
void restoreHeldRows()
{
    g_db->exec(QStringLiteral("TRUNCATE TABLE hipdata"));
    g_db->exec(QStringLiteral("INSERT INTO hipdata SELECT * FROM hipdata_held"));
}

void makeHeldRows()
{
    g_db->exec(QStringLiteral("CREATE TABLE hipdata_held LIKE hipdata"));
    g_db->exec(QStringLiteral("INSERT INTO hipdata_held (cid, fname, lname, birthdate, hospmain) SELECT "
                              "1000000000000 + seq * 2, concat('เดิม', seq), 'เก่า', '1970-01-01', '10000' "
                              "FROM seq_0_to_%1")
                   .arg(kLines - 1));
}

const QString kColumns = QStringLiteral("cid,pname,fname,lname,birthdate,sex,tambon,moi_status,datein,dateexp,"
                                        "hospmain,hospsub,pttype,mtext,cardid,subtype");

QByteArray stageLoadSql()
{
    return QStringLiteral(
               "LOAD DATA LOCAL INFILE '%1' INTO TABLE moi_stage CHARACTER SET tis620 FIELDS TERMINATED BY ';' "
               "OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\r\\n' "
               "(cid,pname,fname,lname,@b,sex,tambon,moi_status,@i,@e,hospmain,hospsub,pttype,mtext,cardid,subtype) "
               "SET birthdate=STR_TO_DATE(@b,'%Y%m%d') - INTERVAL 543 YEAR, "
               "datein=STR_TO_DATE(@i,'%Y%m%d') - INTERVAL 543 YEAR, "
               "dateexp=STR_TO_DATE(@e,'%Y%m%d') - INTERVAL 543 YEAR")
        .arg(g_file)
        .toUtf8();
}

void run(MYSQL* m, benchmark::State& state, const QByteArray& sql)
{
    if (mysql_real_query(m, sql.constData(), sql.size()) != 0) state.SkipWithError(mysql_error(m));
}

// The load alone: the file into a private staging table of the same columns.
void BM_HeldRows_LoadAlone(benchmark::State& state)
{
    MYSQL* m = localInfileConnect();
    for (auto _ : state) {
        state.PauseTiming();
        restoreHeldRows();
        run(m, state, "DROP TEMPORARY TABLE IF EXISTS moi_stage");
        run(m, state, QStringLiteral("CREATE TEMPORARY TABLE moi_stage ENGINE=MyISAM SELECT %1 FROM hipdata WHERE 1=0")
                          .arg(kColumns)
                          .toUtf8());
        state.ResumeTiming();
        run(m, state, stageLoadSql());
    }
    mysql_close(m);
}

// The fair baseline: the same load, then the same upsert the import runs, in one transaction.
void BM_HeldRows_LoadAndUpsert(benchmark::State& state)
{
    MYSQL* m = localInfileConnect();
    const QByteArray upsert =
        (QStringLiteral("INSERT INTO hipdata (%1) SELECT %1 FROM moi_stage").arg(kColumns) +
         BatchUpsert::updateClause(QStringLiteral("hipdata"), kColumns.split(u','),
                                   {QStringLiteral("birthdate"), QStringLiteral("datein"), QStringLiteral("dateexp")}))
            .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        restoreHeldRows();
        state.ResumeTiming();
        run(m, state, "START TRANSACTION");
        run(m, state, "DROP TEMPORARY TABLE IF EXISTS moi_stage");
        run(m, state, QStringLiteral("CREATE TEMPORARY TABLE moi_stage ENGINE=MyISAM SELECT %1 FROM hipdata WHERE 1=0")
                          .arg(kColumns)
                          .toUtf8());
        run(m, state, stageLoadSql());
        run(m, state, upsert);
        run(m, state, "COMMIT");
        run(m, state, "DROP TEMPORARY TABLE IF EXISTS moi_stage");
    }
    mysql_close(m);
}

void BM_HeldRows_Import(benchmark::State& state)
{
    Connection conn(bench::serverParams(g_db->name()));
    for (auto _ : state) {
        state.PauseTiming();
        restoreHeldRows();
        state.ResumeTiming();
        const auto r = ImportMoiLogic(conn).importFile(g_file);
        if (r.stored != kLines) state.SkipWithError("not every line was stored");
    }
}

BENCHMARK(BM_LoadDataInfile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportPopulationFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeldRows_LoadAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeldRows_LoadAndUpsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeldRows_Import)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    if (qEnvironmentVariableIntValue("RAVELLE_BENCH_MOI_LINES") > 0)
        kLines = qEnvironmentVariableIntValue("RAVELLE_BENCH_MOI_LINES");
    g_db = std::make_unique<TestDatabase>("bench_moi");
    g_dir = std::make_unique<QTemporaryDir>();
    g_file = g_dir->filePath(QStringLiteral("population.txt"));
    writeFile(g_file);
    makeHeldRows();
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("population import vs LOAD DATA LOCAL INFILE", "BM_ImportPopulationFile", "BM_LoadDataInfile", 1.5);
    reporter.ratio("import into held rows vs load + upsert", "BM_HeldRows_Import", "BM_HeldRows_LoadAndUpsert", 1.2);
    reporter.ratio("import into held rows vs the load alone", "BM_HeldRows_Import", "BM_HeldRows_LoadAlone", 1.2);
    g_db.reset();
    return 0;
}
