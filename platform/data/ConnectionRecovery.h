#pragma once
// How a connection takes up a lost server connection again, and what it tells its owner.
//
// The connection follows the session's state from the server's replies (in transaction,
// autocommit, the tracked variables, a change of session state, LOCK TABLES) and, for what
// the server does not report (named locks, user variables set by a read, a generated key,
// sequences), from its statements, read as the server reads them (names in any case or
// quoting, comments left out): where both speak, the server's word decides. Held state is judged conservatively: only statements known to leave nothing
// (reads and writes of rows without a locking read, SHOW, DESCRIBE, the end of a
// transaction, changes of objects on the server, plain settings) leave the session free,
// as long as they call no sequence function and give no user variable a value; GET_LOCK
// counts until a lone RELEASE_LOCK is seen to free it, LOCK TABLES until UNLOCK TABLES;
// anything else (a temporary object, FLUSH ... WITH READ LOCK, BACKUP STAGE, USE, a SET
// that is not plain...) holds state until the session ends. A statement that generated
// an AUTO_INCREMENT key holds state until the next statement has run (LAST_INSERT_ID()).
//
// A statement that provably never left the client (the server had closed the idle
// connection, or the send failed) goes on a new session with the same parameters and
// session settings (SET NAMES tis620, the session sql_mode, the tracked variables the
// server reported changed, by their reported values, and the caller's other plain session
// settings: SET [SESSION] name = literal, rebuilt by the connection from what it read,
// never the caller's text; nothing refused, no mode that changes quoting), unless the old session
// held state a new one would not have: then it fails with lostTransactionMessage() and the
// next call opens a new session. A statement that
// reached the server is never sent again, whatever it is. When its reply is lost:
// - inside a transaction (or with autocommit off) and the statement could not have
//   committed, the server has rolled everything back: lostTransactionMessage();
// - otherwise (COMMIT, a statement that commits implicitly, a write in autocommit, any
//   read) nobody knows whether it took effect: unknownOutcomeMessage(). The caller checks
//   what is stored after Connection::settleLostSession().
// Either way the next call opens a new session.
//
// Values: a bound value or a statement larger than the server's max_allowed_packet (read
// once per connection) is refused before anything is sent, so the connection stays usable.
#include "platform/data/Connection.h"
#include "platform/data/DataErrorCause.h"

#include <functional>

enum class ConnectionState { Reconnecting, Connected, Lost };
using ConnectionStateHook = std::function<void(ConnectionState)>;

// Told when `connection` takes up a lost connection again and how that ended.
void setConnectionStateHook(Connection& connection, ConnectionStateHook hook);
// The server's max_allowed_packet (opens the connection first); 0 for SQLite (no limit).
qint64 maxAllowedPacket(Connection& connection);

// True while the session holds something a new session would not have (see above). A lost
// connection is then an error for the caller.
bool holdsSessionState(const Connection& connection);
// After a reply was lost (its outcome not known): ends the lost session on the server and
// waits until it is gone, so what it did is final and can be checked. True when it is
// gone (or there was none), false after `timeoutMs`.
bool settleLostSession(Connection& connection, int timeoutMs = 10000);

inline QString lostTransactionMessage()
{
    return QStringLiteral("The connection to the database was lost; the last save was not stored");
}

inline QString unknownOutcomeMessage()
{
    return QStringLiteral("The connection to the database was lost before the server answered; the last save may or "
                          "may not have been stored");
}

// A lost reply: whether the statement took effect is not known.
inline bool outcomeUnknown(const DataError& e)
{
    return databaseErrorCause(e) == DatabaseErrorCause::ConnectionLost && e.message() == unknownOutcomeMessage();
}
