/*
 * Lists the requests addressed to this hospital and runs a shared report template for one of them.
 * LoadWebReport reads the template row and its temporary files, fills the parameter grid, and
 * gathers every piece of code the template would run: statement lines, script, form and layout
 * code. needsConsent and approve check and record agreement to that code. prepareData must follow
 * a load: it applies the grid values, runs the script and fills the data module's reportcds, and
 * only after that does send accept a request. send renders and reads back every file before it
 * opens one DW transaction that answers the request and stores the files, and it rolls back on any
 * failure.
 */
#include "reporting/ReportCenterSendListLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"
#include "platform/report/Report.h"
#include "reporting/ReportCenterData.h"
#include "reporting/ReportCode.h"
#include "reporting/ReportPrintLogic.h"

#include <QFile>
#include <optional>

namespace {

// Turns a database value into text. Null gives an empty string, raw bytes are decoded with Cp874,
// and any other type uses QVariant's own conversion.
QString text(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return Cp874::decode(v.toByteArray());
    return v.toString();
}

// Reads the whole file in one go. An empty path or a file that cannot be opened gives nullopt, so
// callers can tell a missing file from an empty one.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// Gives the template's stored SQL from its temporary file. A missing file yields empty bytes and
// so an empty string, not an error.
QString storedSql() { return Cp874::decode(readWhole(ReportTempFile(QStringLiteral("ZNB-Report.SQL"))).value_or(QByteArray())); }

}  // namespace

void TReportCenterSendListLogic::resetDates()
{
    toDate = Clock::instance().today();
    fromDate = toDate.addDays(-30);
}

void TReportCenterSendListLogic::show()
{
    // Replaces List with the requests between fromDate and toDate, narrowed by notYetSent. The
    // window's grid is bound to List, so this one call refreshes it.
    List.setData(GetDataSetDW(ReportCenterRequestListSql(true, fromDate, toDate, notYetSent)));
}

void TReportCenterSendListLogic::LoadWebReport(int id)
{
    // These are cleared first so that, if any later step throws, loadedId stays 0. With nothing
    // loaded, prepareData refuses and needsConsent answers false.
    m_id = 0;
    m_prepared = false;
    const DataPacket row = GetDataSetDW(QStringLiteral("select * from www_reporttemplate where ID=") + QString::number(id));
    // A missing row and a failed file load both report the same DataError.
    if (row.rowCount() < 1) throw DataError(QStringLiteral("Report Not Found ") + QString::number(id));
    if (!LoadWebReportTemplate(QString::number(id)))
        throw DataError(QStringLiteral("Report Not Found ") + QString::number(id));
    LastReportName.clear();
    m_items = ParseReportParamItems(text(row.value(0, QStringLiteral("sqlparam"))));
    ReportParamItems.clear();
    values.clear();
    descriptions.clear();
    for (const TReportParamItem& item : m_items) {
        ReportParamItems << item.text;
        // A default of {onlineid} is replaced by the login's online id, and every other default
        // goes into the grid as written. values, ReportParamItems and descriptions stay
        // index-aligned with m_items.
        values << (item.defaultValue == QLatin1String("{onlineid}") ? LoginOnlineID : item.defaultValue);
        descriptions << item.description;
    }
    // The date dialog is offered only when the first two parameters both default to values that
    // look like ISO dates (yyyy-MM-dd).
    m_dateRange =
        m_items.size() >= 2 && LooksLikeIsoDate(m_items[0].defaultValue) && LooksLikeIsoDate(m_items[1].defaultValue);
    m_name = text(row.value(0, QStringLiteral("name")));
    m_hcode = text(row.value(0, QStringLiteral("hcode")));
    m_script = text(row.value(0, QStringLiteral("script")));
    // The form script comes from a second query on the same row.
    m_dfm = text(GetSQLDataDW(QStringLiteral("select script_dfm from www_reporttemplate where ID = ") +
                              QString::number(id)));
    // The layout's own code runs on this database too (its report functions read and change
    // data), so it is shown and agreed to with the rest.
    m_layoutCode.clear();
    // If the layout file cannot be loaded, m_layoutCode stays empty and adds nothing to the
    // consent text.
    report::Report layout;
    if (layout.loadFromFile(ReportTempFile(QStringLiteral("ZNB-Report.RTM"))))
        m_layoutCode = ReportCode::codeModuleSource(layout.fileRoot());
    const QString sql = storedSql();
    // The ';' statement lines are rejoined with ';' and CRLF and given a final ';', so the consent
    // text shows each statement on its own line.
    const ReportSqlParts parts = SplitReportSql(sql, sql);
    m_statements = parts.statements.join(QStringLiteral(";\r\n"));
    if (!m_statements.isEmpty()) m_statements += QLatin1Char(';');
    // A "query" that reads nothing is a statement too.
    const QString query = parts.query.trimmed();
    // A query that starts with neither select nor '(' is counted with the statements. For example,
    // 'update t set x=1' is appended to m_statements, while 'select ...' and '(select ...)' are
    // not.
    if (!query.isEmpty() && !query.startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
        !query.startsWith(QLatin1String("(")))
        m_statements += (m_statements.isEmpty() ? QString() : QStringLiteral("\r\n")) + query;
    // m_id is set last, so a load that throws partway leaves it at 0.
    m_id = id;
}

