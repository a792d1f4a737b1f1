#include "dbtools/DumpRestore.h"

#include "dbtools/SqlLexer.h"
#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <mysql.h>
#include <thread>

#include "dbtools/DumpRestoreParts.h"

using namespace DumpParts;

namespace {

QString shortText(const QByteArray& s)
{
    QByteArray t = s.left(80).simplified();
    for (char& c : t)
        if (uchar(c) < 32) c = ' ';
    return QString::fromUtf8(t) + (s.size() > 80 ? QStringLiteral("...") : QString());
}

MYSQL* native(Connection& c) { return static_cast<MYSQL*>(c.nativeHandle()); }

// Names the table whose rows the statements sent in its scope load.
struct RowsOf {
    QString& slot;
    RowsOf(QString& s, const QString& table) : slot(s) { slot = table; }
    ~RowsOf() { slot.clear(); }
};

}  // namespace


// ---------------------------------------------------------------------------------------
// Staging tables made beside the rows

// Creating a table costs the server several syncs to disk, and a dump holds many tables,
// most of them small: the staging tables are created on a few connections of their own while
// the restore's connection goes on with the rows. A table's rows wait for its CREATE, and
// nothing is swapped in before every CREATE has finished.
class DumpRestore::StagingMaker {
public:
    StagingMaker(const ConnectionParams& params, int connections)
    {
        for (int i = 0; i < connections; ++i) m_threads.emplace_back([this, params] { work(params); });
    }
    ~StagingMaker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mu);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    // With `liveTable`, the staging table is made only when the live table differs from it
    // (see `unchanged`): for a table the dump holds no rows of.
    void submit(const QString& staging, const QString& file, const QByteArray& sql, const QByteArray& zone,
                const QString& liveTable = {})
    {
        auto job = std::make_shared<Job>();
        job->file = file;
        job->sql = sql;
        job->zone = zone;
        job->staging = staging;
        job->live = liveTable;
        std::lock_guard<std::mutex> lock(m_mu);
        m_jobs.insert(staging, job);
        m_queue.push_back(job);
        m_work.notify_one();
    }
    // After wait: whether `staging` was left unmade because the live table is already what it
    // would be (the same definition by the server's own account, and no rows), with that
    // definition and the time zone it was read in.
    bool unchanged(const QString& staging, QByteArray* definition, QByteArray* zone)
    {
        std::lock_guard<std::mutex> lock(m_mu);
        const auto job = m_jobs.value(staging);
        if (!job || !job->done || !job->unchanged) return false;
        *definition = job->definition;
        *zone = job->zone;
        return true;
    }
    // The statement that makes `staging` and the time zone it is read in.
    std::pair<QByteArray, QByteArray> statement(const QString& staging)
    {
        std::lock_guard<std::mutex> lock(m_mu);
        const auto job = m_jobs.value(staging);
        return job ? std::pair{job->sql, job->zone} : std::pair<QByteArray, QByteArray>{};
    }
    // Waits for `staging` (all when empty), calling `idle` now and then; the first failure
    // as the restore reports a failed file.
    void wait(const QString& staging, const std::function<void()>& idle)
    {
        std::unique_lock<std::mutex> lock(m_mu);
        for (;;) {
            QString error;
            bool done = true;
            auto check = [&](const Job& j) {
                if (!j.done) done = false;
                else if (!j.error.isEmpty() && error.isEmpty())
                    error = QStringLiteral("Error file : ") + j.file + QStringLiteral("  ") + j.error +
                            QStringLiteral(" - nothing was restored");
            };
            if (staging.isEmpty()) {
                for (const auto& j : std::as_const(m_jobs)) check(*j);
            } else if (const auto j = m_jobs.value(staging)) {
                check(*j);
            }
            if (!error.isEmpty()) throw DataError(error);
            if (done) return;
            m_done.wait_for(lock, std::chrono::milliseconds(50));
            if (idle) {
                lock.unlock();
                idle();
                lock.lock();
            }
        }
    }

private:
    struct Job {
        QString file, error, staging;
        QString live;          // the live table to compare with ("": made in any case)
        QByteArray sql, zone;  // zone: the time zone a TIMESTAMP default is read in
        QByteArray definition;  // the live table's, when it is unchanged
        bool done = false, unchanged = false;
    };
    void work(const ConnectionParams& params)
    {
        std::unique_ptr<Connection> conn;
        QString broken;
        QByteArray zone = "+00:00";
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(m_mu);
                m_work.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty()) return;
                job = m_queue.front();
                m_queue.pop_front();
            }
            QString error = broken;
            try {
                if (!conn && broken.isEmpty()) {
                    conn = std::make_unique<Connection>(params);
                    conn->execute(QStringLiteral("SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO', foreign_key_checks = "
                                                 "0, unique_checks = 0, time_zone = '+00:00'"));
                    conn->execute(QStringLiteral("SET NAMES utf8mb4"));
                }
            } catch (const std::exception& e) {
                broken = error = QString::fromUtf8(e.what());
            }
            if (error.isEmpty()) {
                MYSQL* m = native(*conn);
                auto run = [&](const QByteArray& sql) {
                    if (mysql_real_query(m, sql.constData(), sql.size()) != 0) {
                        error = QString::fromUtf8(mysql_error(m)) + QStringLiteral(" [") + shortText(sql) +
                                QStringLiteral("]");
                        return false;
                    }
                    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
                    return true;
                };
                if (!validZone(job->zone))
                    error = QStringLiteral("a time zone the restore does not read");
                else if (job->zone == zone || run("SET time_zone = '" + job->zone + "'")) {
                    zone = job->zone;
                    QByteArray live;
                    if (!job->live.isEmpty() && sameAsLive(m, *job, live)) {
                        job->definition = live;
                        job->unchanged = true;
                    } else {
                        run(job->sql);
                    }
                }
            }
            std::lock_guard<std::mutex> lock(m_mu);
            job->error = error;
            job->done = true;
            m_done.notify_all();
        }
    }

    // Whether the live table is what the staging table would be: the job's table made as a
    // temporary table (no file, no sync on the server) reads back from the server the same
    // as the live one, and the live one holds no row. Anything that cannot be told (a
    // definition a temporary table does not take, a live table that is not there) is a
    // difference. `live` receives the live table's definition.
    static bool sameAsLive(MYSQL* m, const Job& job, QByteArray& live)
    {
        static const QByteArray create = "CREATE TABLE ";
        if (!job.sql.startsWith(create)) return false;
        const QByteArray temporary = "CREATE TEMPORARY TABLE " + job.sql.mid(create.size());
        if (mysql_real_query(m, temporary.constData(), temporary.size()) != 0) return false;
        const QByteArray staging = SqlNames::quote(job.staging).toUtf8();
        const QByteArray made = showCreate(m, staging, "CREATE TEMPORARY TABLE ");
        const QByteArray drop = "DROP TEMPORARY TABLE " + staging;
        if (mysql_real_query(m, drop.constData(), drop.size()) != 0) return false;
        const QByteArray table = SqlNames::quote(job.live).toUtf8();
        live = showCreate(m, table, "CREATE TABLE ");
        return !made.isEmpty() && made == live && isEmptyTable(m, table);
    }

public:
    // The server's definition of a table after its name: what SHOW CREATE TABLE gives past
    // `prefix` and the quoted name ("" when it cannot be read so).
    static QByteArray showCreate(MYSQL* m, const QByteArray& quotedName, const QByteArray& prefix)
    {
        const QByteArray q = "SHOW CREATE TABLE " + quotedName;
        if (mysql_real_query(m, q.constData(), q.size()) != 0) return {};
        QByteArray text;
        if (MYSQL_RES* r = mysql_store_result(m)) {
            MYSQL_ROW row = mysql_fetch_row(r);
            unsigned long* len = mysql_fetch_lengths(r);
            if (row && mysql_num_fields(r) >= 2 && row[1]) text = QByteArray(row[1], qsizetype(len[1]));
            mysql_free_result(r);
        }
        if (!text.startsWith(prefix) || text.size() <= prefix.size() || text[prefix.size()] != '`') return {};
        // The name as the server quotes it: backquotes, a backquote inside doubled.
        for (qsizetype i = prefix.size() + 1; i < text.size(); ++i) {
            if (text[i] != '`') continue;
            if (i + 1 < text.size() && text[i + 1] == '`') {
                ++i;
                continue;
            }
            return text.mid(i + 1);
        }
        return {};
    }
    // True when the table holds no row (false when it cannot be read).
    static bool isEmptyTable(MYSQL* m, const QByteArray& quotedName)
    {
        const QByteArray q = "SELECT 1 FROM " + quotedName + " LIMIT 1";
        if (mysql_real_query(m, q.constData(), q.size()) != 0) return false;
        bool empty = false;
        if (MYSQL_RES* r = mysql_store_result(m)) {
            empty = mysql_num_rows(r) == 0;
            mysql_free_result(r);
        }
        return empty;
    }

