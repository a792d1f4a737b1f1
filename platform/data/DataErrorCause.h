#pragma once
// Server and client error codes by what they mean to the user.
#include "platform/data/DataError.h"

enum class DatabaseErrorCause { Other, DuplicateKey, DataTooLong, LockWait, Deadlock, ConnectionLost };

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
    default:
        return DatabaseErrorCause::Other;
    }
}

inline DatabaseErrorCause databaseErrorCause(const DataError& e)
{
    const auto* db = dynamic_cast<const DatabaseError*>(&e);
    return db ? databaseErrorCause(db->code()) : DatabaseErrorCause::Other;
}
