#pragma once
// How a connection takes up a lost server connection again, and what it tells its owner.
//
// A lost connection (a server restart, a kill, a network drop) is taken up again: outside
// a transaction the connection opens anew with the same parameters and session settings
// (SET NAMES tis620, the session sql_mode, and every session SET the caller ran) and the
// statement is sent once more when that is safe (the server had closed the connection
// before it was sent, or the statement only reads); inside a transaction, which the server
// has rolled back, the statement fails with lostTransactionMessage() and the next call
// connects again.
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

inline QString lostTransactionMessage()
{
    return QStringLiteral("The connection to the database was lost; the last save was not stored");
}