private:
    std::mutex m_mu;
    std::condition_variable m_work, m_done;
    std::deque<std::shared_ptr<Job>> m_queue;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

void DumpRestore::submitStaging(const QString& staging, bool rows)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (!staging.isEmpty() && m_pending[i].staging != staging) continue;
        const PendingStaging p = m_pending.takeAt(i--);
        if (!m_maker) m_maker = std::make_unique<StagingMaker>(m_conn.params(), 3);
        m_maker->submit(p.staging, p.file, p.sql, p.zone, rows ? QString() : p.table);
    }
}

void DumpRestore::waitForStaging(const QString& staging)
{
    // A table about to get rows is made now; any other still waiting is compared with the
    // live table first.
    submitStaging(staging, !staging.isEmpty());
    if (m_maker) m_maker->wait(staging, m_progress.idle);
}

// ---------------------------------------------------------------------------------------
// Running

DumpRestore::DumpRestore(Connection& connection, const ToolProgress& progress)
    : m_conn(connection)
    , m_progress(progress)
{
    // Zero dates and zero keys load as they were dumped; keys are checked by the tables'
    // own indexes once loaded.
    // The restore's own session: every statement it sends is written for this sql_mode
    // (backslash escapes, ` quotes) and this character set, whatever the dumps say.
    exec("SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO', foreign_key_checks = 0, unique_checks = 0, "
         "time_zone = '+00:00'",
         false);
    exec("SET NAMES utf8mb4", false);
    MYSQL* m = native(m_conn);
    {
        const QByteArray q = "SELECT @@max_allowed_packet, @@lower_case_table_names, @@global.time_zone";
        if (mysql_real_query(m, q.constData(), q.size()) == 0)
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) {
                    m_packet = QByteArray(row[0]).toLongLong();
                    m_caseSensitive = !row[1] || QByteArray(row[1]) == "0";
                    if (row[2] && validZone(row[2])) m_serverZone = row[2];
                }
                mysql_free_result(r);
            }
    }
    if (m_packet <= 0) m_packet = 1 << 20;
    // Every statement sent fits the packet, with room for the protocol's own bytes. A
    // dump's statement may be longer (its texts escaped, its rows many): it is cut to fit.
    m_limit = qMax<qint64>(m_packet - 1024, 1024);
    m_readLimit = qMax<qint64>(2 * m_packet, 16 << 20) + (1 << 20);
    // The run's lock is held for the whole restore: a work table named for the run is then
    // either made by this restore or left by a dead one, never another restore's, so the
    // staging and replaced names need no check before they are used.
    for (int attempt = 0;; ++attempt) {
        m_run = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray q = "SELECT GET_LOCK('rvl_restore_" + m_run.toLatin1() + "', 0)";
        bool got = false;
        if (mysql_real_query(m, q.constData(), q.size()) != 0) throw DataError(QString::fromUtf8(mysql_error(m)));
        if (MYSQL_RES* r = mysql_store_result(m)) {
            if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) got = QByteArray(row[0]) == "1";
            mysql_free_result(r);
        }
        if (got) break;
        if (attempt == 20) throw DataError(QStringLiteral("Cannot take the restore's lock on the server"));
    }
    dropLeftovers();
    m_sender = std::make_unique<Sender>(m_conn, m_packet, m_progress, qMax<qint64>(32 << 20, 2 * m_limit));
    m_async = true;
}

DumpRestore::~DumpRestore()
{
    try {
        if (!m_committed) discard();
        exec("SELECT RELEASE_LOCK('rvl_restore_" + m_run.toLatin1() + "')", false);
    } catch (...) {}
}

