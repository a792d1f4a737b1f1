/*
 * Reads a table's highest key through the main connection and raises a named serial counter to it.
 */
#include "core/SerialCounters.h"

#include "core/KevraDMU.h"
#include "platform/data/Connection.h"

qint64 HighestKey(TKevraDM& dm, const QString& table, const QString& column)
{
    Connection& c = dm.GetMainConnection();
    // Max over an empty table gives SQL null, which toLongLong turns into 0.
    return c.query(QStringLiteral("select max(%1) from %2").arg(c.quoteIdentifier(column), c.quoteIdentifier(table)))
        .value(0, 0)
        .toLongLong();
}

void RaiseSerialNumber(TKevraDM& dm, const QString& counter, qint64 atLeast)
{
    // The number and the counter name go in as bound parameters, not as SQL text.
    dm.Kevra_GetDataSet(QStringLiteral("update serial set serial_no=greatest(serial_no, ?) where name=?"),
                        QVariantList{atLeast, counter});
}
