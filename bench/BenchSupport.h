#pragma once
// What the database benchmarks share: the private server's connection settings, the
// 12-column fetch table, the plain Connector/C baseline fetch and a reporter that keeps the
// best time of each benchmark so ratios can be printed at the end of the run.
#include "platform/data/Connection.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QDate>
#include <QDateTime>
#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline ConnectionParams serverParams(const QString& database, const QString& protocol = QStringLiteral("mysql"))
{
    return testConnectionParams(database, protocol);
}

// `rows` rows of 12 mixed columns (text with Thai, numbers, dates, NULLs) in `table`.
inline void createFetchTable(TestDatabase& db, const QString& table, int rows)
{
    db.exec(QStringLiteral(
                "create table %1 (id int not null primary key, hn varchar(9), name varchar(60), amount decimal(12,2), "
                "qty int, price double, vdate date, vstamp datetime, note text, flag char(1), code varchar(10), "
                "big bigint) engine=InnoDB default charset=tis620")
                .arg(table));
    db.exec(
        QStringLiteral("insert into %1 select seq, lpad(seq, 9, '0'), concat('นายทดสอบ ผู้ป่วย ', seq), seq * 1.25, "
                       "seq %% 100, seq / 7, '2024-01-01' + interval (seq %% 365) day, "
                       "'2024-01-01 08:00:00' + interval seq second, if(seq %% 3 = 0, null, concat('หมายเหตุ ', seq)), "
                       "if(seq %% 2 = 0, 'Y', 'N'), concat('C', seq %% 1000), seq * 100000 from seq_1_to_%2")
            .arg(table)
            .arg(rows)
            .replace("%%", "%"));
}

inline QString fetchQuery(const QString& table)
{
    return QStringLiteral("select id, hn, name, amount, qty, price, vdate, vstamp, note, flag, code, big from ") +
           table;
}

inline MYSQL* rawConnect(const QString& database)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "tis620");
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8(),
                     db = database.toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), db.constData(),
                            unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(),
                            CLIENT_FOUND_ROWS))
        throw std::runtime_error(mysql_error(m));
    mysql_query(m, "SET NAMES tis620");
    return m;
}

inline int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

// The baseline: rows as they come, each cell made a QVariant of its type by hand.
// `rawBytes`, when given, receives the size of the data on the wire.
inline size_t plainFetch(MYSQL* m, const QString& query, size_t* rawBytes = nullptr)
{
    const QByteArray q = query.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0) throw std::runtime_error(mysql_error(m));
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
                r.append(QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2)));
                break;
            case MYSQL_TYPE_DATETIME:
                r.append(QDateTime(QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2)),
                                   QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2))));
                break;
            default:
                r.append(Cp874::decode(QByteArrayView(p, qsizetype(len[i]))));
                break;
            }
        }
        rows.append(std::move(r));
    }
    mysql_free_result(res);
    if (rawBytes) *rawBytes = raw;
    return size_t(rows.size());
}

// The fetch table's rows as simple structures: one struct per row, numbers parsed, dates
// as day numbers, texts as the bytes the server sent. A floor for any fetch that keeps
// typed values.
struct PlainRow {
    int id = 0, qty = 0, vdate = 0;
    double amount = 0, price = 0;
    long long vstamp = 0, big = 0;
    std::string hn, name, note, flag, code;
    bool noteNull = false;
};

inline size_t plainFetchStructs(MYSQL* m, const QString& query)
{
    const QByteArray q = query.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0) throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    std::vector<PlainRow> rows;
    auto text = [](const char* p, unsigned long l) { return p ? std::string(p, l) : std::string(); };
    auto day = [](const char* p) { return (digits(p, 4) * 12 + digits(p + 5, 2)) * 31 + digits(p + 8, 2); };
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        PlainRow r;
        std::from_chars(row[0], row[0] + len[0], r.id);
        r.hn = text(row[1], len[1]);
        r.name = text(row[2], len[2]);
        std::from_chars(row[3], row[3] + len[3], r.amount);
        std::from_chars(row[4], row[4] + len[4], r.qty);
        std::from_chars(row[5], row[5] + len[5], r.price);
        r.vdate = day(row[6]);
        r.vstamp = day(row[7]) * 86400LL + digits(row[7] + 11, 2) * 3600 + digits(row[7] + 14, 2) * 60 +
                   digits(row[7] + 17, 2);
        r.noteNull = !row[8];
        r.note = text(row[8], len[8]);
        r.flag = text(row[9], len[9]);
        r.code = text(row[10], len[10]);
        std::from_chars(row[11], row[11] + len[11], r.big);
        rows.push_back(std::move(r));
    }
    mysql_free_result(res);
    return rows.size();
}

// Keeps the best repetition of each benchmark: the machine's other load only ever adds time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!times.count(name) || t < times[name]) times[name] = t;
            const double c = r.GetAdjustedCPUTime();
            if (!cpuTimes.count(name) || c < cpuTimes[name]) cpuTimes[name] = c;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void ratio(const char* what, const char* ours, const char* base, double goal)
    {
        if (!times.count(ours) || !times.count(base)) return;
        if (goal > 0)
            std::printf("%s ratio (%s / %s): %.2f (goal <= %.2f)\n", what, ours, base, times[ours] / times[base], goal);
        else
            std::printf("%s ratio (%s / %s): %.2f\n", what, ours, base, times[ours] / times[base]);
    }
    // The same for this process's CPU time alone, without the waits for the server: where a
    // round trip's time is mostly the server's, this is the share the client decides.
    void cpuRatio(const char* what, const char* ours, const char* base)
    {
        if (!cpuTimes.count(ours) || !cpuTimes.count(base)) return;
        std::printf("%s client CPU ratio (%s / %s): %.2f\n", what, ours, base, cpuTimes[ours] / cpuTimes[base]);
    }
    std::map<std::string, double> times, cpuTimes;
};

inline bool requireServer()
{
    if (TestServer::available()) return true;
    std::fprintf(stderr, "no test MariaDB server (run tools/db-server start and eval its env)\n");
    return false;
}

// Runs the registered benchmarks: three interleaved repetitions unless the command line
// says otherwise.
// `repetitions` interleaved at random: a benchmark whose time is mostly the server's gives
// the machine's passing load more chances to miss one of its repetitions.
inline void runBenchmarks(int argc, char** argv, RatioReporter& reporter, int repetitions = 3)
{
    std::vector<char*> args(argv, argv + argc);
    static std::string reps;
    reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(reps.data());
        args.push_back(interleave);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace bench
