/*
 * Saves several register datasets in one transaction and settles a failed commit through the
 * lost-commit handling. It also provides small helpers that the register windows use around a
 * save: posting or dropping a pending record, testing for a missing key, stamping a field on every
 * record, and document-id and key-counter queries against the main connection.
 */
#include "registers/RegisterApply.h"

#include "core/KevraDMU.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/text/DateFormat.h"

#include <QRegularExpression>

namespace {
// Gets the table name from a step's SELECT for the error text. For "select * from stock_in where
// id = ?" it returns stock_in. If there is no FROM word, the whole statement is returned.
QString tableOf(const QString& sql)
{
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sql);
    return m.hasMatch() ? m.captured(1) : sql;
}
}  // namespace

void ApplyTogether(const QList<RegisterApplyStep>& steps, const std::function<void(Connection&)>& more)
{
    // Rows whose last save is in doubt go again only when the user says so.
    QList<ClientDataSet*> dataSets;
    for (const RegisterApplyStep& s : steps) dataSets.append(s.dataSet);
    AskAboutRowsInDoubt(dataSets);
    Connection& c = GetMainConnection();
    QList<LostSaveStep> applied;
    // Rollback errors are swallowed, so the exception that caused the rollback is the one that
    // propagates.
    auto rollback = [&c] {
        try {
            c.rollback();
        } catch (...) {}
    };
    c.begin();
    try {
        for (const RegisterApplyStep& s : steps) {
            const Delta delta = s.dataSet->delta();
            // A dataset with no pending changes sends nothing and is not added to applied.
            if (delta.count() == 0) continue;
            if (Kevra_UpdateDelta(delta, s.sql) > 0)
                throw DataError(QStringLiteral("บันทึกข้อมูลไม่สำเร็จ (%1)").arg(tableOf(s.sql)));
            // Records each step that was sent, with the keys it generated, for
            // SettleLostCommitOrRethrow.
            applied.append({s.dataSet, s.sql, LastGeneratedKeys()});
        }
        if (more) more(c);
        c.commit();
    } catch (const DataError& e) {
        rollback();
        // Only a DataError is passed on for settling. If SettleLostCommitOrRethrow returns instead
        // of throwing, the merge below still runs.
        SettleLostCommitOrRethrow(e, applied);
    } catch (...) {
        rollback();
        throw;
    }
    // Reached only after a commit or a settled DataError. Any other failure leaves every dataset's
    // changes pending.
    for (const RegisterApplyStep& s : steps) s.dataSet->mergeChangeLog();
}

void PostOrDrop(ClientDataSet& ds)
{
    if (ds.state() == ClientDataSet::State::Insert && !ds.modified())
        ds.cancel();
    else if (ds.state() == ClientDataSet::State::Edit || ds.state() == ClientDataSet::State::Insert)
        ds.post();
}

bool KeyMissing(const QVariant& v)
{
    // Null, "", "  " and " 0 " all count as missing. "00" does not, because only a trimmed text of
    // exactly "0" matches.
    if (v.isNull()) return true;
    const QString t = v.toString().trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

void SetOnEveryRecord(ClientDataSet& ds, const QString& field, const QVariant& value)
{
    if (!ds.active()) return;
    // Settles any pending edit first, so the loop's own edit and post calls start from a settled
    // record.
    PostOrDrop(ds);
    const int at = ds.recNo();
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        // Records that already hold the value are skipped, so they are not edited.
        if (ds.value(field) == value) continue;
        ds.edit();
        ds.setValue(field, value);
        ds.post();
    }
    if (at > 0) ds.setRecNo(at);
    ds.enableControls();
}

QString DocumentIdAt(const QDateTime& when)
{
    return DateFormat::format(QStringLiteral("eemmdd"), when) + DateFormat::format(QStringLiteral("hhnnss"), when);
}

bool KeyTaken(const QString& table, const QString& field, const QVariant& key)
{
    return GetSQLData(QStringLiteral("select count(*) as cc from ") + table + QStringLiteral(" where ") + field +
                          QStringLiteral(" = ?"),
                      QVariantList{key})
               .toLongLong() > 0;
}

int NextCounterAbove(const QString& counter, qlonglong stored)
{
    int n = GetSerialNumber(counter);
    // For example, if stored is 120 and the counter gives 100, serial_no is raised to at least 120
    // and one more number is taken. greatest never lowers the counter, and only one retry is made.
    if (n <= stored) {
        GetMainConnection().execute(
            QStringLiteral("update serial set serial_no = greatest(coalesce(serial_no, 0), ?) where name = ?"),
            QVariantList{stored, counter});
        n = GetSerialNumber(counter);
    }
    return n;
}
