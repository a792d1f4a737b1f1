/*
 * Implements the clinic helpers: state tests on a ClientDataSet, an apply of several datasets in
 * one transaction, a counter key kept above a table's largest value, an xlsx export and a date
 * formatter.
 */
#include "clinical/ClinicData.h"

#include "core/KevraDMU.h"
#include "core/SerialCounters.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/AppPaths.h"

#include <QDir>

namespace clinic {

bool IsEditing(const ClientDataSet& ds)
{
    return ds.state() == ClientDataSet::State::Edit || ds.state() == ClientDataSet::State::Insert;
}

void PostPending(ClientDataSet& ds)
{
    if (IsEditing(ds)) ds.post();
}

void ApplyInOneTransaction(const QList<ApplyStep>& steps, const QList<std::pair<QString, QVariantList>>& before)
{
    // Rows whose last save is in doubt go again only when the user says so.
    QList<ClientDataSet*> dataSets;
    for (const ApplyStep& s : steps) dataSets.append(s.first);
    AskAboutRowsInDoubt(dataSets);
    Connection& conn = GetMainConnection();
    QList<Delta> deltas;
    for (const ApplyStep& s : steps) deltas.append(s.first->delta());
    QList<LostSaveStep> applied;
    auto rollback = [&conn] {
        try {
            conn.rollback();
        } catch (const DataError&) {}
    };
    conn.begin();
    try {
        for (const auto& [sql, params] : before) Kevra_GetDataSet(sql, params);
        for (int i = 0; i < steps.size(); ++i) {
            // A dataset with nothing to apply is skipped and not recorded in applied.
            if (deltas[i].isEmpty()) continue;
            if (Kevra_UpdateDelta(deltas[i], steps[i].second) > 0) {
                // The table name is the first word after " from " in the apply SELECT: "select *
                // from cpr_log  where code_no=5" gives cpr_log.
                const QString what =
                    steps[i].second.section(QLatin1String(" from "), 1).section(QLatin1Char(' '), 0, 0);
                throw DataError(QStringLiteral("บันทึกข้อมูลไม่สำเร็จ (%1): ").arg(what) + RecordChangedMessage());
            }
            // Each applied step keeps its dataset, SQL and generated keys, so a commit whose
            // outcome was lost can be settled afterwards.
            applied.append({steps[i].first, steps[i].second, LastGeneratedKeys()});
        }
        conn.commit();
    } catch (const DataError& e) {
        // A failing rollback is swallowed, so the original DataError reaches
        // SettleLostCommitOrRethrow with the steps applied so far.
        rollback();
        SettleLostCommitOrRethrow(e, applied);
    } catch (...) {
        rollback();
        throw;
    }
    // Change logs are merged only after the transaction succeeds, so a failure leaves every
    // dataset's pending changes in place.
    for (const ApplyStep& s : steps) s.first->mergeChangeLog();
}

int NextKeyAbove(const QString& counter, const QString& table, const QString& column)
{
    int key = GetSerialNumber(counter);
    const int top = GetSQLData(QStringLiteral("select max(%1) as cc from %2").arg(column, table)).toInt();
    // If the counter gives 40 while max(code_no) is 57, the counter is raised to 57 and read
    // again.
    if (key <= top) {
        RaiseSerialNumber(*KevraDM, counter, top);
        key = GetSerialNumber(counter);
    }
    return key;
}

QString ExportToDataFolder(const ClientDataSet& ds, const QString& baseName)
{
    const QString path = QDir(AppPaths::dataDir()).filePath(baseName + QStringLiteral(".xlsx"));
    QList<XlsxColumn> columns;
    for (const FieldDef& f : ds.fields()) columns << XlsxColumn{f.name, f.name};
    XlsxExport::write(path, ds, columns);
    return path;
}

QString IsoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace clinic

namespace clinic {
QList<QPair<QString, QString>> CodeNames(const QString& sql)
{
    const DataPacket p = Kevra_GetDataSet(sql);
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < p.rowCount(); ++r) out.append({p.value(r, 0).toString(), p.value(r, 1).toString()});
    return out;
}
}  // namespace clinic
