#pragma once
// Typed text as literals of the finders' SQL texts. The texts go through the data module's
// dialect translation, so literals are written between double quotes.
#include <QString>

enum class SqlDialect;

namespace FinderSql {

// The dialect the literals are written for: the main connection's (MySQL without one).
SqlDialect Dialect();

// The value as a double-quoted, escaped literal: "value".
QString Literal(const QString& value);
// The same literal appended to `out`, for SQL built in one string.
void AppendLiteral(QString& out, QStringView value, SqlDialect dialect);
// The same literal written at `out`, which must have room for 2 * value.size() + 2
// characters; returns the end of what it wrote.
QChar* WriteLiteral(QChar* out, QStringView value, SqlDialect dialect);
// The typed text escaped for use inside a LIKE pattern literal: quotes and backslashes
// escaped, and "_" (and "%" unless `keepPercent`) matched as themselves rather than as
// wildcards. Only the MySQL dialect has LIKE's backslash escape; other dialects get the
// text escaped as a plain literal.
QString LikeText(const QString& text, bool keepPercent = false);
// A complete LIKE pattern literal: "prefix" + text + "suffix", e.g. Like(t, "%", "%").
QString Like(const QString& text, const QString& prefix, const QString& suffix, bool keepPercent = false);

}  // namespace FinderSql
