#pragma once
// The escaping of a value inside a literal of the data module's SQL texts, written through a
// pointer for SQL built in one buffer. AppendEscapedSQLString (KevraDMU.h) is the same rule
// for a QString.
#include <QChar>
#include <QStringView>

enum class SqlDialect;

// Writes `S` escaped for the dialect at `out`, which must have room for 2 * S.size()
// characters (no character takes more than two), and returns the end of what it wrote.
QChar* WriteEscapedSQLString(QChar* out, SqlDialect dialect, QStringView S);
