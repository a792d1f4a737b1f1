/*
 * Uploads a workstation script to `www_scriptcenter` on the DW server. The unit and form texts are
 * read from `doraemon`, and every existing row of the typed name is checked for its hospital and
 * its no-override mark. Then one row is either edited after the caller agrees or appended under a
 * new id, and the change is applied. upload() only trims the name, so validate() is the check that
 * rejects an empty one.
 */
#include "reporting/ScriptCenterEditLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"
#include "reporting/ScriptHost.h"

namespace {
// Escapes the value with EscapeSQLString and wraps it in double quotes, so it can be used as a
// string literal in the SQL text.
QString quoted(const QString& v) { return QStringLiteral("\"") + EscapeSQLString(v) + QStringLiteral("\""); }
}  // namespace

void TScriptCenterEditLogic::loadLocalNames()
{
    // `distinct` over both categories lists a script once, even when it has both a unit row and a
    // form row.
    Names.setData(Kevra_GetDataSet(
        QStringLiteral("select distinct(itemname) from doraemon where category in (\"SCRIPT\",\"SCRIPT-DFM\") "
                       "order by itemname")));
}

std::optional<ValidationProblem> TScriptCenterEditLogic::validate() const
{
    if (name.trimmed().isEmpty()) return ValidationProblem{QStringLiteral("Edit1"), QStringLiteral("กรุณาตั้งชื่อ Script")};
    return std::nullopt;
}

TScriptCenterEditLogic::Outcome TScriptCenterEditLogic::upload(const std::function<bool()>& askOverwrite)
{
    // The trimmed name is used both for the lookups and as the stored name, so surrounding spaces
    // change neither.
    const QString typed = name.trimmed();
    // The local texts first: without the unit there is nothing to upload.
    const std::optional<QByteArray> pas = LoadDoraemonItem(QStringLiteral("SCRIPT"), typed, QStringLiteral("SCRIPT"));
    const std::optional<QByteArray> dfm =
        LoadDoraemonItem(QStringLiteral("SCRIPT-DFM"), typed, QStringLiteral("SCRIPT-DFM"));
    if (!pas) throw DataError(QStringLiteral("Script \"%1\" has no unit text in this workstation").arg(typed));
    SaveDoraemonItem(QStringLiteral("SCRIPT"), typed, QStringLiteral("SCRIPT"),
                     GetTempDir() + QStringLiteral("script.txt"));
    SaveDoraemonItem(QStringLiteral("SCRIPT-DFM"), typed, QStringLiteral("SCRIPT-DFM"),
                     GetTempDir() + QStringLiteral("script.dfm"));

    const DataPacket existing =
        GetDataSetDW(QStringLiteral("select id, hcode, no_override from www_scriptcenter where name=") + quoted(typed));
    int id = 0;
    // Every row of the name is checked: any row of another hospital, or any marked no_override,
    // stops the upload. When several rows of this hospital pass, the last one's id is the row that
    // gets edited.
    for (int i = 0; i < existing.rowCount(); ++i) {
        const QString hcode = existing.value(i, QStringLiteral("hcode")).toString();
        if (hcode != HospitalCode)
            throw DataError(
                QStringLiteral("Script \"%1\" belongs to hospital %2: choose another name").arg(typed, hcode));
        // "Y" in either letter case counts as the mark.
        if (existing.value(i, QStringLiteral("no_override"))
                .toString()
                .compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
            throw DataError(QStringLiteral("Script \"%1\" may not be overwritten").arg(typed));
        id = existing.value(i, QStringLiteral("id")).toInt();
    }
    ClientDataSet row;
    const QDateTime now = Clock::instance().now();
    if (id != 0) {
        // The question comes only after all rows passed the checks, so the user is never asked
        // about a row that could not be overwritten.
        if (!askOverwrite()) return Outcome::Declined;
        row.setData(GetDataSetDW(QStringLiteral("select * from www_scriptcenter where id=") + QString::number(id)));
        row.edit();
    } else {
        // The select with the new id also gives the dataset the table's columns to append into. A
        // row already holding that id stops the upload instead of being overwritten.
        id = GetSerialNumberDW(QStringLiteral("script_center_id"));
        row.setData(GetDataSetDW(QStringLiteral("select * from www_scriptcenter where id=") + QString::number(id)));
        if (row.recordCount() > 0)
            throw DataError(QStringLiteral("The counter script_center_id gave %1, which is taken").arg(id));
        row.append();
        row.setValue(QStringLiteral("id"), id);
        row.setValue(QStringLiteral("name"), typed);
        row.setValue(QStringLiteral("create_date"), now);
        row.setValue(QStringLiteral("hcode"), HospitalCode);
    }
    row.setValue(QStringLiteral("pas"), *pas);
    // Without a local form text, the dfm column is not set, so an edited row keeps its stored
    // form.
    if (dfm) row.setValue(QStringLiteral("dfm"), *dfm);
    row.setValue(QStringLiteral("staff"), CurrentLoginName);
    row.setValue(QStringLiteral("module"), module);
    row.setValue(QStringLiteral("last_update"), now);
    row.setValue(QStringLiteral("comment"), comment);
    row.post();
    // With no pending change nothing is applied. A positive count of failed updates from
    // UpdateDeltaDW is reported as a failed save.
    if (row.changeCount() > 0) {
        const int failed =
            UpdateDeltaDW(row, QStringLiteral("select * from www_scriptcenter where id=") + QString::number(id));
        if (failed > 0)
            throw DataError(QStringLiteral("Script \"%1\" could not be saved to the script centre").arg(typed));
    }
    return Outcome::Uploaded;
}
