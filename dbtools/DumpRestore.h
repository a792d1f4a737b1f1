#pragma once
// Loads table dumps into a database without putting anything at risk: every table of the
// dumps is loaded into a new staging table, and only when every file loaded completely are
// they swapped in, all together, by one RENAME TABLE. A failure or a cancel drops the
// staging tables and leaves the database as it was. A table the dumps hold no row of whose
// live table is already what it would be (the server's own definition of both the same, no
// row, no trigger; looked at again just before the swap) is left in place.
//
// A dump is data, never commands, and the server never receives its bytes. Dumps are read
// as bytes (TIS-620 and binary values stay exact), split into statements at the delimiter
// that ends one (outside quotes and comments, "DELIMITER" lines honoured), and each
// statement is read by a tokenizer (SqlLexer) and accepted only when it is one of the forms
// a table dump holds:
//   SET NAMES <charset>, SET sql_mode = ...,         read, never run: they tell how the rest
//   SET TIME_ZONE = ...                              of the dump is to be read (its quoting,
//                                                    the character set of its texts, the zone
//                                                    of its TIMESTAMPs); the character sets
//                                                    are those in which a quote byte is
//                                                    always a quote
//   other SET of names and literals                  skipped (the restore's session is its own)
//   DROP TABLE [IF EXISTS] <t>, LOCK/UNLOCK TABLES,
//   ALTER TABLE <t> DISABLE|ENABLE KEYS              skipped
//   USE <db>, CREATE DATABASE ...                    skipped among the first ten statements
//                                                    (a dump of another database restores
//                                                    into the connected one), refused later
//   CREATE TABLE <t> (<columns, keys>) <options>     made as the staging table; no query, no
//                                                    variable, no other database, no function
//                                                    but column types and pure functions; only
//                                                    engine, character set, collation,
//                                                    comment, row format, counters and the
//                                                    engines' own numeric options
//   INSERT INTO <t> [(<columns>)] VALUES (<literals>), ...    into the staging table
//   UPDATE <t> SET <c> = CONCAT(<c>, <literal>) WHERE <key> = <literal> [AND ...]
//                                                    into the staging table (a large value
//                                                    sent in pieces)
//   CREATE [DEFINER=...] TRIGGER <n> BEFORE|AFTER <event> ON <t> FOR EACH ROW <body>
//                                                    made after the swap, without the
//                                                    definer; a body that reads files, waits
//                                                    or changes rights, structure or the
//                                                    server (any server variable) refuses
//                                                    the dump
//   CREATE [ALGORITHM=..] [DEFINER=..] [SQL SECURITY ..] VIEW <t> AS <query>
//                                                    made after the triggers, SQL SECURITY
//                                                    INVOKER, without the definer
//   CREATE/DROP FUNCTION, PROCEDURE, EVENT; DROP VIEW; ALTER DATABASE
//                                                    skipped (routines and events are named
//                                                    as left out)
// <t> is the entry's own table (any table of the dump for a zip backup's full dump).
// Anything else refuses the dump with the file, the statement's line and the reason.
//
// What the server receives is written by the restore from the tokens it accepted (names
// quoted anew, texts escaped anew, no comments, no SELECT), under the restore's own sql_mode
// and character set (utf8mb4); rows go under the dump's own character set (one in which a
// quote or backslash byte is always that character), their texts then needing no
// introducer: where the tokenizer and the server might read a text differently, the server
// still runs only what was checked.
//
// A trigger whose body only reads NEW/OLD and literals and sets NEW columns is made as it
// is. Any other trigger (one that writes or reads a table, calls a routine, loops, ...), and
// a view that reads another database or calls more than plain functions, is made only when
// the user agrees (`acceptOtherTriggers`).
//
// Statements are cut to the server's max_allowed_packet (rows split among statements, long
// values sent as parameters in pieces); foreign keys are made after the swap (see commit).
//
// The dumps are read once: each statement is sent as soon as it is checked and written, and
// only into the staging tables (the rows on a thread of their own while the next statements
// are checked); the triggers, views and keys wait for commit. Nothing is swapped in, and no
// trigger or view made, before every file was checked and loaded; a refusal, a failure or a
// cancel drops what was loaded.
//
// Staging tables are named for the run ("rvl_restore_<run>_<n>") and the run holds a
// server lock of that name: a later restore drops the staging tables of runs that no longer
// hold theirs (a killed restore) and leaves those of a restore still running alone. They are
// created on a few connections of their own while the rows load on the restore's connection;
// a table's rows wait for its CREATE, and the swap waits for them all.
#include "dbtools/ToolProgress.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "dbtools/SqlLexer.h"

