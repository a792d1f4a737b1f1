#pragma once
// After a save whose outcome is not known (the reply to its COMMIT was lost), whether each
// row of its delta is stored, looked up by the table's primary key.
#include "platform/data/Connection.h"
#include "platform/data/Delta.h"
#include "platform/data/SqlAnalyzer.h"

// What the table says of a row's change. NotStored only where the table shows the change
// is not there (its key absent, or the old values still in place); a row found with other
// values than written (the server may have rounded, cut or a trigger changed them, or
// another user wrote it) is InDoubt.
enum class StoredState { Stored, NotStored, InDoubt };

// Whether the table holds a row's change now, looked up by the table's key:
// - an inserted row whose key the server gave (AUTO_INCREMENT) is looked up by
//   `generatedKey`, the key the server answered its INSERT with, alone: found is stored,
//   whatever values the server kept;
// - an inserted row with its key written: absent is not stored, present with the values
//   written is stored, present with others is in doubt;
// - a modified row with its new values (key included) is stored, with its old values not
//   stored, otherwise in doubt;
// - a deleted row gone is stored, still there not stored.
// Throws DataError when the row cannot be identified (no key, a server-given key not known)
// or looked up.
StoredState deltaRowStored(Connection& c, const TableName& table, const Delta& delta, const DeltaRow& row,
                           qint64 generatedKey = 0);
