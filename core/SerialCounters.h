#pragma once
// Key counters ("serial" rows) that fell behind their table: a row another program inserted
// with its own number, or a counter restored from an older backup.
#include <QString>

class TKevraDM;

// The highest value of `column` in `table` (0 for an empty table); both names are quoted.
qint64 HighestKey(TKevraDM& dm, const QString& table, const QString& column);
// Moves the counter up to at least `atLeast`. GREATEST never lowers it, so a number another
// workstation took meanwhile stays taken; the next value comes from the counter's lock as usual.
void RaiseSerialNumber(TKevraDM& dm, const QString& counter, qint64 atLeast);
