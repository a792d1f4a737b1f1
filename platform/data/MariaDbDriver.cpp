// MariaDB / MySQL through Connector/C: text protocol, results streamed with
// mysql_use_result and converted straight from the row buffers into the packet's columns.
#include "platform/data/ConnectionDriver.h"
#include "platform/text/Cp874.h"

#include <mysql.h>
#include <mariadb_ctype.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace {

// This is the character set number the protocol gives binary columns. describe uses it to tell
// bytes from text, and charWidth counts it as one byte per character.
constexpr unsigned BinaryCharset = 63;
// The session variables the server reports whenever a statement changes them.
constexpr const char* kTrackedVariables = "character_set_client,character_set_connection,character_set_results,"
                                          "collation_connection,sql_mode,time_zone,autocommit";
// Those read back (autocommit is in every reply's status).
constexpr const char* kReadVariables = "character_set_client,character_set_connection,character_set_results,"
                                       "collation_connection,sql_mode,time_zone";
// Values from this size on go to the server as bound parameters of a prepared statement,
// in pieces of kLongDataChunk, so they cost their own size on the wire (a pasted literal
// costs up to twice that, and one statement must fit the server's packet limit).
constexpr qsizetype kLongValueBytes = 64 * 1024;
// A long value goes in one-megabyte pieces, so a value of 2.5 MiB takes three calls to
// mysql_stmt_send_long_data (1, 1 and 0.5 MiB).
constexpr qsizetype kLongDataChunk = 1024 * 1024;
// Prepared statements kept per connection for repeated use (one apply writes many rows
// with the same statement).
constexpr int kStatementCache = 8;

// Each Conv value names how fetch turns a cell's text into a packet column, and storageOf maps
// each one to a storage kind.
enum class Conv : unsigned char { Text, Bytes, Int, Int64, Bit, Double, Bool, Date, Time, DateTime };

// Reads exactly n ASCII digits. A char below '0' wraps to a large unsigned value and fails the > 9
// test just as one above '9' does. "0123" gives 123, and on failure out is left untouched.
inline bool digits(const char* p, int n, int& out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(p[i] - '0');
        if (d > 9) return false;
        v = v * 10 + int(d);
    }
    out = v;
    return true;
}

// The digits are taken at offsets 0-3, 5-6 and 8-9 without looking at the separators. Text shorter
// than 10 bytes, or non-digits there, give an invalid date.
QDate parseDate(const char* p, unsigned long len)
{
    int y, m, d;
    if (len < 10 || !digits(p, 4, y) || !digits(p + 5, 2, m) || !digits(p + 8, 2, d)) return {};
    return QDate(y, m, d);  // zero dates come out invalid and are stored as NULL
}

QTime parseTime(const char* p, unsigned long len)
{
    // Hours, minutes and seconds are read at offsets 0, 3 and 6. A fraction after a dot at offset
    // 8 is read to three digits and padded, so ".5" gives 500 ms and ".123456" gives 123 ms. An
    // hour QTime does not accept makes the time invalid, and fetch stores that as NULL.
    int h, mi, s, ms = 0;
    if (len < 8 || !digits(p, 2, h) || !digits(p + 3, 2, mi) || !digits(p + 6, 2, s)) return {};
    if (len > 9 && p[8] == '.') {
        int frac = 0, n = 0;
        for (unsigned long i = 9; i < len && n < 3; ++i, ++n) frac = frac * 10 + (p[i] - '0');
        while (n++ < 3) frac *= 10;
        ms = frac;
    }
    return QTime(h, mi, s, ms);
}

// Wraps one Connector/C connection. Statements go as text through run and runBatch, or, when a
// value is long, as bound parameters through runPrepared. After replies, noteReply and
// readVariables fill m_report with what the session became, and takeReport hands that over.
class MariaDbDriver final : public ConnectionDriver {
public:
    ~MariaDbDriver() override { close(); }

