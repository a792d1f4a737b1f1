#pragma once
// A database connection: MariaDB/MySQL through Connector/C or an SQLite 3 file, chosen by
// the protocol name ("mysql…" / "sqlite…"). It opens lazily with the first statement.
//
// MariaDB sessions: SET NAMES tis620, CLIENT_FOUND_ROWS (an UPDATE that finds its row
// counts it even when nothing changed), the connect timeout of the parameters, and a
// session sql_mode that is the server's without ONLY_FULL_GROUP_BY, ANSI_QUOTES and
// NO_BACKSLASH_ESCAPES. Text goes over the wire in code page 874; binary columns and
// blobs stay bytes. The server reports the session's settings and state with its replies
// (session tracking): a character set in which a quote or backslash byte can end a
// character, or NO_BACKSLASH_ESCAPES, however set, is undone at once and the statement
// fails with DataError ("... is refused ..."); SET STATEMENT naming sql_mode or a
// character set is refused before it is sent.
//
// Every failure throws DatabaseError with the server's message and code.
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct ConnectionParams {
    QString protocol = "mysql";  // "mysql", "mysql-4.1", "mysql-5", "sqlite-3", "sqlite", ...
    QString host = "localhost";
    int port = 3306;
    QString database;  // SQLite: the file path
    QString user;
    QString password;
    QString socket;  // MariaDB: a Unix socket path (used when not empty)
    int connectTimeoutSeconds = 10;
    bool compress = false;  // MariaDB protocol compression
};

enum class SqlDialect { MySql, Sqlite };

struct ColumnInfo {
    QString name;
    QString typeName;  // as the database declares it, e.g. "varchar(50)"
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool nullable = true;
    bool primaryKey = false;
    bool autoIncrement = false;
    QVariant defaultValue;  // null when none
};

struct IndexInfo {
    QString name;  // "PRIMARY" for the MariaDB primary key
    bool unique = false;
    bool primary = false;
    QStringList columns;  // in index order
};

// One statement as the trace hook sees it, after it ran.
struct TraceEvent {
    const class Connection* connection = nullptr;
    QString sql;
    qint64 elapsedMs = 0;  // time the statement took, fetch included
    bool ok = true;
    QString error;  // message when !ok
};
using TraceHook = std::function<void(const TraceEvent&)>;

class ConnectionDriver;  // MariaDbDriver or SqliteDriver (internal)

