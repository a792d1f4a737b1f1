// Fetch speed of Connection::query into a DataPacket against a plain Connector/C fetch of
// the same 100 000 rows x 12 columns into QVariants, and the packet's memory per row
// against the raw size of the data on the wire.
#include "platform/data/Connection.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <mysql.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kRows = 100000;
const char* kQuery = "select id, hn, name, amount, qty, price, vdate, vstamp, note, flag, code, big from fetch_rows";
std::unique_ptr<TestDatabase> g_db;
std::map<std::string, double> g_times;

ConnectionParams params() {
    ConnectionParams p;
    p.protocol = "mysql";
    p.host = TestServer::host();
    p.port = TestServer::port();
    p.socket = TestServer::socket();
    p.user = TestServer::user();
    p.password = TestServer::password();
    p.database = g_db->name();
    return p;
}

void setUp() {
    g_db = std::make_unique<TestDatabase>("bench_fetch");
    g_db->exec(
        "create table fetch_rows (id int not null primary key, hn varchar(9), name varchar(60), amount decimal(12,2), "
        "qty int, price double, vdate date, vstamp datetime, note text, flag char(1), code varchar(10), big bigint) "
        "default charset=tis620");
    g_db->exec(QStringLiteral(
                   "insert into fetch_rows select seq, lpad(seq, 9, '0'), concat('นายทดสอบ ผู้ป่วย ', seq), seq * 1.25, "
                   "seq %% 100, seq / 7, '2024-01-01' + interval (seq %% 365) day, "
                   "'2024-01-01 08:00:00' + interval seq second, if(seq %% 3 = 0, null, concat('หมายเหตุ ', seq)), "
                   "if(seq %% 2 = 0, 'Y', 'N'), concat('C', seq %% 1000), seq * 100000 from seq_1_to_%1")
                   .arg(kRows)
                   .replace("%%", "%"));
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

// The baseline: rows as they come, each cell made a QVariant of its type by hand.
size_t plainFetch(MYSQL* m, size_t* rawBytes) {
    if (mysql_query(m, kQuery) != 0) throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* f = mysql_fetch_fields(res);
    QList<QList<QVariant>> rows;
    size_t raw = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        QList<QVariant> r;
        r.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            raw += len[i];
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
            case MYSQL_TYPE_DATE:
                r.append(QDate((p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'),
                               (p[5] - '0') * 10 + (p[6] - '0'), (p[8] - '0') * 10 + (p[9] - '0')));
                break;
            case MYSQL_TYPE_DATETIME:
                r.append(QDateTime(QDate((p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'),
                                         (p[5] - '0') * 10 + (p[6] - '0'), (p[8] - '0') * 10 + (p[9] - '0')),
                                   QTime((p[11] - '0') * 10 + (p[12] - '0'), (p[14] - '0') * 10 + (p[15] - '0'),
                                         (p[17] - '0') * 10 + (p[18] - '0'))));
                break;
            default: r.append(Cp874::decode(QByteArrayView(p, qsizetype(len[i])))); break;
            }
        }
        rows.append(std::move(r));
    }
    mysql_free_result(res);
    if (rawBytes) *rawBytes = raw;
    return size_t(rows.size());
}

void BM_PlainConnectorFetch(benchmark::State& state) {
    MYSQL* m = rawConnect();
    for (auto _ : state) benchmark::DoNotOptimize(plainFetch(m, nullptr));
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ConnectionQueryPacket(benchmark::State& state) {
    Connection c(params());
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The best repetition of each: the machine's other load only ever adds time.
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!g_times.count(name) || t < g_times[name]) g_times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void reportMemory() {
    MYSQL* m = rawConnect();
    size_t raw = 0;
    plainFetch(m, &raw);
    mysql_close(m);
    Connection c(params());
    c.open();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    DataPacket p = c.query(kQuery);
    const size_t after = mallinfo2().uordblks;
    std::printf("packet memory: %.1f bytes/row (raw data %.1f bytes/row, %.2fx)\n", double(after - before) / kRows,
                double(raw) / kRows, double(after - before) / double(raw));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!TestServer::available()) {
        std::fprintf(stderr, "no test MariaDB server (run tools/db-server start and eval its env)\n");
        return 1;
    }
    setUp();
    // Three repetitions of each, interleaved, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=3";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(reps);
        args.push_back(interleave);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_times.count("BM_PlainConnectorFetch") && g_times.count("BM_ConnectionQueryPacket"))
        std::printf("fetch ratio (packet / plain Connector/C): %.2f (goal <= 1.3)\n",
                    g_times["BM_ConnectionQueryPacket"] / g_times["BM_PlainConnectorFetch"]);
    reportMemory();
    g_db.reset();
    return 0;
}