    void open(const ConnectionParams& p) override
    {
        // An open connection is closed first, so open also serves to reconnect. The connect
        // timeout is at least one second.
        close();
        MYSQL* m = mysql_init(nullptr);
        if (!m) throw DatabaseError(QStringLiteral("Out of memory for a MariaDB connection"), 2008);
        unsigned int timeout = unsigned(qMax(1, p.connectTimeoutSeconds));
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        // The client character set asked for here is tis620, the same one SET NAMES sets below and
        // encode writes.
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "tis620");
        if (p.compress) mysql_options(m, MYSQL_OPT_COMPRESS, nullptr);
        const QByteArray host = p.host.toUtf8(), user = p.user.toUtf8(), pass = p.password.toUtf8(),
                         db = p.database.toUtf8(), sock = p.socket.toUtf8();
        // An empty host, database or socket is passed as null so the library uses its defaults,
        // and a port of 0 or less becomes 3306. CLIENT_FOUND_ROWS makes affected rows count
        // matched rows, not only changed ones, and CLIENT_MULTI_RESULTS lets the results of
        // procedures through.
        if (!mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(), user.constData(), pass.constData(),
                                db.isEmpty() ? nullptr : db.constData(), unsigned(p.port > 0 ? p.port : 3306),
                                sock.isEmpty() ? nullptr : sock.constData(),
                                CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS | CLIENT_SESSION_TRACKING)) {
            // The error is read before mysql_close frees the handle that holds it.
            const DatabaseError err(errorText(m), int(mysql_errno(m)));
            mysql_close(m);
            throw err;
        }
        // m_mysql is set before the setup statements because exec and run go through it. A fresh
        // report starts here.
        m_mysql = m;
        m_report = {};
        try {
            // The server reports what the session is from now on; one that cannot (an old
            // server) has its variables read back after every statement instead.
            try {
                exec("SET SESSION session_track_system_variables = '" + QByteArray(kTrackedVariables) +
                     "', SESSION session_track_state_change = ON, SESSION session_track_transaction_info = STATE");
                m_tracking = true;
            } catch (const DatabaseError& e) {
                if (e.code() != 1193 && e.code() != 1231) throw;  // unknown variable, value refused
                m_tracking = false;
            }
            exec("SET NAMES tis620");
            // The server's own mode, without the three that break SQL written for older servers.
            DataPacket mode = run("SELECT @@GLOBAL.sql_mode, @@max_allowed_packet", nullptr);
            const QString serverMode = mode.rows.isEmpty() ? QString() : mode.value(0, 0).toString();
            m_maxPacket = mode.rows.isEmpty() ? 0 : mode.value(0, 1).toLongLong();
            // The session's mode is derived from the server's global one by
            // Connection::sessionSqlMode.
            exec("SET SESSION sql_mode = '" + Connection::sessionSqlMode(serverMode).toLatin1() + "'");
            readVariables();
        } catch (...) {
            // Any failure during setup closes the handle again, so the driver is never left open
            // with a half-set session.
            close();
            throw;
        }
    }

    void close() override
    {
        // Prepared statements belong to the connection and are closed before it. The cached column
        // description and the multi-statement flag are reset so a new connection starts from
        // nothing.
        for (Prepared& p : m_statements)
            if (p.stmt) mysql_stmt_close(p.stmt);
        m_statements.clear();
        m_lastColumns.clear();
        m_lastFields.clear();
        m_lastConv.clear();
        if (m_mysql) mysql_close(m_mysql);
        m_mysql = nullptr;
        m_multiStatements = false;
    }

    // Between statements the server never speaks first: anything to read on an idle
    // connection is its end (the end of the stream, or a last error packet before it
    // closes, as after an idle time-out).
    bool peerClosed() override
    {
        // With no handle or no socket, the connection counts as closed.
        if (!m_mysql) return true;
        const my_socket fd = mysql_get_socket(m_mysql);
        if (fd == my_socket(-1)) return true;
        // A zero timeout makes poll only look. Error, invalid and hang-up events mean the peer is
        // gone.
        pollfd p{int(fd), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;  // nothing to read: the usual idle state
        if (p.revents & (POLLERR | POLLNVAL | POLLHUP)) return true;
        char c;
        // MSG_PEEK leaves any byte for the client library. n of 0 is the end of the stream and n
        // above 0 is data the server sent unasked, so both mean closing. A failure other than
        // would-block or an interrupt counts too.
        const ssize_t n = ::recv(int(fd), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    SessionStatus sessionStatus() const override
    {
        SessionStatus s;
        if (!m_mysql) return s;
        unsigned int flags = 0;
        // These are the status flags of the last reply. A library that cannot give them leaves the
        // default SessionStatus.
        if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &flags) != 0) return s;
        s.inTransaction = flags & SERVER_STATUS_IN_TRANS;
        s.autocommit = flags & SERVER_STATUS_AUTOCOMMIT;
        return s;
    }
    quint64 sessionId() const override { return m_mysql ? quint64(mysql_thread_id(m_mysql)) : 0; }
    SessionReport takeReport() override
    {
        // The caller gets everything gathered since the last call. The new report starts empty
        // except for the tracked flag, which both reports carry.
        SessionReport r = std::move(m_report);
        m_report = {};
        m_report.tracked = m_tracking;
        r.tracked = m_tracking;
        return r;
    }
    void readVariables() override
    {
        if (!m_mysql) return;
        // The probe is built once per process. "SELECT " is seven characters, so the first name
        // gets no leading comma. It reads the session values of the kReadVariables names in that
        // order.
        static const QByteArray probe = [] {
            QByteArray q = "SELECT ";
            for (const QByteArray& name : QByteArray(kReadVariables).split(','))
                q += (q.size() > 7 ? ", @@session." : "@@session.") + name;
            return q;
        }();
        if (mysql_real_query(m_mysql, probe.constData(), probe.size()) != 0) fail(probe);
        // The result is stored whole before reading. Column i is matched to names[i], a NULL
        // becomes an empty QString, and no row leaves the variables unreported.
        MYSQL_RES* res = mysql_store_result(m_mysql);
        if (!res) fail(probe);
        const MYSQL_ROW row = mysql_fetch_row(res);
        const unsigned long* len = row ? mysql_fetch_lengths(res) : nullptr;
        const QList<QByteArray> names = QByteArray(kReadVariables).split(',');
        for (unsigned i = 0; row && i < mysql_num_fields(res) && i < unsigned(names.size()); ++i)
            m_report.variables.append({QString::fromLatin1(names[int(i)]),
                                       row[i] ? QString::fromLatin1(row[i], qsizetype(len[i])) : QString()});
        mysql_free_result(res);
        // The status flags of this reply are noted too, including NO_BACKSLASH_ESCAPES.
        noteStatus();
    }
    qint64 maxPacket() const override { return m_maxPacket; }
    bool isOpen() const override { return m_mysql != nullptr; }
    // Whoever sends through the handle sends single statements.
    void* handle() override
    {
        // A statement a caller sends itself must not carry a second one, so multi-statements go
        // off first.
        singleStatements();
        return m_mysql;
    }
    QByteArray encode(const QString& sql) const override { return Cp874::encode(sql); }

    QString serverVersion() override { return QString::fromLatin1(mysql_get_server_info(m_mysql)); }
    // As the last statement left it: the read-back of the variables that may follow a
    // statement must not change it.
    qint64 lastInsertId() override { return m_mysql ? m_insertId : 0; }
    qint64 generatedKey() const override { return m_generated; }

    // Reads the session's variables back once the statements are done, also when one failed
    // after a reply that changed something; a failed read leaves the picture to the next one.
    struct ReadBack {
        MariaDbDriver* d;
        bool& on;
        // This runs on every way out of run or runBatch, including a throw. on is a reference, so
        // flags or-ed in after construction still count. It reads back only when asked, while the
        // handle is open, and when no result is still pending, since a new query before then would
        // be out of step. Errors of the DataError kind are dropped.
        ~ReadBack()
        {
            if (on && d->m_mysql && !mysql_more_results(d->m_mysql)) {
                try {
                    d->readVariables();
                } catch (const DataError&) {}
            }
        }
    };

    DataPacket run(const QByteArray& sql, qint64* affected) override
    {
        // A statement over max_allowed_packet is refused before anything is sent, and
        // multi-statements are turned off so the text cannot carry a second statement.
        checkPacket(sql.size(), sql);
        singleStatements();
        // m_generated is cleared first so a failing statement does not leave the previous key
        // behind.
        m_generated = 0;
        bool readBack = false;
        const ReadBack readBackGuard{this, readBack};
        if (mysql_real_query(m_mysql, sql.constData(), sql.size()) != 0) fail(sql);
        DataPacket packet;
        // A field count of 0 means no result set, so affected rows and the generated key come from
        // the handle.
        if (mysql_field_count(m_mysql) == 0) {
            if (affected) *affected = qint64(mysql_affected_rows(m_mysql));
            m_generated = qint64(mysql_insert_id(m_mysql));
            readBack |= noteReply(false);
        } else {
            // Rows are streamed rather than stored, with fetch reading them one by one from the
            // socket. A read error shows only in mysql_errno after the last row. The result is
            // freed before throwing so the handle is ready for the next query.
            MYSQL_RES* res = mysql_use_result(m_mysql);
            if (!res) fail(sql);
            fetch(res, packet);
            const bool bad = mysql_errno(m_mysql) != 0;
            mysql_free_result(res);
            if (bad) fail(sql);
            readBack |= noteReply(true);
            // For a statement that gives rows, affected is the number of rows read.
            if (affected) *affected = packet.rowCount();
        }
        // Stored procedures answer with more results; read and drop them.
        while (mysql_more_results(m_mysql)) {
            // A positive return from mysql_next_result is an error. Each further result is stored
            // and dropped, but its status is still noted.
            if (mysql_next_result(m_mysql) > 0) fail(sql);
            MYSQL_RES* r = mysql_store_result(m_mysql);
            readBack |= noteReply(r != nullptr);
            if (r) mysql_free_result(r);
        }
        // This is taken after all results, so lastInsertId reflects the last of them and not the
        // read-back query the guard may send afterwards.
        m_insertId = qint64(mysql_insert_id(m_mysql));
        return packet;
    }

    // One multi-statement query; the server stops at the first statement that fails. The
    // option is on only for batches: it stays on from one batch to the next (each switch is
    // a round trip of its own) and goes off before anything else is sent, so a single
    // statement never carries a second one.
    void runBatch(const QList<QByteArray>& statements, QList<qint64>& affected, QList<qint64>* insertIds = nullptr,
                  const std::function<void()>& whileWaiting = {}) override
    {
        // Fewer than two statements go through the base class's path.
        if (statements.size() < 2) {
            ConnectionDriver::runBatch(statements, affected, insertIds);
            return;
        }
        m_generated = 0;
        qsizetype total = 0;
        // Two bytes are reserved per statement for the ";\n" joiner, so three statements of 10
        // bytes reserve 36 and use 34.
        for (const QByteArray& s : statements) total += s.size() + 2;
        QByteArray sql;
        sql.reserve(total);
        for (const QByteArray& s : statements) {
            if (!sql.isEmpty()) sql += ";\n";
            sql += s;
        }
        // Only the first 200 bytes go into the error message.
        checkPacket(sql.size(), sql.left(200));
        if (!m_multiStatements) {
            // The option is switched on once and then left on; singleStatements turns it off
            // before any single statement.
            if (mysql_set_server_option(m_mysql, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0) fail(sql);
            m_multiStatements = true;
        }
        bool readBack = false;
        const ReadBack readBackGuard{this, readBack};
        // mysql_send_query returns once the text is sent, and whileWaiting runs meanwhile.
        // Anything it throws is swallowed so the replies are still read and the connection stays
        // in step.
        int status = mysql_send_query(m_mysql, sql.constData(), (unsigned long)sql.size());
        if (status == 0) {
            // The server works on the statements meanwhile; the replies wait in the socket.
            if (whileWaiting) {
                try {
                    whileWaiting();
                } catch (...) {}
            }
            status = mysql_read_query_result(m_mysql);
        }
        for (qsizetype i = 0;; ++i) {
            // i counts replies, one per statement in order, so the failing statement's text goes
            // into the error. A status below 0 from mysql_next_result means there are no more
            // results and ends the loop.
            if (status != 0) fail(statements.value(i));  // this one failed; the rest never ran
            if (mysql_field_count(m_mysql) == 0) {
                affected.append(qint64(mysql_affected_rows(m_mysql)));
                m_generated = qint64(mysql_insert_id(m_mysql));
                readBack |= noteReply(false);
            } else {
                // A statement that gives rows reports its row count as affected and has no
                // generated key.
                MYSQL_RES* r = mysql_store_result(m_mysql);
                affected.append(r ? qint64(mysql_num_rows(r)) : 0);
                if (r) mysql_free_result(r);
                m_generated = 0;
                readBack |= noteReply(true);
            }
            // insertIds gets one entry per statement that ran, in step with affected.
            if (insertIds) insertIds->append(m_generated);
            m_insertId = qint64(mysql_insert_id(m_mysql));
            if (!mysql_more_results(m_mysql)) break;
            status = mysql_next_result(m_mysql);
            if (status < 0) break;
        }
    }

    DataPacket runBound(const QStringList& pieces, const QVariantList& values, qint64* affected) override
    {
        // The encoded texts once; a value above the packet limit is refused before anything
        // is sent, so the connection stays usable.
        QList<QByteArray> texts(values.size());
        bool anyLong = false;
        // Only non-null values are sized. Byte arrays count their length; values plainLiteral
        // cannot write count their encoded text, which is kept in texts[k] for reuse; plain
        // literals count 0 and get no text.
        for (qsizetype k = 0; k < values.size(); ++k) {
            const QVariant& v = values[k];
            qsizetype size = 0;
            if (v.isNull()) continue;
            if (v.metaType().id() == QMetaType::QByteArray) {
                size = v.toByteArray().size();
            } else if (!plainLiteral(v)) {
                texts[k] = encode(v.toString());
                size = texts[k].size();
            }
            if (m_maxPacket > 0 && size > m_maxPacket)
                throw DataError(QStringLiteral("A value of %1 bytes (parameter %2) is larger than the database "
                                               "server accepts (max_allowed_packet = %3 bytes); nothing was sent")
                                    .arg(size)
                                    .arg(k + 1)
                                    .arg(m_maxPacket));
            // One value of 64 KiB or more sends the whole statement down the prepared path.
            if (size >= kLongValueBytes) anyLong = true;
        }
        if (anyLong) {
            // runPrepared gives nullopt when the statement returns rows or its ? count differs
            // from the values, and the statement then goes as text below.
            std::optional<DataPacket> done = runPrepared(pieces, values, texts, affected);
            if (done) return std::move(*done);
        }
        // pieces is the SQL text around the values. Value k goes between piece k and piece k + 1,
        // so n values take n + 1 pieces.
        QByteArray sql = encode(pieces.value(0));
        for (qsizetype k = 0; k < values.size(); ++k) {
            if (const std::optional<QString> plain = plainLiteral(values[k])) {
                sql += plain->toLatin1();
            } else {
                // Escaped for the session the connection keeps: TIS-620 texts, backslash
                // escapes (it refuses any other). The client library's own escaping follows
                // a status flag of the last reply, which a SET STATEMENT leaves behind.
                sql += '\'';
                appendEscapedBytes(sql, texts[k]);
                sql += '\'';
            }
            sql += encode(pieces.value(k + 1));
        }
        // run checks the assembled size against the packet limit once more.
        return run(sql, affected);
    }

    QStringList tables() override
    {
        QStringList out;
        const DataPacket p = run("SHOW TABLES", nullptr);
        // SHOW TABLES puts the name in its first column.
        for (const Row& r : p.rows) out.append(r[0].toString());
        return out;
    }

    QList<ColumnInfo> columns(const QString& table) override
    {
        // quoted backquotes each dot-separated part. SHOW COLUMNS gives name, type, Null, Key,
        // Default and Extra in columns 0 to 5, read here by position.
        const DataPacket p = run("SHOW COLUMNS FROM " + encode(quoted(table)), nullptr);
        QList<ColumnInfo> out;
        for (const Row& r : p.rows) {
            ColumnInfo c;
            c.name = r[0].toString();
            c.typeName = cell(r[1]);
            c.type = fieldTypeOfDeclaration(c.typeName, &c.size);
            c.nullable = cell(r[2]).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
            c.primaryKey = cell(r[3]) == QLatin1String("PRI");
            // A NULL default leaves defaultValue unset.
            if (!r[4].isNull()) c.defaultValue = cell(r[4]);
            c.autoIncrement = cell(r[5]).contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
            out.append(c);
        }
        return out;
    }

    QList<IndexInfo> indexes(const QString& table) override
    {
        const DataPacket p = run("SHOW INDEX FROM " + encode(quoted(table)), nullptr);
        // The SHOW INDEX columns are found by name rather than by position.
        const int cKey = p.indexOf(QStringLiteral("Key_name")), cCol = p.indexOf(QStringLiteral("Column_name")),
                  cNonUnique = p.indexOf(QStringLiteral("Non_unique")),
                  cSeq = p.indexOf(QStringLiteral("Seq_in_index"));
        QList<IndexInfo> out;
        for (const Row& r : p.rows) {
            const QString name = cell(r[cKey]);
            // There is one IndexInfo per Key_name, in order of first appearance. The first row of
            // an index sets its primary and unique flags.
            auto it = std::find_if(out.begin(), out.end(), [&](const IndexInfo& i) { return i.name == name; });
            if (it == out.end()) {
                IndexInfo info;
                info.name = name;
                info.primary = name == QLatin1String("PRIMARY");
                info.unique = cell(r[cNonUnique]).toInt() == 0;
                out.append(info);
                it = out.end() - 1;
            }
            // Seq_in_index counts from 1, and the list is padded with empty names up to seq. If a
            // seq of 2 comes first, entry 0 stays empty until its own row fills it.
            const int seq = cell(r[cSeq]).toInt();
            while (it->columns.size() < seq) it->columns.append(QString());
            it->columns[seq - 1] = cell(r[cCol]);
        }
        return out;
    }

private:
    // One cached statement, with the SQL it was prepared from as its cache key.
    struct Prepared {
        QByteArray sql;
        MYSQL_STMT* stmt = nullptr;
    };

    // A statement too large for the server's packet would make it drop the connection.
    void checkPacket(qsizetype size, const QByteArray& sql) const
    {
        // A limit of 0, meaning it was never read, turns the check off. The message shows the
        // first 200 bytes decoded.
        if (m_maxPacket > 0 && size > m_maxPacket)
            throw DataError(QStringLiteral("The statement of %1 bytes is larger than the database server accepts "
                                           "(max_allowed_packet = %2 bytes); nothing was sent: %3")
                                .arg(size)
                                .arg(m_maxPacket)
                                .arg(Cp874::decode(sql.left(200))));
    }

    MYSQL_STMT* preparedFor(const QByteArray& sql)
    {
        // A hit moves its entry to the front. A miss prepares a new handle, closes it again if
        // preparing fails, and once kStatementCache are held evicts the entry at the back, the
        // least recently used.
        singleStatements();
        for (qsizetype i = 0; i < m_statements.size(); ++i)
            if (m_statements[i].sql == sql) {
                if (i > 0) m_statements.move(i, 0);
                return m_statements[0].stmt;
            }
        MYSQL_STMT* st = mysql_stmt_init(m_mysql);
        if (!st) fail(sql);
        if (mysql_stmt_prepare(st, sql.constData(), (unsigned long)sql.size()) != 0) {
            const DatabaseError err(Cp874::decode(QByteArrayView(mysql_stmt_error(st))), int(mysql_stmt_errno(st)),
                                    Cp874::decode(sql));
            mysql_stmt_close(st);
            throw err;
        }
        if (m_statements.size() >= kStatementCache) {
            mysql_stmt_close(m_statements.last().stmt);
            m_statements.removeLast();
        }
        m_statements.prepend({sql, st});
        return st;
    }

    // This is used after a statement fails, so the next call prepares it afresh. A handle not in
    // the cache is left alone.
    void dropPrepared(MYSQL_STMT* st)
    {
        for (qsizetype i = 0; i < m_statements.size(); ++i)
            if (m_statements[i].stmt == st) {
                mysql_stmt_close(st);
                m_statements.removeAt(i);
                return;
            }
    }

    // Runs a statement with its values as bound parameters, the long ones sent in pieces.
    // nullopt when the statement gives rows (those are read as text by the caller's path).
    std::optional<DataPacket> runPrepared(const QStringList& pieces, const QVariantList& values,
                                          const QList<QByteArray>& texts, qint64* affected)
    {
        // Each value becomes a '?' between the pieces: pieces "UPDATE t SET b=", " WHERE id=" and
        // "" give "UPDATE t SET b=? WHERE id=?".
        QByteArray sql = encode(pieces.value(0));
        for (qsizetype k = 1; k < pieces.size(); ++k) sql += '?' + encode(pieces[k]);
        MYSQL_STMT* st = preparedFor(sql);
        // Reads the statement's own error before closing it, drops it from the cache and throws.
        auto stmtFail = [&]() {
            const DatabaseError err(Cp874::decode(QByteArrayView(mysql_stmt_error(st))), int(mysql_stmt_errno(st)),
                                    Cp874::decode(sql));
            dropPrepared(st);
            throw err;
        };
        // Rows, or a parameter count that differs from the values, leave the statement to the text
        // path. The prepared handle stays cached.
        if (mysql_stmt_field_count(st) != 0 || mysql_stmt_param_count(st) != (unsigned long)values.size())
            return std::nullopt;
        // All buffers are sized once and never grow, so the pointers placed in MYSQL_BIND stay
        // valid until execute.
        std::vector<MYSQL_BIND> bind(size_t(values.size()));
        std::vector<long long> ints(size_t(values.size()));
        std::vector<double> doubles(size_t(values.size()));
        std::vector<QByteArray> small(size_t(values.size()));
        std::vector<unsigned long> lengths(size_t(values.size()));
        std::vector<const QByteArray*> longData(size_t(values.size()), nullptr);
        std::vector<QByteArray> bytes(size_t(values.size()));
        for (qsizetype k = 0; k < values.size(); ++k) {
            // Each bind is zeroed first, so the fields not set here, such as length and is_null,
            // are null pointers.
            MYSQL_BIND& b = bind[size_t(k)];
            std::memset(&b, 0, sizeof b);
            const QVariant& v = values[k];
            const size_t i = size_t(k);
            if (v.isNull()) {
                b.buffer_type = MYSQL_TYPE_NULL;
                continue;
            }
            switch (v.metaType().id()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UInt:
            case QMetaType::UShort:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::UChar:
                // Every integer type goes as a 64-bit integer. Only the unsigned long types set
                // is_unsigned, since the smaller unsigned ones fit the signed range.
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.is_unsigned = v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong;
                ints[i] = b.is_unsigned ? (long long)v.toULongLong() : v.toLongLong();
                b.buffer = &ints[i];
                continue;
            case QMetaType::Double:
            case QMetaType::Float:
                // NaN and infinities go as NULL.
                if (!std::isfinite(v.toDouble())) {
                    b.buffer_type = MYSQL_TYPE_NULL;
                    continue;
                }
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                doubles[i] = v.toDouble();
                b.buffer = &doubles[i];
                continue;
            case QMetaType::QByteArray:
                bytes[i] = v.toByteArray();
                b.buffer_type = MYSQL_TYPE_LONG_BLOB;
                // Byte arrays of 64 KiB or more get no buffer; their content follows through
                // mysql_stmt_send_long_data after binding.
                if (bytes[i].size() >= kLongValueBytes) {
                    longData[i] = &bytes[i];
                } else {
                    b.buffer = const_cast<char*>(bytes[i].constData());
                    lengths[i] = (unsigned long)bytes[i].size();
                    b.length = &lengths[i];
                }
                continue;
            default:
                break;
            }
            // Texts (code page 874 bytes, the session's character set) and dates as their
            // literal's text without the quotes.
            if (const std::optional<QString> plain = plainLiteral(v))
                small[i] = plain->mid(1, plain->size() - 2).toLatin1();
            else
                small[i] = texts[k];
            // Text of 64 KiB or more is likewise sent in pieces instead of through a buffer.
            b.buffer_type = MYSQL_TYPE_STRING;
            if (small[i].size() >= kLongValueBytes) {
                longData[i] = &small[i];
            } else {
                b.buffer = const_cast<char*>(small[i].constData());
                lengths[i] = (unsigned long)small[i].size();
                b.length = &lengths[i];
            }
        }
        if (mysql_stmt_bind_param(st, bind.data())) stmtFail();
        // Pieces are sent after bind_param and before execute, and parameter number i matches the
        // bind index.
        for (size_t i = 0; i < longData.size(); ++i) {
            const QByteArray* data = longData[i];
            if (!data) continue;
            for (qsizetype at = 0; at < data->size(); at += kLongDataChunk) {
                const qsizetype n = qMin(kLongDataChunk, data->size() - at);
                if (mysql_stmt_send_long_data(st, unsigned(i), data->constData() + at, (unsigned long)n)) stmtFail();
            }
        }
        // The generated key is cleared before execute so a failure leaves 0. After it, affected
        // rows and the key come from the statement, and lastInsertId comes from the connection.
        m_generated = 0;
        if (mysql_stmt_execute(st)) stmtFail();
        if (affected) *affected = qint64(mysql_stmt_affected_rows(st));
        m_generated = qint64(mysql_stmt_insert_id(st));
        m_insertId = qint64(mysql_insert_id(m_mysql));
        // There is no guard here: the read-back runs only on success, and only when noteReply asks
        // for it.
        if (noteReply(false)) readVariables();
        return DataPacket();
    }

    static QString cell(const QVariant& v)
    {
        // Byte arrays, as SHOW results may give, are read as Latin-1.
        return v.metaType() == QMetaType::fromType<QByteArray>() ? QString::fromLatin1(v.toByteArray()) : v.toString();
    }
    static QString quoted(const QString& table)
    {
        // Each dot-separated part is wrapped in backquotes with inner backquotes doubled, so
        // db.a`b becomes `db`.`a``b`.
        QStringList parts = table.split(QLatin1Char('.'));
        for (QString& s : parts)
            s = QLatin1Char('`') + QString(s).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
        return parts.join(QLatin1Char('.'));
    }
    static QString errorText(MYSQL* m) { return Cp874::decode(QByteArrayView(mysql_error(m))); }

    [[noreturn]] void fail(const QByteArray& sql)
    {
        // Throws the handle's current error together with the statement decoded from code page
        // 874.
        throw DatabaseError(errorText(m_mysql), int(mysql_errno(m_mysql)), Cp874::decode(sql));
    }
    void exec(const QByteArray& sql) { run(sql, nullptr); }

    // The status flags of the last reply, its NO_BACKSLASH_ESCAPES into the report; nullopt
    // when the client library has none.
    std::optional<unsigned int> noteStatus()
    {
        // The flag is only ever set here. It stays set until takeReport starts a new report.
        unsigned int flags = 0;
        if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &flags) != 0) return std::nullopt;
        if (flags & SERVER_STATUS_NO_BACKSLASH_ESCAPES) m_report.noBackslashEscapes = true;
        return flags;
    }

    // What the server reported with a reply; true when the variables are to be read back:
    // the reply of a statement that returned rows carries no report of what changed (only
    // that something did), nor does a change of character set name the collation it chose.
    bool noteReply(bool resultSet)
    {
        // Without status flags or without tracking, the caller must read back after every reply.
        // Without the state-changed flag there is nothing to report.
        const std::optional<unsigned int> flags = noteStatus();
        if (!flags || !m_tracking) return true;
        if (!(*flags & SERVER_SESSION_STATE_CHANGED)) return false;
        if (resultSet) {
            m_report.resultStateChanged = true;
            return true;
        }
        bool readBack = false;
        const char* data = nullptr;
        size_t length = 0;
        QString name;
        bool isName = true;
        // System-variable entries come in pairs, name then value, and isName flips on each one.
        // Names are lower-cased, and a change of any character_set_ or collation_ variable asks
        // for a read-back.
        for (int r = mysql_session_track_get_first(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length); r == 0;
             r = mysql_session_track_get_next(m_mysql, SESSION_TRACK_SYSTEM_VARIABLES, &data, &length)) {
            const QString text = QString::fromLatin1(data, qsizetype(length));
            if (isName) {
                name = text.toLower();
            } else {
                m_report.variables.append({name, text});
                if (name.startsWith(QLatin1String("character_set_")) || name.startsWith(QLatin1String("collation_")))
                    readBack = true;
            }
            isName = !isName;
        }
        // A state change or a change of default schema only marks that something changed.
        if (mysql_session_track_get_first(m_mysql, SESSION_TRACK_STATE_CHANGE, &data, &length) == 0 ||
            mysql_session_track_get_first(m_mysql, SESSION_TRACK_SCHEMA, &data, &length) == 0)
            m_report.stateChanged = true;
        // The transaction state is kept as the server's own text.
        if (mysql_session_track_get_first(m_mysql, SESSION_TRACK_TRANSACTION_STATE, &data, &length) == 0)
            m_report.transactionState = QString::fromLatin1(data, qsizetype(length));
        return readBack;
    }

    static unsigned charWidth(unsigned charsetnr)
    {
        // The binary set and the other listed numbers count as one byte per character. Any other
        // set takes its maximum character length from the library, or one if unknown. A
        // 40-character column in a set of up to three bytes reports length 120, so describe gives
        // size 40.
        if (charsetnr == BinaryCharset || charsetnr == 18 || charsetnr == 89 || charsetnr == 8 || charsetnr == 48)
            return 1;
        const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(charsetnr);
        return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
    }

    static void describe(const MYSQL_FIELD& f, FieldDef& def, Conv& conv)
    {
        // Chooses the field type and the cell conversion together, from the protocol type, the
        // unsigned flag and whether the character set is binary.
        const bool binary = f.charsetnr == BinaryCharset;
        const bool isUnsigned = f.flags & UNSIGNED_FLAG;
        switch (f.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            def.type = FieldType::SmallInt;
            // TINY, SHORT and YEAR all become SmallInt read as int; no protocol type is mapped to
            // Conv::Bool here.
            conv = Conv::Int;
            break;
        case MYSQL_TYPE_INT24:
            def.type = FieldType::Integer;
            conv = Conv::Int;
            break;
        case MYSQL_TYPE_LONG:
            // An unsigned 32-bit column can exceed the int range, so it goes to 64-bit storage.
            def.type = isUnsigned ? FieldType::LargeInt : FieldType::Integer;
            conv = isUnsigned ? Conv::Int64 : Conv::Int;
            break;
        case MYSQL_TYPE_LONGLONG:
            // BIGINT, signed or not, is LargeInt; fetch handles unsigned values above the signed
            // range.
            def.type = FieldType::LargeInt;
            conv = Conv::Int64;
            break;
        case MYSQL_TYPE_BIT:
            def.type = FieldType::LargeInt;
            conv = Conv::Bit;
            break;
        case MYSQL_TYPE_FLOAT:
            def.type = FieldType::Float;
            def.size = 4;
            conv = Conv::Double;
            break;
        case MYSQL_TYPE_DOUBLE:
            def.type = FieldType::Float;
            def.size = 8;
            conv = Conv::Double;
            break;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            def.type = FieldType::Decimal;
            def.scale = int(f.decimals);
            // Precision is the display length less one for the decimal point when there is a
            // scale, and less one for the sign when signed. A signed column of scale 2 and length
            // 12 gives precision 10.
            def.precision = int(f.length) - (f.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
            conv = Conv::Double;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            def.type = FieldType::Date;
            conv = Conv::Date;
            break;
        case MYSQL_TYPE_TIME:
            def.type = FieldType::Time;
            conv = Conv::Time;
            break;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
            def.type = FieldType::DateTime;
            conv = Conv::DateTime;
            break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            // Blob types with a text character set become Memo read as text. Binary ones and
            // geometry become Blob read as bytes.
            def.type = binary || f.type == MYSQL_TYPE_GEOMETRY ? FieldType::Blob : FieldType::Memo;
            conv = def.type == FieldType::Blob ? Conv::Bytes : Conv::Text;
            break;
        // A NULL-typed column, such as a bare NULL in a select list, is treated as String.
        case MYSQL_TYPE_NULL:
            def.type = FieldType::String;
            conv = Conv::Text;
            break;
        default:  // VARCHAR, VAR_STRING, STRING, ENUM, SET, JSON
            if (binary) {
                def.type = FieldType::Bytes;
                def.size = int(f.length);
                conv = Conv::Bytes;
            } else {
                def.type = FieldType::String;
                // The byte length divided by the character width gives the size in characters.
                def.size = int(f.length / charWidth(f.charsetnr));
                conv = Conv::Text;
            }
            break;
        }
    }

    static PacketColumn::Storage storageOf(Conv c)
    {
        // Bit values land in 64-bit storage, like BIGINT.
        switch (c) {
        case Conv::Text:
            return PacketColumn::Storage::Text;
        case Conv::Bytes:
            return PacketColumn::Storage::Bytes;
        case Conv::Int:
            return PacketColumn::Storage::Int32;
        case Conv::Int64:
        case Conv::Bit:
            return PacketColumn::Storage::Int64;
        case Conv::Double:
            return PacketColumn::Storage::Double;
        case Conv::Bool:
            return PacketColumn::Storage::Bool;
        case Conv::Date:
            return PacketColumn::Storage::Date;
        case Conv::Time:
            return PacketColumn::Storage::Time;
        case Conv::DateTime:
            return PacketColumn::Storage::DateTime;
        }
        return PacketColumn::Storage::Variant;
    }

    // A column as the server described it: everything its field and conversion are made of.
    struct RawColumn {
        // The raw name bytes are kept rather than decoded text, so matches can compare them
        // against a new result without decoding.
        QByteArray name, table, column, database;
        enum_field_types type;
        unsigned flags, charsetnr, decimals;
        unsigned long length;
        bool matches(const MYSQL_FIELD& f) const
        {
            // Every attribute that describe and describeColumns read is compared, so a match means
            // the cached fields and conversions still apply.
            return type == f.type && flags == f.flags && charsetnr == f.charsetnr && decimals == f.decimals &&
                   length == f.length && name == QByteArrayView(f.name, f.name_length) &&
                   table == QByteArrayView(f.org_table, f.org_table_length) &&
                   column == QByteArrayView(f.org_name, f.org_name_length) &&
                   database == QByteArrayView(f.db, f.db_length);
        }
    };

    bool sameColumnsAsLast(const MYSQL_FIELD* f, unsigned n) const
    {
        // Any difference in count, or in any one column, sends fetch back to describeColumns.
        if (m_lastColumns.size() != n) return false;
        for (unsigned i = 0; i < n; ++i)
            if (!m_lastColumns[i].matches(f[i])) return false;
        return true;
    }

    // The fields and conversions of a result's columns, kept for the next result: a search
    // asked again and again gets the same columns, and then the same field list (shared)
    // without decoding the names anew.
    void describeColumns(const MYSQL_FIELD* f, unsigned n)
    {
        m_lastColumns.clear();
        m_lastFields.clear();
        // Conversions start as Text, and describe overwrites each one.
        m_lastConv.assign(n, Conv::Text);
        FieldList& fields = m_lastFields;
        fields.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            FieldDef def;
            def.name = Cp874::decode(QByteArrayView(f[i].name, f[i].name_length));
            describe(f[i], def, m_lastConv[i]);
            def.originTable = Cp874::decode(QByteArrayView(f[i].org_table, f[i].org_table_length));
            def.originColumn = Cp874::decode(QByteArrayView(f[i].org_name, f[i].org_name_length));
            def.originDatabase = Cp874::decode(QByteArrayView(f[i].db, f[i].db_length));
            def.key = f[i].flags & PRI_KEY_FLAG;
            def.autoIncrement = f[i].flags & AUTO_INCREMENT_FLAG;
            // A column without an origin column, such as an expression, is read-only. Required
            // means NOT NULL with no default, not auto-increment and not read-only.
            def.readOnly = def.originColumn.isEmpty();
            def.required = (f[i].flags & NOT_NULL_FLAG) && (f[i].flags & NO_DEFAULT_VALUE_FLAG) && !def.autoIncrement &&
                           !def.readOnly;
            // Duplicate names within one result are made unique against the fields already added.
            def.name = DataPacket::uniqueName(fields, def.name);
            fields.append(std::move(def));
        }
        m_lastColumns.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            m_lastColumns.push_back(
                {QByteArray(f[i].name, f[i].name_length), QByteArray(f[i].org_table, f[i].org_table_length),
                 QByteArray(f[i].org_name, f[i].org_name_length), QByteArray(f[i].db, f[i].db_length), f[i].type,
                 f[i].flags, f[i].charsetnr, f[i].decimals, f[i].length});
    }

    // Cells go from the row buffers straight into the packet's columns: text as the code
    // page 874 bytes the server sent (decoded when read), numbers and dates parsed into
    // plain arrays. No QVariant is made here.
    void fetch(MYSQL_RES* res, DataPacket& packet)
    {
        const unsigned n = mysql_num_fields(res);
        const MYSQL_FIELD* f = mysql_fetch_fields(res);
        if (!sameColumnsAsLast(f, n)) describeColumns(f, n);
        // The packet shares the cached field list, so repeated queries over the same columns build
        // no new names.
        packet.fields = m_lastFields;
        const std::vector<Conv>& conv = m_lastConv;
        PacketRows& rows = packet.rows;
        rows.setColumnCount(int(n));
        // The column pointers are taken once, outside the row loop.
        std::vector<PacketColumn*> col(n);
        for (unsigned i = 0; i < n; ++i) {
            col[i] = &rows.mutableColumn(int(i));
            col[i]->setStorage(storageOf(conv[i]));
        }
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* len = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < n; ++i) {
                PacketColumn& c = *col[i];
                const char* p = row[i];
                // A null pointer in the row is SQL NULL, whatever the conversion.
                if (!p) {
                    c.appendNull();
                    continue;
                }
                const unsigned long l = len[i];
                switch (conv[i]) {
                case Conv::Text:
                case Conv::Bytes:
                    c.appendRaw(p, qsizetype(l));
                    break;
                case Conv::Int: {
                    int v = 0;
                    // A cell that from_chars cannot parse stays 0.
                    std::from_chars(p, p + l, v);
                    c.appendInt32(v);
                    break;
                }
                case Conv::Int64: {
                    qlonglong v = 0;
                    // Values above the signed range are parsed as unsigned and keep their bits, so
                    // 18446744073709551615 becomes -1.
                    if (std::from_chars(p, p + l, v).ec != std::errc()) {
                        qulonglong u = 0;  // BIGINT UNSIGNED beyond the signed range
                        std::from_chars(p, p + l, u);
                        v = qlonglong(u);
                    }
                    c.appendInt64(v);
                    break;
                }
                case Conv::Bit: {
                    qulonglong v = 0;
                    // BIT arrives as big-endian bytes, so 0x01 0x02 gives 258.
                    for (unsigned long k = 0; k < l; ++k) v = (v << 8) | static_cast<unsigned char>(p[k]);
                    c.appendInt64(qlonglong(v));
                    break;
                }
                case Conv::Double: {
                    double v = 0;
                    std::from_chars(p, p + l, v);
                    c.appendDouble(v);
                    break;
                }
                case Conv::Bool:
                    // Bool looks only at the first character: empty text or a leading '0' is
                    // false.
                    c.appendBool(l > 0 && p[0] != '0');
                    break;
                case Conv::Date: {
                    const QDate d = parseDate(p, l);
                    if (d.isValid())
                        c.appendDate(d.toJulianDay());
                    else
                        c.appendNull();  // zero dates read as NULL
                    break;
                }
                case Conv::Time: {
                    const QTime t = parseTime(p, l);
                    if (t.isValid())
                        c.appendTime(t.msecsSinceStartOfDay());
                    else
                        c.appendNull();
                    break;
                }
                case Conv::DateTime: {
                    const QDate d = parseDate(p, l);
                    if (!d.isValid()) {
                        c.appendNull();
                        break;
                    }
                    // The time starts after the date and one separator, at offset 11. A value no
                    // longer than that gets midnight, and a time that does not parse gives 0 ms.
                    const QTime t = l > 11 ? parseTime(p + 11, l - 11) : QTime(0, 0);
                    c.appendDateTime(d.toJulianDay(), t.isValid() ? t.msecsSinceStartOfDay() : 0);
                    break;
                }
                }
            }
            // rowAppended closes the row once every column has one cell. squeeze drops spare
            // capacity when all rows are in.
            rows.rowAppended();
        }
        rows.squeeze();
    }

    MYSQL* m_mysql = nullptr;
    // Records whether the server accepted session tracking in open. Without it, noteReply asks for
    // a read-back after every reply.
    bool m_tracking = false;
    bool m_multiStatements = false;  // the session reads several statements in one query

    // Turns the multi-statement option off when a batch left it on; a failure throws before
    // anything is sent.
    void singleStatements()
    {
        // Nothing is done unless a batch left the option on. The failure message names the option
        // rather than a statement.
        if (!m_multiStatements || !m_mysql) return;
        if (mysql_set_server_option(m_mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
            fail("SET OPTION MULTI_STATEMENTS_OFF");
        m_multiStatements = false;
    }
    // Holds what the session reported since the last takeReport.
    SessionReport m_report;
    // The connection's insert id after the last statement, kept apart from the handle so
    // read-backs do not move it.
    qint64 m_insertId = 0;
    // The server's max_allowed_packet, read in open; 0 disables the size checks.
    qint64 m_maxPacket = 0;
    qint64 m_generated = 0;  // the key the last statement generated
    QList<Prepared> m_statements;  // most recently used first
    // The columns of the last result read, with their fields and conversions.
    std::vector<RawColumn> m_lastColumns;
    FieldList m_lastFields;
    std::vector<Conv> m_lastConv;
};

}  // namespace

