// The data module's request overhead: Kevra_GetDataSet of 100 000 rows x 12 mixed columns
// against a plain Connector/C fetch of the same rows into QVariants (goal <= 1.3x), and
// Kevra_UpdateDelta of 10 000 modified rows against the same UPDATE statements sent
// directly (goal <= 1.5x).
#include "core/KevraDMU.h"
#include "platform/data/Resolver.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 100000;
constexpr int kUpdateRows = 10000;
const char* kQuery = "select id, hn, name, amount, qty, price, vdate, vstamp, note, flag, code, big from dm_rows";
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<TKevraDM> g_dm;
std::map<std::string, double> g_times;

void setUp() {
    g_db = std::make_unique<TestDatabase>("bench_dm");
    g_db->exec(
        "create table dm_rows (id int not null primary key, hn varchar(9), name varchar(60), amount decimal(12,2), "
        "qty int, price double, vdate date, vstamp datetime, note text, flag char(1), code varchar(10), big bigint) "
        "engine=InnoDB default charset=tis620");
    g_db->exec(QStringLiteral(
                   "insert into dm_rows select seq, lpad(seq, 9, '0'), concat('นายทดสอบ ผู้ป่วย ', seq), seq * 1.25, "
                   "seq %% 100, seq / 7, '2024-01-01' + interval (seq %% 365) day, "
                   "'2024-01-01 08:00:00' + interval seq second, if(seq %% 3 = 0, null, concat('หมายเหตุ ', seq)), "
                   "if(seq %% 2 = 0, 'Y', 'N'), concat('C', seq %% 1000), seq * 100000 from seq_1_to_%1")
                   .arg(kRows)
                   .replace("%%", "%"));
    g_dm = std::make_unique<TKevraDM>();
    KevraDM = g_dm.get();
    ConnectionParams p;
    p.protocol = "mysql-4.1";
    p.host = TestServer::host();
    p.port = TestServer::port();
    p.socket = TestServer::socket();
    p.user = TestServer::user();
    p.password = TestServer::password();
    p.database = g_db->name();
    g_dm->GetMainConnection().setParams(p);
}

MYSQL* rawConnect() {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "tis620");
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8(),
                     db = g_db->name().toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), db.constData(),
                            unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(), CLIENT_FOUND_ROWS))
        throw std::runtime_error(mysql_error(m));
    mysql_query(m, "SET NAMES tis620");
    return m;
}

int digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

// The baseline: rows as they come, each cell made a QVariant of its type by hand.
size_t plainFetch(MYSQL* m) {
    if (mysql_query(m, kQuery) != 0) throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* f = mysql_fetch_fields(res);
    QList<QList<QVariant>> rows;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        QList<QVariant> r;
        r.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            const char* p = row[i];
            if (!p) {
                r.append(QVariant());
                continue;
            }
            switch (f[i].type) {
            case MYSQL_TYPE_LONG: {
                int v = 0;
                std::from_chars(p, p + len[i], v);
                r.append(v);
                break;
            }
            case MYSQL_TYPE_LONGLONG: {
                qlonglong v = 0;
                std::from_chars(p, p + len[i], v);
                r.append(v);
                break;
            }
            case MYSQL_TYPE_NEWDECIMAL:
            case MYSQL_TYPE_DOUBLE: {
                double v = 0;
                std::from_chars(p, p + len[i], v);
                r.append(v);
                break;
            }
            case MYSQL_TYPE_DATE: r.append(QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2))); break;
            case MYSQL_TYPE_DATETIME:
                r.append(QDateTime(QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2)),
                                   QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2))));
                break;
            default: r.append(Cp874::decode(QByteArrayView(p, qsizetype(len[i])))); break;
            }
        }
        rows.append(std::move(r));
    }
    mysql_free_result(res);
    return size_t(rows.size());
}

void BM_PlainConnectorFetch(benchmark::State& state) {
    MYSQL* m = rawConnect();
    for (auto _ : state) benchmark::DoNotOptimize(plainFetch(m));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_KevraGetDataSet(benchmark::State& state) {
    for (auto _ : state) {
        DataPacket p = Kevra_GetDataSet(kQuery);
        if (p.rowCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A delta that sets `name` of the first kUpdateRows rows to a text with the given mark.
Delta modifiedRows(int mark) {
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

void BM_DirectUpdates(benchmark::State& state) {
    MYSQL* m = rawConnect();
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

void BM_KevraUpdateDelta(benchmark::State& state) {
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) g_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

void ratio(const char* what, const char* ours, const char* base, double goal) {
    if (g_times.count(ours) && g_times.count(base))
        std::printf("%s ratio (%s / %s): %.2f (goal <= %.1f)\n", what, ours, base, g_times[ours] / g_times[base], goal);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!TestServer::available()) {
        std::fprintf(stderr, "no test MariaDB server (run tools/db-server start and eval its env)\n");
        return 1;
    }
    QTemporaryDir dataDir;
    qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
    setUp();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratio("query", "BM_KevraGetDataSet", "BM_PlainConnectorFetch", 1.3);
    ratio("apply", "BM_KevraUpdateDelta", "BM_DirectUpdates", 1.5);
    g_dm.reset();
    g_db.reset();
    return 0;
}
