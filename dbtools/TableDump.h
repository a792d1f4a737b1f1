#pragma once
// Our dump of one table: the table's CREATE TABLE and its rows as INSERT statements, one
// statement a line, streamed from the server row by row (a table is never held in memory).
//
//   -- Ravelle table dump: `name`
//   SET NAMES utf8mb4;
//   CREATE TABLE `name` (...);
//   SET NAMES binary;
//   INSERT INTO `name` VALUES (...),(...);
//   -- Ravelle dump complete
//
// Rows are read and written in the binary character set, so the bytes of every text
// column come back exactly as stored (TIS-620 or any other); binary strings and blobs are
// written in hex, texts as escaped literals (no line break inside a statement), numbers as
// the server gives them, NULL as NULL. The session's time zone is UTC in the dump and in
// the restore, so TIMESTAMP values travel unchanged.
#include "dbtools/ToolProgress.h"

#include <QString>

class Connection;

namespace TableDump {
// Writes `table` of the connection's database to `path`; returns the number of rows.
// Throws on any failure (the file is then incomplete and must not be used).
qint64 DumpTable(Connection& connection, const QString& table, const QString& path, const ToolProgress& progress = {});
// The largest INSERT statement the dump writes, in bytes.
constexpr int kMaxStatementBytes = 1 << 20;
}  // namespace TableDump
