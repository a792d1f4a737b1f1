/*
 * Loose data helpers over the main connection: SQL literal quoting, empty-key tests, an apply that
 * throws, a transaction wrapper and two counter helpers.
 */
#include "clinical/ClinicalData.h"

#include "core/KevraDMU.h"

QString Quoted(const QString& value) { return QLatin1Char('"') + EscapeSQLString(value) + QLatin1Char('"'); }

bool IsEmptyKey(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    // Text is trimmed first, so " 0 " also counts as empty.
    return value.isNull() || text.isEmpty() || text == QLatin1String("0");
}

void PostIfEditing(ClientDataSet& ds)
{
    if (ds.state() == ClientDataSet::State::Edit || ds.state() == ClientDataSet::State::Insert) ds.post();
}

void ApplyOrThrow(ClientDataSet& ds, const QString& applySql, const QString& what)
{
    if (ds.changeCount() == 0) return;
    const int failed = Kevra_UpdateDelta(ds, applySql);
    if (failed > 0) throw DataError(QStringLiteral("บันทึกข้อมูลไม่สำเร็จ (%1): %2 รายการ").arg(what).arg(failed));
}

void InMainTransaction(const std::function<void()>& work)
{
    Connection& c = GetMainConnection();
    // An open transaction is joined, not nested: work runs inside it and the outer caller commits
    // or rolls back.
    if (c.inTransaction()) {
        work();
        return;
    }
    c.begin();
    try {
        work();
        c.commit();
    } catch (...) {
        try {
            // A failing rollback is ignored so the original exception is the one rethrown.
            c.rollback();
        } catch (...) {}
        throw;
    }
}

QString NextFreeKey(const QString& counter, const QString& table, const QString& column)
{
    for (;;) {
        // Each pass takes a fresh counter value and returns the first one with no matching row.
        const QString key = QString::number(GetSerialNumber(counter));
        const QVariant n = GetSQLData(QStringLiteral("select count(*) as cc from ") + table +
                                          QStringLiteral(" where ") + column + QStringLiteral("=?"),
                                      QVariantList{key});
        if (n.toLongLong() == 0) return key;
    }
}

void RaiseCounterTo(const QString& counter, qint64 floor)
{
    // The insert ignore makes sure the counter row exists at 0; greatest then only ever raises it.
    Kevra_GetDataSet(QStringLiteral("insert ignore into serial (name,serial_no) values (?,0)"), QVariantList{counter});
    Kevra_GetDataSet(QStringLiteral("update serial set serial_no=greatest(coalesce(serial_no,0),?) where name=?"),
                     QVariantList{floor, counter});
}
