#pragma once
// Loads table dumps into a database without putting anything at risk: every table of the
// dumps is loaded into a new staging table, and only when every file loaded completely are
// they swapped in, all together, by one RENAME TABLE. A failure drops the staging tables
// and leaves the database as it was.
//
// Dumps are read as bytes (TIS-620 and binary values stay exact) and split into statements
// at the ";" that ends one, outside quotes and comments. Only the statements of a table
// dump are run: CREATE TABLE and INSERT of the dump's tables (redirected to the staging
// table) and SET NAMES. Comments, other SET statements, LOCK/UNLOCK TABLES, DROP TABLE of
// the dump's own table and DISABLE/ENABLE KEYS are skipped. Anything else (USE, CREATE or
// DROP DATABASE, statements on other tables, GRANT, ...) refuses the dump.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Connection;

struct RestoreRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DumpRestore {
public:
    explicit DumpRestore(Connection& connection);
    ~DumpRestore();  // drops staging tables that were not swapped in

    // Starts one dump file. `table` is the only table it may hold ("" for a full dump of
    // several tables, as a zip backup's "kev.sql").
    void beginFile(const QString& fileName, const QString& table);
    void feed(const char* data, qint64 size);
    // Ends the file: a statement left open refuses it.
    void endFile();
    // Swaps every staged table in at once and drops the tables they replaced.
    QStringList commit();
    // Drops the staging tables.
    void discard();

    qint64 statementsRun() const { return m_statements; }
    // Splits text into statements as the restore does (tests).
    static QList<QByteArray> splitStatements(const QByteArray& text);

private:
    struct Splitter {
        QByteArray current;
        char quote = 0;  // ', " or ` while inside one
        bool escape = false;
        bool lineComment = false;
        bool blockComment = false;  // a plain /* */ comment (dropped)
        int condDepth = 0;          // inside /*! ... */ (kept)
        char prev = 0;
        template <class F>
        void feed(const char* p, qint64 n, F&& sink);
    };
    void runStatement(QByteArray statement);
    void exec(const QByteArray& sql);
    QString stagingName(const QString& table);

    Connection& m_conn;
    Splitter m_split;
    QString m_file, m_table;
    QList<std::pair<QString, QString>> m_staged;  // (table, staging table), in order
    QSet<QString> m_stagedLower;
    qint64 m_statements = 0;
    bool m_committed = false;
};
