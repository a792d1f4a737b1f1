/*
 * Loads the shared template list from the DW server and deletes its current row after checking
 * ownership and open requests. show fills List, and currentId and removeCurrent read List's
 * current row, so the grid's selection decides what is deleted.
 */
#include "reporting/ReportCenterAddListLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "reporting/ReportCenterData.h"

void TReportCenterAddListLogic::show(bool all)
{
    QString sql = QStringLiteral(
        "select w.staff,w.id,w.name,w.version,w.module,w.create_date,w.hcode,w.comment,w.approve,  "
        "concat(h.hosptype,\" \",h.name) As hospname from  www_reporttemplate w  left outer join hospcode h "
        "on(w.hcode=h.hospcode) ");
    // Without all, only rows whose hcode is this hospital's are kept; the left join keeps rows
    // whose hcode has no hospcode entry, with an empty hospname.
    if (!all) sql += QStringLiteral(" where w.hcode=") + ReportCenterQuoted(HospitalCode) + QStringLiteral(" ");
    sql += QStringLiteral(" order by w.module,create_date desc ");
    List.setData(GetDataSetDW(sql));
}

int TReportCenterAddListLogic::currentId() const
{
    // 0 stands for no row: either nothing is loaded or the list is empty.
    return List.active() && List.recordCount() > 0 ? List.value(QStringLiteral("id")).toInt() : 0;
}

TReportCenterAddListLogic::RemoveOutcome TReportCenterAddListLogic::removeCurrent()
{
    const int id = currentId();
    if (id == 0) throw DataError(QStringLiteral("No report is chosen"));
    const QString hcode = List.value(QStringLiteral("hcode")).toString();
    const QString staff = List.value(QStringLiteral("staff")).toString();
    const QString admin = ReportCenterAdminLogin();
    // Empty staff or admin values never match. Example: empty staff with the admin setting equal
    // to the current login still gives true.
    const bool ownLogin = (!staff.isEmpty() && staff == CurrentLoginName) ||
                          (!admin.isEmpty() && admin == CurrentLoginName);
    if (hcode.isEmpty() || hcode != HospitalCode || !ownLogin) return RemoveOutcome::NotOwner;
    const DataPacket open = GetDataSetDW(
        QStringLiteral("select report_id,sender_hospcode from www_report_mail where report_id=") +
        QString::number(id) + QStringLiteral(" and sender_hospcode=") + ReportCenterQuoted(HospitalCode));
    // Any www_report_mail row for this id that this hospital sent blocks the delete.
    if (open.rowCount() > 0) return RemoveOutcome::OpenRequests;
    const QString sql = QStringLiteral("select * from www_reporttemplate where id=") + QString::number(id);
    ClientDataSet row;
    row.setData(GetDataSetDW(sql));
    // If the row is already gone, nothing is written and Removed is still returned.
    if (row.recordCount() > 0) {
        row.first();
        row.remove();
        if (UpdateDeltaDW(row, sql) > 0)
            throw DataError(QStringLiteral("The report could not be deleted from the report centre"));
    }
    return RemoveOutcome::Removed;
}
