// The SQL text helpers of the data module: dialect translation, literal escaping and the
// plain left-to-right replace. They need no connection, so they are kept apart from the
// request routines and take the protocol as an argument where it matters.
#include "core/KevraDMU.h"
#include "core/SqlEscape.h"

#include <QRegularExpression>
#include <QtAlgorithms>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One pass of the concat rewrite: the first "concat(" ... ")" becomes
// cast((a<sep>b<sep>...) as varchar(250)) everywhere that exact piece occurs.
// Returns false when nothing could be rewritten (no "concat", or no ")" after it).
bool concatPass(QString& sql, const QString& sep)
{
    const qsizetype at = sql.indexOf(QLatin1String("concat"));
    if (at < 0) return false;
    const QString from = sql.mid(at);
    const qsizetype close = from.indexOf(QLatin1Char(')'));
    if (close < 0) return false;
    const QString piece = from.left(close + 1);
    if (piece.size() < 8) return false;
    QString inner = piece.mid(7);
    inner.chop(1);
    inner = ReplaceStr(inner, QStringLiteral(","), sep);
    const QString cast = QStringLiteral("cast((") + inner + QStringLiteral(") as varchar(250))");
    const QString before = sql;
    sql = ReplaceStr(sql, piece, cast);
    return sql != before;
}

void concatRewrite(QString& sql, const QString& sep)
{
    if (!sql.contains(QLatin1String("select")) || !sql.contains(QLatin1String("concat"))) return;
    // Each pass removes one distinct concat piece; a pass that changes nothing ends the loop
    // (a "concat" with no closing bracket after it stays as written).
    while (sql.contains(QLatin1String("concat")))
        if (!concatPass(sql, sep)) break;
}

// "select ... limit n" -> "select <word> n ...": the TOP rewrite of the Microsoft server and the
// FIRST rewrite of InterBase/Firebird.
void leadingLimitRewrite(QString& sql, const QString& word)
{
    if (!sql.contains(QLatin1String("select ")) || !sql.contains(QLatin1String("limit "))) return;
    const qsizetype at = sql.indexOf(QLatin1String("limit "));
    QString tail = sql.mid(at);
    QString rest = sql.left(at);
    rest.remove(0, 7);
    tail = ReplaceStr(tail, QStringLiteral("limit"), word);
    sql = QStringLiteral("select ") + tail + QLatin1Char(' ') + rest;
}

// "select ... [where ...] [order by ...] limit n" -> "select ... WHERE|AND ROWNUM<=n order by ...".
void rownumRewrite(QString& sql)
{
    const QString lower = sql.toLower();
    if (!lower.contains(QLatin1String("select ")) || !lower.contains(QLatin1String(" limit "))) return;
    const bool hadWhere = sql.toUpper().contains(QLatin1String("WHERE "));
    const qsizetype at = lower.indexOf(QLatin1String("limit "));
    QString tail = sql.mid(at);
    QString rest = sql.left(at);
    rest.remove(0, 7);
    tail = ReplaceStr(tail, QStringLiteral("limit"), QStringLiteral(" "));
    tail = ReplaceStr(tail, QStringLiteral("LIMIT"), QStringLiteral(" "));
    const QString number = tail.trimmed();
    QString order;
    static const QRegularExpression orderBy(QStringLiteral("ORDER\\s+BY "), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = orderBy.match(rest);
    if (m.hasMatch()) {
        order = rest.mid(m.capturedStart());
        rest.truncate(m.capturedStart());
    }
    sql = QStringLiteral("select ") + rest +
          (hadWhere ? QStringLiteral(" AND ROWNUM<=") : QStringLiteral(" WHERE ROWNUM<=")) + number + QLatin1Char(' ') +
          order;
}

}  // namespace

QString ReplaceStr(const QString& S, const QString& OldPattern, const QString& NewPattern)
{
    if (OldPattern.isEmpty()) return S;
    QString out;
    out.reserve(S.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(OldPattern, from, Qt::CaseSensitive);
        if (at < 0) break;
        out.append(QStringView(S).mid(from, at - from));
        out.append(NewPattern);
        from = at + OldPattern.size();
    }
    out.append(QStringView(S).mid(from));
    return out;
}