QString TReportCenterSendListLogic::codeToShow() const
{
    QString out;
    // Each non-blank part gets its own '-- ' heading. When all four parts are blank the result is
    // empty, which needsConsent reads as nothing to agree to.
    if (!m_statements.trimmed().isEmpty()) out += QStringLiteral("-- SQL\r\n") + m_statements + QStringLiteral("\r\n");
    if (!m_script.trimmed().isEmpty()) out += QStringLiteral("-- Script\r\n") + m_script + QStringLiteral("\r\n");
    if (!m_dfm.trimmed().isEmpty()) out += QStringLiteral("-- Form\r\n") + m_dfm + QStringLiteral("\r\n");
    if (!m_layoutCode.trimmed().isEmpty())
        out += QStringLiteral("-- Report code\r\n") + m_layoutCode + QStringLiteral("\r\n");
    return out;
}

bool TReportCenterSendListLogic::needsConsent() const
{
    if (m_id == 0) return false;
    // A template with this hospital's code runs without asking. An empty hcode never counts as
    // this hospital's own.
    if (m_hcode == HospitalCode && !m_hcode.isEmpty()) return false;
    if (codeToShow().isEmpty()) return false;
    // Agreement is looked up by the consent text together with the form script, so a change to any
    // of them asks again.
    return !ReportCodeApproved(consentText(), m_dfm);
}

void TReportCenterSendListLogic::approve()
{
    // Records agreement to the same text that needsConsent checks. Nothing is recorded while no
    // template is loaded.
    if (m_id != 0) ApproveReportCode(consentText(), m_dfm);
}

QString TReportCenterSendListLogic::consentText() const
{
    QString text = m_statements + QStringLiteral("\r\n") + m_script;
    // Templates without layout code keep the agreement given before their code was shown.
    if (!m_layoutCode.trimmed().isEmpty()) text += QStringLiteral("\r\n") + m_layoutCode;
    return text;
}

int TReportCenterSendListLogic::prepareData()
{
    // Cleared first so that a failed run leaves send refusing.
    m_prepared = false;
    if (m_id == 0) throw DataError(QStringLiteral("No report is loaded"));
    if (needsConsent())
        throw DataError(QStringLiteral("The statements and script of report ") + m_name +
                        QStringLiteral(" have not been approved to run"));
    const QString stored = storedSql();
    const QString sql = ApplyReportParams(stored, m_items, values);
    // ReportValues always has ten slots. Only the first ten grid values are copied into it, and
    // slots with no matching grid value stay empty.
    ReportValues = QStringList(10);
    for (int k = 0; k < values.size() && k < 10; ++k) ReportValues[k] = values[k];
    // The parameter file is written and the script runs before the query reads its data.
    WriteReportParamFile(values);
    RunReportScript(m_script, m_dfm);
    KevraDM->reportcds.setData(ReadReportData(sql, stored));
    m_prepared = true;
    // A count of zero is what the window reports as having no data.
    return KevraDM->reportcds.recordCount();
}

