/*
 * Builds double-quoted SQL literals and LIKE pattern literals from typed text for the data
 * module's dialect, MySQL when there is no module. Literal and AppendLiteral size the buffer for
 * the worst case, two characters per input character plus both quotes, let WriteLiteral fill it,
 * then cut it back to the end it returns.
 */
#include "core/FinderSql.h"

#include "core/KevraDMU.h"
#include "core/SqlEscape.h"

namespace FinderSql {

SqlDialect Dialect() { return KevraDM ? KevraDM->Dialect() : SqlDialect::MySql; }

QString Literal(const QString& value)
{
    QString r;
    r.reserve(2 * value.size() + 2);
    AppendLiteral(r, value, Dialect());
    return r;
}

void AppendLiteral(QString& out, QStringView value, SqlDialect dialect)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * value.size() + 2);
    QChar* const begin = out.data();
    out.truncate(WriteLiteral(begin + at, value, dialect) - begin);
}

QChar* WriteLiteral(QChar* out, QStringView value, SqlDialect dialect)
{
    *out++ = u'"';
    out = WriteEscapedSQLString(out, dialect, value);
    *out++ = u'"';
    return out;
}

QString LikeText(const QString& text, bool keepPercent)
{
    const SqlDialect dialect = Dialect();
    if (dialect != SqlDialect::MySql) return EscapeSQLString(text);
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (const QChar c : text) {
        // For MySQL, "10%_a" becomes 10\%\_a before the literal escaping; with keepPercent the %
        // stays a wildcard.
        if (c == u'\\' || c == u'_' || (c == u'%' && !keepPercent)) pattern += u'\\';
        pattern += c;
    }
    return EscapeSQLString(pattern);
}

QString Like(const QString& text, const QString& prefix, const QString& suffix, bool keepPercent)
{
    return QLatin1Char('"') + prefix + LikeText(text, keepPercent) + suffix + QLatin1Char('"');
}

}  // namespace FinderSql
