/*
 * Fills the two template lists from the local reporttemplate table and copies one template to the
 * remote pcu_report table. The list loaders share loadList, which answers a DataError by closing
 * the target, so callers then see an inactive, empty list. currentName reads the current row of
 * ReportCDS, which loadTemplates and search both refill. sendToDatacenter stands alone: it reads
 * the local row, finds or creates the remote row, copies the fields and sends the change.
 */
#include "reporting/ReportMainLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "core/RemoteData.h"
#include "platform/data/DataError.h"

void TReportMainLogic::loadList(ClientDataSet& target, const QString& sql, const QVariantList& params)
{
    try {
        // An empty parameter list calls the overload without parameters.
        target.setData(params.isEmpty() ? Kevra_GetDataSet(sql) : Kevra_GetDataSet(sql, params));
    } catch (const DataError&) {
        // Only DataError is caught; any other exception still reaches the caller.
        target.close();
    }
}

void TReportMainLogic::loadModules()
{
    loadList(ReportModuleCDS, QStringLiteral("select distinct module from reporttemplate  order by module"));
}

void TReportMainLogic::loadTemplates(const QString& module)
{
    loadList(ReportCDS, QStringLiteral("select name,last_update from reporttemplate  where module=? order by name"),
             {module});
}

void TReportMainLogic::search(const QString& text)
{
    // The pattern is "CUSTOM-", then the trimmed text with wildcards escaped, then "%". Typing lab
    // therefore matches names that begin "CUSTOM-lab". The query declares '!' as the escape
    // character.
    loadList(ReportCDS, QStringLiteral("select name,last_update from reporttemplate  where name like ? escape '!'"),
             {QStringLiteral("CUSTOM-%") + EscapeLikePattern(text.trimmed()) + QLatin1Char('%')});
}

QString TReportMainLogic::currentName() const
{
    if (!ReportCDS.active() || ReportCDS.isEmpty()) return {};
    return ReportCDS.value(QStringLiteral("name")).toString();
}

int TReportMainLogic::sendToDatacenter(const QString& name)
{
    ClientDataSet source;
    source.setData(Kevra_GetDataSet(QStringLiteral("select * from reporttemplate where name = ?"), {name}));
    // A name with no local row stops the send before the remote service is asked anything.
    if (source.isEmpty()) throw DataError(QStringLiteral("Report Not Found ") + name);

    const QString select =
        QStringLiteral("select * from pcu_report where name = \"") + EscapeSQLString(name) + QStringLiteral("\"");
    ClientDataSet target;
    target.setData(RemoteGetData(select));
    int key = 0;
    if (!target.isEmpty()) {
        key = target.value(QStringLiteral("pcu_report_id")).toInt();
        target.edit();
    } else {
        // Always from the service's counter, also for the first row: a key made up while the
        // table is empty would leave the counter behind, and the next send would repeat it.
        const DataPacket next = RemoteGetData(QStringLiteral("select get_serialnumber('pcu_report_id') as cc "));
        key = next.rowCount() > 0 ? next.value(0, QStringLiteral("cc")).toInt() : 0;
        // A missing or non-positive counter value stops the send before any row is appended.
        if (key <= 0) throw DataError(QStringLiteral("The central service gave no key for 'pcu_report_id'"));
        target.append();
        target.setValue(QStringLiteral("pcu_report_id"), key);
    }
    CopyRecord(source, target, true);
    target.post();
    // With no change recorded nothing is sent, and the existing key is still returned.
    if (target.changeCount() > 0) {
        // The update reuses the select that fetched the row; its result counts the rows the
        // service refused.
        const int failed = RemoteUpdateData(select, target);
        if (failed > 0)
            throw DataError(QStringLiteral("The central service did not store the report %1 (%2 row(s) refused)")
                                .arg(name)
                                .arg(failed));
    }
    return key;
}