bool DumpRestore::isWorkTable(const QString& name)
{
    // The second form is what restores of earlier versions left.
    static const QRegularExpression re(QStringLiteral("^rvl_(restore|replaced)_([0-9a-f]{8}_)?[0-9]+$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

void DumpRestore::dropLeftovers()
{
    MYSQL* m = native(m_conn);
    exec("SET NAMES utf8mb4", false);
    const QByteArray q = "SELECT table_name FROM information_schema.tables WHERE table_schema = database() AND "
                         "(table_name LIKE 'rvl\\_restore\\_%' OR table_name LIKE 'rvl\\_replaced\\_%')";
    QStringList names;
    if (mysql_real_query(m, q.constData(), q.size()) != 0) throw DataError(QString::fromUtf8(mysql_error(m)));
    if (MYSQL_RES* r = mysql_store_result(m)) {
        while (MYSQL_ROW row = mysql_fetch_row(r)) names << QString::fromUtf8(row[0]);
        mysql_free_result(r);
    }
    for (const QString& t : names) {
        if (!isWorkTable(t)) continue;
        const QString run = t.section(QLatin1Char('_'), 2, 2).toLower();
        if (t.count(QLatin1Char('_')) == 2 || run == m_run) {
            exec("DROP TABLE IF EXISTS " + SqlNames::quote(t).toUtf8(), false);
            continue;
        }
        // A run that still holds its lock is a restore going on at another workstation.
        const QByteArray free = "SELECT IS_FREE_LOCK('rvl_restore_" + run.toLatin1() + "')";
        bool isFree = false;
        if (mysql_real_query(m, free.constData(), free.size()) == 0)
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) isFree = QByteArray(row[0]) == "1";
                mysql_free_result(r);
            }
        if (isFree) exec("DROP TABLE IF EXISTS " + SqlNames::quote(t).toUtf8(), false);
    }
}

namespace {

// Sends one statement on `m` and reads its result away; `params` go as the statement's
// parameters, each in pieces that fit the packet. Returns false with the server's error.
bool sendStatement(MYSQL* m, qint64 packet, const QByteArray& sql, const QList<QByteArray>& params, QString& error)
{
    if (params.isEmpty()) {
        if (mysql_real_query(m, sql.constData(), sql.size()) != 0) {
            error = QString::fromUtf8(mysql_error(m));
            return false;
        }
        if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
        return true;
    }
    MYSQL_STMT* stmt = mysql_stmt_init(m);
    if (!stmt) {
        error = QString::fromUtf8(mysql_error(m));
        return false;
    }
    std::vector<MYSQL_BIND> bind(size_t(params.size()));
    std::memset(bind.data(), 0, bind.size() * sizeof(MYSQL_BIND));
    for (MYSQL_BIND& b : bind) b.buffer_type = MYSQL_TYPE_LONG_BLOB;
    const qsizetype chunk = qBound<qsizetype>(qsizetype(1024), qsizetype(packet / 2), qsizetype(1 << 20));
    bool ok = mysql_stmt_prepare(stmt, sql.constData(), (unsigned long)sql.size()) == 0 &&
              mysql_stmt_param_count(stmt) == (unsigned long)params.size() &&
              mysql_stmt_bind_param(stmt, bind.data()) == 0;
    for (qsizetype i = 0; ok && i < params.size(); ++i)
        for (qsizetype at = 0; ok && at < params[i].size(); at += chunk)
            ok = mysql_stmt_send_long_data(stmt, unsigned(i), params[i].constData() + at,
                                           (unsigned long)qMin(chunk, params[i].size() - at)) == 0;
    ok = ok && mysql_stmt_execute(stmt) == 0;
    if (!ok) {
        error = QString::fromUtf8(mysql_stmt_error(stmt));
        if (error.isEmpty()) error = QStringLiteral("the statement's values could not be sent");
    }
    mysql_stmt_close(stmt);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The load's statements, sent while the next ones are checked

// Checking and writing a statement costs the client about as long as running it costs the
// server: done one after the other, each waits for the other. The restore hands what it
// wrote to this sender, which runs the statements on the restore's connection, in order, on
// a thread of its own, while the next statements are checked and written. Only the sender
// uses the connection until it is drained; the queue is bounded, so memory stays bounded
// whatever the archive holds. The first failure stops it: the statements after it are
// dropped, and the failure is thrown to the restore at its next statement or drain, naming
// the file the failed statement came from.
class DumpRestore::Sender {
public:
    Sender(Connection& conn, qint64 packet, const ToolProgress& progress, qint64 capacity)
        : m_conn(conn)
        , m_mysql(native(conn))
        , m_packet(packet)
        , m_progress(progress)
        , m_capacity(capacity)
    {
        m_thread = std::thread([this] { work(); });
    }
    ~Sender() { stop(); }

    // `rowsOf`: the table whose rows the statement loads (its warnings are read), in the
    // character set `names`.
    void post(const QString& file, const QByteArray& sql, const QList<QByteArray>& params,
              const QString& rowsOf = {}, const QByteArray& names = {})
    {
        qint64 size = sql.size();
        for (const QByteArray& p : params) size += p.size();
        std::unique_lock<std::mutex> lock(m_mu);
        waitUntil(lock, [&] { return m_bytes < m_capacity || m_queue.empty(); });
        m_queue.push_back(Job{file, sql, params, size, rowsOf, names});
        m_bytes += size;
        m_work.notify_one();
    }
    // Waits until every statement posted has run.
    void drain()
    {
        std::unique_lock<std::mutex> lock(m_mu);
        waitUntil(lock, [&] { return m_queue.empty() && !m_busy; });
    }
    // Forgets what is still queued and waits for a statement that runs (killing it when
    // `kill`); the connection is then the restore's again.
    void stop(bool kill = false)
    {
        bool running = false;
        {
            std::lock_guard<std::mutex> lock(m_mu);
            m_stopping = true;
            m_queue.clear();
            m_bytes = 0;
            running = m_busy;
            m_work.notify_all();
        }
        if (kill && running) killRunning();
        if (m_thread.joinable()) m_thread.join();
    }
    // The values the server changed, by table (read once every statement has run).
    QList<DumpRestore::ChangedValues> changed()
    {
        std::lock_guard<std::mutex> lock(m_mu);
        return m_changed;
    }

private:
    struct Job {
        QString file;
        QByteArray sql;
        QList<QByteArray> params;
        qint64 size = 0;
        QString rowsOf;
        QByteArray names;
    };

    // The server's warnings about the load that just ran: a value converted, cut or replaced.
    void readWarnings(const Job& job)
    {
        const unsigned count = mysql_warning_count(m_mysql);
        if (count == 0) return;
        QStringList first;
        const bool more = [&] {
            std::lock_guard<std::mutex> lock(m_mu);
            for (const auto& c : std::as_const(m_changed))
                if (c.table == job.rowsOf) return c.first.size() < kFirstValues;
            return true;
        }();
        if (more && mysql_real_query(m_mysql, "SHOW WARNINGS", 13) == 0) {
            if (MYSQL_RES* r = mysql_store_result(m_mysql)) {
                while (MYSQL_ROW row = mysql_fetch_row(r)) {
                    if (first.size() >= kFirstValues) break;
                    // The server names the work table: the user knows the table it becomes.
                    static const QRegularExpression work(QStringLiteral("rvl_restore_[0-9a-f]{8}_[0-9]+"));
                    const QString message = QString::fromUtf8(textAsUtf8(row[2] ? row[2] : "", job.names))
                                                .replace(work, job.rowsOf);
                    first << message + rowOf(job, message);
                }
                mysql_free_result(r);
            }
        }
        std::lock_guard<std::mutex> lock(m_mu);
        for (auto& c : m_changed)
            if (c.table == job.rowsOf) {
                c.count += count;
                for (const QString& f : std::as_const(first))
                    if (c.first.size() < kFirstValues) c.first << f;
                return;
            }
        m_changed << DumpRestore::ChangedValues{job.rowsOf, count, first};
    }

    // ": (the row as the dump gave it)" for a warning "... at row N" of an INSERT.
    static QString rowOf(const Job& job, const QString& message)
    {
        static const QRegularExpression at(QStringLiteral(" at row ([0-9]+)$"));
        const auto m = at.match(message);
        if (!m.hasMatch() || !job.sql.startsWith("INSERT ")) return {};
        const qint64 wanted = m.captured(1).toLongLong();
        try {
            SqlLexer lx(job.sql);
            qint64 row = 0;
            int depth = 0;
            qsizetype begin = -1;
            bool values = false;
            for (SqlToken t = lx.take(); t.kind != SqlToken::End; t = lx.take()) {
                if (!values) {
                    values = t.word("VALUES");
                    continue;
                }
                if (t.punct('(') && depth++ == 0 && ++row == wanted) begin = t.begin;
                if (t.punct(')') && --depth == 0 && begin >= 0) {
                    const QByteArray text = textAsUtf8(job.sql.mid(begin, t.end - begin), job.names);
                    return QStringLiteral(": ") + DumpRestore::printable(shortText(text));
                }
            }
        } catch (const std::exception&) {
        }
        return {};
    }
    static constexpr qsizetype kFirstValues = 3;

    void killRunning()
    {
        try {
            Connection killer(m_conn.params());
            killer.execute(QStringLiteral("KILL QUERY ") + QString::number(mysql_thread_id(m_mysql)));
        } catch (...) {}
    }

    // Waits for `ready` with the window kept live; Cancel kills the running statement.
    template <class F>
    void waitUntil(std::unique_lock<std::mutex>& lock, F&& ready)
    {
        for (;;) {
            if (!m_error.isEmpty()) throw DataError(m_error);
            if (ready()) return;
            if (m_done.wait_for(lock, std::chrono::milliseconds(50), [&] { return ready() || !m_error.isEmpty(); }))
                continue;
            lock.unlock();
            if (m_progress.idle) m_progress.idle();
            if (m_progress.stopRequested()) {
                stop(true);
                throw ToolCancelled();
            }
            lock.lock();
        }
    }

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mu);
                m_work.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                if (m_stopping) return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
                m_busy = true;
            }
            QString error;
            const bool ok = sendStatement(m_mysql, m_packet, job.sql, job.params, error);
            if (ok && !job.rowsOf.isEmpty()) readWarnings(job);
            if (!ok && !job.rowsOf.isEmpty() && mysql_errno(m_mysql) == kErrorDuringCommit) {
                // Rows loaded without unique checks are checked at the statement's end, and the
                // server then says only that its commit failed: the rows again, checked one by
                // one, give its real reason (the load fails either way).
                QString why;
                if (mysql_real_query(m_mysql, "SET unique_checks = 1", 21) == 0 &&
                    !sendStatement(m_mysql, m_packet, job.sql, job.params, why))
                    error = why;
                mysql_real_query(m_mysql, "SET unique_checks = 0", 21);
            }
            std::lock_guard<std::mutex> lock(m_mu);
            m_busy = false;
            m_bytes -= job.size;
            if (!ok && m_error.isEmpty()) {
                m_error = QStringLiteral("Error file : ") + job.file + QStringLiteral("  ") +
                          (job.rowsOf.isEmpty() ? QString()
                                                : QStringLiteral("the rows of table ") +
                                                      DumpRestore::printable(job.rowsOf) + QStringLiteral(": ")) +
                          error + QStringLiteral(" [") + shortText(job.sql) + QStringLiteral("] - nothing was restored");
                m_queue.clear();
                m_bytes = 0;
            }
            m_done.notify_all();
        }
    }

    Connection& m_conn;
    MYSQL* m_mysql;
    qint64 m_packet;
    ToolProgress m_progress;
    qint64 m_capacity;
    std::mutex m_mu;
    std::condition_variable m_work, m_done;
    std::deque<Job> m_queue;
    qint64 m_bytes = 0;
    bool m_busy = false, m_stopping = false;
    QString m_error;
    QList<DumpRestore::ChangedValues> m_changed;
    static constexpr unsigned kErrorDuringCommit = 1180;
    std::thread m_thread;
};

void DumpRestore::drainSender()
{
    if (m_sender) m_sender->drain();
}

