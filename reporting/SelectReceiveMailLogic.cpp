/*
 * Builds the list of units asked to run a report template. Receive1CDS holds the province's units,
 * filtered by type unless the type is "---". ReceiveCDS holds the request rows this login and
 * hospital already stored for ReportID. Choosing stores a www_report_mail row at once and mirrors
 * it into ReceiveCDS. Removing deletes that row and its previews in one transaction, then reloads
 * the list.
 */
#include "reporting/SelectReceiveMailLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportCenterData.h"

QStringList TSelectReceiveMailLogic::unitTypes() const
{
    QStringList out{QStringLiteral("---")};
    const DataPacket rows = GetDataSetDW(QStringLiteral("select distinct(hosptype)  from hospcode where chwpart =") +
                                         ReportCenterQuoted(HospitalChangwat) +
                                         QStringLiteral("  and  hosptype <>\"\"  order by hosptype "));
    for (int i = 0; i < rows.rowCount(); ++i) out << rows.value(i, 0).toString();
    return out;
}

void TSelectReceiveMailLogic::loadAvailable(const QString& type)
{
    QString sql = QStringLiteral(" select hospcode, concat(hosptype,\" \",name) AS hospname,hosptype  from hospcode "
                                 "where chwpart =") +
                  ReportCenterQuoted(HospitalChangwat) + QStringLiteral(" ");
    // For example, "---" lists every unit of the province; any other text adds a hosptype
    // condition.
    if (type != QLatin1String("---")) sql += QStringLiteral(" and hosptype=") + ReportCenterQuoted(type) + QStringLiteral(" ");
    sql += QStringLiteral(" order by hosptype,name ");
    Receive1CDS.setData(GetDataSetDW(sql));
}

void TSelectReceiveMailLogic::refresh()
{
    // The left join keeps request rows whose receive_hospcode has no hospcode entry; their
    // hospcode and hospname then come back null.
    ReceiveCDS.setData(GetDataSetDW(
        QStringLiteral("select h.hospcode,concat(hosptype,\" \",name) As hospname, hosptype,m.report_mail_id,"
                       "assign_to,assign_tel from www_report_mail m    left outer join hospcode h "
                       "on(m.receive_hospcode=h.hospcode)   where sender_login=") +
        ReportCenterQuoted(CurrentLoginName) + QStringLiteral(" and report_id=") + QString::number(ReportID) +
        QStringLiteral(" and sender_hospcode=") + ReportCenterQuoted(HospitalCode) +
        QStringLiteral(" order by m.report_mail_id")));
}

bool TSelectReceiveMailLogic::chosen(const QString& hospcode) const
{
    // Scans ReceiveCDS linearly by hospcode, so it sees only rows loaded by refresh or appended by
    // choose.
    for (int i = 0; i < ReceiveCDS.recordCount(); ++i)
        if (ReceiveCDS.valueAt(i, ReceiveCDS.fieldIndex(QStringLiteral("hospcode"))).toString() == hospcode) return true;
    return false;
}

bool TSelectReceiveMailLogic::choose()
{
    if (!Receive1CDS.active() || Receive1CDS.isEmpty()) return false;
    // Loads the chosen list first so the duplicate check below also works before the form has
    // refreshed it.
    if (!ReceiveCDS.active()) refresh();
    const QString unit = Receive1CDS.value(QStringLiteral("hospcode")).toString();
    if (chosen(unit)) return false;
    const QString sql = QStringLiteral("select * from www_report_mail  where sender_login=") +
                        ReportCenterQuoted(CurrentLoginName) + QStringLiteral(" and report_id=") +
                        QString::number(ReportID) + QStringLiteral(" and receive_hospcode=") +
                        ReportCenterQuoted(unit) + QStringLiteral(" and sender_hospcode=") +
                        ReportCenterQuoted(HospitalCode);
    ClientDataSet mail;
    mail.setData(GetDataSetDW(sql));
    // An existing row for this sender, report and unit is reused, with only its sender_datetime
    // renewed, instead of a second row being inserted.
    if (mail.recordCount() > 0) {
        mail.first();
        mail.edit();
    } else {
        // A new row takes its id from the report_mail_id serial and carries every key field the
        // select above filters on, so the apply with the same sql targets it.
        const int id = GetSerialNumberDW(QStringLiteral("report_mail_id"));
        mail.append();
        mail.setValue(QStringLiteral("report_mail_id"), id);
        mail.setValue(QStringLiteral("sender_login"), CurrentLoginName);
        mail.setValue(QStringLiteral("receive_hospcode"), unit);
        mail.setValue(QStringLiteral("sender_hospcode"), HospitalCode);
        mail.setValue(QStringLiteral("report_id"), ReportID);
    }
    mail.setValue(QStringLiteral("sender_datetime"), Clock::instance().now());
    mail.post();
    // A result above zero counts as failure; ReceiveCDS is then left unchanged.
    if (UpdateDeltaDW(mail, sql) > 0)
        throw DataError(QStringLiteral("The request to ") + unit + QStringLiteral(" could not be stored"));
    // Mirrors the stored row locally without a new query; assign_to and assign_tel stay empty
    // until the next refresh.
    ReceiveCDS.append();
    for (const QString& f : {QStringLiteral("hospcode"), QStringLiteral("hospname"), QStringLiteral("hosptype")})
        ReceiveCDS.setValue(f, Receive1CDS.value(f));
    ReceiveCDS.setValue(QStringLiteral("report_mail_id"), mail.value(QStringLiteral("report_mail_id")));
    ReceiveCDS.post();
    // Keeps the mirrored row out of the change log, since it is already stored.
    ReceiveCDS.mergeChangeLog();
    return true;
}

int TSelectReceiveMailLogic::chooseAll()
{
    int added = 0;
    if (!Receive1CDS.active()) return 0;
    // choose() reads the current record of Receive1CDS and appends only to ReceiveCDS, so this
    // walk is not disturbed. Units already chosen are not counted.
    for (Receive1CDS.first(); !Receive1CDS.eof(); Receive1CDS.next())
        if (choose()) ++added;
    return added;
}

void TSelectReceiveMailLogic::removeChosen()
{
    if (!ReceiveCDS.active() || ReceiveCDS.isEmpty()) return;
    const QVariant mailId = ReceiveCDS.value(QStringLiteral("report_mail_id"));
    Connection& c = KevraDM->ReportCenterConnection();
    c.begin();
    try {
        // The previews of this report sent under the request are deleted first, then the request
        // itself, in one transaction. A failure rolls both back and rethrows without refreshing.
        c.execute(QStringLiteral("delete from www_report_preview where report_id=? and report_mail_id=?"),
                  {ReportID, mailId});
        c.execute(QStringLiteral("delete from www_report_mail where report_mail_id=? and sender_hospcode=?"),
                  {mailId, HospitalCode});
        c.commit();
    } catch (...) {
        c.rollback();
        throw;
    }
    refresh();
}
