#pragma once
// Saving what one office register window holds: every dataset's changes applied in one
// transaction on the main connection, the change logs merged only after the commit. A
// failure rolls everything back and leaves the datasets with what the user typed, so the
// window can stay open and the save can be tried again. When the reply to the COMMIT is
// lost, the table is asked: stored, the save stands; not stored, it may be tried again;
// not known, its rows are in doubt and the next save asks before sending them again.
#include "platform/data/ClientDataSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class Connection;

struct RegisterApplyStep {
    ClientDataSet* dataSet;
    QString sql;  // the SELECT of the table the changes go to
};

// Applies the steps in order, then runs `more` (extra statements of the same save) on the
// connection, all in one transaction. Throws DataError naming the table that failed.
void ApplyTogether(const QList<RegisterApplyStep>& steps, const std::function<void(Connection&)>& more = {});

// Posts a pending edit; a record appended but never changed is dropped instead.
void PostOrDrop(ClientDataSet& ds);
// Whether a key value counts as missing (null, 0, empty or blank).
bool KeyMissing(const QVariant& v);
// Sets a field on every record of the dataset (e.g. a header's new key on its lines).
void SetOnEveryRecord(ClientDataSet& ds, const QString& field, const QVariant& value);

// A document id of the registers: the era year of two digits, month, day, hours, minutes
// and seconds (12 characters).
QString DocumentIdAt(const QDateTime& when);
// The next value of a key counter, moved first past `stored` (the largest key already in
// the table) when it lags behind; the counter never goes back, so a value another
// workstation took meanwhile stays its own.
int NextCounterAbove(const QString& counter, qlonglong stored);
// Whether a row with this key exists: "select count(*) from <table> where <field> = ?".
bool KeyTaken(const QString& table, const QString& field, const QVariant& key);