void DumpRestore::exec(const QByteArray& sql, bool cancellable, const QList<QByteArray>& params)
{
    MYSQL* m = native(m_conn);
    // A statement over the packet would make the server drop the connection.
    if (m_packet > 0 && sql.size() + 16 > m_packet)
        throw DataError(QStringLiteral("A statement of %1 bytes is longer than the server's packet limit (%2 "
                                       "bytes); it was not sent [%3]")
                            .arg(sql.size())
                            .arg(m_packet)
                            .arg(shortText(sql)));
    if (m_sender) {
        if (cancellable && m_async) {
            // The warnings of a load are read; those of the session's settings are none of
            // the rows'.
            const bool load = sql.startsWith("INSERT ") || sql.startsWith("UPDATE ");
            m_sender->post(m_file, sql, params, load ? m_rowsOf : QString(), m_names);
            return;
        }
        // The connection is the sender's until it has run what it was given.
        m_sender->drain();
    }
    QString error;
    auto fail = [&] {
        throw DataError(error + QStringLiteral(" [") + shortText(sql) + QStringLiteral("]"));
    };
    // Returns 0 or the error, whose text is then in `error`.
    auto send = [&]() -> int { return sendStatement(m, m_packet, sql, params, error) ? 0 : 1; };
    if (!cancellable || !m_progress.cancelled) {
        if (send() != 0) fail();
        return;
    }
    // The statement runs on a thread of its own so Cancel can reach a statement that waits
    // (a lock, a slow disk): the window keeps pumping events, and Cancel kills the query on
    // the server from a second connection.
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    int rc = 0;
    std::thread worker([&] {
        const int r = send();
        std::lock_guard<std::mutex> lock(mu);
        rc = r;
        done = true;
        cv.notify_one();
    });
    bool killed = false;
    {
        std::unique_lock<std::mutex> lock(mu);
        while (!done) {
            if (cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
            lock.unlock();
            if (m_progress.idle) m_progress.idle();
            if (!killed && m_progress.stopRequested()) {
                killed = true;
                try {
                    Connection killer(m_conn.params());
                    killer.execute(QStringLiteral("KILL QUERY ") + QString::number(mysql_thread_id(m)));
                } catch (...) {}
            }
            lock.lock();
        }
    }
    worker.join();
    if (killed) throw ToolCancelled();
    if (rc != 0) fail();
}

QString DumpRestore::printable(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029 || u == 0x200E || u == 0x200F ||
                 (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\x{%1}").arg(int(u), 0, 16);
        else
            out += c;
    }
    return out;
}

QByteArray DumpRestore::dumpZone() const
{
    // A dump that names no zone is read as a plain connection reads it, in the server's own;
    // ours were always written in UTC.
    if (!m_session.timeZone.isEmpty()) return m_session.timeZone;
    return m_ownDump ? QByteArray("+00:00") : m_serverZone;
}

void DumpRestore::useZone(const QByteArray& zone)
{
    if (zone == m_zone) return;
    if (!validZone(zone)) throw RestoreRefused("a time zone the restore does not read");
    exec("SET time_zone = '" + zone + "'");
    m_zone = zone;
}

void DumpRestore::useNames(const QByteArray& names)
{
    if (names == m_names) return;
    // The statement names the set as the restore's own list spells it, not as the dump did.
    const auto known = readableCharsets().constFind(names);
    if (known == readableCharsets().constEnd()) throw RestoreRefused("a character set the restore does not read");
    exec("SET NAMES " + *known);
    m_names = *known;
}

void DumpRestore::sendFitting(const QByteArray& sql, const QByteArray& withParams, const QList<QByteArray>& params)
{
    if (sql.size() <= m_limit) {
        exec(sql);
    } else {
        if (withParams.isEmpty() || withParams.size() > m_limit)
            throw RestoreRefused(("a row of " + QByteArray::number(sql.size()) +
                                  " bytes that does not fit the server's packet limit (" +
                                  QByteArray::number(m_packet) + " bytes), even with its long values sent apart")
                                     .constData());
        for (const QByteArray& p : params)
            if (p.size() > m_packet)
                throw RestoreRefused(("a value of " + QByteArray::number(p.size()) +
                                      " bytes, more than this server takes (max_allowed_packet " +
                                      QByteArray::number(m_packet) + " bytes)")
                                         .constData());
        exec(withParams, true, params);
    }
    ++m_statements;
}

void DumpRestore::insertRows(const QByteArray& head, const QByteArray& st,
                             const QList<std::pair<qsizetype, qsizetype>>& rows)
{
    // As many rows in one statement as the packet takes; a row too long for it alone goes
    // with its long values as parameters.
    // The rows are sent under the dump's own character set, their texts without an
    // introducer each (the server then reads them as a plain load does), unless a column
    // name of the head is not ASCII: it is written in UTF-8, the restore's own set.
    bool asciiHead = true;
    for (const char c : head) asciiHead = asciiHead && uchar(c) < 0x80;
    const QByteArray rowNames = asciiHead ? m_session.names : QByteArray("utf8mb4");
    QByteArray sql = head;
    int inSql = 0;
    auto flush = [&] {
        if (inSql == 0) return;
        useNames(rowNames);
        exec(sql);
        ++m_statements;
        sql = head;
        inSql = 0;
    };
    for (const auto& [begin, end] : rows) {
        const QByteArray src = QByteArray::fromRawData(st.constData() + begin, end - begin);
        const QByteArray row = writeValues(src, m_session, nullptr, kLongValue, asciiHead);
        if (inSql && sql.size() + 1 + row.size() > m_limit) flush();
        if (head.size() + row.size() > m_limit) {
            // Its long values as parameters, its other texts with their introducers, under the
            // restore's own character set.
            useNames("utf8mb4");
            QList<QByteArray> params;
            const QByteArray withParams = head + writeValues(src, m_session, &params);
            sendFitting(head + row, withParams, params);
            continue;
        }
        if (inSql) sql += ',';
        sql += row;
        ++inSql;
    }
    flush();
}

QStringList DumpRestore::existingTables()
{
    QStringList out;
    useNames("utf8mb4");
    drainSender();
    MYSQL* m = native(m_conn);
    const QByteArray q = "SELECT table_name FROM information_schema.tables WHERE table_schema = database()";
    if (mysql_real_query(m, q.constData(), q.size()) != 0) throw DataError(QString::fromUtf8(mysql_error(m)));
    if (MYSQL_RES* r = mysql_store_result(m)) {
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            // The work tables (this restore's staging tables among them) are none of the
            // database's.
            const QString name = QString::fromUtf8(row[0]);
            if (!isWorkTable(name)) out << name;
        }
        mysql_free_result(r);
    }
    return out;
}

void DumpRestore::finishLoad()
{
    drainSender();
    waitForStaging();
    if (m_sender) m_changed = m_sender->changed();
    // A key onto a table that exists nowhere would be made (the tables load without key
    // checks) and refuse every later row of its table.
    if (m_foreignKeys.isEmpty()) return;
    const QStringList live = existingTables();
    for (const ForeignKey& k : std::as_const(m_foreignKeys)) {
        if (!stagingOf(k.parent).isEmpty()) continue;
        bool found = false;
        for (const QString& t : live) found = found || sameTable(t, k.parent);
        if (found) continue;
        throw RestoreRefused((QStringLiteral("Refused ") + k.file + QStringLiteral(": the foreign key ") +
                              printable(k.name) + QStringLiteral(" of table ") + printable(k.table) +
                              QStringLiteral(" names the table ") + printable(k.parent) +
                              QStringLiteral(", which is neither in the archive nor in the database"))
                                 .toStdString());
    }
}

QList<DumpRestore::ChangedValues> DumpRestore::changedValues() const { return m_changed; }

void DumpRestore::beginFile(const QString& fileName, const QString& table)
{
    m_pieceKey.clear();
    m_pieceTotal = 0;
    m_fileStarted = false;
    m_ownDump = false;
    m_file = fileName;
    m_table = table;
    m_split = Splitter{};
    m_split.limit = m_readLimit;
    m_fileStatements = 0;
    m_session = DumpSession{};
    exec("SET autocommit = 0");
}

QList<DumpRestore::TriggerNote> DumpRestore::otherTriggers() const
{
    QList<TriggerNote> out;
    for (const Trigger& t : m_triggers)
        if (!t.onlyOwnRow)
            out << TriggerNote{printable(t.name), printable(t.table), printable(QString::fromUtf8(t.sql)), false};
    for (const View& v : m_views)
        if (!v.plain) out << TriggerNote{printable(v.name), {}, printable(QString::fromUtf8(v.sql)), true};
    return out;
}

