#pragma once
// The values of the outside TTM program's visit file as the visit import stores them.
#include <QVariant>

namespace TTMVisitValues {
// An integer column: null stays null (true, a null int); anything else must be a whole
// number within int's range, else false.
bool toInteger(const QVariant& v, QVariant& out);
// The visit date from a date, a date-time or a text ("yyyyMMdd", "yyyy-MM-dd", "d/M/yyyy");
// null otherwise.
QVariant toDate(const QVariant& v);
// The visit time as the program writes it ("13:05", "13:05:20", "13.05", "1305"); null
// when it is none of these, which leaves a stored time as it was.
QVariant toTime(const QVariant& v);
}  // namespace TTMVisitValues