namespace {

// Marks the next character as typed text in the standard-dialect escape: the translation
// writes it as it stands, so no rewrite and no "^^" mark can act on it. A private-use
// character: SQL written by hand never holds it, and a typed one is itself marked.
constexpr char16_t kTypedMark = 0xE000;
// Stand-ins for literals and comments while the rewrites run (never typed: private use).
constexpr char16_t kHoleOpen = 0xE001;
constexpr char16_t kHoleClose = 0xE002;

// MySQL: double quotes become single quotes and "^^" a double quote, outside and inside
// literals alike; a character escaped by a backslash (EscapeSQLString's form of a typed
// quote, backslash or caret) is part of a literal and passes unchanged.
QString translateMySql(const QString& SQL)
{
    // Written through a pointer: every request passes here, and a call per character costs
    // that shows in every keystroke search. Runs of plain characters are copied whole.
    const qsizetype n = SQL.size();
    QString out(n, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(SQL.constData());
    const char16_t* const endIn = in + n;
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    while (in < endIn) {
#ifdef __SSE2__
        // Eight characters at a time up to the next backslash or caret, double quotes made
        // single on the way (a statement's literals are written double-quoted, so stopping
        // at each quote would cost two stops a literal); the output is never longer than the
        // input, so the eight always fit.
        while (endIn - in >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i hit =
                _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\\')), _mm_cmpeq_epi16(v, _mm_set1_epi16(u'^')));
            const __m128i quote = _mm_cmpeq_epi16(v, _mm_set1_epi16(u'"'));
            // '"' ^ ('"' ^ '\'') is '\'': the quotes flipped to single ones, nothing else touched.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_xor_si128(v, _mm_and_si128(quote, _mm_set1_epi16(u'"' ^ u'\''))));
            const int mask = _mm_movemask_epi8(hit);
            if (mask) {
                const int plain = qCountTrailingZeroBits(unsigned(mask)) / 2;
                in += plain;
                o += plain;
                break;
            }
            in += 8;
            o += 8;
        }
#endif
        const char16_t* run = in;
        while (in < endIn && *in != u'\\' && *in != u'"' && *in != u'^') ++in;
        std::memcpy(o, run, size_t(in - run) * sizeof(char16_t));
        o += in - run;
        if (in == endIn) break;
        const char16_t c = *in++;
        if (c == u'\\' && in < endIn) {
            *o++ = c;
            *o++ = *in++;
        } else if (c == u'"') {
            *o++ = u'\'';
        } else if (c == u'^' && in < endIn && *in == u'^') {
            *o++ = u'"';
            ++in;
        } else {
            *o++ = c;
        }
    }
    out.truncate(o - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

// The body of a literal of the standard dialects, written single-quoted: "^^" is a double
// quote, marked characters stand as typed, and a single quote is doubled unless it already is.
QString literalBody(QStringView body, QChar delimiter)
{
    QString out;
    out.reserve(body.size() + 2);
    const qsizetype n = body.size();
    auto put = [&out](QChar c) {
        out += c;
        if (c == u'\'') out += c;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = body.at(i);
        if (c == kTypedMark && i + 1 < n) {
            put(body.at(++i));
        } else if (c == u'^' && i + 1 < n && body.at(i + 1) == u'^') {
            out += u'"';
            ++i;
        } else if (c == u'\'' && i + 1 < n && body.at(i + 1) == u'\'') {
            out += QStringLiteral("''");
            ++i;
        } else if (c == delimiter && delimiter == u'"') {
            out += QStringLiteral("''");  // a doubled double quote, as the quote swap always read it
            ++i;
        } else {
            put(c);
        }
    }
    return out;
}

// The standard dialects: literals (either quote) and comments are taken out first, so the
// rewrites act only on the SQL around them; "^^" outside literals becomes a double quote.
// Literals come back single-quoted with the same value.
struct Holes {
    QString code;
    QStringList parts;
};

Holes takeOutLiterals(const QString& SQL)
{
    Holes h;
    h.code.reserve(SQL.size());
    const qsizetype n = SQL.size();
    auto hole = [&h](const QString& part) {
        h.code += QChar(kHoleOpen) + QString::number(h.parts.size()) + QChar(kHoleClose);
        h.parts.append(part);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = SQL.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = SQL.at(j);
                if (d == kTypedMark) {
                    j += 2;
                    continue;
                }
                if (d == c) {
                    if (j + 1 < n && SQL.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            j = qMin(j, n);
            const QString body = literalBody(QStringView(SQL).mid(i + 1, j - i - 1), c);
            hole(QLatin1Char('\'') + body + (closed ? QStringLiteral("'") : QString()));
            i = closed ? j + 1 : n;
            continue;
        }
        if ((c == u'-' && i + 1 < n && SQL.at(i + 1) == u'-') || (c == u'/' && i + 1 < n && SQL.at(i + 1) == u'*')) {
            qsizetype end;
            if (c == u'-') {
                end = SQL.indexOf(QLatin1Char('\n'), i);
                end = end < 0 ? n : end;
            } else {
                end = SQL.indexOf(QLatin1String("*/"), i + 2);
                end = end < 0 ? n : end + 2;
            }
            hole(SQL.mid(i, end - i));
            i = end;
            continue;
        }
        if (c == kTypedMark && i + 1 < n) {
            h.code += SQL.at(i + 1);
            i += 2;
            continue;
        }
        h.code += c;
        ++i;
    }
    h.code = ReplaceStr(h.code, QStringLiteral("^^"), QStringLiteral("\""));
    return h;
}

QString putBackLiterals(const QString& code, const QStringList& parts)
{
    QString out;
    out.reserve(code.size() + 16 * parts.size());
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (code.at(i) != kHoleOpen) {
            out += code.at(i);
            continue;
        }
        const qsizetype close = code.indexOf(QChar(kHoleClose), i + 1);
        const int k = close < 0 ? -1 : QStringView(code).mid(i + 1, close - i - 1).toInt();
        if (k < 0 || k >= parts.size()) {
            out += code.at(i);
            continue;
        }
        out += parts[k];
        i = close;
    }
    return out;
}

}  // namespace

QString TranslateSQLFor(const QString& protocol, const QString& SQL)
{
    if (SqlDialectOf(protocol) == SqlDialect::MySql) return translateMySql(SQL);
    Holes h = takeOutLiterals(SQL);
    QString& sql = h.code;
    const QString bar = QStringLiteral("||");
    if (protocol == QLatin1String("postgresql-7.4")) {
        concatRewrite(sql, bar);
    } else if (protocol == QLatin1String("mssql") || protocol == QLatin1String("ado")) {
        concatRewrite(sql, QStringLiteral("+"));
        if (sql.contains(QLatin1String("limit "))) leadingLimitRewrite(sql, QStringLiteral("top"));
    } else if (protocol == QLatin1String("sqlite-3")) {
        concatRewrite(sql, bar);
        sql = ReplaceStr(sql, QStringLiteral("rtrim("), QStringLiteral("("));
        sql = ReplaceStr(sql, QStringLiteral("substring("), QStringLiteral("substr("));
    } else if (protocol == QLatin1String("oracle-9i")) {
        concatRewrite(sql, bar);
        sql = ReplaceStr(sql, QStringLiteral("substring("), QStringLiteral("substr("));
        if (sql.contains(QLatin1String("limit "))) rownumRewrite(sql);
    } else if (protocol == QLatin1String("interbase-6") || protocol == QLatin1String("firebird-1.5")) {
        concatRewrite(sql, bar);
        if (sql.contains(QLatin1String("limit "))) leadingLimitRewrite(sql, QStringLiteral("first"));
        sql = ReplaceStr(sql, QStringLiteral("rtrim("), QStringLiteral("("));
    }
    return putBackLiterals(sql, h.parts);
}

SqlDialect SqlDialectOf(const QString& protocol)
{
    // Asked for every escaped value: compared by hand, without the general case folding.
    static constexpr char16_t kMySql[] = u"mysql";
    if (protocol.size() < 5) return SqlDialect::Sqlite;
    for (int i = 0; i < 5; ++i) {
        const char16_t c = protocol[i].unicode();
        if ((c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != kMySql[i]) return SqlDialect::Sqlite;
    }
    return SqlDialect::MySql;
}

QString EscapeSQLStringFor(SqlDialect dialect, const QString& S)
{
    QString r;
    AppendEscapedSQLString(r, dialect, S);
    return r;
}

QChar* WriteEscapedSQLString(QChar* o, SqlDialect dialect, QStringView S)
{
    if (dialect == SqlDialect::MySql) {
        // A backslash keeps the next character as typed: quotes cannot end the literal and
        // a caret never forms the translation's "^^" mark (MySQL reads "\^" as "^").
        for (const QChar c : S) {
            if (c == u'\\' || c == u'\'' || c == u'"' || c == u'^') *o++ = u'\\';
            *o++ = c;
        }
        return o;
    }
    // Standard SQL has no backslash escapes: a single quote is doubled, and double quotes
    // and carets carry the translation's mark, which writes them as typed.
    for (const QChar c : S) {
        if (c == u'\'')
            *o++ = u'\'';
        else if (c == u'"' || c == u'^' || c == kTypedMark)
            *o++ = QChar(kTypedMark);
        *o++ = c;
    }
    return o;
}

void AppendEscapedSQLString(QString& out, SqlDialect dialect, QStringView S)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * S.size());
    QChar* const begin = out.data();
    out.truncate(WriteEscapedSQLString(begin + at, dialect, S) - begin);
}

QString EscapeLikePattern(const QString& S)
{
    QString r;
    r.reserve(S.size() + 4);
    for (const QChar c : S) {
        if (c == u'!' || c == u'%' || c == u'_') r += u'!';
        r += c;
    }
    return r;
}

QString SqlQuotedLiteral(SqlDialect dialect, const QString& S)
{
    if (dialect == SqlDialect::MySql) {
        QString r = ReplaceStr(S, QStringLiteral("\\"), QStringLiteral("\\\\"));
        return QLatin1Char('\'') + ReplaceStr(r, QStringLiteral("'"), QStringLiteral("\\'")) + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + ReplaceStr(S, QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
}

bool IsSQLStatement(const QString& SQL)
{
    // Only the first word counts: no copy or case change of the whole statement.
    const QStringView t = QStringView(SQL).trimmed();
    // Asked for every request: most are SELECTs, whose first letter starts none of the words.
    switch (t.isEmpty() ? 0 : t.front().unicode() | 0x20) {
    case u'u':
    case u'd':
    case u'c':
    case u'a':
    case u'i':
        break;
    default:
        return false;
    }
    for (const char* w : {"UPDATE", "DROP", "CREATE", "ALTER", "DELETE", "INSERT"})
        if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive)) return true;
    return false;
}
