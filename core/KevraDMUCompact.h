#pragma once
// Compaction of a Microsoft Access database file, part of the data module's routines.
//
// The compacted copy is written beside the file (its name + "x"), checked to open as an
// Access database, and then renamed over the file in one step, so at no moment is the file
// missing or half written. Any failure leaves the file as it was and removes the copy.
//
// Compacting needs a Jet engine; Linux has none, so the engine is a hook that stays empty
// here: CompactAccessDB then reports failure and touches nothing.
#include <QString>
#include <functional>

// Writes a compacted copy of `source` to `target` with the database password; false (and a
// reason) when it cannot.
using AccessCompactEngine =
    std::function<bool(const QString& source, const QString& target, const QString& password, QString* error)>;
inline AccessCompactEngine AccessCompactEngineHook;

// True when the file was compacted and replaced; `error` (when given) says why not.
bool CompactAccessDB(const QString& FileName, const QString& Password, QString* error = nullptr);
