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
//
// On MariaDB, without a beforeRow hook, an apply is one transaction (unless the connection
// is already in one) and its statements go many to a round trip; a failing statement
// fails its row only and the others still apply. With a hook (which may write rows
// itself) or on SQLite, rows go one at a time in autocommit as the hook expects. Runs of
// modifies by a one-column key that change the same columns go as one UPDATE with CASE,
// several runs to a round trip, each under a savepoint of its own; a run stands only when
// it found every row, else it is undone (with the runs sent after it, which go again) and
// its rows go one by one, so the failed-row rules are the same.
//
// Values travel bound to their statement: small ones as escaped literals (many statements
// to a round trip), long ones (blobs, long texts) as parameters of a prepared statement, so
// a value costs its own size on the wire. A value larger than the server's packet limit
// fails its row before anything is sent, naming the field and the limit.
//
// Failures are named by their cause: a duplicate key, a value too long for its column (the
// field and its size), a lock wait time-out (the table, and the other session's user and
// computer where the server tells them), a deadlock, a lost connection, or a row not found
// or changed. A lock wait time-out or a lost connection stops the apply at once: its own
// transaction is rolled back and every row fails with that message, so a save never waits
// once per row and the caller keeps every change for a retry.
#include "platform/data/Connection.h"
#include "platform/data/DataErrorCause.h"
#include "platform/data/Delta.h"
#include "platform/data/SqlAnalyzer.h"

#include <QHash>
#include <functional>
#include <vector>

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
    // The AUTO_INCREMENT key the server gave each inserted row of the last apply that it
    // answered for (positions in delta.rows), whether or not the apply was then kept: after
    // a lost COMMIT reply they tell which rows to look for.
    const QHash<int, qint64>& generatedKeys() const { return m_generated; }
    // Builds the statement for one row (exposed for the trace and tests); empty when there
    // is nothing to write (a modify with no changed written field).
    QString statementFor(const Delta& delta, const DeltaRow& row);
    // The same as a statement with "?" placeholders and its values; empty sql when there is
    // nothing to write. Throws DataError for a value larger than the server accepts.
    struct Statement {
        QString sql;          // with "?" for the values
        QStringList pieces;   // the text around the placeholders
        QVariantList values;
        bool hasLong = false;  // a value that goes to the server as a bound parameter
    };
    Statement boundStatementFor(const Delta& delta, const DeltaRow& row);
    // The statement with its values pasted in as literals (small values; the trace).
    QString text(const Statement& statement) const;
    // Runs a statement of boundStatementFor; returns the affected (found) rows.
    qint64 execute(const Statement& statement);
    // The error of a failed row named by its cause (see above); other errors unchanged.
    DatabaseError explain(const DataError& error);  // code 0 for an error not the server's
    // True for a failure that a second attempt cannot mend: the server refused the row for
    // a cause of its own (duplicate key, too long, lock, deadlock, lost connection).
    static bool isFinal(const DataError& error);

private:
    struct Plan {
        QList<int> fieldIdx;  // written fields (delta positions)
        QStringList columns;  // their column names in the table
        QList<int> whereIdx;  // where fields (delta positions), same order as whereCols
        QStringList whereCols;
        QString error;  // why a modify/delete cannot be located (no key)
        // The same names quoted for the statements, once per apply rather than per row.
        QString quotedTable;
        QStringList quotedColumns;  // per written field
        QStringList quotedWhere;    // per where field
        QList<int> wherePos;        // each where field's position among the written fields
    };
    void preparePlan(const Delta& delta);
    bool buildStatement(const Delta& delta, const DeltaRow& row, Statement& out, bool withText);
    QString lockHolders();
    struct Group {
        qsizetype first = 0;  // first item and count of a run of modifies sent as one UPDATE
        qsizetype count = 0;
        QString sql;      // made by groupSql when first wanted
        QList<int> cols;  // the changed columns (positions in the plan)
    };
    // `rowOf`: each item's row in the delta; `isLong`: whether it has a value that goes as
    // a bound parameter.
    QList<Group> groupModifies(const Delta& delta, const std::vector<int>& rowOf, const std::vector<bool>& isLong);
    // Makes the run's UPDATE text once.
    void groupSql(const Delta& delta, Group& group, const std::vector<int>& rowOf);
    int applyRowByRow(const Delta& delta);
    int applyBatched(const Delta& delta);
    static QString notFoundMessage() { return QStringLiteral("Record not found or changed by another user"); }
    // Statements (rows, for runs of one UPDATE) and characters of one round trip, and how
    // often an apply starts its transaction again after a failure ended it (a deadlock).
    static constexpr int kBatchRows = 1000;
    static constexpr qsizetype kBatchChars = 1 << 20;
    static constexpr int kMaxRestarts = 2;
    // Rows of one multi-row UPDATE: the server looks each row's new value up in the CASE one
    // WHEN after another, so a run costs it the square of its length; short runs, many to a
    // round trip, keep that small without more round trips.
    static constexpr qsizetype kGroupRows = 50;

    Connection& m_conn;
    TableName m_table;
    WhereMode m_whereMode = WhereMode::KeyOnly;
    QStringList m_keyColumns;
    bool m_keysSet = false;
    bool m_keysLoaded = false;
    QList<int> m_failed;
    QHash<int, qint64> m_generated;
    int m_currentRow = -1;  // the delta row execute() runs a statement for
    QList<ColumnInfo> m_columns;  // of the table, read with the plan
    qint64 m_maxPacket = 0;
    Plan m_plan;
    const Delta* m_planFor = nullptr;
    bool m_applying = false;
};