QString TReportCenterSendListLogic::writeExcel() const
{
    // The file name is fixed, so each call overwrites the previous workbook.
    const QString path = ReportDataFile(QStringLiteral("rexcel.xlsx"));
    XlsxExport::write(path, KevraDM->reportcds);
    return path;
}

void TReportCenterSendListLogic::send(int reportMailId, const std::function<void(const QString&)>& warn)
{
    // Refuses unless prepareData has succeeded since the last load.
    if (!m_prepared) throw DataError(QStringLiteral("The report has no data to send"));
    const QString mailSql = QStringLiteral("select * from www_report_mail where report_mail_id = ") +
                            QString::number(reportMailId);
    ClientDataSet mail;
    mail.setData(GetDataSetDW(mailSql));
    // The request must exist, name the loaded template and be addressed to this hospital;
    // otherwise nothing is written.
    if (mail.recordCount() < 1 || mail.value(QStringLiteral("report_id")).toInt() != m_id ||
        mail.value(QStringLiteral("receive_hospcode")).toString() != HospitalCode)
        throw DataError(QStringLiteral("The request %1 is not addressed to this hospital for this report")
                            .arg(reportMailId));

    // The files first: nothing is marked as sent that could not be made.
    const QString excel = writeExcel();
    // Rendering warnings go to warn and do not stop the send.
    const ReportPreviewFiles files =
        RenderReportPreviews(KevraDM->reportcds, ReportTempFile(QStringLiteral("ZNB-Report.RTM")), 650, warn);
    StoreTemplatePreviews(m_name, files);
    const std::optional<QByteArray> pdf = readWhole(files.pdf);
    const std::optional<QByteArray> xlsx = readWhole(excel);
    // The PDF and the workbook are required. The first-page picture is optional, and when it is
    // missing preview_jpg is left as it was.
    if (!pdf || !xlsx) throw DataError(QStringLiteral("The report files could not be read back"));
    const std::optional<QByteArray> jpg = readWhole(files.jpeg);

    const QString previewSql = QStringLiteral("select * from www_report_preview where report_mail_id = ") +
                               QString::number(reportMailId);
    ClientDataSet preview;
    preview.setData(GetDataSetDW(previewSql));
    int previewId = 0;
    // A new serial is taken, before the transaction, only when this request has no preview row
    // yet.
    if (preview.recordCount() == 0) previewId = GetSerialNumberDW(QStringLiteral("report_preview_id"));

    Connection& dw = KevraDM->DWConnection();
    dw.begin();
    try {
        mail.edit();
        mail.setValue(QStringLiteral("receive_login"), CurrentLoginName);
        mail.setValue(QStringLiteral("receive_hospcode"), HospitalCode);
        mail.setValue(QStringLiteral("receive_datetime"), Clock::instance().now());
        mail.post();
        // A nonzero result from UpdateDeltaDW counts as failure and rolls back the whole
        // transaction.
        if (UpdateDeltaDW(mail, mailSql) > 0) throw DataError(QStringLiteral("The request could not be marked as sent"));
        // Each request keeps at most one preview row: an existing one is overwritten, otherwise a
        // new one is appended with the serial.
        if (preview.recordCount() > 0) {
            preview.first();
            preview.edit();
        } else {
            preview.append();
            preview.setValue(QStringLiteral("report_preview_id"), previewId);
            preview.setValue(QStringLiteral("report_mail_id"), reportMailId);
        }
        preview.setValue(QStringLiteral("report_id"), m_id);
        preview.setValue(QStringLiteral("preview_pdf"), *pdf);
        preview.setValue(QStringLiteral("preview_xls"), *xlsx);
        if (jpg) preview.setValue(QStringLiteral("preview_jpg"), *jpg);
        preview.post();
        if (UpdateDeltaDW(preview, previewSql) > 0)
            throw DataError(QStringLiteral("The report files could not be stored"));
        dw.commit();
    } catch (...) {
        dw.rollback();
        throw;
    }
}
