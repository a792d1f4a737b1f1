#pragma once
// Applies a delta to one table, one row at a time, by generated statements:
//   INSERT  the written fields with a value (NULLs left to the column default)
//   UPDATE  SET the changed fields WHERE the where-fields equal their old values
//   DELETE  WHERE the where-fields equal their old values
// The table is the first table of the apply SELECT. Written fields are those whose origin
// is that table (fields of other tables of a join are left out; fields with no origin are
// matched by name against the table's columns). Where-fields: the key columns (primary key
// from the metadata unless set) in KeyOnly mode; every written field except blobs, texts
// and single-precision floats in AllColumns mode, compared NULL-safely (MySQL "<=>",
// SQLite "IS").
//
// A row fails when its statement raises an error or when an UPDATE/DELETE touches no row
// (found rows: with CLIENT_FOUND_ROWS an UPDATE that changes nothing still counts). A
// failure never stops the apply; apply() returns the number of failed rows.
#include "platform/data/Connection.h"
#include "platform/data/Delta.h"
#include "platform/data/SqlAnalyzer.h"

#include <functional>

class Resolver {
public:
    enum class WhereMode { KeyOnly, AllColumns };

    explicit Resolver(Connection& connection);

    // The table from the apply SELECT ("select * from t limit 0", a join, ...).
    // Throws DataError when the text names no table.
    void setApplySql(const QString& selectSql);
    void setTable(const TableName& table);
    const TableName& table() const { return m_table; }

    void setWhereMode(WhereMode mode) { m_whereMode = mode; }
    WhereMode whereMode() const { return m_whereMode; }
    // Key columns for KeyOnly; default: the table's primary key from the metadata.
    void setKeyColumns(const QStringList& columns)
    {
        m_keyColumns = columns;
        m_keysSet = true;
    }
    QStringList keyColumns();

    // Called before each row. Return true when the hook applied (or deliberately skipped)
    // the row itself; the resolver then sends nothing for it. Exceptions from the hook count
    // as a failure of the row.
    std::function<bool(const Delta& delta, const DeltaRow& row, UpdateKind kind)> beforeRow;
    // Called for each failed row with the error text (server message, or "Record not found
    // or changed by another user" for a zero-row UPDATE/DELETE).
    std::function<void(const Delta& delta, const DeltaRow& row, UpdateKind kind, const DataError& error)> onFailure;

    // Applies every row; returns the failure count (0 = all applied).
    int apply(const Delta& delta);
    // Rows that failed in the last apply (positions in delta.rows).
    const QList<int>& failedRows() const { return m_failed; }
    // Builds the statement for one row (exposed for the trace and tests); empty when there
    // is nothing to write (a modify with no changed written field).
    QString statementFor(const Delta& delta, const DeltaRow& row);

private:
    struct Plan {
        QList<int> fieldIdx;  // written fields (delta positions)
        QStringList columns;  // their column names in the table
        QList<int> whereIdx;  // where fields (delta positions), same order as whereCols
        QStringList whereCols;
        QString error;  // why a modify/delete cannot be located (no key)
    };
    void preparePlan(const Delta& delta);

    Connection& m_conn;
    TableName m_table;
    WhereMode m_whereMode = WhereMode::KeyOnly;
    QStringList m_keyColumns;
    bool m_keysSet = false;
    bool m_keysLoaded = false;
    QList<int> m_failed;
    Plan m_plan;
    const Delta* m_planFor = nullptr;
    bool m_applying = false;
};