std::unique_ptr<ConnectionDriver> makeMariaDbDriver() { return std::make_unique<MariaDbDriver>(); }

bool charsetKeepsQuotes(const QString& charset)
{
    // tis620 is answered without a lookup. Single-byte sets give true. A set with no validity
    // test, or whose characters are all two bytes or more, gives false.
    if (charset.compare(QLatin1String("tis620"), Qt::CaseInsensitive) == 0) return true;
    const QByteArray name = charset.toLower().toLatin1();
    const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_name(name.constData());
    if (!cs) return false;
    if (cs->char_maxlen <= 1) return true;
    if (!cs->mb_valid || cs->char_minlen > 1) return false;
    // Any lead byte followed by one of the bytes that end or escape a text.
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (const char trail : {'\\', '\'', '"', '`'}) {
            // Each lead byte from 0x80 to 0xFF is paired with backslash, quote, double quote and
            // backquote in turn. If any pair is one valid two-byte character, an escape or quote
            // byte could be read as the second half of a character, and the answer is false.
            const char pair[2] = {char(lead), trail};
            if (cs->mb_valid(pair, pair + 2) > 1) return false;
        }
    return true;
}

FieldType fieldTypeOfDeclaration(const QString& declaration, int* size)
{
    // Matches lower-cased substrings in a fixed order, and the order matters. Geometry names come
    // first because "point" contains "int"; bigint, tinyint and mediumint come before plain int;
    // datetime and timestamp come before date and time; and binary comes before char so varbinary
    // is Bytes.
    const QString d = declaration.trimmed().toLower();
    int n = 0;
    const int open = int(d.indexOf(QLatin1Char('(')));
    // n is the first number in parentheses, so "varchar(40)" gives 40 and "decimal(10,2)" gives
    // 10. Only Bytes and String report it as size.
    if (open > 0) n = d.mid(open + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).toInt();
    if (size) *size = 0;
    auto has = [&](const char* w) { return d.contains(QLatin1String(w)); };
    const bool isUnsigned = has("unsigned");
    if (has("point") || has("geometry") || has("polygon") || has("linestring")) return FieldType::Blob;
    if (has("bigint") || has("int8")) return FieldType::LargeInt;
    if (d.startsWith(QLatin1String("bit"))) return FieldType::LargeInt;
    if (has("tinyint") || has("smallint") || d.startsWith(QLatin1String("year"))) return FieldType::SmallInt;
    if (has("mediumint")) return FieldType::Integer;
    if (has("int")) return isUnsigned ? FieldType::LargeInt : FieldType::Integer;
    // bool is tested after int, so a tinyint declaration is SmallInt, not Boolean.
    if (has("bool")) return FieldType::Boolean;
    if (has("double") || has("real") || has("float")) {
        // double and real report 8 bytes; float reports 4.
        if (size) *size = has("double") || has("real") ? 8 : 4;
        return FieldType::Float;
    }
    if (has("decimal") || has("numeric")) return FieldType::Decimal;
    if (has("datetime") || has("timestamp")) return FieldType::DateTime;
    if (d.startsWith(QLatin1String("date"))) return FieldType::Date;
    if (d.startsWith(QLatin1String("time"))) return FieldType::Time;
    if (has("binary")) {
        if (size) *size = n;
        return FieldType::Bytes;
    }
    if (has("blob")) return FieldType::Blob;
    if (has("text") || has("clob") || has("json")) return FieldType::Memo;
    if (has("char") || d.startsWith(QLatin1String("enum")) || d.startsWith(QLatin1String("set"))) {
        if (size) *size = n;
        return FieldType::String;
    }
    // Any other non-empty declaration falls back to String; an empty one is Unknown.
    return d.isEmpty() ? FieldType::Unknown : FieldType::String;
}
