// The SQL text helpers of the data module: dialect translation, literal escaping and the
// plain left-to-right replace. They need no connection, so they are kept apart from the
// request routines and take the protocol as an argument where it matters.
#include "core/KevraDMU.h"

#include <QRegularExpression>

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

// Double quotes become single quotes. On MySQL a double quote escaped by a backslash
// (EscapeSQLString's form of a typed double quote) is a character of a literal, not a
// delimiter, and stays, so the value keeps its double quote.
static QString swapQuotes(const QString& SQL, bool backslashEscapes)
{
    QString out = SQL;
    int backslashes = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('"') && !(backslashEscapes && (backslashes % 2) == 1)) out[i] = QLatin1Char('\'');
        backslashes = (c == QLatin1Char('\\')) ? backslashes + 1 : 0;
    }
    return out;
}

QString TranslateSQLFor(const QString& protocol, const QString& SQL)
{
    QString sql = swapQuotes(SQL, SqlDialectOf(protocol) == SqlDialect::MySql);
    sql = ReplaceStr(sql, QStringLiteral("^^"), QStringLiteral("\""));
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
    return sql;
}

SqlDialect SqlDialectOf(const QString& protocol)
{
    return protocol.startsWith(QLatin1String("mysql"), Qt::CaseInsensitive) ? SqlDialect::MySql : SqlDialect::Sqlite;
}

QString EscapeSQLStringFor(SqlDialect dialect, const QString& S)
{
    if (dialect == SqlDialect::MySql) {
        QString r = ReplaceStr(S, QStringLiteral("\\"), QStringLiteral("\\\\"));
        r = ReplaceStr(r, QStringLiteral("'"), QStringLiteral("\\'"));
        return ReplaceStr(r, QStringLiteral("\""), QStringLiteral("\\\""));
    }
    // Standard SQL has no backslash escapes: a quote is doubled. A double quote becomes the
    // "^^" mark, which the translation turns back into a double quote after it has turned the
    // literal's own double quotes into single ones.
    QString r = ReplaceStr(S, QStringLiteral("'"), QStringLiteral("''"));
    return ReplaceStr(r, QStringLiteral("\""), QStringLiteral("^^"));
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
    const QString t = SQL.trimmed().toUpper();
    for (const char* w : {"UPDATE", "DROP", "CREATE", "ALTER", "DELETE", "INSERT"})
        if (t.startsWith(QLatin1String(w))) return true;
    return false;
}
