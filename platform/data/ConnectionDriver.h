#pragma once
// The part of a connection that differs between MariaDB and SQLite. Internal to the
// data layer: callers use Connection.
#include "platform/data/Connection.h"

#include <optional>

class ConnectionDriver {
public:
    virtual ~ConnectionDriver() = default;
    virtual void open(const ConnectionParams& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Runs one statement. A result set comes back as a packet (fields filled); a statement
    // without one gives a null packet and sets *affected.
    virtual DataPacket run(const QByteArray& sql, qint64* affected) = 0;
    // Runs statements in one round trip where the database allows it, appending each
    // one's affected rows; stops at the first failure and throws it.
    // `insertIds`, when given, gets each one's generated key (0 when it made none).
    // `whileWaiting` (see Connection::executeBatch) may be left uncalled.
    virtual void runBatch(const QList<QByteArray>& statements, QList<qint64>& affected,
                          QList<qint64>* insertIds = nullptr, const std::function<void()>& whileWaiting = {})
    {
        (void)whileWaiting;
        for (const QByteArray& s : statements) {
            qint64 n = 0;
            run(s, &n);
            affected.append(n);
            if (insertIds) insertIds->append(generatedKey());
        }
    }
    // Runs one statement split at its placeholders (pieces.size() == values.size() + 1),
    // the values bound by the driver's own means.
    virtual DataPacket runBound(const QStringList& pieces, const QVariantList& values, qint64* affected) = 0;
    virtual qint64 lastInsertId() = 0;
    // The AUTO_INCREMENT key the last statement generated (or set with LAST_INSERT_ID(x));
    // 0 when it made none. A statement that returned rows makes none.
    virtual qint64 generatedKey() const { return 0; }
    virtual QByteArray encode(const QString& sql) const = 0;
    virtual QStringList tables() = 0;
    virtual QList<ColumnInfo> columns(const QString& table) = 0;
    virtual QList<IndexInfo> indexes(const QString& table) = 0;
    virtual QString serverVersion() = 0;
    virtual void* handle() = 0;
    // True when the server has closed the connection while it was idle (a restart, a kill):
    // nothing of the next statement can have reached it, so it may be sent again elsewhere.
    virtual bool peerClosed() { return false; }
    // The server's max_allowed_packet, read once when the connection opens; 0 = no limit.
    virtual qint64 maxPacket() const { return 0; }
    // The session's transaction state as the server reported it with its last reply.
    struct SessionStatus {
        bool inTransaction = false;
        bool autocommit = true;
    };
    virtual SessionStatus sessionStatus() const { return {}; }
    // The server's id of this session (0 when it has none).
    virtual quint64 sessionId() const { return 0; }

    // What the server reported of its session with the replies since the last call
    // (session tracking): the tracked system variables it reported (name in lower case,
    // value, in the order reported; after a statement that returned rows, or one that
    // changed a character set, the values read back from the server), whether it said
    // other session state changed, its transaction state ("T_______": transaction,
    // reads, writes, ... "L" for LOCK TABLES) and whether any reply had
    // NO_BACKSLASH_ESCAPES in its status.
    struct SessionReport {
        QList<QPair<QString, QString>> variables;
        bool stateChanged = false;
        bool resultStateChanged = false;  // a statement that returned rows changed something
        std::optional<QString> transactionState;
        bool noBackslashEscapes = false;
        bool tracked = true;  // false: the server keeps no such reports (variables read back)
    };
    virtual SessionReport takeReport() { return {}; }
    // Reads the tracked variables back from the server into the next report.
    virtual void readVariables() {}
};

std::unique_ptr<ConnectionDriver> makeMariaDbDriver();
std::unique_ptr<ConnectionDriver> makeSqliteDriver();

// Whether texts written as TIS-620 bytes with backslash escapes stay texts in a session that
// reads statements in `charset`: no quote or backslash byte can be the end of a character
// there. A character set the client library does not know counts as not keeping them.
bool charsetKeepsQuotes(const QString& charset);
// A text's bytes escaped for MariaDB (backslash rules, single-byte character set) added to `out`.
void appendEscapedBytes(QByteArray& out, QByteArrayView text);
// A text escaped by the same rules, written at `out`, which has room for twice the text's
// length; returns the end of what was written.
char16_t* writeEscaped(char16_t* out, QStringView text);

// Field type of a declared column type ("varchar(20)", "int(11) unsigned", "TEXT", ...).
FieldType fieldTypeOfDeclaration(const QString& declaration, int* size = nullptr);

// The literal of a value that is not text (NULL, numbers, bytes as X'…', dates as
// 'yyyy-mm-dd[ hh:mm:ss]'), the same in both dialects; nullopt for text, which each
// dialect escapes its own way.
std::optional<QString> plainLiteral(const QVariant& value);
