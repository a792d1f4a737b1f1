/*
 * Writes one table or view of a MySQL connection to a new SQL file through the MySQL C API. Small
 * metadata queries (definition, row estimate, key, triggers) are read completely first. The rows
 * are then streamed with mysql_use_result, which blocks other queries on the connection until the
 * result is drained. Output goes through Out, a write-only buffer whose INSERT statements
 * DumpTable builds in place; the buffer is flushed only between statements, because the open
 * statement is tracked by its offset in the buffer. The session character set is switched to
 * utf8mb4 for definitions and to binary for rows, and set to tis620 again when a dump ends or
 * fails.
 */
#include "dbtools/TableDump.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <QFile>
#include <mysql.h>
#include <vector>

namespace TableDump {

namespace {

// The connection's native handle is used here as a MYSQL pointer for the C API calls.
MYSQL* handle(Connection& c) { return static_cast<MYSQL*>(c.nativeHandle()); }

// Appends the server's last error text to `what`, so callers pass only what was being done.
[[noreturn]] void fail(MYSQL* m, const QString& what)
{
    throw DataError(what + QStringLiteral(": ") + QString::fromUtf8(mysql_error(m)));
}

// The length is passed explicitly, so the statement text may contain zero bytes. On failure the
// statement itself becomes the error message.
void run(MYSQL* m, const QByteArray& sql)
{
    if (mysql_real_query(m, sql.constData(), sql.size()) != 0) fail(m, QString::fromUtf8(sql));
}

// All rows of a small query as byte strings.
QList<QList<QByteArray>> rows(MYSQL* m, const QByteArray& sql)
{
    // Each result is stored whole, so only queries with small results belong here.
    run(m, sql);
    QList<QList<QByteArray>> out;
    MYSQL_RES* r = mysql_store_result(m);
    // A null result means the statement returned no result set, and yields an empty list.
    if (!r) return out;
    const unsigned nf = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* len = mysql_fetch_lengths(r);
        QList<QByteArray> v;
        // An SQL NULL becomes a null QByteArray. A value is copied by its length, not up to a zero
        // byte.
        for (unsigned i = 0; i < nf; ++i) v << (row[i] ? QByteArray(row[i], qsizetype(len[i])) : QByteArray());
        out << v;
    }
    mysql_free_result(r);
    return out;
}

QByteArray stringLiteral(const QString& s)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again. For example, O'Neil becomes 'O\'Neil'.
    return '\'' + s.toUtf8().replace("\\", "\\\\").replace("'", "\\'") + '\'';
}

// Accumulates output in memory and writes it to the file in large chunks. buffer() lets callers
// append directly and remember offsets into the pending bytes.
class Out {
public:
    explicit Out(const QString& path) : m_file(path)
    {
        // A new file only: a name that exists (a link planted in the folder) is never followed.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DataError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + m_file.errorString());
        // Space for a full statement plus one row's overflow, so building a statement rarely
        // reallocates.
        m_buf.reserve(kMaxStatementBytes + 65536);
    }
    void add(const QByteArray& b) { m_buf += b; }
    void add(const char* s) { m_buf += s; }
    void add(const char* s, qsizetype n) { m_buf.append(s, n); }
    QByteArray& buffer() { return m_buf; }
    void flushIfBig()
    {
        // Writes once 1 MiB is pending. Callers use this only when no statement is half built.
        if (m_buf.size() >= (1 << 20)) flush();
    }
    void flush()
    {
        // A short write throws instead of silently losing the tail of the dump.
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw DataError(QStringLiteral("Cannot write ") + m_file.fileName() + QStringLiteral(": ") +
                            m_file.errorString());
        m_buf.clear();
    }
    void close()
    {
        flush();
        // After the buffer is written, Qt's own buffer is flushed too, so a write error shows up
        // here rather than being lost in close.
        if (!m_file.flush()) throw DataError(QStringLiteral("Cannot write ") + m_file.fileName());
        m_file.close();
    }

private:
    QFile m_file;
    QByteArray m_buf;
};

// Bit and geometry values are written as hexadecimal literals, because their bytes are not text.
bool isHexType(const MYSQL_FIELD& f) { return f.type == MYSQL_TYPE_BIT || f.type == MYSQL_TYPE_GEOMETRY; }

