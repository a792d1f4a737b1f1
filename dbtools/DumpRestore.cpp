#include "dbtools/DumpRestore.h"

#include "dbtools/SqlNames.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <mysql.h>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A cursor over a statement's bytes for the few words the restore needs to recognise.
struct Words {
    const QByteArray& s;
    qsizetype pos = 0;
    void skipSpace()
    {
        while (pos < s.size() && isSpace(s[pos])) ++pos;
    }
    // Next keyword in upper case ("" when none).
    QByteArray word()
    {
        skipSpace();
        const qsizetype start = pos;
        while (pos < s.size() && (std::isalpha(uchar(s[pos])) || s[pos] == '_')) ++pos;
        return s.mid(start, pos - start).toUpper();
    }
    bool take(const char* w)
    {
        const qsizetype save = pos;
        if (word() == w) return true;
        pos = save;
        return false;
    }
    // A table name: `quoted` or plain; a qualified name (db.table) is refused.
    QString name()
    {
        skipSpace();
        QByteArray n;
        if (pos < s.size() && s[pos] == '`') {
            ++pos;
            for (;;) {
                if (pos >= s.size()) throw RestoreRefused("unterminated name");
                if (s[pos] == '`') {
                    if (pos + 1 < s.size() && s[pos + 1] == '`') {
                        n += '`';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                n += s[pos++];
            }
        } else {
            while (pos < s.size() && (std::isalnum(uchar(s[pos])) || s[pos] == '_' || s[pos] == '$')) n += s[pos++];
        }
        if (pos < s.size() && s[pos] == '.') throw RestoreRefused("a statement names another database");
        return QString::fromUtf8(n);
    }
    char peek()
    {
        skipSpace();
        return pos < s.size() ? s[pos] : 0;
    }
};

QString shortText(const QByteArray& s)
{
    QByteArray t = s.left(80).simplified();
    return QString::fromLatin1(t) + (s.size() > 80 ? QStringLiteral("...") : QString());
}

}  // namespace

template <class F>
void DumpRestore::Splitter::feed(const char* p, qint64 n, F&& sink)
{
    for (qint64 i = 0; i < n; ++i) {
        const char c = p[i];
        if (lineComment) {
            if (c == '\n') lineComment = false;
            prev = c;
            continue;
        }
        if (blockComment) {
            if (c == '/' && prev == '*') {
                blockComment = false;
                prev = 0;
                continue;
            }
            prev = c;
            continue;
        }
        if (quote) {
            current += c;
            if (escape)
                escape = false;
            else if (c == '\\' && quote != '`')
                escape = true;
            else if (c == quote)
                quote = 0;
            prev = c;
            continue;
        }
        // "--" followed by white space, and "#", start a comment to the end of the line.
        if (prev == '-' && current.endsWith("--") && isSpace(c)) {
            current.chop(2);
            lineComment = c != '\n';
            prev = 0;
            continue;
        }
        if (prev == '*' && current.endsWith("/*") && !(current.size() > 2 && current[current.size() - 3] == '\\')) {
            if (c == '!' || c == 'M') {
                ++condDepth;
            } else {
                current.chop(2);
                blockComment = true;
                prev = c;
                continue;
            }
        }
        if (c == '#') {
            lineComment = true;
            prev = 0;
            continue;
        }
        if (condDepth > 0 && c == '/' && prev == '*') --condDepth;
        if (c == '\'' || c == '"' || c == '`') quote = c;
        if (c == ';' && condDepth == 0) {
            sink(current);
            current.clear();
            prev = 0;
            continue;
        }
        current += c;
        prev = c;
    }
}

QList<QByteArray> DumpRestore::splitStatements(const QByteArray& text)
{
    Splitter s;
    QList<QByteArray> out;
    auto sink = [&](const QByteArray& st) {
        const QByteArray t = st.trimmed();
        if (!t.isEmpty()) out << t;
    };
    s.feed(text.constData(), text.size(), sink);
    sink(s.current);
    return out;
}

DumpRestore::DumpRestore(Connection& connection) : m_conn(connection)
{
    // Zero dates and zero keys load as they were dumped; keys are checked by the tables'
    // own indexes once loaded.
    exec("SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO', foreign_key_checks = 0, unique_checks = 0, "
         "time_zone = '+00:00'");
}

DumpRestore::~DumpRestore()
{
    try {
        if (!m_committed) discard();
    } catch (...) {}
}

void DumpRestore::exec(const QByteArray& sql)
{
    auto* m = static_cast<MYSQL*>(m_conn.nativeHandle());
    if (mysql_real_query(m, sql.constData(), sql.size()) != 0)
        throw DataError(QString::fromUtf8(mysql_error(m)) + QStringLiteral(" [") + shortText(sql) +
                        QStringLiteral("]"));
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
}

QString DumpRestore::stagingName(const QString& table)
{
    Q_UNUSED(table);
    return QStringLiteral("rvl_restore_") + QString::number(m_staged.size());
}

void DumpRestore::beginFile(const QString& fileName, const QString& table)
{
    m_file = fileName;
    m_table = table;
    m_split = Splitter{};
    exec("SET NAMES binary");
    exec("SET autocommit = 0");
}

void DumpRestore::feed(const char* data, qint64 size)
{
    m_split.feed(data, size, [this](const QByteArray& st) { runStatement(st); });
}

void DumpRestore::endFile()
{
    if (m_split.quote || m_split.condDepth || !m_split.current.trimmed().isEmpty())
        throw RestoreRefused(("the dump " + m_file + " ends inside a statement").toStdString());
    exec("COMMIT");
    exec("SET autocommit = 1");
}

void DumpRestore::runStatement(QByteArray st)
{
    st = st.trimmed();
    if (st.isEmpty()) return;
    QByteArray inner = st;
    // A conditional comment /*!40101 ... */ holds the statement itself.
    if (inner.startsWith("/*!") || inner.startsWith("/*M!")) {
        qsizetype p = inner.indexOf('!') + 1;
        while (p < inner.size() && std::isdigit(uchar(inner[p]))) ++p;
        const qsizetype end = inner.lastIndexOf("*/");
        if (end < p) throw RestoreRefused(("unterminated comment in " + m_file).toStdString());
        inner = inner.mid(p, end - p).trimmed();
        if (inner.isEmpty()) return;
    }
    auto refuse = [&](const QString& why) {
        throw RestoreRefused(
            (QStringLiteral("Refused ") + m_file + QStringLiteral(": ") + why + QStringLiteral(": ") + shortText(inner))
                .toStdString());
    };
    Words w{inner};
    const QByteArray first = w.word();
    auto ownTable = [&](const QString& t) {
        if (!SqlNames::isPlain(t)) refuse(QStringLiteral("not a plain table name"));
        if (!m_table.isEmpty() && t.compare(m_table, Qt::CaseInsensitive) != 0)
            refuse(QStringLiteral("the statement is about another table than ") + m_table);
    };
    auto stagingOf = [&](const QString& t) -> QString {
        for (const auto& [table, staging] : m_staged)
            if (table.compare(t, Qt::CaseInsensitive) == 0) return staging;
        return {};
    };
    try {
        if (first == "SET") {
            if (w.take("NAMES")) {
                const QString cs = w.name();
                if (!SqlNames::isPlain(cs)) refuse(QStringLiteral("unknown character set"));
                exec("SET NAMES " + cs.toUtf8());
            }
            return;  // other session settings are the restore's own
        }
        if (first == "LOCK" || first == "UNLOCK") return;
        if (first == "DROP") {
            if (!w.take("TABLE")) refuse(QStringLiteral("only the dump's own table may be dropped"));
            const qsizetype save = w.pos;
            if (!(w.take("IF") && w.take("EXISTS"))) w.pos = save;
            ownTable(w.name());
            if (w.peek() != 0) refuse(QStringLiteral("only the dump's own table may be dropped"));
            return;  // the table is replaced only when its rows are all in
        }
        if (first == "ALTER") {
            if (!w.take("TABLE")) refuse(QStringLiteral("statement not allowed in a backup"));
            ownTable(w.name());
            const QByteArray what = w.word();
            if ((what == "DISABLE" || what == "ENABLE") && w.take("KEYS") && w.peek() == 0) return;
            refuse(QStringLiteral("statement not allowed in a backup"));
        }
        if (first == "CREATE") {
            if (!w.take("TABLE")) refuse(QStringLiteral("statement not allowed in a backup"));
            const qsizetype save = w.pos;
            if (!(w.take("IF") && w.take("NOT") && w.take("EXISTS"))) w.pos = save;
            const QString t = w.name();
            ownTable(t);
            if (w.peek() != '(') refuse(QStringLiteral("a table must be created with its columns"));
            if (!stagingOf(t).isEmpty()) refuse(QStringLiteral("the table is created twice"));
            const QString staging = stagingName(t);
            exec("DROP TABLE IF EXISTS " + SqlNames::quote(staging).toUtf8());
            m_staged.append({t, staging});
            m_stagedLower.insert(t.toLower());
            exec("CREATE TABLE " + SqlNames::quote(staging).toUtf8() + ' ' + inner.mid(w.pos));
            ++m_statements;
            return;
        }
        if (first == "INSERT" || first == "REPLACE") {
            w.take("IGNORE");
            if (!w.take("INTO")) refuse(QStringLiteral("statement not allowed in a backup"));
            const QString t = w.name();
            ownTable(t);
            const QString staging = stagingOf(t);
            if (staging.isEmpty()) refuse(QStringLiteral("rows for a table the dump did not create"));
            const qsizetype rest = w.pos;
            const QByteArray next = w.word();
            if (next != "VALUES" && next != "VALUE" && w.peek() != '(')
                refuse(QStringLiteral("only rows may be inserted"));
            exec(first + " INTO " + SqlNames::quote(staging).toUtf8() + ' ' + inner.mid(rest));
            ++m_statements;
            return;
        }
    } catch (const RestoreRefused&) {
        throw;
    }
    refuse(QStringLiteral("statement not allowed in a backup"));
}

void DumpRestore::discard()
{
    exec("ROLLBACK");
    exec("SET autocommit = 1");
    for (const auto& s : m_staged) exec("DROP TABLE IF EXISTS " + SqlNames::quote(s.second).toUtf8());
    m_staged.clear();
    m_stagedLower.clear();
}

QStringList DumpRestore::commit()
{
    QStringList lines;
    if (m_staged.isEmpty()) {
        m_committed = true;
        return lines;
    }
    QSet<QString> existing;
    {
        auto* m = static_cast<MYSQL*>(m_conn.nativeHandle());
        exec("SET NAMES utf8mb4");
        const QByteArray q = "SELECT table_name FROM information_schema.tables WHERE table_schema = database()";
        if (mysql_real_query(m, q.constData(), q.size()) != 0) throw DataError(QString::fromUtf8(mysql_error(m)));
        MYSQL_RES* r = mysql_store_result(m);
        while (MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr) existing.insert(QString::fromUtf8(row[0]).toLower());
        if (r) mysql_free_result(r);
    }
    QStringList renames, olds;
    for (int i = 0; i < m_staged.size(); ++i) {
        const auto& [table, staging] = m_staged[i];
        if (existing.contains(table.toLower())) {
            const QString old = QStringLiteral("rvl_replaced_") + QString::number(i);
            exec("DROP TABLE IF EXISTS " + SqlNames::quote(old).toUtf8());
            renames << SqlNames::quote(table) + QStringLiteral(" TO ") + SqlNames::quote(old);
            olds << old;
        }
        renames << SqlNames::quote(staging) + QStringLiteral(" TO ") + SqlNames::quote(table);
    }
    // One statement: either every table is replaced or none.
    exec(("RENAME TABLE " + renames.join(QStringLiteral(", "))).toUtf8());
    m_committed = true;
    for (const QString& old : olds) exec("DROP TABLE IF EXISTS " + SqlNames::quote(old).toUtf8());
    for (const auto& s : m_staged) lines << QStringLiteral("Restored table ") + s.first;
    m_staged.clear();
    return lines;
}
