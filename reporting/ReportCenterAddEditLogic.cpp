/*
 * Lists the shared template modules, loads this workstation's template list, steps through that
 * list by name, and copies one local template into the shared DW table. Local is the one data set
 * that loadLocal fills and that search and upload move through. The form sets name, module and
 * comment before calling upload. Upload reads the shared row by name, checks who may overwrite it,
 * copies the local template's columns into it and stores it, then drops the matching row from
 * Local.
 */
#include "reporting/ReportCenterAddEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportCenterData.h"

QStringList TReportCenterAddEditLogic::modules() const
{
    QStringList out;
    const DataPacket rows = GetDataSetDW(QStringLiteral("select distinct(module) from www_reporttemplate order by module"));
    for (int i = 0; i < rows.rowCount(); ++i) out << rows.value(i, 0).toString();
    return out;
}

void TReportCenterAddEditLogic::loadLocal()
{
    Local.setData(Kevra_GetDataSet(QStringLiteral("select name,module from reporttemplate  order by name")));
}

bool TReportCenterAddEditLogic::search(const QString& text)
{
    const QString wanted = text.trimmed();
    // An empty text, an unloaded list or an empty list answers false without moving the current
    // row.
    if (wanted.isEmpty() || !Local.active() || Local.isEmpty()) return false;
    // At the end of the list the search starts over: first() and then the next() below make the
    // second row the first one tested.
    if (Local.recNo() >= Local.recordCount())
        Local.first();
    Local.next();
    while (!Local.eof()) {
        if (Local.value(QStringLiteral("name")).toString().contains(wanted, Qt::CaseSensitive)) return true;
        Local.next();
    }
    // With no match the cursor stays on the last row, so the next search starts over from the top.
    Local.last();
    return false;
}

TReportCenterAddEditLogic::Outcome TReportCenterAddEditLogic::upload(const std::function<bool()>& askOverwrite)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) throw DataError(QStringLiteral("No Report Name !!!"));
    const QString sql = QStringLiteral("select * from www_reporttemplate where name = ") + ReportCenterQuoted(n);
    ClientDataSet shared;
    shared.setData(GetDataSetDW(sql));
    // A shared row with this name already exists. Overwriting needs a configured administrator
    // login equal to the current login, and every row of that name must carry this hospital's
    // hcode. Example: two rows, one with another hcode, set ours to false, so it throws even for
    // the administrator.
    if (shared.recordCount() > 0) {
        const QString admin = ReportCenterAdminLogin();
        bool ours = true;
        for (shared.first(); !shared.eof(); shared.next())
            if (shared.value(QStringLiteral("hcode")).toString() != HospitalCode) ours = false;
        if (admin.isEmpty() || admin != CurrentLoginName || !ours) throw DataError(QStringLiteral("Report Exists !!!"));
        if (!askOverwrite()) return Outcome::Declined;
    }
    // Nothing is shared for a template this workstation does not have.
    const DataPacket local =
        Kevra_GetDataSet(QStringLiteral("select * from reporttemplate where name = ") + ReportCenterQuoted(n));
    if (local.rowCount() < 1) throw DataError(QStringLiteral("Report Not Found ") + n);

    // With no shared row, a new id is taken from the www_reporttemplate_id serial and a row is
    // appended; otherwise the first shared row is edited in place.
    if (shared.recordCount() == 0) {
        const int id = GetSerialNumberDW(QStringLiteral("www_reporttemplate_id"));
        shared.append();
        shared.setValue(QStringLiteral("id"), id);
    } else {
        shared.first();
        shared.edit();
    }
    for (const char* column :
         {"sqlparam", "sqltext", "template", "db", "script", "script_dfm", "ignore_presetvalue", "last_update"}) {
        const QString c = QString::fromLatin1(column);
        // A column is copied only when both the local result and the shared table have it, so a
        // column missing on either side is skipped instead of failing.
        if (local.indexOf(c) >= 0 && shared.fieldIndex(c) >= 0) shared.setValue(c, local.value(0, c));
    }
    shared.setValue(QStringLiteral("name"), name);
    shared.setValue(QStringLiteral("staff"), CurrentLoginName);
    shared.setValue(QStringLiteral("hcode"), HospitalCode);
    // Download count and version restart at 0 and 1 on every upload, overwrites included.
    shared.setValue(QStringLiteral("download_count"), 0);
    shared.setValue(QStringLiteral("version"), 1);
    shared.setValue(QStringLiteral("comment"), comment);
    shared.setValue(QStringLiteral("create_date"), Clock::instance().now());
    shared.setValue(QStringLiteral("module"), module);
    shared.post();
    // The delta is written back through the same by-name query; a result above zero becomes an
    // error that names the report.
    if (UpdateDeltaDW(shared, QStringLiteral("select * from www_reporttemplate where name = ") +
                                  ReportCenterQuoted(name)) > 0)
        throw DataError(QStringLiteral("Report ") + n + QStringLiteral(" could not be uploaded"));
    // The uploaded template leaves the list shown (the local table is not touched).
    if (Local.active() && !Local.isEmpty() && Local.value(QStringLiteral("name")).toString() == name) Local.remove();
    return Outcome::Uploaded;
}