bool isNumber(const MYSQL_FIELD& f)
{
    // Numeric columns are written bare, as the server's text. Timestamp and null-typed columns
    // fall back to quoted strings.
    return IS_NUM(f.type) && f.type != MYSQL_TYPE_TIMESTAMP && f.type != MYSQL_TYPE_NULL &&
           f.type != MYSQL_TYPE_BIT;
}

// The columns that name one row: the primary key, or else a unique key of NOT NULL columns.
QList<QByteArray> rowKey(MYSQL* m, const QString& table)
{
    // PRIMARY sorts first and the other indexes follow by name, each with its columns in key
    // order.
    const auto keys = rows(m, "SELECT index_name, column_name, nullable, non_unique FROM information_schema.statistics "
                              "WHERE table_schema = database() AND table_name = " +
                                  stringLiteral(table) + " ORDER BY index_name = 'PRIMARY' DESC, index_name, seq_in_index");
    QList<QByteArray> best;
    QByteArray index;
    bool usable = true;
    QList<QByteArray> cols;
    // Keeps only the first usable index. PRIMARY wins when it is usable, otherwise the
    // alphabetically first unique index whose columns are all NOT NULL.
    auto finish = [&] {
        if (!index.isEmpty() && usable && best.isEmpty()) best = cols;
    };
    for (const auto& k : keys) {
        if (k.value(0) != index) {
            finish();
            index = k.value(0);
            cols.clear();
            usable = true;
        }
        cols << k.value(1);
        // One column that is nullable (a non-empty nullable value) or not unique (non_unique other
        // than "0") makes the whole index unusable. For example, a unique index on (code, branch)
        // with branch nullable is skipped.
        if (k.value(3) != "0" || !k.value(2).isEmpty()) usable = false;
    }
    finish();
    return best;
}

}  // namespace

