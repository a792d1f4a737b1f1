#pragma once
// Loads table dumps into a database without putting anything at risk: every table of the
// dumps is loaded into a new staging table, and only when every file loaded completely are
// they swapped in, all together, by one RENAME TABLE. A failure or a cancel drops the
// staging tables and leaves the database as it was.
//
// A dump is data, never commands. Dumps are read as bytes (TIS-620 and binary values stay
// exact), split into statements at the delimiter that ends one (outside quotes and
// comments, "DELIMITER" lines honoured), and each statement is read by a tokenizer
// (SqlLexer) and run only when it is one of the forms a table dump holds:
//   SET NAMES <charset>                              run (binary, utf8*, latin1, tis620, ascii:
//                                                    the sets in which a quote byte is a quote)
//   other SET of names and literals                  skipped (the restore's session is its own)
//   DROP TABLE [IF EXISTS] <t>, LOCK/UNLOCK TABLES,
//   ALTER TABLE <t> DISABLE|ENABLE KEYS              skipped
//   USE <db>, CREATE DATABASE ...                    skipped among the first ten statements run
//                                                    (a dump of another database restores
//                                                    into the connected one), refused later
//   CREATE TABLE <t> (<columns, keys>) <options>     run on the staging table; no query, no
//                                                    variable, no other database, no function
//                                                    but column types and pure functions; only
//                                                    engine, character set, collation,
//                                                    comment, row format, counters and the
//                                                    engines' own numeric options
//   INSERT INTO <t> [(<columns>)] VALUES (<literals>), ...    run on the staging table
//   UPDATE <t> SET <c> = CONCAT(<c>, <literal>) WHERE <key> = <literal> [AND ...]
//                                                    run on the staging table (a large value
//                                                    sent in pieces)
//   CREATE [DEFINER=...] TRIGGER <n> BEFORE|AFTER <event> ON <t> FOR EACH ROW <body>
//                                                    made after the swap, without the
//                                                    definer; a body that names another
//                                                    database, reads files, sleeps or changes
//                                                    rights or structure is refused
// <t> is the entry's own table (any table of the dump for a zip backup's full dump).
// Anything else refuses the dump with the file, the statement's line and the reason,
// before it is run. A statement longer than the server's packet limit is refused while it
// is read, so memory stays bounded.
//
// Staging tables are named for the run ("rvl_restore_<run>_<n>") and the run holds a
// server lock of that name: a later restore drops the staging tables of runs that no longer
// hold theirs (a killed restore) and leaves those of a restore still running alone. They are
// created on a few connections of their own while the rows load on the restore's connection;
// a table's rows wait for its CREATE, and the swap waits for them all.
#include "dbtools/ToolProgress.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class Connection;
class SqlLexer;
struct SqlToken;

struct RestoreRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DumpRestore {
public:
    // `progress` is asked for Cancel while a statement runs: the statement is then killed on
    // the server and ToolCancelled thrown.
    explicit DumpRestore(Connection& connection, const ToolProgress& progress = {});
    ~DumpRestore();  // drops staging tables that were not swapped in

    // Starts one dump file. `table` is the only table it may hold ("" for a full dump of
    // several tables, as a zip backup's "kev.sql").
    void beginFile(const QString& fileName, const QString& table);
    void feed(const char* data, qint64 size);
    // Ends the file: a statement left open refuses it.
    void endFile();
    // The same in two halves, for a reader that splits the dump on a thread of its own
    // (Splitter) while the statements run here: one statement, and the file's end once its
    // splitter has finished.
    void runStatement(const QByteArray& statement, qint64 line);
    void finishFile();
    // Swaps every staged table in at once, drops the tables they replaced, then makes the
    // dumps' triggers.
    QStringList commit();
    // Drops the staging tables.
    void discard();

    qint64 statementsRun() const { return m_statements; }
    qint64 linesRead() const { return m_split.line - 1; }
    // The longest statement accepted (the server's max_allowed_packet).
    qint64 packetLimit() const { return m_limit; }
    // The staging and replaced-table prefixes: such tables are never backed up.
    static bool isWorkTable(const QString& name);
    // Splits text into statements as the restore does (tests).
    static QList<QByteArray> splitStatements(const QByteArray& text);

    // Cuts a dump into statements at the delimiter that ends one, outside quotes and comments.
    struct Splitter {
        QByteArray current;
        QByteArray carry;  // the start of a line that may be "DELIMITER", held for the next piece
        QByteArray delimiter = ";";
        int matched = 0;  // bytes of the delimiter seen so far
        char quote = 0;   // ', " or ` while inside one
        bool escape = false;
        bool lineComment = false;
        bool blockComment = false;
        bool afterSlashStar = false;  // "/*" seen, its kind decided by the next byte
        bool dash = false;            // "--" seen, a comment when a blank follows
        int condDepth = 0;            // inside /*! ... */
        char prev = 0;
        bool started = false;
        qint64 line = 1, statementLine = 1;
        qint64 limit = 0;
        // Calls sink(statement, line) for each complete statement; throws RestoreRefused for
        // one over `limit` bytes (0: no limit) as soon as it is that long.
        template <class F>
        void feed(const char* p, qint64 n, F&& sink);
        void feedTo(const char* p, qint64 n, const std::function<void(const QByteArray&, qint64)>& sink);
        // Throws RestoreRefused when the dump ends inside a statement.
        void finish(const QString& file);
        qint64 lines() const { return line - 1; }
    };

    class StagingMaker;

private:
    struct Trigger {
        QString name;
        QByteArray sql, names, sqlMode;
    };
    void exec(const QByteArray& sql, bool cancellable = true);
    void dropLeftovers();
    void dropTables(const QStringList& tables);
    // Waits for the staging table's CREATE (every one when `staging` is empty).
    void waitForStaging(const QString& staging = {});
    QString stagingOf(const QString& table) const;
    QString tableName(SqlLexer& lx, const QByteArray& st, SqlToken* token);

    Connection& m_conn;
    ToolProgress m_progress;
    Splitter m_split;
    QString m_file, m_table, m_run;
    QByteArray m_names = "binary", m_sqlMode;
    QList<std::pair<QString, QString>> m_staged;  // (table, staging table), in order
    QList<Trigger> m_triggers;
    qint64 m_statements = 0, m_fileStatements = 0, m_limit = 0;
    bool m_committed = false;
    std::unique_ptr<StagingMaker> m_maker;
};