class Connection {
public:
    explicit Connection(const ConnectionParams& params = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Changing the parameters closes an open connection.
    void setParams(const ConnectionParams& params);
    const ConnectionParams& params() const { return m_params; }

    // Dialect of the protocol; throws DataError for a protocol no driver serves
    // (e.g. "postgresql-7.4": "Protocol \"…\" is not supported: only mysql and sqlite").
    SqlDialect dialect() const;
    static bool protocolSupported(const QString& protocol);
    // The session sql_mode for a server mode: ONLY_FULL_GROUP_BY, ANSI_QUOTES and
    // NO_BACKSLASH_ESCAPES taken out, the rest (strict modes too) kept.
    static QString sessionSqlMode(const QString& serverMode);

    bool isOpen() const;
    void open();  // connect now (otherwise the first statement does it)
    void close();

    // Runs a query and returns all its rows with full metadata. A statement that returns
    // no result set gives a null packet (DataPacket::isNull()).
    DataPacket query(const QString& sql);
    // Runs a statement; returns the number of affected (MariaDB: found) rows.
    qint64 execute(const QString& sql);
    // One statement with its values bound, never pasted in by the caller. Placeholders are
    // "?" (the list's values in order) or ":name" (a list gives each name the next value at
    // its first appearance and the same value when it repeats; a map gives it
    // params["name"]); inside string literals, quoted identifiers and comments they are text.
    // MariaDB: each value becomes a literal escaped by the connection for the session it
    // keeps (TIS-620, backslash escapes: a setting that would read texts otherwise is
    // refused, see ConnectionRecovery.h); SQLite: the values are bound with sqlite3_bind (a NUL in a text is
    // kept). A count that does not match, a name without a value or "?" mixed with names
    // throws DataError.
    DataPacket query(const QString& sql, const QVariantList& params);
    qint64 execute(const QString& sql, const QVariantList& params);
    DataPacket query(const QString& sql, const QVariantMap& params);
    qint64 execute(const QString& sql, const QVariantMap& params);
    // Runs several statements separated by ";" (script text); quotes and comments respected.
    void executeScript(const QString& sql);
    // Runs statements in one round trip where the database allows it (MariaDB: a
    // multi-statement query; SQLite: one after the other) and fills `affected` with each
    // one's affected (found) rows, in order. The statements after a failing one are not
    // run: `affected` then holds the results before it and the failure is thrown.
    // `insertIds`, when given, gets each statement's generated AUTO_INCREMENT key (0 for
    // none) alongside `affected`.
    // `whileWaiting`, when given, is called once the statements are sent and before their
    // replies are read (MariaDB), so the caller's next work overlaps the server's; it must
    // not use the connection, and what it throws is dropped.
    void executeBatch(const QStringList& statements, QList<qint64>& affected, QList<qint64>* insertIds = nullptr,
                      const std::function<void()>& whileWaiting = {});

    qint64 lastInsertId() const;
    // The AUTO_INCREMENT key the last statement generated; 0 when it generated none.
    qint64 lastGeneratedKey() const;
    qint64 lastAffectedRows() const;

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Literals for the dialect: strings quoted and escaped (MySQL backslash rules, SQLite
    // doubled quotes), bytes as X'…', dates as 'yyyy-mm-dd[ hh:mm:ss]', NULL for null.
    QString escapeString(const QString& text) const;  // escaped, without the quotes
    QString quoteString(const QString& text) const;   // 'escaped'
    QString literal(const QVariant& value) const;
    // The same literal added to the end of `out`, without a text of its own for the common
    // values (texts, whole numbers): for statements built from many values.
    void appendLiteral(QString& out, const QVariant& value) const;
    QString quoteIdentifier(const QString& name) const;  // `name` / "name"
    // The text form of a statement with placeholders: each replaced by the value's literal
    // (what the trace shows).
    QString bindParams(const QString& sql, const QVariantList& params) const;
    QString bindParams(const QString& sql, const QVariantMap& params) const;

    // Schema metadata of the open database.
    QStringList tables();
    QList<ColumnInfo> columns(const QString& table);
    QStringList primaryKeyColumns(const QString& table);  // in key order; empty when none
    QList<IndexInfo> indexes(const QString& table);

    QString serverVersion();

    // Trace: the connection's own hook and process-wide monitors see every statement.
    void setTraceHook(TraceHook hook) { m_trace = std::move(hook); }
    static int addMonitor(TraceHook hook);  // returns an id for removeMonitor
    static void removeMonitor(int id);

    // For the rare caller that needs the native handle (MYSQL* or sqlite3*); opens first.
    // The session then counts as holding state (see ConnectionRecovery.h) until it ends.
    void* nativeHandle();

private:
    friend class ConnectionDriver;
    // A statement split at its placeholders: pieces.size() == values.size() + 1.
    struct Bound {
        QStringList pieces;
        QVariantList values;
    };
    Bound splitParams(const QString& sql, const QVariantList* list, const QVariantMap* map) const;
    QString boundText(const Bound& bound) const;
    DataPacket runBound(const Bound& bound);
    void ensureOpen();
    void cacheDialect();
    void trace(const QString& sql, qint64 elapsedMs, const QString& error) const;

    ConnectionParams m_params;
    std::unique_ptr<ConnectionDriver> m_driver;
    TraceHook m_trace;
    bool m_inTransaction = false;
    qint64 m_lastAffected = 0;
    SqlDialect m_dialect = SqlDialect::MySql;
    bool m_dialectKnown = false;
};
