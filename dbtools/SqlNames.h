#pragma once
// Table and column names that come from data (definition tables, archive entries) reach SQL
// only through these: quoted as identifiers, and checked where a name must be a plain one.
#include <QString>

namespace SqlNames {
// `name` with every backquote doubled.
QString quote(const QString& name);
// True for a name of letters, digits, "_" and "$" (at most 64 characters): the only table
// names an archive may bring.
bool isPlain(const QString& name);
}  // namespace SqlNames
