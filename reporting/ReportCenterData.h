#pragma once
// What the report centre's windows share: literals for the DW server's SQL, the setting
// that names the login allowed to overwrite shared templates, the request lists of both
// directions and the consent to run code that came with another hospital's template.
#include <QDate>
#include <QString>

// "text" with the text escaped, for the DW server's SQL.
QString ReportCenterQuoted(const QString& text);

// The one login that may overwrite a shared template of this hospital (site setting
// REPORT_CENTER_ADMIN_LOGIN); empty: nobody may.
QString ReportCenterAdminLogin();

// The requests addressed to this hospital (`toThisHospital`) or made by it, whose request
// time lies in [from 00:00:00, to 23:59:59]; only the unanswered ones when `notYetSent`.
QString ReportCenterRequestListSql(bool toThisHospital, const QDate& from, const QDate& to, bool notYetSent);

// Consent to run a received template's statement lines and script, kept by their content.
bool ReportCodeApproved(const QString& code, const QString& dfm);
void ApproveReportCode(const QString& code, const QString& dfm);
