/*
 * Loads one www_report_mail row by ReportMailID and writes back its assignee name, phone and
 * remark. save() needs a row that load() found, and both use the same query, so the apply goes
 * back against that row.
 */
#include "reporting/SelectReceiveAssignMentMailLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"

QString TSelectReceiveAssignMentMailLogic::sql() const
{
    return QStringLiteral("select * from  www_report_mail where  report_mail_id=") + QString::number(ReportMailID);
}

bool TSelectReceiveAssignMentMailLogic::load()
{
    Mail.setData(GetDataSetDW(sql()));
    return Mail.recordCount() > 0;
}

void TSelectReceiveAssignMentMailLogic::save(const QString& assignTo, const QString& assignTel, const QString& remark)
{
    if (!Mail.active() || Mail.isEmpty()) throw DataError(QStringLiteral(" ไม่พบ ข้อมูล"));
    Mail.first();
    Mail.edit();
    Mail.setValue(QStringLiteral("assign_to"), assignTo);
    Mail.setValue(QStringLiteral("assign_tel"), assignTel);
    Mail.setValue(QStringLiteral("remark"), remark);
    Mail.post();
    // The apply is sent only when the post left pending changes; a result above zero counts as a
    // failed store and throws.
    if (Mail.changeCount() > 0 && UpdateDeltaDW(Mail, sql()) > 0)
        throw DataError(QStringLiteral("The responsible person could not be stored"));
}
