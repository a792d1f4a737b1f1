/*
 * Fetches report templates and prepares their data for printing. A template row becomes four
 * temporary files (layout, SQL, script and its form), and the parameter values go to a ten-line
 * file and the global ReportValues. The template script then runs, and the SQL with those values
 * is executed. TReportPrintLogic reads a template's parameters and script, prefers a
 * computer-specific variant, and in prepareFromDialog drives the whole sequence. LastReportName
 * and LastReportUpdate serve as a cache key that lets EnsureReportTemplate skip refetching an
 * unchanged template.
 */
#include "reporting/ReportPrintLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"
#include "platform/ui/DialogService.h"
#include "reporting/ScriptHost.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString quotedName(const QString& name) { return QStringLiteral("\"") + EscapeSQLString(name) + QStringLiteral("\""); }

// Byte arrays from the database are decoded as code page 874; other values go through QVariant's
// string conversion, and null gives an empty string.
QString text(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return Cp874::decode(v.toByteArray());
    return v.toString();
}

QByteArray bytes(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return Cp874::encode(v.toString());
}

void writeFile(const QString& path, const QByteArray& data)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file in
    // place rather than a partial one.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw DataError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + f.errorString());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeTemplateFiles(const DataPacket& row)
{
    // Only the first row is used, and all four files are overwritten, with empty contents for null
    // columns.
    if (row.rowCount() < 1) return false;
    writeFile(ReportTempFile(QStringLiteral("ZNB-Report.RTM")), bytes(row.value(0, QStringLiteral("template"))));
    writeFile(ReportTempFile(QStringLiteral("ZNB-Report.SQL")), bytes(row.value(0, QStringLiteral("sqltext"))));
    writeFile(ReportTempFile(QStringLiteral("ZNB-Script.PAS")), bytes(row.value(0, QStringLiteral("script"))));
    writeFile(ReportTempFile(QStringLiteral("ZNB-Script.DFM")), bytes(row.value(0, QStringLiteral("script_dfm"))));
    return true;
}

