#pragma once
// Small data helpers the clinic registers share: posting a pending edit, applying one or
// several datasets as a single transaction, key counters that must stay ahead of keys that
// other programs write, and the Excel copy of a list.
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

namespace clinic {

bool IsEditing(const ClientDataSet& ds);
// Posts an edited or inserted record; nothing otherwise.
void PostPending(ClientDataSet& ds);

// Applies every dataset's changes with its SELECT in one transaction on the main connection.
// Any failed row rolls all of them back, keeps every change log as it was (so what was typed
// stays) and throws DataError naming the table; otherwise every change log is merged.
// `before` runs inside the transaction first (deletes of child rows, say).
using ApplyStep = std::pair<ClientDataSet*, QString>;
void ApplyInOneTransaction(const QList<ApplyStep>& steps, const QList<std::pair<QString, QVariantList>>& before = {});

// The next key of a counter that never hands out a key already used in table.column: when the
// counter is behind the table's largest key (rows written by another program), it is raised
// first. The counter is taken under its lock, so two workstations never get the same number.
int NextKeyAbove(const QString& counter, const QString& table, const QString& column);

// Writes the dataset (every field) to "<data folder>/<baseName>.xlsx"; returns the path.
QString ExportToDataFolder(const ClientDataSet& ds, const QString& baseName);

QString IsoDate(const QDate& d);

}  // namespace clinic

namespace clinic {
// The (code, name) pairs of a two-column query, for the boxes that choose codes by name.
QList<QPair<QString, QString>> CodeNames(const QString& sql);
}  // namespace clinic
