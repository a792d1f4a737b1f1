// Applying a delta of 10 000 modified rows through the Resolver (one transaction, statements
// batched per round trip) against sending the same changes directly over Connector/C:
//   - the best a careful programmer writes by hand: one transaction, each 50 rows one
//     `UPDATE ... SET col = CASE id WHEN ... END, ... WHERE id IN (...)`, sent 20 statements
//     (1 000 rows) to a round trip, and every statement's matched rows checked to be its 50,
//     as ours checks each run of rows. Goal: <= 1.2x.
//   - the older baselines, printed beside it: the single-row UPDATEs in one transaction,
//     1 000 to a round trip (multi-statements, every result read), committed once; and one by
//     one in autocommit, each its own round trip and commit (no goal for either).
// Large values: 200 inserted rows of 1 MB blobs through the Resolver (bound parameters of
// a prepared statement) against a plain Connector/C prepared-statement loop in one
// transaction. Goal: <= 1.2x.
#include "bench/BenchSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Resolver.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kBlobRows = 200;
constexpr int kBlobBytes = 1024 * 1024;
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
    g_db->exec("create table blob_rows (id int not null primary key, pic longblob) default charset=tis620");
}

QByteArray blobFor(int row)
{
    QByteArray b(kBlobBytes, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i) b[i] = char((i * 131 + row * 7) & 0xff);
    return b;
}

void emptyBlobRows(benchmark::State& state, MYSQL* m)
{
    state.PauseTiming();
    mysql_query(m, "delete from blob_rows");
    state.ResumeTiming();
}

void BM_DirectBlobInserts(benchmark::State& state)
{
    Connection c(params());
    MYSQL* m = static_cast<MYSQL*>(c.nativeHandle());
    std::vector<QByteArray> blobs;
    for (int i = 0; i < kBlobRows; ++i) blobs.push_back(blobFor(i));
    MYSQL_STMT* st = mysql_stmt_init(m);
    const char sql[] = "INSERT INTO blob_rows (id, pic) VALUES (?, ?)";
    if (mysql_stmt_prepare(st, sql, sizeof sql - 1) != 0) state.SkipWithError("prepare failed");
    for (auto _ : state) {
        mysql_query(m, "START TRANSACTION");
        for (int i = 0; i < kBlobRows; ++i) {
            long long id = i + 1;
            unsigned long len = kBlobBytes;
            MYSQL_BIND b[2];
            std::memset(b, 0, sizeof b);
            b[0].buffer_type = MYSQL_TYPE_LONGLONG;
            b[0].buffer = &id;
            b[1].buffer_type = MYSQL_TYPE_LONG_BLOB;
            b[1].buffer = const_cast<char*>(blobs[size_t(i)].constData());
            b[1].length = &len;
            if (mysql_stmt_bind_param(st, b) || mysql_stmt_execute(st)) state.SkipWithError("insert failed");
        }
        mysql_query(m, "COMMIT");
        emptyBlobRows(state, m);
    }
    mysql_stmt_close(st);
    state.SetBytesProcessed(state.iterations() * qint64(kBlobRows) * kBlobBytes);
}

void BM_ResolverBlobInserts(benchmark::State& state)
{
    Connection c(params());
    MYSQL* m = static_cast<MYSQL*>(c.nativeHandle());
    ClientDataSet ds;
    ds.setData(c.query("select * from blob_rows"));
    for (int i = 0; i < kBlobRows; ++i) {
        ds.append();
        ds.setValue("id", i + 1);
        ds.setValue("pic", blobFor(i));
        ds.post();
    }
    const Delta d = ds.delta();
    Resolver r(c);
    r.setApplySql("select * from blob_rows limit 0");
    for (auto _ : state) {
        if (r.apply(d) != 0) state.SkipWithError("apply failed");
        emptyBlobRows(state, m);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kBlobRows) * kBlobBytes);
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

