#pragma once
// Small SQL text analysis the data layer needs: the first table of a SELECT's FROM
// clause (the table a delta goes to) and splitting of statement lists.
#include <QString>
#include <QStringList>

struct TableName {
    QString catalog;  // "a" of a.b.c (rarely used)
    QString schema;   // database of db.table
    QString table;
    bool isEmpty() const { return table.isEmpty(); }
    // "schema.table" (with catalog when present), unquoted.
    QString qualified() const;
};

namespace SqlAnalyzer {
// First table of the first FROM clause (back quotes, double quotes and brackets removed);
// empty when the text has none. Comments and string literals are skipped.
TableName firstTable(const QString& sql);
// Statements of a script separated by ";" outside quotes and comments, trimmed, empty ones
// dropped.
QStringList splitStatements(const QString& sql);
}  // namespace SqlAnalyzer
