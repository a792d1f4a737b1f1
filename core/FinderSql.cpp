#include "core/FinderSql.h"

#include "core/KevraDMU.h"

namespace FinderSql {

QString Literal(const QString& value)
{
    const QString escaped = EscapeSQLString(value);
    QString r;
    r.reserve(escaped.size() + 2);
    r += u'"';
    r += escaped;
    r += u'"';
    return r;
}

QString LikeText(const QString& text, bool keepPercent)
{
    const SqlDialect dialect = KevraDM ? KevraDM->Dialect() : SqlDialect::MySql;
    if (dialect != SqlDialect::MySql) return EscapeSQLString(text);
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (const QChar c : text) {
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
