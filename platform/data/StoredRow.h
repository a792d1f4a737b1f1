#pragma once
// After a save whose outcome is not known (the reply to its COMMIT was lost), whether each
// row of its delta is stored, looked up by the table's primary key.
#include "platform/data/Connection.h"
#include "platform/data/Delta.h"
#include "platform/data/SqlAnalyzer.h"

// Whether the table holds a row's change now, looked up by the table's key: an inserted
// row is there with the values written, a modified one has its new values, a deleted one
// is gone. An inserted row whose key the server gave (AUTO_INCREMENT) is looked up by
// `generatedKey`, the key the server answered its INSERT with. Throws DataError when the
// row cannot be identified (no key, a server-given key not known) or looked up.
bool deltaRowStored(Connection& c, const TableName& table, const Delta& delta, const DeltaRow& row,
                    qint64 generatedKey = 0);
