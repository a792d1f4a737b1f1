#pragma once
// Our dump of one table: the table's CREATE TABLE, its rows as INSERT statements and its
// triggers, streamed from the server row by row (a table is never held in memory).
//
//   -- Ravelle table dump: <the table's file name>
//   SET NAMES utf8mb4;
//   SET time_zone = '+00:00';
//   CREATE TABLE `name` (...);
//   SET NAMES binary;
//   INSERT INTO `name` VALUES (...),(...);
//   UPDATE `name` SET `c` = CONCAT(`c`, '...') WHERE `key` = ...;   (a large value, in pieces)
//   SET NAMES utf8mb4;
//   SET sql_mode = '...';
//   DELIMITER ;;
//   CREATE TRIGGER `t` BEFORE INSERT ON `name` FOR EACH ROW ...;;
//   DELIMITER ;
//   -- Ravelle dump complete
//
// Rows are read and written in the binary character set, so the bytes of every text and
// blob come back exactly as stored (TIS-620 or any other), written as escaped literals
// (about their own size, no line break inside a statement); bit and geometry values in hex,
// numbers as the server gives them, NULL as NULL. The session's time zone is UTC in the
// dump and in the restore, so TIMESTAMP values travel unchanged.
//
// A statement stays near kMaxStatementBytes, so it fits the packet limit of any server the
// backup may be restored on (old servers allow 4 MB): a row larger than that is inserted
// without its large values, which then follow in pieces of kPieceBytes appended by the
// row's key (its primary key, or a unique key of NOT NULL columns). A table without such a
// key keeps such a row in one statement.
//
// Triggers are written without their definer: the restore makes them as the account that
// restores.
#include "dbtools/ToolProgress.h"

#include <QString>

class Connection;

namespace TableDump {
// Writes `table` of the connection's database to `path`, a file that must not exist yet
// (nothing is followed or replaced); returns the number of rows. Throws on any failure (the
// file is then incomplete and must not be used).
qint64 DumpTable(Connection& connection, const QString& table, const QString& path, const ToolProgress& progress = {});
// Writes the definition of `view` to `path` (a new file), as its CREATE VIEW.
void DumpView(Connection& connection, const QString& view, const QString& path);
// The largest INSERT statement the dump writes, in bytes (one row may make it longer).
constexpr int kMaxStatementBytes = 1 << 20;
// Rows longer than kMaxStatementBytes send their values over kBigValueBytes in pieces of
// kPieceBytes (before escaping).
constexpr int kBigValueBytes = 64 << 10;
constexpr int kPieceBytes = 1 << 20;
}  // namespace TableDump
