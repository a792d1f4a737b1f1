#include "dbtools/TableDump.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <QFile>
#include <mysql.h>

namespace TableDump {

namespace {

MYSQL* handle(Connection& c) { return static_cast<MYSQL*>(c.nativeHandle()); }

[[noreturn]] void fail(MYSQL* m, const QString& what)
{
    throw DataError(what + QStringLiteral(": ") + QString::fromUtf8(mysql_error(m)));
}

void run(MYSQL* m, const QByteArray& sql)
{
    if (mysql_real_query(m, sql.constData(), sql.size()) != 0) fail(m, QString::fromUtf8(sql));
}

class Out {
public:
    explicit Out(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DataError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + m_file.errorString());
        m_buf.reserve(kMaxStatementBytes + 65536);
    }
    void add(const QByteArray& b) { m_buf += b; }
    void add(const char* s) { m_buf += s; }
    void add(const char* s, qsizetype n) { m_buf.append(s, n); }
    QByteArray& buffer() { return m_buf; }
    void flushIfBig()
    {
        if (m_buf.size() >= (1 << 20)) flush();
    }
    void flush()
    {
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw DataError(QStringLiteral("Cannot write ") + m_file.fileName() + QStringLiteral(": ") +
                            m_file.errorString());
        m_buf.clear();
    }
    void close()
    {
        flush();
        if (!m_file.flush()) throw DataError(QStringLiteral("Cannot write ") + m_file.fileName());
        m_file.close();
    }

private:
    QFile m_file;
    QByteArray m_buf;
};

bool isBinaryString(const MYSQL_FIELD& f)
{
    if (f.charsetnr != 63) return false;
    switch (f.type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return true;
    default:
        return false;
    }
}

bool isNumber(const MYSQL_FIELD& f)
{
    return IS_NUM(f.type) && f.type != MYSQL_TYPE_TIMESTAMP && f.type != MYSQL_TYPE_NULL;
}

}  // namespace

qint64 DumpTable(Connection& connection, const QString& table, const QString& path, const ToolProgress& progress)
{
    MYSQL* m = handle(connection);
    const QByteArray name = SqlNames::quote(table).toUtf8();
    Out out(path);
    out.add("-- Ravelle table dump: " + name + "\n");

    run(m, "SET NAMES utf8mb4, time_zone = '+00:00'");
    run(m, "SHOW CREATE TABLE " + name);
    {
        MYSQL_RES* r = mysql_store_result(m);
        if (!r) fail(m, QStringLiteral("SHOW CREATE TABLE ") + table);
        MYSQL_ROW row = mysql_fetch_row(r);
        if (!row || mysql_num_fields(r) < 2 || !row[1]) {
            mysql_free_result(r);
            throw DataError(QStringLiteral("No definition for table ") + table);
        }
        const unsigned long* len = mysql_fetch_lengths(r);
        out.add("SET NAMES utf8mb4;\n");
        out.add(row[1], qsizetype(len[1]));
        out.add(";\n");
        mysql_free_result(r);
    }

    qint64 expected = 0;
    run(m, "SELECT table_rows FROM information_schema.tables WHERE table_schema = database() AND table_name = '" +
               QByteArray(table.toUtf8()).replace("\\", "\\\\").replace("'", "\\'") + "'");
    if (MYSQL_RES* r = mysql_store_result(m)) {
        if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) expected = QByteArray(row[0]).toLongLong();
        mysql_free_result(r);
    }

    run(m, "SET NAMES binary");
    out.add("SET NAMES binary;\n");
    run(m, "SELECT * FROM " + name);
    MYSQL_RES* r = mysql_use_result(m);
    if (!r) fail(m, QStringLiteral("SELECT * FROM ") + table);
    const unsigned nf = mysql_num_fields(r);
    MYSQL_FIELD* fields = mysql_fetch_fields(r);
    std::vector<char> kind(nf);  // 'n' number, 'x' hex, 's' string
    for (unsigned i = 0; i < nf; ++i) kind[i] = isBinaryString(fields[i]) ? 'x' : isNumber(fields[i]) ? 'n' : 's';

    const QByteArray head = "INSERT INTO " + name + " VALUES ";
    QByteArray esc;
    qint64 rows = 0;
    qsizetype statementStart = -1;
    auto endStatement = [&] {
        if (statementStart >= 0) out.add(";\n");
        statementStart = -1;
        out.flushIfBig();
    };
    static const char hexDigits[] = "0123456789abcdef";
    try {
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            const unsigned long* len = mysql_fetch_lengths(r);
            QByteArray& b = out.buffer();
            if (statementStart < 0) {
                statementStart = b.size();
                b += head;
            } else {
                b += ',';
            }
            b += '(';
            for (unsigned i = 0; i < nf; ++i) {
                if (i) b += ',';
                if (!row[i]) {
                    b += "NULL";
                } else if (kind[i] == 'n') {
                    b.append(row[i], qsizetype(len[i]));
                } else if (kind[i] == 'x') {
                    if (len[i] == 0) {
                        b += "''";
                    } else {
                        b += "0x";
                        const qsizetype at = b.size();
                        b.resize(at + qsizetype(len[i]) * 2);
                        char* o = b.data() + at;
                        const auto* s = reinterpret_cast<const unsigned char*>(row[i]);
                        for (unsigned long k = 0; k < len[i]; ++k) {
                            *o++ = hexDigits[s[k] >> 4];
                            *o++ = hexDigits[s[k] & 15];
                        }
                    }
                } else {
                    esc.resize(qsizetype(len[i]) * 2 + 1);
                    const unsigned long n = mysql_real_escape_string(m, esc.data(), row[i], len[i]);
                    b += '\'';
                    b.append(esc.constData(), qsizetype(n));
                    b += '\'';
                }
            }
            b += ')';
            ++rows;
            if (b.size() - statementStart >= kMaxStatementBytes) endStatement();
            if ((rows & 4095) == 0) {
                progress.part(rows, qMax(expected, rows));
                if (progress.stopRequested()) throw ToolCancelled();
            }
        }
        if (mysql_errno(m)) fail(m, QStringLiteral("Reading table ") + table);
        endStatement();
    } catch (...) {
        // Reads the rest so the connection can be used again.
        while (mysql_fetch_row(r)) {}
        mysql_free_result(r);
        run(m, "SET NAMES tis620");
        throw;
    }
    mysql_free_result(r);
    run(m, "SET NAMES tis620");
    out.add("-- Ravelle dump complete\n");
    out.close();
    progress.part(rows, rows);
    return rows;
}

}  // namespace TableDump