// Fetch errors stop the print: the files may hold another template's layout and SQL.
bool fetchTemplate(const std::function<DataPacket()>& fetch)
{
    // The cache key is cleared before fetching, so any failure leaves it empty and
    // EnsureReportTemplate fetches again next time; success sets only LastReportUpdate, never
    // LastReportName.
    QFile::remove(ReportTempFile(QStringLiteral("ZNB-Script.SQL")));
    LastReportName.clear();
    LastReportUpdate = {};
    try {
        const DataPacket row = fetch();
        if (row.rowCount() < 1) return false;
        const bool ok = writeTemplateFiles(row);
        if (ok) LastReportUpdate = row.value(0, QStringLiteral("last_update")).toDateTime();
        return ok;
    } catch (const std::exception& e) {
        // The error goes to the message sink only when one is installed; otherwise the caller sees
        // nothing but false.
        if (KevraDMSink.appendMessageLine)
            KevraDMSink.appendMessageLine(QStringLiteral("Report template: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace

// Indexes are 1-based; anything outside 1 to 10 gives an empty string.
QString ReportValue(int i) { return i >= 1 && i <= 10 ? ReportValues.value(i - 1) : QString(); }
QString PresetValue(int i) { return i >= 1 && i <= 10 ? PresetValues.value(i - 1) : QString(); }

QString ReportTempFile(const QString& name) { return AppPaths::tempDir() + name; }
QString ReportDataFile(const QString& name) { return QDir(AppPaths::dataDir()).filePath(name); }

bool LoadReportTemplate(const QString& Name)
{
    return fetchTemplate([&] {
        return Kevra_GetDataSet(QStringLiteral("select * from reporttemplate where name=") + quotedName(Name));
    });
}

bool LoadWebReportTemplate(const QString& ID)
{
    return fetchTemplate(
        [&] { return GetDataSetDW(QStringLiteral("select * from www_reporttemplate where id=") + quotedName(ID)); });
}

void EnsureReportTemplate(const QString& Name, const QDateTime& lastUpdate)
{
    // Reuses the files already written when the same template with the same last_update was loaded
    // last.
    if (!LastReportName.isEmpty() && LastReportName == Name && lastUpdate == LastReportUpdate) return;
    if (!LoadReportTemplate(Name))
        throw DataError(QStringLiteral("Report ") + Name + QStringLiteral(" could not be loaded"));
    LastReportName = Name;
}

QString ChooseReportTemplate(const QString& Name)
{
    const DataPacket rows =
        Kevra_GetDataSet(QStringLiteral("select count(*) as cc from reporttemplate where name=") + quotedName(Name));
    // No row or a zero count shows the message and returns an empty name.
    if (rows.rowCount() < 1 || rows.value(0, QStringLiteral("cc")).toLongLong() < 1) {
        DialogService::instance().showInfo(QStringLiteral("Report ") + Name + QStringLiteral(" Not found !!!!\n") +
                                           QStringLiteral("Please contact system administrator"));
        return {};
    }
    return Name;
}

void WriteReportParamFile(const QStringList& values)
{
    QByteArray out;
    // Always ten CRLF-ended lines: values past the list's end are empty and extra values are
    // ignored; two values give two filled lines, then eight empty ones.
    for (int i = 0; i < 10; ++i) out += Cp874::encode(values.value(i)) + "\r\n";
    RewriteScratchFile(ReportTempFile(QStringLiteral("ZNB-param.txt")), out);
}

void RewriteScratchFile(const QString& path, const QByteArray& bytes)
{
    // Read and write: Qt opens a file for writing alone cut to nothing.
    QFile f(path);
    // resize cuts off any tail left from longer earlier contents: rewriting 100 bytes with 40
    // would otherwise leave the last 60.
    if (!f.open(QIODevice::ReadWrite) || f.write(bytes) != bytes.size() || !f.resize(bytes.size()))
        throw DataError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + f.errorString());
}

void RunReportScript(const QString& script, const QString& dfm)
{
    if (ReportScriptRunner) {
        ReportScriptRunner(script, dfm);
        return;
    }
    const bool form = !dfm.trimmed().isEmpty();
    // A script without a form runs only if it contains " main"; otherwise the step does nothing,
    // which also covers an empty script.
    if (!form && !script.contains(QLatin1String(" main"))) return;
    script::Interpreter in;
    in.registerFunction(QStringLiteral("report_value"),
                        [](script::Args& a) { return script::Value(ReportValue(int(a.empty() ? 0 : a[0].toInt()))); });
    in.registerFunction(QStringLiteral("preset_value"),
                        [](script::Args& a) { return script::Value(PresetValue(int(a.empty() ? 0 : a[0].toInt()))); });
    RegisterScriptFileRoutines(in);
    const bool ok = form ? in.runForm(script, dfm) : in.runProgram(script);
    if (!ok) throw DataError(QStringLiteral("Report script: ") + in.errorText());
}

DataPacket ReadReportData(const QString& sqlText, const QString& stored)
{
    const ReportSqlParts parts = SplitReportSql(sqlText, stored);
    // Statements run in order for their effects and their results are discarded; only the final
    // query's rows are returned.
    for (const QString& statement : parts.statements) Kevra_GetDataSet(statement);
    return Kevra_GetDataSet(parts.query);
}

// ---- TReportPrintLogic

namespace {
const QString kRowFields = QStringLiteral("select name, sqlparam, script, script_dfm, last_update");
const QString kRowColumns = kRowFields + QStringLiteral(" from reporttemplate");
}

void TReportPrintLogic::load(const QString& Name)
{
    m_name = Name;
    ReportValues = QStringList(10);
    // The blobs stay on the server: they reach the temporary files through the cache.
    const DataPacket row = Kevra_GetDataSet(kRowColumns + QStringLiteral(" where name=") + quotedName(Name));
    if (row.rowCount() < 1) throw DataError(QStringLiteral("Report Not Found ") + Name);
    fill(row, 0);
}

bool TReportPrintLogic::choose(const QString& Name)
{
    // The template and its variant for this computer, with what printing needs and the
    // hospital's name that cards print, in one round trip: printing a card in a loop pays
    // for every one. Where the name cannot be read so (no opdconfig), the row is read alone
    // and the template's code reads the name itself.
    const QString longer = Name + QStringLiteral("--") + GetComputerName();
    const QString where = QStringLiteral(" from reporttemplate where name=") + quotedName(Name) +
                          QStringLiteral(" or name=") + quotedName(longer);
    DataPacket rows;
    m_hospitalName.reset();
    try {
        rows = Kevra_GetDataSet(kRowFields + QStringLiteral(", (select hospitalname from opdconfig limit 1) as "
                                                            "ravelle_hospitalname") +
                                where);
        if (rows.rowCount() > 0) m_hospitalName = text(rows.value(0, QStringLiteral("ravelle_hospitalname")));
    } catch (const DataError&) {
        // On a DataError the query is repeated without the subquery, and m_hospitalName stays
        // reset.
        rows = Kevra_GetDataSet(kRowFields + where);
    }
    int plain = -1, computer = -1;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString found = text(rows.value(i, QStringLiteral("name")));
        // Matching is case-insensitive; when several rows match, the last of each kind wins.
        if (found.compare(Name, Qt::CaseInsensitive) == 0) plain = i;
        if (found.compare(longer, Qt::CaseInsensitive) == 0) computer = i;
    }
    // The plain row is required: a computer variant alone still ends with the not-found message.
    if (plain < 0) {
        DialogService::instance().showInfo(QStringLiteral("Report ") + Name + QStringLiteral(" Not found !!!!\n") +
                                           QStringLiteral("Please contact system administrator"));
        return false;
    }
    m_name = computer >= 0 ? longer : Name;
    ReportValues = QStringList(10);
    fill(rows, computer >= 0 ? computer : plain);
    return true;
}

void TReportPrintLogic::fill(const DataPacket& rows, int r)
{
    m_items = ParseReportParamItems(text(rows.value(r, QStringLiteral("sqlparam"))));
    ReportParamItems.clear();
    values.clear();
    descriptions.clear();
    for (const TReportParamItem& item : m_items) {
        ReportParamItems << item.text;
        values << (item.defaultValue == QLatin1String("{onlineid}") ? LoginOnlineID : item.defaultValue);
        descriptions << item.description;
    }
    // m_shown keeps the values as first shown, so prepareFromDialog can tell which ones the user
    // changed.
    m_shown = values;
    // A date range is assumed when the first two defaults both look like ISO dates.
    m_dateRange =
        m_items.size() >= 2 && LooksLikeIsoDate(m_items[0].defaultValue) && LooksLikeIsoDate(m_items[1].defaultValue);
    m_script = text(rows.value(r, QStringLiteral("script")));
    m_dfm = text(rows.value(r, QStringLiteral("script_dfm")));
    m_lastUpdate = rows.value(r, QStringLiteral("last_update")).toDateTime();
}

QString TReportPrintLogic::storedSql() const
{
    return Cp874::decode(readFile(ReportTempFile(QStringLiteral("ZNB-Report.SQL"))));
}

QString TReportPrintLogic::sqlWithValues(const QStringList& vals) const
{
    return ApplyReportParams(storedSql(), m_items, vals);
}

QString TReportPrintLogic::sqlWithValues(const QString& stored, const QStringList& vals) const
{
    return ApplyReportParams(stored, m_items, vals);
}

void TReportPrintLogic::prepareFromDialog(ClientDataSet& target)
{
    // The full template is fetched again here so the temporary files match m_name before the
    // script and SQL use them.
    if (!LoadReportTemplate(m_name))
        throw DataError(QStringLiteral("Report ") + m_name + QStringLiteral(" could not be loaded"));
    // LastReportName stays empty so the next print from code goes through EnsureReportTemplate's
    // fetch instead of reusing these files.
    LastReportName.clear();
    // Values the user changed in the grid are typed text; the others are the template's own.
    QList<bool> typed;
    // Example: shown {"5", "A"} and current {"7", "A"} give typed {true, false}.
    for (qsizetype k = 0; k < values.size(); ++k) typed << (values[k] != m_shown.value(k));
    const QString sql = ApplyReportParams(storedSql(), m_items, values, typed);
    ReportValues = QStringList(10);
    for (int k = 0; k < values.size() && k < 10; ++k) ReportValues[k] = values[k];
    // The values reach the parameter file and ReportValues before the script runs, and the script
    // runs before the SQL, which may read what it prepared.
    WriteReportParamFile(values);
    RunReportScript(m_script, m_dfm);
    target.setData(ReadReportData(sql, storedSql()));
}