// A session of the bench's own that allows several statements in one query and counts
// the rows an UPDATE found, as the program's sessions do; nullptr (and the benchmark
// skipped) when it cannot be had.
MYSQL* multiStatementSession(benchmark::State& state)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "tis620");
    const QByteArray host = TestServer::host().toUtf8(), user = TestServer::user().toUtf8(),
                     pass = TestServer::password().toUtf8(), sock = TestServer::socket().toUtf8(),
                     db = g_db->name().toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), db.constData(),
                            unsigned(TestServer::port()), sock.isEmpty() ? nullptr : sock.constData(),
                            CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS)) {
        state.SkipWithError(mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// Sends the round trips in one transaction, reading every statement's result; each
// statement must have matched the number of rows `expected` gives for it (1 for all when
// it is empty).
bool sendInTransaction(MYSQL* m, const std::vector<QByteArray>& trips, const std::vector<qint64>& expected)
{
    if (mysql_query(m, "START TRANSACTION") != 0) return false;
    bool ok = true;
    size_t at = 0;
    for (const QByteArray& s : trips) {
        int status = mysql_real_query(m, s.constData(), s.size());
        for (;;) {
            if (status != 0) return false;
            const qint64 want = expected.empty() ? 1 : (at < expected.size() ? expected[at] : -1);
            if (qint64(mysql_affected_rows(m)) != want) ok = false;
            ++at;
            if (MYSQL_RES* res = mysql_store_result(m)) mysql_free_result(res);
            if (!mysql_more_results(m)) break;
            status = mysql_next_result(m);
        }
    }
    return mysql_query(m, "COMMIT") == 0 && ok;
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

// The same statements in one transaction, 1 000 to a round trip, on a session that allows
// several statements in one query; every statement's result is read and checked.
void BM_DirectBatchedUpdates(benchmark::State& state)
{
    Connection c(params());
    const Deltas d = makeDeltas(c);
    MYSQL* m = multiStatementSession(state);
    if (!m) return;
    constexpr int kPerTrip = 1000;
    auto batches = [&](const Delta& delta) {
        std::vector<QByteArray> out;
        QByteArray cur;
        int n = 0;
        for (const DeltaRow& r : delta.rows) {
            if (n) cur += ';';
            cur += Cp874::encode(QStringLiteral("UPDATE apply_rows SET name = %1, qty = %2 WHERE id = %3")
                                     .arg(c.quoteString(r.newValues[1].toString()))
                                     .arg(r.newValues[2].toInt())
                                     .arg(r.oldValues[0].toInt()));
            if (++n == kPerTrip) {
                out.push_back(std::move(cur));
                cur.clear();
                n = 0;
            }
        }
        if (n) out.push_back(std::move(cur));
        return out;
    };
    const std::vector<QByteArray> toB = batches(d.toB), toA = batches(d.toA);
    bool flip = false;
    for (auto _ : state) {
        if (!sendInTransaction(m, flip ? toA : toB, {})) state.SkipWithError("update failed");
        flip = !flip;
    }
    if (flip) sendInTransaction(m, toA, {});  // leave the table as found for the next benchmark
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same changes as the best hand-written batch: 50 rows to an UPDATE whose values are
// chosen by CASE on the key, 20 such statements to a round trip, one transaction; each
// statement must have matched its 50 rows (the session counts found rows, as ours does).
void BM_DirectCaseUpdates(benchmark::State& state)
{
    Connection c(params());
    const Deltas d = makeDeltas(c);
    MYSQL* m = multiStatementSession(state);
    if (!m) return;
    constexpr int kPerStatement = 50, kPerTrip = 20;
    // Both deltas hold the same rows: each statement's share is the same.
    std::vector<qint64> expected;
    for (qsizetype at = 0; at < d.toB.rows.size(); at += kPerStatement)
        expected.push_back(qMin<qsizetype>(kPerStatement, d.toB.rows.size() - at));
    auto batches = [&](const Delta& delta) {
        std::vector<QByteArray> out;
        QByteArray cur;
        int statements = 0;
        for (qsizetype at = 0; at < delta.rows.size(); at += kPerStatement) {
            const qsizetype end = qMin(at + kPerStatement, delta.rows.size());
            QString name, qty, ids;
            for (qsizetype i = at; i < end; ++i) {
                const DeltaRow& r = delta.rows[i];
                const QString id = QString::number(r.oldValues[0].toInt());
                name += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + c.quoteString(r.newValues[1].toString());
                qty += QStringLiteral(" WHEN ") + id + QStringLiteral(" THEN ") + QString::number(r.newValues[2].toInt());
                if (i > at) ids += QStringLiteral(", ");
                ids += id;
            }
            if (statements) cur += ';';
            cur += Cp874::encode(QStringLiteral("UPDATE apply_rows SET name = CASE id") + name +
                                 QStringLiteral(" END, qty = CASE id") + qty + QStringLiteral(" END WHERE id IN (") +
                                 ids + QLatin1Char(')'));
            if (++statements == kPerTrip) {
                out.push_back(std::move(cur));
                cur.clear();
                statements = 0;
            }
        }
        if (statements) out.push_back(std::move(cur));
        return out;
    };
    const std::vector<QByteArray> toB = batches(d.toB), toA = batches(d.toA);
    bool flip = false;
    for (auto _ : state) {
        if (!sendInTransaction(m, flip ? toA : toB, expected)) state.SkipWithError("update failed");
        flip = !flip;
    }
    if (flip) sendInTransaction(m, toA, expected);  // leave the table as found for the next benchmark
    mysql_close(m);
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

BENCHMARK(BM_DirectUpdates)->Unit(benchmark::kMillisecond)->Iterations(2);
// These are mostly the server's work, which other work on the machine slows at random:
// more and shorter repetitions give each side more chances at a quiet spell.
BENCHMARK(BM_DirectBatchedUpdates)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(8);
BENCHMARK(BM_DirectCaseUpdates)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(8);
BENCHMARK(BM_ResolverApply)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(8);
BENCHMARK(BM_DirectBlobInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(8);
BENCHMARK(BM_ResolverBlobInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(8);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    double load[1] = {-1};
    getloadavg(load, 1);
    const double loadAtStart = load[0];
    setUp();
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    std::printf("1-minute load at start: %.2f\n", loadAtStart);
    reporter.ratio("apply against the hand-written CASE batch", "BM_ResolverApply", "BM_DirectCaseUpdates", 1.2);
    reporter.cpuRatio("apply against the hand-written CASE batch", "BM_ResolverApply", "BM_DirectCaseUpdates");
    reporter.ratio("apply against single-row updates 1 000 to a round trip", "BM_ResolverApply",
                   "BM_DirectBatchedUpdates", 0);
    reporter.ratio("apply against autocommitted updates", "BM_ResolverApply", "BM_DirectUpdates", 0);
    reporter.ratio("blob apply", "BM_ResolverBlobInserts", "BM_DirectBlobInserts", 1.2);
    g_db.reset();
    return 0;
}