class Connection;

// How the dump's own text is to be read at a point of the dump: the character set its SET
// NAMES named, its sql_mode (and the user variables it keeps a mode in). Only read, never
// sent.
struct DumpSession {
    QByteArray names = "binary";
    QByteArray sqlMode;
    QByteArray timeZone;  // "" while the dump has named none
    QHash<QByteArray, QByteArray> vars;
    DumpQuoting dialect() const;
    bool pipesAsConcat() const;
    // An sql_mode whose grammar the restore does not read (ORACLE, MSSQL).
    bool foreignGrammar() const;
    // Follows a SET statement (anything else is left alone).
    void apply(const QByteArray& statement);
};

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
    // Waits until every row given so far has been loaded; a row the server refused is thrown
    // here (naming its table and what the server said), Cancel kills the running statement.
    void finishRows() { drainSender(); }
    // After the last file, before anything is swapped in: waits for every row and table, and
    // refuses the archive (RestoreRefused) when a dump's foreign key names a table that is
    // neither among the dumps' tables nor in the database.
    void finishLoad();
    // The values the server changed while the rows loaded (converted, cut or replaced: the
    // warnings of each load, read from the server), by table, in the order first met; known
    // after finishLoad. Any of them means the restored tables would differ from the dumps.
    struct ChangedValues {
        QString table;
        qint64 count = 0;      // the server's warnings
        QStringList first;     // the first few, each with the row it was about
    };
    QList<ChangedValues> changedValues() const;
    // After the last file: the triggers that do more than set their own row's columns, and
    // the views that read another database or call more than plain functions.
    struct TriggerNote {
        QString name, table;  // table: "" for a view
        QString body;         // as it would be made (control characters written out)
        bool view = false;
    };
    QList<TriggerNote> otherTriggers() const;
    void acceptOtherTriggers(bool yes) { m_acceptOther = yes; }
    // Swaps every staged table in at once, drops the tables they replaced, then makes the
    // restored tables' foreign keys, re-points the live tables' keys that named a replaced
    // table at the restored one, and makes the dumps' triggers and views.
    QStringList commit();
    // Drops the staging tables.
    void discard();

    qint64 statementsRun() const { return m_statements; }
    qint64 linesRead() const { return m_split.line - 1; }
    // The longest statement of a dump that is read (twice the server's max_allowed_packet,
    // at least 16 MiB): what the restore sends is cut to fit the packet itself.
    qint64 packetLimit() const { return m_readLimit; }
    // What the restore leaves out (routines and events of a full dump), as memo lines; known
    // after the last file.
    QStringList leftOut() const { return m_leftOut; }
    // A name as the memo and the questions show it: control characters written out.
    static QString printable(const QString& name);
    // The staging and replaced-table prefixes: such tables are never backed up.
    static bool isWorkTable(const QString& name);
    // Splits text into statements as the restore does (tests).
    static QList<QByteArray> splitStatements(const QByteArray& text);

    // Cuts a dump into statements at the delimiter that ends one, outside quotes and comments.
    struct Splitter {
        QByteArray current;
        QByteArray carry;  // the start of a line that may be "DELIMITER", held for the next piece
        QByteArray delimiter = ";";
        DumpSession session;  // the dump's quoting as far as it has been read
        DumpQuoting dialect;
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
    class Sender;

private:
    struct Trigger {
        QString name, table;
        QByteArray sql;
        bool onlyOwnRow = false;
    };
    struct View {
        QString name;
        QByteArray sql;
        bool plain = false;
    };
    struct ForeignKey {
        QString table, name, parent, file;  // parent: the table it names
        QByteArray sql;  // ALTER TABLE ... ADD CONSTRAINT ..., for the table under its own name
    };
    // Sends one statement; `params` are sent as the statement's parameters, in pieces (long
    // values that would not fit the packet as literals). Until commit or discard a cancellable
    // statement is handed to the sender and runs in order after the ones before it.
    void exec(const QByteArray& sql, bool cancellable = true, const QList<QByteArray>& params = {});
    // Sets the session's time zone to the one the dump's values are written in.
    void useZone(const QByteArray& zone);
    QByteArray dumpZone() const;
    // Sets the session's character set (SET NAMES) when it is not that already.
    void useNames(const QByteArray& names);
    // Runs (or, while checking, only measures) an INSERT's rows on the staging table, as
    // many statements as the packet needs.
    void insertRows(const QByteArray& head, const QByteArray& st, const QList<std::pair<qsizetype, qsizetype>>& rows);
    void sendFitting(const QByteArray& sql, const QByteArray& withParams, const QList<QByteArray>& params);
    // The tables of the database (not the work tables), as the server names them.
    QStringList existingTables();

    void dropLeftovers();
    void dropTables(const QStringList& tables);
    // Hands the staging tables not yet made (only `staging` when given) to the makers: as
    // they are when `rows` come, else to be made only where the live table differs.
    void submitStaging(const QString& staging, bool rows);
    // Waits for the staging table's CREATE (every one when `staging` is empty).
    void waitForStaging(const QString& staging = {});
    QString stagingOf(const QString& table) const;
    QString tableName(SqlLexer& lx, const QByteArray& st, SqlToken* token);
    bool sameTable(const QString& a, const QString& b) const;

    Connection& m_conn;
    ToolProgress m_progress;
    Splitter m_split;
    QString m_file, m_table, m_run;
    DumpSession m_session;
    QList<std::pair<QString, QString>> m_staged;  // (table, staging table), in order
    // Staging tables not handed to the makers yet: made at their first row, or compared with
    // the live table when their file ends without one.
    struct PendingStaging {
        QString table, staging, file;
        QByteArray sql, zone;
    };
    QList<PendingStaging> m_pending;
    QList<Trigger> m_triggers;
    QList<View> m_views;
    QList<ForeignKey> m_foreignKeys;
    QStringList m_leftOut;
    QByteArray m_serverZone = "SYSTEM", m_zone = "+00:00";
    QByteArray m_names = "utf8mb4";  // the session's character set
    QString m_rowsOf;  // the table whose rows the statements being sent load ("": none)
    QList<ChangedValues> m_changed;
    QSet<QString> m_sequences;  // the database's sequences, lower case (a view reading one is asked about)
    bool m_sequencesLoaded = false;
    QByteArray m_pieceKey;  // the value the last appended piece belongs to
    qint64 m_pieceTotal = 0;
    qint64 m_packet = 0;
    bool m_ownDump = false, m_fileStarted = false;
    qint64 m_statements = 0, m_fileStatements = 0, m_limit = 0, m_readLimit = 0;
    bool m_committed = false;
    bool m_acceptOther = false;
    bool m_caseSensitive = true;  // the server tells table names apart by case
    std::unique_ptr<StagingMaker> m_maker;
    // The rows are sent on a thread of their own while the next statements are checked and
    // written (see Sender).
    std::unique_ptr<Sender> m_sender;
    bool m_async = false;  // the load's statements go to the sender (until commit or discard)
    // Waits until every statement handed to the sender has run; its failure is thrown here.
    void drainSender();
};