qint64 DumpTable(Connection& connection, const QString& table, const QString& path, const ToolProgress& progress)
{
    // The handle is used directly, so the statements below run on the caller's session and change
    // its settings.
    MYSQL* m = handle(connection);
    const QByteArray name = SqlNames::quote(table).toUtf8();
    Out out(path);
    out.add("-- Ravelle table dump: " + SqlNames::encodeFileName(table).toUtf8() + "\n");

    // UTF-8 for reading the definition and UTC for the session, matching the SET lines written
    // into the dump.
    run(m, "SET NAMES utf8mb4, time_zone = '+00:00'");
    {
        const auto def = rows(m, "SHOW CREATE TABLE " + name);
        if (def.isEmpty() || def[0].size() < 2 || def[0][1].isEmpty())
            throw DataError(QStringLiteral("No definition for table ") + table);
        out.add("SET NAMES utf8mb4;\nSET time_zone = '+00:00';\n");
        out.add(def[0][1]);
        out.add(";\n");
    }
    // table_rows is the server's estimate. It is used only as the progress denominator and is
    // raised to the real count whenever the count passes it.
    qint64 expected = 0;
    for (const auto& r : rows(m, "SELECT table_rows FROM information_schema.tables WHERE table_schema = database() "
                                 "AND table_name = " +
                                     stringLiteral(table)))
        expected = r.value(0).toLongLong();
    // The key and triggers are read now, because no other query may run while rows are streamed.
    const QList<QByteArray> key = rowKey(m, table);
    const auto triggers =
        rows(m, "SELECT trigger_name, action_timing, event_manipulation, action_statement, sql_mode "
                "FROM information_schema.triggers WHERE event_object_schema = database() AND event_object_table = " +
                    stringLiteral(table) + " ORDER BY action_order");

    // From here on the server sends text bytes exactly as stored, without conversion.
    run(m, "SET NAMES binary");
    out.add("SET NAMES binary;\n");
    run(m, "SELECT * FROM " + name);
    // Rows are streamed from the server, not stored, so memory stays bounded whatever the table's
    // size.
    MYSQL_RES* r = mysql_use_result(m);
    if (!r) fail(m, QStringLiteral("SELECT * FROM ") + table);
    const unsigned nf = mysql_num_fields(r);
    MYSQL_FIELD* fields = mysql_fetch_fields(r);
    std::vector<char> kind(nf);  // 'n' number, 'x' hex, 's' string
    std::vector<bool> isKey(nf, false);
    std::vector<int> keyCols;
    for (unsigned i = 0; i < nf; ++i) {
        kind[i] = isHexType(fields[i]) ? 'x' : isNumber(fields[i]) ? 'n' : 's';
        // Key columns are matched by their name in the table, case-insensitively, because the key
        // comes from information_schema.
        const QByteArray col(fields[i].org_name ? fields[i].org_name : fields[i].name);
        for (const QByteArray& k : key)
            if (k.compare(col, Qt::CaseInsensitive) == 0) {
                isKey[i] = true;
                keyCols.push_back(int(i));
            }
    }
    // Splitting needs every key column in the result, so each UPDATE can name exactly one row.
    const bool canSplit = !key.isEmpty() && int(keyCols.size()) == key.size();
    auto colName = [&](unsigned i) {
        return SqlNames::quote(QString::fromUtf8(fields[i].org_name ? fields[i].org_name : fields[i].name)).toUtf8();
    };

    const QByteArray head = "INSERT INTO " + name + " VALUES ";
    static const char hexDigits[] = "0123456789abcdef";
    // Renders one value into `b`: NULL, bare number, hex, or an escaped quoted string. For
    // example, the bytes 01 AB FF become 0x01abff. An empty bit or geometry value falls through to
    // the string branch and becomes ''.
    auto value = [&](QByteArray& b, unsigned i, const char* v, unsigned long len) {
        if (!v) {
            b += "NULL";
        } else if (kind[i] == 'n') {
            b.append(v, qsizetype(len));
        } else if (kind[i] == 'x' && len > 0) {
            b += "0x";
            const qsizetype at = b.size();
            b.resize(at + qsizetype(len) * 2);
            char* o = b.data() + at;
            const auto* s = reinterpret_cast<const unsigned char*>(v);
            for (unsigned long k = 0; k < len; ++k) {
                *o++ = hexDigits[s[k] >> 4];
                *o++ = hexDigits[s[k] & 15];
            }
        } else {
            b += '\'';
            const qsizetype at = b.size();
            // The escape function can need up to two bytes per input byte plus a terminator. The
            // buffer is grown first and then trimmed to the length it reports.
            b.resize(at + qsizetype(len) * 2 + 1);
            const unsigned long n = mysql_real_escape_string(m, b.data() + at, v, len);
            b.resize(at + qsizetype(n));
            b += '\'';
        }
    };
    qint64 rows = 0;
    qsizetype statementStart = -1;
    // Closes any open INSERT. This is the only point where the buffer is flushed while rows are
    // being written, so statementStart never points into bytes that were already written.
    auto endStatement = [&] {
        if (statementStart >= 0) out.add(";\n");
        statementStart = -1;
        out.flushIfBig();
    };
    std::vector<char> defer(nf);
    try {
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            const unsigned long* len = mysql_fetch_lengths(r);
            qint64 rowBytes = 0;
            for (unsigned i = 0; i < nf; ++i) rowBytes += qint64(len[i]);
            bool split = false;
            for (unsigned i = 0; i < nf; ++i) {
                // A value is deferred only when the row can be split and is over
                // kMaxStatementBytes in total, and the value is a non-null, non-key string over
                // kBigValueBytes. For example, a row with id 7 and a 3 MiB text column is inserted
                // with '' for that column and then filled by three UPDATE pieces.
                defer[i] = canSplit && rowBytes > kMaxStatementBytes && row[i] && !isKey[i] && kind[i] == 's' &&
                           len[i] > unsigned(kBigValueBytes);
                split = split || defer[i];
            }
            // A split row gets an INSERT of its own, so the UPDATEs that follow it find the row.
            if (split) endStatement();
            QByteArray& b = out.buffer();
            // Rows are added to the open INSERT until it reaches kMaxStatementBytes, so one
            // statement can exceed that by one row.
            if (statementStart < 0) {
                statementStart = b.size();
                b += head;
            } else {
                b += ',';
            }
            b += '(';
            for (unsigned i = 0; i < nf; ++i) {
                if (i) b += ',';
                if (defer[i])
                    b += "''";
                else
                    value(b, i, row[i], len[i]);
            }
            b += ')';
            ++rows;
            if (split) {
                endStatement();
                // Built once from the row's key values, rendered the same way as in the INSERT,
                // and reused for every piece.
                QByteArray where = " WHERE ";
                for (size_t k = 0; k < keyCols.size(); ++k) {
                    if (k) where += " AND ";
                    const unsigned c = unsigned(keyCols[k]);
                    where += colName(c) + " = ";
                    value(where, c, row[c], len[c]);
                }
                where += ";\n";
                for (unsigned i = 0; i < nf; ++i) {
                    if (!defer[i]) continue;
                    const QByteArray col = colName(i);
                    const auto* v = reinterpret_cast<const unsigned char*>(row[i]);
                    unsigned long at = 0;
                    while (at < len[i]) {
                        unsigned long end = qMin<unsigned long>(len[i], at + unsigned(kPieceBytes));
                        // Never between the bytes of one UTF-8 character: each piece is stored
                        // on its own before the next is appended.
                        for (int back = 0; back < 3 && end < len[i] && end > at + 1 && (v[end] & 0xC0) == 0x80; ++back)
                            --end;
                        QByteArray& o = out.buffer();
                        o += "UPDATE " + name + " SET " + col + " = CONCAT(" + col + ", ";
                        value(o, i, row[i] + at, end - at);
                        o += ')';
                        o += where;
                        out.flushIfBig();
                        at = end;
                    }
                }
            } else if (out.buffer().size() - statementStart >= kMaxStatementBytes) {
                endStatement();
            }
            // Every 4096 rows the progress is updated and cancellation is checked.
            if ((rows & 4095) == 0) {
                progress.part(rows, qMax(expected, rows));
                if (progress.stopRequested()) throw ToolCancelled();
            }
        }
        // A null row means either the end of the data or a read error; the error number tells them
        // apart.
        if (mysql_errno(m)) fail(m, QStringLiteral("Reading table ") + table);
        endStatement();
    } catch (...) {
        // Reads the rest so the connection can be used again.
        while (mysql_fetch_row(r)) {}
        // The result is freed only after it is drained, and the session is set back to tis620
        // before the exception goes on.
        mysql_free_result(r);
        run(m, "SET NAMES tis620");
        throw;
    }
    mysql_free_result(r);
    if (!triggers.isEmpty()) {
        // Trigger texts were read as utf8mb4, so the restore must switch back from binary before
        // them.
        out.add("SET NAMES utf8mb4;\n");
        for (const auto& t : triggers) {
            // The body may hold ";": the statement ends at ";;".
            out.add("SET sql_mode = " + QByteArray(t.value(4)).replace("\\", "\\\\").prepend('\'').append('\'') +
                    ";\nDELIMITER ;;\n");
            // The CREATE TRIGGER is rebuilt from timing, event and body alone, with no DEFINER
            // clause.
            out.add("CREATE TRIGGER " + SqlNames::quote(QString::fromUtf8(t.value(0))).toUtf8() + ' ' + t.value(1) +
                    ' ' + t.value(2) + " ON " + name + " FOR EACH ROW " + t.value(3) + ";;\nDELIMITER ;\n");
        }
    }
    run(m, "SET NAMES tis620");
    // The completion marker is written only when every step succeeded. A file without it was
    // interrupted.
    out.add("-- Ravelle dump complete\n");
    out.close();
    // Reports the final count as complete, because the estimate may have differed from the real
    // count.
    progress.part(rows, rows);
    return rows;
}

void DumpView(Connection& connection, const QString& view, const QString& path)
{
    MYSQL* m = handle(connection);
    // The file is created before the query runs, so a failed dump still leaves a partial file
    // behind.
    Out out(path);
    out.add("-- Ravelle table dump: " + SqlNames::encodeFileName(view).toUtf8() + "\n");
    run(m, "SET NAMES utf8mb4");
    QList<QList<QByteArray>> def;
    try {
        def = rows(m, "SHOW CREATE VIEW " + SqlNames::quote(view).toUtf8());
    } catch (...) {
        // The session is set back to tis620 whether the definition was read or not.
        run(m, "SET NAMES tis620");
        throw;
    }
    run(m, "SET NAMES tis620");
    // The definition is checked only after the session is restored, so this error leaves the
    // connection in the tis620 state.
    if (def.isEmpty() || def[0].size() < 2 || def[0][1].isEmpty())
        throw DataError(QStringLiteral("No definition for view ") + view);
    out.add("SET NAMES utf8mb4;\n");
    out.add(def[0][1]);
    out.add(";\n-- Ravelle dump complete\n");
    out.close();
}

}  // namespace TableDump
