#pragma once
// Small data helpers the clinical controllers share: quoted literals, applies that report
// failure, transactions on the main connection and collision-free keys.
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <QVariant>
#include <functional>

// A typed or stored value as a double-quoted, escaped literal for a SQL text that goes
// through the data module's translation.
QString Quoted(const QString& value);
// True for a key that must still be taken from its counter: NULL, "" or 0.
bool IsEmptyKey(const QVariant& value);
// Posts a pending edit or insert.
void PostIfEditing(ClientDataSet& ds);
// Applies the dataset's changes with the apply SELECT; throws DataError naming `what` when a
// row fails (the failed rows stay in the change log).
void ApplyOrThrow(ClientDataSet& ds, const QString& applySql, const QString& what);
// Runs `work` in one transaction of the main connection: committed when it returns,
// rolled back when it throws (the exception goes on). Counters must be taken before: their
// table lock would end the transaction.
void InMainTransaction(const std::function<void()>& work);
// The next value of the key counter that no row of table.column holds yet (codes typed by
// hand may already use a number).
QString NextFreeKey(const QString& counter, const QString& table, const QString& column);
// A key counter raised so that its next value lies above `floor` (never lowered); the
// raise is one statement, so the counter's lock still hands out every number once.
void RaiseCounterTo(const QString& counter, qint64 floor);
