/*
 * Holds the helpers the report centre forms share: quoting for DW SQL, the admin-login setting,
 * the request-list query for both directions, and the approval list for received template code.
 * Approvals live in the form storage group ReportCenterSendListForm under ApprovedTemplateCode.
 * They are stored as a string list of content keys, which ReportCodeApproved reads and
 * ApproveReportCode extends.
 */
#include "reporting/ReportCenterData.h"

#include "core/FormStorage.h"
#include "core/KevraDMU.h"
#include "platform/text/SiteSettings.h"
#include "reporting/ScriptCenterListLogic.h"

namespace {
const QString kGroup = QStringLiteral("ReportCenterSendListForm");
const QString kApproved = QStringLiteral("ApprovedTemplateCode");
}  // namespace

QString ReportCenterQuoted(const QString& text)
{
    return QStringLiteral("\"") + EscapeSQLString(text) + QStringLiteral("\"");
}

// The value is trimmed, so a setting of only spaces counts as empty, which the callers treat as no
// administrator.
QString ReportCenterAdminLogin() { return SiteSettings::value(QStringLiteral("REPORT_CENTER_ADMIN_LOGIN")).trimmed(); }

QString ReportCenterRequestListSql(bool toThisHospital, const QDate& from, const QDate& to, bool notYetSent)
{
    QString sql = QStringLiteral(
        "select w.id,w.name,w.hcode,m.report_mail_id, concat(h.hosptype,\" \",h.name) As hospname,  "
        "if(m.receive_login is not null,1,0) As sender_status,  m.receive_datetime,m.receive_login,"
        "m.sender_datetime  from  www_reporttemplate w  ");
    // Both directions start from the template and join its requests; they differ in which hospcode
    // names the other unit and which column must equal this hospital.
    if (toThisHospital)
        // The unit shown is the one that asked (the template's own unit may be another).
        sql += QStringLiteral("  left outer join www_report_mail m on(w.id=m.report_id )  left outer join hospcode h "
                              "on(m.sender_hospcode=h.hospcode)  where m.receive_hospcode=");
    else
        sql += QStringLiteral("  left outer join www_report_mail m on(w.id=m.report_id )  left outer join hospcode h "
                              "on(m.receive_hospcode=h.hospcode)  where m.sender_hospcode=");
    sql += ReportCenterQuoted(HospitalCode);
    // The bounds cover whole days: from D gives D 00:00:00 and to D gives D 23:59:59, both in ISO
    // form.
    sql += QStringLiteral(" and m.sender_datetime between ") +
           ReportCenterQuoted(from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")) + QStringLiteral(" and ") +
           ReportCenterQuoted(to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"));
    // Unanswered means the request has no receive_login.
    if (notYetSent) sql += QStringLiteral(" and if(m.receive_login is not null,1,0)=0 ");
    sql += QStringLiteral("   order by w.module,create_date desc, m.report_mail_id ");
    return sql;
}

bool ReportCodeApproved(const QString& code, const QString& dfm)
{
    auto s = FormStorage();
    s->beginGroup(kGroup);
    return s->value(kApproved).toStringList().contains(TScriptCenterListLogic::contentKey(code, dfm));
}

void ApproveReportCode(const QString& code, const QString& dfm)
{
    auto s = FormStorage();
    s->beginGroup(kGroup);
    QStringList keys = s->value(kApproved).toStringList();
    const QString key = TScriptCenterListLogic::contentKey(code, dfm);
    // A key already present is not added again, and sync writes the list out at once.
    if (!keys.contains(key)) keys << key;
    s->setValue(kApproved, keys);
    s->sync();
}