bool DumpRestore::sameTable(const QString& a, const QString& b) const
{
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void DumpRestore::feed(const char* data, qint64 size)
{
    try {
        m_split.feedTo(data, size, [this](const QByteArray& st, qint64 line) { runStatement(st, line); });
    } catch (const RestoreRefused& e) {
        const QString what = QString::fromUtf8(e.what());
        if (what.startsWith(QLatin1String("Refused "))) throw;
        throw RestoreRefused((QStringLiteral("Refused ") + m_file + QStringLiteral(": ") + what).toStdString());
    }
}


void DumpRestore::endFile()
{
    m_split.finish(m_file);
    finishFile();
}

void DumpRestore::finishFile()
{
    exec("COMMIT");
    exec("SET autocommit = 1");
    // The file's tables without rows: compared with the live ones beside the next file's load.
    submitStaging({}, false);
}

QString DumpRestore::stagingOf(const QString& table) const
{
    for (const auto& [t, staging] : m_staged)
        if (sameTable(t, table)) return staging;
    return {};
}

QString DumpRestore::tableName(SqlLexer& lx, const QByteArray& st, SqlToken* token)
{
    SqlToken t = lx.take();
    if (t.kind != SqlToken::Ident && t.kind != SqlToken::Word) throw RestoreRefused("a table name is missing");
    if (lx.peek().punct('.')) throw RestoreRefused("the statement names another database");
    if (token) *token = t;
    const QByteArray raw = t.kind == SqlToken::Ident ? t.text : st.mid(t.begin, t.end - t.begin);
    const QString name = QString::fromUtf8(textAsUtf8(raw, m_session.names));
    if (name.isEmpty()) throw RestoreRefused("a table name is missing");
    if (!m_table.isEmpty() && !sameTable(name, m_table))
        throw RestoreRefused(("the statement is about another table than " + m_table).toStdString());
    return name;
}


void DumpRestore::runStatement(const QByteArray& st, qint64 line)
{
    try {
        if (!m_fileStarted) {
            // Our own dumps are written in UTC, those before the time_zone line too.
            m_fileStarted = true;
            m_ownDump = st.startsWith("-- Ravelle table dump: ");
        }
        const DumpQuoting dialect = m_session.dialect();
        SqlLexer lx(st, dialect);
        const SqlToken first = lx.take();
        if (first.kind == SqlToken::End) return;  // blanks and comments
        if (m_session.foreignGrammar()) no("a dump written under an sql_mode with another grammar (ORACLE, MSSQL)");
        // "USE" and "CREATE DATABASE" among the first ten statements belong to a dump of
        // another database, which restores into the connected one.
        const bool early = m_fileStatements < 10;
        if (first.word("SET")) {
            const SqlToken t = lx.take();
            if (t.word("NAMES")) {
                const SqlToken cs = lx.take();
                if (cs.kind != SqlToken::Word && cs.kind != SqlToken::Ident && cs.kind != SqlToken::String)
                    no("a bad SET NAMES");
                if (lx.peek().word("COLLATE")) {
                    lx.take();
                    const SqlToken co = lx.take();
                    if (co.kind != SqlToken::Word && co.kind != SqlToken::Ident && co.kind != SqlToken::String)
                        no("an unknown collation");
                }
                expectEnd(lx);
            } else {
                // Other settings are the restore's own and are not run: only names and plain
                // values, of which the sql_mode and the character set tell how to read the rest.
                for (SqlToken u = t; u.kind != SqlToken::End; u = lx.take()) {
                    switch (u.kind) {
                    case SqlToken::Word:
                    case SqlToken::Ident:
                    case SqlToken::Var:
                    case SqlToken::SysVar:
                    case SqlToken::Number:
                    case SqlToken::String:
                        break;
                    case SqlToken::Punct:
                        if (u.punct('=') || u.punct(',') || u.punct('.') || u.text == ":=") break;
                        [[fallthrough]];
                    default:
                        no("a setting that is not a plain value");
                    }
                    if (u.word("SELECT")) no("a setting that is not a plain value");
                }
            }
            m_session.apply(st);
            if (!readableCharsets().contains(m_session.names)) no("a character set the restore does not read");
            if (m_session.foreignGrammar()) no("an sql_mode with another grammar (ORACLE, MSSQL)");
            if (!m_session.timeZone.isEmpty() && !validZone(m_session.timeZone))
                no("a time zone the restore does not read");
            // A dump's header holds many settings before its USE / CREATE DATABASE: only the
            // character set counts among the statements of its start.
            if (t.word("NAMES")) ++m_fileStatements;
            return;
        }
        if (first.word("LOCK")) {
            expectWord(lx, "TABLES", "a statement that does not belong in a table dump");
            for (;;) {
                tableName(lx, st, nullptr);
                const SqlToken mode = lx.take();
                if (!mode.word("READ") && !mode.word("WRITE")) no("a bad LOCK TABLES");
                if (lx.peek().word("LOCAL")) lx.take();
                const SqlToken n = lx.take();
                if (n.kind == SqlToken::End) return;
                if (!n.punct(',')) no("a bad LOCK TABLES");
            }
        }
        if (first.word("UNLOCK")) {
            expectWord(lx, "TABLES", "a statement that does not belong in a table dump");
            expectEnd(lx);
            return;
        }
        if (first.word("DROP")) {
            const SqlToken what = lx.take();
            if (what.word("VIEW") || what.word("FUNCTION") || what.word("PROCEDURE") || what.word("EVENT")) {
                // Views are made anew after the tables; routines and events are not restored.
                if (lx.peek().word("IF")) {
                    lx.take();
                    expectWord(lx, "EXISTS", "a bad DROP");
                }
                for (;;) {
                    const SqlToken n = lx.take();
                    if (n.kind != SqlToken::Ident && n.kind != SqlToken::Word) no("a bad DROP");
                    if (lx.peek().punct('.')) no("the statement names another database");
                    const SqlToken sep = lx.take();
                    if (sep.kind == SqlToken::End) return;
                    if (!sep.punct(',')) no("a bad DROP");
                }
            }
            if (!what.word("TABLE")) no("only the dump's own table may be dropped");
            if (lx.peek().word("IF")) {
                lx.take();
                expectWord(lx, "EXISTS", "a bad DROP TABLE");
            }
            for (;;) {
                tableName(lx, st, nullptr);
                const SqlToken n = lx.take();
                if (n.kind == SqlToken::End) return;  // replaced only when its rows are all in
                if (!n.punct(',')) no("a bad DROP TABLE");
            }
        }
        if (first.word("ALTER")) {
            const SqlToken what = lx.take();
            if (what.word("DATABASE") || what.word("SCHEMA")) {
                // A full dump sets the database's character set around its routines: the
                // connected database keeps its own.
                for (SqlToken u = lx.take(); u.kind != SqlToken::End; u = lx.take())
                    if (u.kind != SqlToken::Word && u.kind != SqlToken::Ident && u.kind != SqlToken::String &&
                        !u.punct('=') && u.kind != SqlToken::Number)
                        no("a bad ALTER DATABASE");
                return;
            }
            if (!what.word("TABLE")) no("a statement that does not belong in a table dump");
            tableName(lx, st, nullptr);
            const SqlToken keys = lx.take();
            if (!keys.word("DISABLE") && !keys.word("ENABLE")) no("a statement that does not belong in a table dump");
            expectWord(lx, "KEYS", "a statement that does not belong in a table dump");
            expectEnd(lx);
            return;
        }
        if (first.word("USE")) {
            if (!early) no("USE after the start of the dump");
            const SqlToken n = lx.take();
            if (n.kind != SqlToken::Word && n.kind != SqlToken::Ident) no("a bad USE");
            expectEnd(lx);
            return;
        }
        if (first.word("CREATE")) {
            SqlToken t = lx.take();
            if (t.word("DATABASE") || t.word("SCHEMA")) {
                if (!early) no("CREATE DATABASE after the start of the dump");
                for (SqlToken u = lx.take(); u.kind != SqlToken::End; u = lx.take())
                    if (u.kind != SqlToken::Word && u.kind != SqlToken::Ident && u.kind != SqlToken::String &&
                        !u.punct('=') && u.kind != SqlToken::Number)
                        no("a bad CREATE DATABASE");
                return;
            }
            if (t.word("OR")) {
                expectWord(lx, "REPLACE", "a statement that does not belong in a table dump");
                t = lx.take();
            }
            static const QSet<QByteArray> objects = {"TRIGGER", "VIEW", "FUNCTION", "PROCEDURE", "EVENT", "SQL",
                                                     "AGGREGATE"};
            for (;;) {
                if (t.word("ALGORITHM")) {
                    if (!lx.take().punct('=') || lx.take().kind != SqlToken::Word) no("a bad view");
                } else if (t.word("DEFINER")) {
                    // The account a trigger or view runs as is the restoring one, never the
                    // archive's.
                    if (!lx.take().punct('=')) no("a bad DEFINER");
                    for (int k = 0; k < 6 && !(lx.peek().kind == SqlToken::Word && objects.contains(lx.peek().text));
                         ++k) {
                        const SqlToken u = lx.take();
                        if (u.kind == SqlToken::End) no("a bad DEFINER");
                    }
                } else if (t.word("SQL")) {
                    expectWord(lx, "SECURITY", "a bad view");
                    const SqlToken v = lx.take();
                    if (!v.word("DEFINER") && !v.word("INVOKER")) no("a bad view");
                } else if (!t.word("AGGREGATE")) {
                    break;
                }
                t = lx.take();
            }
            if (t.word("FUNCTION") || t.word("PROCEDURE") || t.word("EVENT")) {
                // Routines and events run with rights and at times of their own: a full dump's
                // are named and left out, never made.
                if (lx.peek().word("IF")) {
                    lx.take();
                    expectWord(lx, "NOT", "a bad CREATE");
                    expectWord(lx, "EXISTS", "a bad CREATE");
                }
                const SqlToken n = lx.take();
                if (n.kind != SqlToken::Ident && n.kind != SqlToken::Word) no("a routine without a name");
                const QString name = QString::fromUtf8(
                    textAsUtf8(n.kind == SqlToken::Ident ? n.text : st.mid(n.begin, n.end - n.begin), m_session.names));
                const QString kind = t.word("FUNCTION")    ? QStringLiteral("Function")
                                     : t.word("PROCEDURE") ? QStringLiteral("Procedure")
                                                           : QStringLiteral("Event");
                const QString note = kind + QLatin1Char(' ') + printable(name) + QStringLiteral(" of ") + m_file +
                                     QStringLiteral(" left out (routines and events are not restored)");
                if (!m_leftOut.contains(note)) m_leftOut << note;
                return;
            }
            if (t.word("VIEW")) {
                SqlToken name;
                const QString view = tableName(lx, st, &name);
                qsizetype colsBegin = -1, colsEnd = -1;
                if (lx.peek().punct('(')) {
                    colsBegin = lx.take().begin;
                    for (;;) {
                        columnName(lx, st);
                        const SqlToken n = lx.take();
                        if (n.punct(')')) {
                            colsEnd = n.end;
                            break;
                        }
                        if (!n.punct(',')) no("a bad view");
                    }
                }
                expectWord(lx, "AS", "a bad view");
                const qsizetype bodyStart = lx.peek().begin;
                qsizetype bodyEnd = bodyStart;
                if (!m_sequencesLoaded) {
                    m_sequencesLoaded = true;
                    useNames("utf8mb4");
                    drainSender();
                    MYSQL* m = native(m_conn);
                    const QByteArray q = "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                         "database() AND table_type = 'SEQUENCE'";
                    if (mysql_real_query(m, q.constData(), q.size()) != 0)
                        throw DataError(QString::fromUtf8(mysql_error(m)));
                    if (MYSQL_RES* r = mysql_store_result(m)) {
                        while (MYSQL_ROW row = mysql_fetch_row(r)) m_sequences.insert(QString::fromUtf8(row[0]).toLower());
                        mysql_free_result(r);
                    }
                }
                const bool plain = viewBody(lx, st, bodyEnd, m_sequences);
                // Made with the rights of whoever reads it, never those of the archive's account.
                QByteArray sql = "CREATE OR REPLACE SQL SECURITY INVOKER VIEW " + SqlNames::quote(view).toUtf8();
                if (colsBegin >= 0) sql += ' ' + writeTokens(st, m_session, colsBegin, colsEnd, Texts::Definition);
                sql += " AS " + writeTokens(st, m_session, bodyStart, bodyEnd, Texts::Definition, Body::Query);
                // A full dump makes each view twice: a stand-in first, the real one at its end.
                qsizetype at = -1;
                for (qsizetype i = 0; i < m_views.size(); ++i)
                    if (sameTable(m_views[i].name, view)) at = i;
                if (at >= 0) m_views.removeAt(at);
                m_views << View{view, sql, plain};
                return;
            }
            if (t.word("TRIGGER")) {
                const SqlToken n = lx.take();
                if (n.kind != SqlToken::Ident && n.kind != SqlToken::Word) no("a trigger without a name");
                if (lx.peek().punct('.')) no("the statement names another database");
                const QByteArray trigger =
                    textAsUtf8(n.kind == SqlToken::Ident ? n.text : st.mid(n.begin, n.end - n.begin), m_session.names);
                const SqlToken timing = lx.take();
                if (!timing.word("BEFORE") && !timing.word("AFTER")) no("a bad trigger");
                const SqlToken event = lx.take();
                if (!event.word("INSERT") && !event.word("UPDATE") && !event.word("DELETE")) no("a bad trigger");
                expectWord(lx, "ON", "a bad trigger");
                const QString table = tableName(lx, st, nullptr);
                if (stagingOf(table).isEmpty()) no("a trigger for a table the dump did not create");
                expectWord(lx, "FOR", "a bad trigger");
                expectWord(lx, "EACH", "a bad trigger");
                expectWord(lx, "ROW", "a bad trigger");
                if (lx.peek().word("FOLLOWS") || lx.peek().word("PRECEDES")) no("a trigger ordered on another");
                const qsizetype bodyStart = lx.peek().begin;
                qsizetype bodyEnd = bodyStart;
                triggerBody(lx, bodyEnd);
                triggerSets(st, m_session, bodyStart);
                // The body is written anew for the restore's own sql_mode and character set:
                // it is made under those, whatever the dump's were.
                const QByteArray body =
                    writeTokens(st, m_session, bodyStart, bodyEnd, Texts::Definition, Body::Compound);
                Trigger tr;
                tr.name = QString::fromUtf8(trigger);
                tr.table = table;
                tr.sql = "CREATE TRIGGER " + quoteName(trigger) + ' ' + timing.text + ' ' + event.text + " ON " +
                         SqlNames::quote(table).toUtf8() + " FOR EACH ROW " + body;
                tr.onlyOwnRow = onlyOwnRow(st, m_session, bodyStart);
                m_triggers << tr;
                return;
            }
            if (!t.word("TABLE")) no("a statement that does not belong in a table dump");
            if (lx.peek().word("IF")) {
                lx.take();
                expectWord(lx, "NOT", "a bad CREATE TABLE");
                expectWord(lx, "EXISTS", "a bad CREATE TABLE");
            }
            SqlToken name;
            const QString table = tableName(lx, st, &name);
            const SqlToken open = lx.take();
            if (!open.punct('(')) no("a table must be created with its columns");
            definitionGroup(lx, Group::Definition);
            tableOptions(lx);
            if (!stagingOf(table).isEmpty())
                no(m_caseSensitive ? "the table is created twice"
                                   : "the table is created twice (this server does not tell table names apart by "
                                     "case)");
            const QString staging = QStringLiteral("rvl_restore_") + m_run + QLatin1Char('_') +
                                    QString::number(m_staged.size());
            // Foreign keys are made on the restored table under its own name, after the swap:
            // on the staging table a key's name would clash with the live table's, and a key
            // of the live tables follows its parent's rename to the table that is dropped.
            QByteArray sql = "CREATE TABLE " + SqlNames::quote(staging).toUtf8();
            const DefinitionItems items = definitionItems(st, m_session, open.begin);
            bool anyForeign = false;
            for (const auto& item : items.items) anyForeign = anyForeign || item.foreign;
            if (!anyForeign) {
                sql += ' ' + writeTokens(st, m_session, name.end, -1, Texts::Definition);
            } else {
                QList<QByteArray> kept;
                for (const auto& item : items.items) {
                    const QByteArray text = writeTokens(st, m_session, item.begin, item.end, Texts::Definition);
                    if (!item.foreign) {
                        kept << text;
                    } else {
                        // Its name (when it has one) and the table it names, as the server will.
                        QString keyName, parent;
                        SqlLexer klx(st, m_session.dialect());
                        QList<SqlToken> kt;
                        for (SqlToken u = klx.take(); u.kind != SqlToken::End && u.begin < item.end; u = klx.take())
                            if (u.begin >= item.begin) kt << u;
                        auto nameOf = [&](const SqlToken& u) {
                            return QString::fromUtf8(textAsUtf8(
                                u.kind == SqlToken::Ident ? u.text : st.mid(u.begin, u.end - u.begin), m_session.names));
                        };
                        if (kt.size() > 2 && kt[0].word("CONSTRAINT") && !kt[1].word("FOREIGN")) keyName = nameOf(kt[1]);
                        for (qsizetype k = 0; k + 1 < kt.size(); ++k)
                            if (kt[k].word("REFERENCES")) {
                                parent = nameOf(kt[k + 1]);
                                break;
                            }
                        if (parent.isEmpty()) no("a foreign key that names no table");
                        if (keyName.isEmpty()) keyName = QStringLiteral("(unnamed)");
                        m_foreignKeys << ForeignKey{table, keyName, parent, m_file,
                                                    "ALTER TABLE " + SqlNames::quote(table).toUtf8() + " ADD " + text};
                    }
                }
                if (kept.isEmpty()) no("a table without columns");
                sql += " (" + kept.join(", ") + ") " + writeTokens(st, m_session, items.close, -1, Texts::Definition);
            }
            m_staged.append({table, staging});
            // Made once its first row comes, or, when the file ends without one, only if the
            // live table differs: a dump's many empty tables mostly match theirs, and every
            // table made and swapped costs the server several syncs to disk.
            m_pending.append({table, staging, m_file, sql, dumpZone()});
            if (anyForeign) submitStaging(staging, true);
            ++m_statements;
            ++m_fileStatements;
            return;
        }
        if (first.word("INSERT")) {
            expectWord(lx, "INTO", "only INSERT INTO a table is data");
            SqlToken name;
            const QString table = tableName(lx, st, &name);
            const QString staging = stagingOf(table);
            if (staging.isEmpty()) no("rows for a table the dump did not create");
            waitForStaging(staging);
            QByteArray head = "INSERT INTO " + SqlNames::quote(staging).toUtf8() + ' ';
            if (lx.peek().punct('(')) {
                const qsizetype colsBegin = lx.take().begin;
                for (;;) {
                    columnName(lx, st);
                    const SqlToken n = lx.take();
                    if (n.punct(')')) {
                        head += writeTokens(st, m_session, colsBegin, n.end, Texts::Data) + ' ';
                        break;
                    }
                    if (!n.punct(',')) no("a bad column list");
                }
            }
            head += "VALUES ";
            const SqlToken v = lx.take();
            if (!v.word("VALUES") && !v.word("VALUE")) no("only rows of values may be inserted");
            QList<std::pair<qsizetype, qsizetype>> rows;
            for (;;) {
                const SqlToken open = lx.take();
                if (!open.punct('(')) no("a bad row of values");
                for (;;) {
                    literal(lx);
                    const SqlToken n = lx.take();
                    if (n.punct(')')) {
                        rows.append({open.begin, n.end});
                        break;
                    }
                    if (!n.punct(',')) no("a value that is not a literal (only texts, numbers, hex, bits and NULL are data)");
                }
                const SqlToken n = lx.take();
                if (n.kind == SqlToken::End) break;
                if (!n.punct(',')) no("more text follows the rows");
            }
            useZone(dumpZone());
            const RowsOf rowsOf(m_rowsOf, table);
            insertRows(head, st, rows);
            ++m_fileStatements;
            return;
        }
        if (first.word("UPDATE")) {
            // A value too large for one statement, appended in pieces to the row just inserted.
            SqlToken name;
            const QString table = tableName(lx, st, &name);
            const QString staging = stagingOf(table);
            if (staging.isEmpty()) no("rows for a table the dump did not create");
            waitForStaging(staging);
            expectWord(lx, "SET", "a bad UPDATE");
            const QByteArray col = columnName(lx, st);
            if (!lx.take().punct('=')) no("a bad UPDATE");
            expectWord(lx, "CONCAT", "an UPDATE that does not append a piece of a value");
            if (!lx.take().punct('(')) no("a bad UPDATE");
            if (columnName(lx, st) != col) no("an UPDATE that does not append a piece of a value");
            if (!lx.take().punct(',')) no("a bad UPDATE");
            const qsizetype pieceBegin = lx.peek().begin;
            literal(lx);
            const qsizetype pieceEnd = lx.peek().begin;
            if (!lx.take().punct(')')) no("a bad UPDATE");
            expectWord(lx, "WHERE", "an UPDATE of rows not named by their key");
            for (;;) {
                columnName(lx, st);
                if (!lx.take().punct('=')) no("an UPDATE of rows not named by their key");
                literal(lx);
                const SqlToken n = lx.take();
                if (n.kind == SqlToken::End) break;
                if (!n.word("AND")) no("an UPDATE of rows not named by their key");
            }
            // The pieces of one value add up: a value the server cannot hold (CONCAT would
            // give NULL) refuses the dump rather than losing the value.
            {
                const QByteArray key = staging.toUtf8() + '\0' + col + '\0' +
                                       writeTokens(st, m_session, pieceEnd, -1, Texts::Data);
                QList<QByteArray> bytes;
                writeValues(st.mid(pieceBegin, pieceEnd - pieceBegin), m_session, &bytes, 0);
                const qint64 size = bytes.isEmpty() ? 0 : bytes[0].size();
                m_pieceTotal = key == m_pieceKey ? m_pieceTotal + size : size;
                m_pieceKey = key;
                if (m_pieceTotal > m_packet)
                    throw RestoreRefused(("a value of " + QByteArray::number(m_pieceTotal) +
                                          " bytes or more, more than this server takes (max_allowed_packet " +
                                          QByteArray::number(m_packet) + " bytes)")
                                             .constData());
            }
            useZone(dumpZone());
            useNames("utf8mb4");
            const QByteArray head = "UPDATE " + SqlNames::quote(staging).toUtf8() + ' ';
            const QByteArray sql = head + writeTokens(st, m_session, name.end, -1, Texts::Data);
            QList<QByteArray> params;
            QByteArray withParams;
            if (sql.size() > m_limit) {
                // The piece as a parameter: it then costs its own size, not its escaped one.
                const QByteArray piece = st.mid(pieceBegin, pieceEnd - pieceBegin);
                withParams = head + writeTokens(st, m_session, name.end, pieceBegin, Texts::Data) + ' ' +
                             writeValues(piece, m_session, &params) + ' ' +
                             writeTokens(st, m_session, pieceEnd, -1, Texts::Data);
            }
            const RowsOf rowsOf(m_rowsOf, table);
            sendFitting(sql, withParams, params);
            ++m_fileStatements;
            return;
        }
        no("a statement that does not belong in a table dump");
    } catch (const RestoreRefused& e) {
        // A refusal about one place names that place's line.
        if (const auto* at = dynamic_cast<const RefusedAt*>(&e)) {
            qsizetype from = 0;  // the statement's line is that of its first word
            try {
                SqlLexer first(st, m_session.dialect());
                from = first.take().begin;
            } catch (const std::exception&) {
            }
            if (at->at > from) line += st.mid(from, at->at - from).count('\n');
        }
        throw RestoreRefused((QStringLiteral("Refused ") + m_file + QStringLiteral(", line ") +
                              QString::number(line) + QStringLiteral(": ") + QString::fromUtf8(e.what()) +
                              QStringLiteral(": ") + shortText(st.trimmed()))
                                 .toStdString());
    } catch (const ToolCancelled&) {
        throw;
    } catch (const DataError&) {
        throw;
    } catch (const std::runtime_error& e) {
        // The tokenizer's own errors (a quote left open, ...).
        throw RestoreRefused((QStringLiteral("Refused ") + m_file + QStringLiteral(", line ") +
                              QString::number(line) + QStringLiteral(": ") + QString::fromUtf8(e.what()))
                                 .toStdString());
    }
}

void DumpRestore::dropTables(const QStringList& tables)
{
    // One statement for all: the server syncs its logs far fewer times than for one
    // statement a table.
    if (tables.isEmpty()) return;
    QStringList quoted;
    for (const QString& t : tables) quoted << SqlNames::quote(t);
    exec(("DROP TABLE IF EXISTS " + quoted.join(QStringLiteral(", "))).toUtf8(), false);
}

void DumpRestore::discard()
{
    // No CREATE may land after the staging tables are dropped, and no row: what is still
    // queued is forgotten, a statement that runs is waited for.
    m_maker.reset();
    m_pending.clear();
    m_async = false;
    if (m_sender) m_sender->stop(m_progress.stopRequested());
    m_sender.reset();
    QStringList staging;
    for (const auto& s : m_staged) staging << s.second;
    m_staged.clear();
    m_triggers.clear();
    m_views.clear();
    m_foreignKeys.clear();
    try {
        exec("ROLLBACK", false);
        exec("SET autocommit = 1", false);
        dropTables(staging);
    } catch (const std::exception&) {
        // The connection may be gone (the server drops one after an error of the protocol):
        // the staging tables are dropped on a new one.
        if (staging.isEmpty()) return;
        Connection fresh(m_conn.params());
        QStringList quoted;
        for (const QString& t : staging) quoted << SqlNames::quote(t);
        fresh.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted.join(QStringLiteral(", ")));
    }
}

