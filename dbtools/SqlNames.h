#pragma once
// Table and column names that come from data (definition tables, archive entries) reach SQL
// only through these: quoted as identifiers, and checked where a name must be a plain one.
#include <QString>

namespace SqlNames {
// `name` with every backquote doubled.
QString quote(const QString& name);
// True for a name of letters, digits, "_" and "$" (at most 64 characters).
bool isPlain(const QString& name);

// A table name as a file name that can never leave its folder: letters, digits, "_" and "$"
// stay, every other character becomes "@" and its four hex digits (UTF-16), so "/", ".",
// "\" and NUL never appear. Any name the server allows round-trips. `caseApart`: capitals
// too become "@" codes, so the name holds no capital letter and stays apart from a table
// whose name differs only in case even on a file system that ignores case.
QString encodeFileName(const QString& table, bool caseApart = false);
// The table of an encoded name; "" when the text is not exactly what encodeFileName writes
// for a name the server could hold (empty, over 64 characters, a stray "@", ...), in either
// of its two forms.
QString decodeFileName(const QString& encoded);
}  // namespace SqlNames
