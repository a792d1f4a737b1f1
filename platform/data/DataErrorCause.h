#pragma once
// Server and client error codes by what they mean to the user.
#include "platform/data/DataError.h"

// Unreachable: no connection could be made at all (server down, wrong host or port).
enum class DatabaseErrorCause { Other, DuplicateKey, DataTooLong, LockWait, Deadlock, ConnectionLost, Unreachable };

inline DatabaseErrorCause databaseErrorCause(int code)
{
    switch (code) {
    case 1062:  // ER_DUP_ENTRY
    case 1586:  // ER_DUP_ENTRY_WITH_KEY_NAME
        return DatabaseErrorCause::DuplicateKey;
    case 1406:  // ER_DATA_TOO_LONG
        return DatabaseErrorCause::DataTooLong;
    case 1205:  // ER_LOCK_WAIT_TIMEOUT
        return DatabaseErrorCause::LockWait;
    case 1213:  // ER_LOCK_DEADLOCK
        return DatabaseErrorCause::Deadlock;
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1927:  // ER_CONNECTION_KILLED
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT
        return DatabaseErrorCause::ConnectionLost;
    case 2002:  // CR_CONNECTION_ERROR (socket)
    case 2003:  // CR_CONN_HOST_ERROR
    case 2005:  // CR_UNKNOWN_HOST
        return DatabaseErrorCause::Unreachable;
    default:
        return DatabaseErrorCause::Other;
    }
}

inline DatabaseErrorCause databaseErrorCause(const DataError& e)
{
    const auto* db = dynamic_cast<const DatabaseError*>(&e);
    return db ? databaseErrorCause(db->code()) : DatabaseErrorCause::Other;
}