namespace {

// Rows of a query on the restore's connection, as UTF-8 texts.
QList<QStringList> queryRows(MYSQL* m, const QByteArray& q)
{
    if (mysql_real_query(m, q.constData(), q.size()) != 0) throw DataError(QString::fromUtf8(mysql_error(m)));
    QList<QStringList> out;
    if (MYSQL_RES* r = mysql_store_result(m)) {
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            QStringList v;
            for (unsigned i = 0; i < n; ++i) v << QString::fromUtf8(row[i] ? row[i] : "");
            out << v;
        }
        mysql_free_result(r);
    }
    return out;
}

}  // namespace

QStringList DumpRestore::commit()
{
    QStringList lines;
    // Every row has run before anything is swapped in; the connection is the restore's again.
    m_async = false;
    drainSender();
    m_sender.reset();
    waitForStaging();
    MYSQL* m = native(m_conn);
    exec("SET NAMES utf8mb4", false);
    m_names = "utf8mb4";
    QStringList restored, failed;
    auto isRestored = [&](const QString& t) {
        for (const QString& r : restored)
            if (sameTable(r, t)) return true;
        return false;
    };
    // A live table's foreign key that names a table being replaced; `schema` is set for a
    // table of another database.
    struct LiveKey {
        QString schema, table, name, parent;
        QStringList columns, parentColumns;
        QString onDelete, onUpdate;
    };
    QList<LiveKey> liveKeys;
    QString database;
    if (!m_staged.isEmpty()) {
        QSet<QString> existing;
        for (const QStringList& row :
             queryRows(m, "SELECT table_name FROM information_schema.tables WHERE table_schema = database()"))
            existing.insert(m_caseSensitive ? row[0] : row[0].toLower());
        for (const auto& s : m_staged) restored << s.first;
        // Tables left as they are: the live one is already what the dump makes (the same
        // definition, no rows). Looked at again here, the moment before the swap, with the
        // triggers too (a swap would drop a live table's); one that changed meanwhile gets its
        // staging table now.
        QSet<QString> unchanged;
        QStringList leftInPlace;
        if (m_maker) {
            QSet<QString> triggered;
            for (const QStringList& row : queryRows(m, "SELECT event_object_table FROM information_schema.triggers "
                                                       "WHERE event_object_schema = database()"))
                triggered.insert(m_caseSensitive ? row[0] : row[0].toLower());
            const QByteArray zone = m_zone;
            for (const auto& [table, staging] : std::as_const(m_staged)) {
                QByteArray definition, definitionZone;
                if (!m_maker->unchanged(staging, &definition, &definitionZone)) continue;
                const QByteArray quoted = SqlNames::quote(table).toUtf8();
                useZone(definitionZone);
                if (!triggered.contains(m_caseSensitive ? table : table.toLower()) &&
                    StagingMaker::showCreate(m, quoted, "CREATE TABLE ") == definition &&
                    StagingMaker::isEmptyTable(m, quoted)) {
                    unchanged.insert(staging);
                    leftInPlace << table;
                    continue;
                }
                exec(m_maker->statement(staging).first, false);
            }
            useZone(zone);
        }
        QStringList renames, olds;
        for (int i = 0; i < m_staged.size(); ++i) {
            const auto& [table, staging] = m_staged[i];
            if (unchanged.contains(staging)) continue;
            if (existing.contains(m_caseSensitive ? table : table.toLower())) {
                const QString old = QStringLiteral("rvl_replaced_") + m_run + QLatin1Char('_') + QString::number(i);
                renames << SqlNames::quote(table) + QStringLiteral(" TO ") + SqlNames::quote(old);
                olds << old;
            }
            renames << SqlNames::quote(staging) + QStringLiteral(" TO ") + SqlNames::quote(table);
        }
        // A key follows its parent through a rename, to the table that is then dropped: the
        // keys of tables left as they are that name a replaced table are made again on the
        // restored one, as a drop and create of the table would leave them. Those of tables
        // of other databases on the server too.
        static const QSet<QString> rules = {"RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};
        for (const QStringList& row : queryRows(
                 m, "SELECT k.table_schema, k.table_schema = database(), k.table_name, k.constraint_name, "
                    "k.column_name, k.referenced_table_name, k.referenced_column_name, r.delete_rule, r.update_rule "
                    "FROM information_schema.key_column_usage k "
                    "JOIN information_schema.referential_constraints r ON r.constraint_schema = k.constraint_schema "
                    "AND r.constraint_name = k.constraint_name AND r.table_name = k.table_name "
                    "WHERE k.referenced_table_schema = database() "
                    "ORDER BY k.table_schema, k.table_name, k.constraint_name, k.ordinal_position")) {
            const QString schema = row[1] == QLatin1String("1") ? QString() : row[0];
            // A table left in place keeps the keys that name it.
            const bool parentReplaced = isRestored(row[5]) && !std::any_of(leftInPlace.cbegin(), leftInPlace.cend(),
                                                                             [&](const QString& t) { return sameTable(t, row[5]); });
            if ((schema.isEmpty() && isRestored(row[2])) || !parentReplaced) continue;
            if (liveKeys.isEmpty() || liveKeys.last().schema != schema || liveKeys.last().table != row[2] ||
                liveKeys.last().name != row[3]) {
                LiveKey k;
                k.schema = schema;
                k.table = row[2];
                k.name = row[3];
                k.parent = row[5];
                k.onDelete = rules.contains(row[7]) ? row[7] : QStringLiteral("RESTRICT");
                k.onUpdate = rules.contains(row[8]) ? row[8] : QStringLiteral("RESTRICT");
                liveKeys << k;
            }
            liveKeys.last().columns << SqlNames::quote(row[4]);
            liveKeys.last().parentColumns << SqlNames::quote(row[6]);
        }
        for (const QStringList& row : queryRows(m, "SELECT database()")) database = row.value(0);
        // One statement: either every table is replaced or none. It may wait for other
        // workstations' locks on the tables; Cancel stops the wait and nothing is replaced.
        if (!renames.isEmpty()) exec(("RENAME TABLE " + renames.join(QStringLiteral(", "))).toUtf8());
        m_committed = true;
        // The restored tables are in place: keys, triggers and views are still made when the
        // replaced ones cannot be dropped, and the leftovers are named.
        try {
            dropTables(olds);
        } catch (const DataError& e) {
            failed << QStringLiteral("dropping the replaced tables (") + olds.join(QStringLiteral(", ")) +
                          QStringLiteral("): ") + QString::fromUtf8(e.what());
        }
        for (const QString& t : restored) lines << QStringLiteral("Restored table ") + printable(t);
        m_staged.clear();
    }
    m_committed = true;
    // Foreign keys: the restored tables' own, under the names their dumps gave them, then
    // the live tables' keys on a restored parent. The tables are loaded under
    // foreign_key_checks = 0, as a dump is: the keys are not checked against the rows.
    // A key waits for the locks other workstations hold on its tables: Cancel stops the wait,
    // and the key is then named as not made.
    for (const ForeignKey& k : std::as_const(m_foreignKeys)) {
        if (!isRestored(k.table)) continue;
        try {
            exec(k.sql);
        } catch (const std::exception& e) {
            failed << QStringLiteral("the foreign key ") + printable(k.name) + QStringLiteral(" of ") +
                          printable(k.table) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    m_foreignKeys.clear();
    // RESTRICT is the default, and left unsaid: said in an ALTER the server keeps it as NO
    // ACTION (the same for its tables, another text for whoever compares).
    auto rule = [](const char* on, const QString& r) {
        return r == QLatin1String("RESTRICT") ? QString() : QStringLiteral(" ON ") + QLatin1String(on) + QLatin1Char(' ') + r;
    };
    for (const LiveKey& k : std::as_const(liveKeys)) {
        const QString table =
            (k.schema.isEmpty() ? QString() : SqlNames::quote(k.schema) + QLatin1Char('.')) + SqlNames::quote(k.table);
        const QString shown = printable(k.schema.isEmpty() ? k.table : k.schema + QLatin1Char('.') + k.table);
        const QString name = SqlNames::quote(k.name);
        try {
            exec(("ALTER TABLE " + table + " DROP FOREIGN KEY " + name).toUtf8());
            exec(("ALTER TABLE " + table + " ADD CONSTRAINT " + name + " FOREIGN KEY (" +
                  k.columns.join(QStringLiteral(", ")) + ") REFERENCES " +
                  (k.schema.isEmpty() ? QString() : SqlNames::quote(database) + QLatin1Char('.')) +
                  SqlNames::quote(k.parent) + " (" +
                  k.parentColumns.join(QStringLiteral(", ")) + ")" + rule("DELETE", k.onDelete) +
                  rule("UPDATE", k.onUpdate))
                     .toUtf8());
            lines << QStringLiteral("Foreign key ") + printable(k.name) + QStringLiteral(" of table ") + shown +
                         QStringLiteral(" now names the restored ") + printable(k.parent);
        } catch (const std::exception& e) {
            failed << QStringLiteral("the foreign key ") + printable(k.name) + QStringLiteral(" of ") + shown +
                          QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    // Triggers follow their tables: made now, so no restored row fired one.
    // They are made under the restore's own sql_mode and character set, for which their
    // bodies were written; one that does more than set its own row's columns only when the
    // user agreed.
    for (const Trigger& t : std::as_const(m_triggers)) {
        if (!isRestored(t.table)) continue;
        if (!t.onlyOwnRow && !m_acceptOther) {
            lines << QStringLiteral("Trigger ") + printable(t.name) + QStringLiteral(" of table ") +
                         printable(t.table) + QStringLiteral(" left out (not restored)");
            continue;
        }
        try {
            exec(t.sql, false);
            lines << QStringLiteral("Restored trigger ") + printable(t.name);
        } catch (const std::exception& e) {
            failed << printable(t.name) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    m_triggers.clear();
    // Views after the tables, in rounds: one may read another made later in the dump.
    QList<View> pending;
    for (const View& v : std::as_const(m_views)) {
        if (v.plain || m_acceptOther)
            pending << v;
        else
            lines << QStringLiteral("View ") + printable(v.name) + QStringLiteral(" left out (not restored)");
    }
    m_views.clear();
    QHash<QString, QString> viewErrors;
    for (bool progress = true; progress && !pending.isEmpty();) {
        progress = false;
        for (qsizetype i = 0; i < pending.size();) {
            try {
                exec(pending[i].sql, false);
                lines << QStringLiteral("Restored view ") + printable(pending[i].name);
                pending.removeAt(i);
                progress = true;
            } catch (const std::exception& e) {
                viewErrors.insert(pending[i].name, QString::fromUtf8(e.what()));
                ++i;
            }
        }
    }
    for (const View& v : std::as_const(pending))
        failed << QStringLiteral("the view ") + printable(v.name) + QStringLiteral(": ") + viewErrors.value(v.name);
    lines << m_leftOut;
    // What was done and left out is told with the failure, not lost with it.
    if (!failed.isEmpty())
        throw DataError(QStringLiteral("The tables were restored, but these could not be made: ") +
                        failed.join(QStringLiteral("; ")) + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    return lines;
}
