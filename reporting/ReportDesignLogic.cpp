/*
 * Moves a report template between the reporttemplate rows, the temporary files of the print
 * pipeline and the designer's editors. Editor text uses "\n" line breaks while stored SQL and
 * parameter places use CR LF, so every mark passes through the offset converters. loadTemplate
 * sets m_loaded, the baseline that save passes on for the history row and then replaces with what
 * it stored. The layout bytes live in m_layout with a dirty flag that designed and clearLayout
 * set, and that save and discardLayoutWork reset.
 */
#include "reporting/ReportDesignLogic.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"
#include "platform/text/DateFormat.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportTemplate.h"

#include <QFile>

namespace {

// File names paired by index with kTemplateColumns; LoadTemplateFiles walks both lists together,
// so their order must match.
const QStringList kTemplateFiles{QStringLiteral("ZNB-Report.RTM"), QStringLiteral("ZNB-Report.SQL"),
                                 QStringLiteral("ZNB-Script.PAS"), QStringLiteral("ZNB-Script.DFM")};
// The reporttemplate column whose cell goes into the file at the same index of kTemplateFiles.
const QStringList kTemplateColumns{QStringLiteral("template"), QStringLiteral("sqltext"), QStringLiteral("script"),
                                   QStringLiteral("script_dfm")};

// A null cell gives no bytes, binary cells pass as they are, and text is encoded as CP874, the
// code page readText decodes.
QByteArray cellBytes(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return Cp874::encode(v.toString());
}

// Truncates any earlier content; an open failure or a short write throws a DataError naming the
// path.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DataError(QStringLiteral("Cannot write ") + path);
}

// A missing or unreadable file yields an empty string rather than an error.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? Cp874::decode(f.readAll()) : QString();
}

// The query using this pattern declares escape '!'; the trailing '%' makes the search a prefix
// match on what follows "CUSTOM-".
QString customPattern(const QString& tail) { return QStringLiteral("CUSTOM-") + EscapeLikePattern(tail) + QLatin1Char('%'); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Text helpers

int EditorPosToSqlOffset(const QString& editorText, int pos)
{
    // The position is clamped to the text, and each "\n" before it adds one because the stored
    // form writes it as two characters. Example: in "a\nb", editor position 2 (the "b") has one
    // break before it, giving stored offset 3 in "a\r\nb".
    pos = qBound(0, pos, int(editorText.size()));
    int breaks = 0;
    for (int i = 0; i < pos; ++i)
        if (editorText[i] == QLatin1Char('\n')) ++breaks;
    return pos + breaks;
}

// Sums each character's stored width and returns the first character whose stored span passes the
// offset. Example: "a\nb" with offset 3 gives widths 1 and 2 (total 3), so index 2; an offset
// inside a CR LF maps to its "\n", and one past the end gives the text's size.
int SqlOffsetToEditorPos(const QString& editorText, int offset)
{
    int stored = 0;
    for (int i = 0; i < editorText.size(); ++i) {
        const int width = editorText[i] == QLatin1Char('\n') ? 2 : 1;
        if (stored + width > offset) return i;
        stored += width;
    }
    return int(editorText.size());
}

QString EditorToStoredSql(const QString& editorText)
{
    // Works on a copy, so editorText is left unchanged.
    return QString(editorText).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// CR LF is replaced before a lone CR; the other order would turn every CR LF into two line breaks.
QString StoredToEditorSql(const QString& storedText)
{
    QString s = storedText;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The ten-item limit is checked before any item, so an overlong list fails with the count, not
// with an item's fault.
QString BuildSqlParam(const QList<TDesignParam>& params)
{
    if (params.size() > 10)
        throw DataError(
            QStringLiteral("A report takes at most 10 parameters; this one has %1. Delete the extra marks.")
                .arg(params.size()));
    QStringList items;
    for (int i = 0; i < params.size(); ++i) {
        const TDesignParam& p = params[i];
        if (!p.valid)
            throw DataError(QStringLiteral("Parameter %1 (\"%2\") has no valid position. Delete it and mark the "
                                           "place again.")
                                .arg(i + 1)
                                .arg(p.storedText));
        // Both name and default are checked, because either would split the item when the list is
        // read back.
        for (const QString& part : {p.name, p.defaultValue}) {
            if (part.contains(QLatin1Char(':')) || part.contains(QLatin1Char('^')))
                throw DataError(QStringLiteral("Parameter %1 (\"%2\") holds \":\" or \"^\", which the parameter list "
                                               "uses as separators. Mark a place without them.")
                                    .arg(i + 1)
                                    .arg(part));
        }
        // Example: name "String", start 10, length 3, default "abc" gives "String^10-3^abc"; an
        // invalid row has already thrown, so "?" never reaches a saved list.
        items << p.name + QLatin1Char('^') + p.position() + QLatin1Char('^') + p.defaultValue;
    }
    return items.join(QLatin1Char(':'));
}

QList<TDesignParam> ParamsFromSqlParam(const QString& sqlparam)
{
    QList<TDesignParam> out;
    // The lenient parser keeps malformed items as rows with valid false instead of failing the
    // whole list.
    for (const TReportParamItem& item : ParseReportParamItemsLenient(sqlparam))
        out << TDesignParam{item.description, item.start, item.length, item.defaultValue, item.valid, item.text};
    return out;
}

// ---------------------------------------------------------------------------------------
// Opening and page 1

TReportDesignLogic::TReportDesignLogic()
{
    // Ten empty defaults, the same shape refreshDefaults always produces.
    m_host.ParamDefaults = QStringList(10);
}

void TReportDesignLogic::open()
{
    // MySQL stays the choice without a data module or for any protocol other than the two named
    // below.
    DBChoice = QStringLiteral("MySQL");
    if (KevraDM) {
        const QString p = KevraDM->Protocol();
        if (p == QLatin1String("postgresql-7.4"))
            DBChoice = QStringLiteral("PostgreSQL");
        else if (p == QLatin1String("mssql"))
            DBChoice = QStringLiteral("MSSQL");
    }
    // Cleared first so that reopening does not duplicate modules; the query returns each non-empty
    // module once, in order.
    Modules.clear();
    const DataPacket r = Kevra_GetDataSet(
        QStringLiteral("select distinct module from reporttemplate where module is not null and module<>'' "
                       "order by module"),
        QVariantList{});
    for (int i = 0; i < r.rowCount(); ++i) Modules << r.value(i, 0).toString();
}

void TReportDesignLogic::loadSystemList()
{
    // System templates are every name not starting with "CUSTOM-".
    RBCds.setData(Kevra_GetDataSet(
        QStringLiteral("select name,module from reporttemplate where name not like ? order by name"),
        QVariantList{QStringLiteral("CUSTOM-%")}));
}

void TReportDesignLogic::loadCustomList(const QString& module)
{
    // An empty module lists every custom template.
    if (module.isEmpty())
        CRBCds.setData(Kevra_GetDataSet(
            QStringLiteral("select name,module from reporttemplate where name like ? order by name"),
            QVariantList{QStringLiteral("CUSTOM-%")}));
    else
        CRBCds.setData(Kevra_GetDataSet(
            QStringLiteral("select name,module from reporttemplate where name like ? and module=? order by name"),
            QVariantList{QStringLiteral("CUSTOM-%"), module}));
}

void TReportDesignLogic::searchCustomList(const QString& text)
{
    CRBCds.setData(Kevra_GetDataSet(
        QStringLiteral("select name,module from reporttemplate where name like ? escape '!' order by name"),
        QVariantList{customPattern(text)}));
}

QString TReportDesignLogic::sqlTextOf(const QString& name) const
{
    const QVariant v =
        GetSQLData(QStringLiteral("select sqltext from reporttemplate where name=?"), QVariantList{name});
    // A null cell, as for a template without SQL, becomes "".
    return v.isNull() ? QString() : v.toString();
}

void TReportDesignLogic::clearEditors()
{
    SqlText.clear();
    ScriptText.clear();
    DfmText.clear();
}

// ---------------------------------------------------------------------------------------
// Page 2

bool TReportDesignLogic::LoadTemplateFiles(const QString& name)
{
    // Without a row nothing is written and the result is false.
    const DataPacket row = ReportTemplateRepository::row(name);
    if (row.rowCount() < 1) return false;
    for (int i = 0; i < kTemplateFiles.size(); ++i) {
        const QByteArray bytes = cellBytes(row.value(0, kTemplateColumns[i]));
        writeBytes(ReportTempFile(kTemplateFiles[i]), bytes);
        // Each file is written twice, plainly and as its "o"-prefixed copy, with the same bytes.
        writeBytes(ReportTempFile(QLatin1Char('o') + kTemplateFiles[i]), bytes);
    }
    // The temporary files now hold this template, not the one the pipeline cached.
    LastReportName.clear();
    LastReportUpdate = {};
    return true;
}

QString TReportDesignLogic::loadTemplate(const QString& name)
{
    // The old files go first, so a missing template leaves no files of the previously loaded one
    // behind.
    for (const QString& f : kTemplateFiles) {
        QFile::remove(ReportTempFile(f));
        QFile::remove(ReportTempFile(QLatin1Char('o') + f));
    }
    const DataPacket row = ReportTemplateRepository::row(name);
    // The row is read here and again inside LoadTemplateFiles.
    if (row.rowCount() < 1 || !LoadTemplateFiles(name))
        throw DataError(QStringLiteral("Report ") + name + QStringLiteral(" not found"));
    auto str = [&](const char* col) {
        const QVariant v = row.value(0, QLatin1String(col));
        return v.isNull() ? QString() : v.toString();
    };
    ModuleName = str("module");
    // Only an exact "Y" sets the flag; any other value or null clears it.
    IgnorePresetValue = str("ignore_presetvalue") == QLatin1String("Y");
    ReportName = name;
    LoadedReportName = name;
    // The state as loaded: what the history row of the next save keeps.
    m_loaded.name = name;
    m_loaded.module = ModuleName;
    m_loaded.db = str("db");
    m_loaded.layout = cellBytes(row.value(0, QStringLiteral("template")));
    m_loaded.sqlText = str("sqltext");
    m_loaded.sqlParam = str("sqlparam");
    m_loaded.script = str("script");
    m_loaded.scriptDfm = str("script_dfm");
    LoadedSqlParam = m_loaded.sqlParam;

    // The freshly loaded layout counts as saved work.
    m_layout = m_loaded.layout;
    m_layoutDirty = false;
    QString warning;
    m_dm.ppReport.clear();
    // An empty layout just leaves the report cleared; a layout that fails to load returns a
    // warning here instead of throwing as prepareDesign does.
    if (!m_layout.isEmpty() && !m_dm.ppReport.loadFromBytes(m_layout))
        warning = QStringLiteral("Error while loading.. report from file");

    // Editors are filled only when empty, so their text survives a reload until clearEditors
    // empties them.
    if (ScriptText.isEmpty()) ScriptText = readText(ReportTempFile(QStringLiteral("ZNB-Script.PAS")));
    if (DfmText.isEmpty()) DfmText = readText(ReportTempFile(QStringLiteral("ZNB-Script.DFM")));
    // The parameter list is replaced only together with the SQL, because its offsets belong to
    // that text.
    if (SqlText.isEmpty()) {
        Params = ParamsFromSqlParam(m_loaded.sqlParam);
        SqlText = StoredToEditorSql(readText(ReportTempFile(QStringLiteral("ZNB-Report.SQL"))));
    }
    refreshDefaults();
    return warning;
}

void TReportDesignLogic::markParam(int selStart, int selLength)
{
    // An empty or negative selection marks nothing.
    if (selLength <= 0) return;
    TDesignParam p;
    // Start and end are converted separately so the length counts breaks twice. Example: in
    // "a\nbc", selecting 3 characters from 0 gives start 0, end 4 and length 4, with default
    // "a\nb" in editor form.
    p.start = EditorPosToSqlOffset(SqlText, selStart);
    p.length = EditorPosToSqlOffset(SqlText, selStart + selLength) - p.start;
    p.defaultValue = SqlText.mid(selStart, selLength);
    Params << p;
    refreshDefaults();
}

void TReportDesignLogic::deleteParam(int row)
{
    // An out-of-range row is ignored.
    if (row < 0 || row >= Params.size()) return;
    Params.removeAt(row);
    refreshDefaults();
}

void TReportDesignLogic::clearParams()
{
    Params.clear();
    refreshDefaults();
}

QList<QPair<int, int>> TReportDesignLogic::markRanges() const
{
    QList<QPair<int, int>> out;
    for (const TDesignParam& p : Params) {
        // Invalid rows have no place to underline.
        if (!p.valid) continue;
        const int s = SqlOffsetToEditorPos(SqlText, p.start);
        out << qMakePair(s, SqlOffsetToEditorPos(SqlText, p.start + p.length) - s);
    }
    return out;
}

QStringList TReportDesignLogic::ParamDefaults() const { return m_host.ParamDefaults; }

void TReportDesignLogic::refreshDefaults()
{
    // Always ten entries: rows beyond ten are dropped and unused slots stay empty.
    QStringList d(10);
    for (int i = 0; i < Params.size() && i < 10; ++i) d[i] = Params[i].defaultValue;
    m_host.ParamDefaults = d;
}

// ---------------------------------------------------------------------------------------
// Page 3

TReportDesignLogic::RunOutcome TReportDesignLogic::runQuery()
{
    RunOutcome out;
    // Without parameters the query never runs and the user is sent back to page 2.
    if (Params.isEmpty()) {
        out.error = QStringLiteral("You must assign parameter !");
        out.backToPage2 = true;
        return out;
    }
    refreshDefaults();
    // The parameter file is written before the script runs, so the script sees the current
    // defaults.
    WriteReportParamFile(m_host.ParamDefaults);
    const QString upper = ScriptText.toUpper();
    // The script runs only when its text contains "UNIT " or "PROGRAM " in any case, anywhere in
    // the text.
    if (upper.contains(QLatin1String("UNIT ")) || upper.contains(QLatin1String("PROGRAM "))) {
        try {
            m_host.run(ScriptText, DfmText);
        } catch (const std::exception& e) {
            // The query must not run on what a failed script left behind.
            out.error = QString::fromUtf8(e.what());
            out.backToPage2 = true;
            return out;
        }
    }
    try {
        // The SQL runs in its stored CR LF form; a failure here keeps the user on page 3.
        GCDS.setData(ReadReportData(EditorToStoredSql(SqlText)));
        out.ran = true;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

void TReportDesignLogic::prepareDesign()
{
    // A layout that fails to load throws, because the layout designer cannot start from it.
    m_dm.ppReport.clear();
    if (!m_layout.isEmpty() && !m_dm.ppReport.loadFromBytes(m_layout))
        throw DataError(QStringLiteral("Error while loading.. report from file"));
    m_dm.ReportCDS.setData(ReadReportData(EditorToStoredSql(SqlText)));
    m_dm.ppReport.allowPrintToFile = true;
}

void TReportDesignLogic::designed(const QByteArray& layout)
{
    m_layout = layout;
    m_layoutDirty = true;
}

void TReportDesignLogic::clearLayout()
{
    m_dm.ppReport.clear();
    // The stored layout becomes the serialized empty report, not empty bytes, so a save stores
    // that empty report.
    m_layout = m_dm.ppReport.saveToBytes();
    m_layoutDirty = true;
}

void TReportDesignLogic::discardLayoutWork()
{
    // Returns to the layout last loaded or saved, since save updates m_loaded.
    m_layout = m_loaded.layout;
    m_layoutDirty = false;
}

// ---------------------------------------------------------------------------------------
// Save, delete, restore, export

QString TReportDesignLogic::saveProblem() const
{
    // Checks run in this order and only the first problem is returned.
    if (Params.isEmpty()) return QStringLiteral("No Param Specify");
    if (ReportName.trimmed().isEmpty()) return QStringLiteral("Please Specify Report Name");
    return malformedParamProblem();
}

QString TReportDesignLogic::malformedParamProblem() const
{
    // Reports the first invalid row with its 1-based number and its stored text.
    for (int i = 0; i < Params.size(); ++i)
        if (!Params[i].valid)
            return QStringLiteral("Parameter %1 (\"%2\") has no valid position. Delete it (\"Delete Param\") and "
                                  "mark the place again.")
                .arg(i + 1)
                .arg(Params[i].storedText);
    return {};
}

QString TReportDesignLogic::saveQuestion() const
{
    return ReportTemplateRepository::exists(ReportName) ? QStringLiteral("Please Confirm Overwrite Old Report !")
                                                        : QStringLiteral("Please Confirm Create New Report !");
}

ReportTemplateRepository::SaveResult TReportDesignLogic::save()
{
    // Save repeats the checks itself; BuildSqlParam can still throw for more than ten rows or
    // separator characters.
    const QString problem = saveProblem();
    if (!problem.isEmpty()) throw DataError(problem);
    ReportTemplateRepository::SaveRequest r;
    // The name is stored trimmed.
    r.content.name = ReportName.trimmed();
    r.content.module = ModuleName;
    r.content.db = DBChoice;
    r.content.layout = m_layout;
    r.content.sqlText = EditorToStoredSql(SqlText);
    r.content.sqlParam = BuildSqlParam(Params);
    r.content.script = ScriptText;
    r.content.scriptDfm = DfmText;
    r.ignorePresetValue = IgnorePresetValue;
    // The state as loaded travels with the request so the repository can keep it as history.
    r.loaded = m_loaded;
    const auto result = ReportTemplateRepository::save(r);
    // What is stored now is the state the next save of this designer replaces.
    m_loaded = r.content;
    LoadedReportName = r.content.name;
    LoadedSqlParam = r.content.sqlParam;
    // Whatever layout was pending is now stored.
    m_layoutDirty = false;
    return result;
}

QString TReportDesignLogic::deleteQuestion() const
{
    return QStringLiteral("Are you sure to delete Report Template Name ") + ReportName;
}

void TReportDesignLogic::deleteReport() { ReportTemplateRepository::remove(ReportName); }

QStringList TReportDesignLogic::versionLines(const QString& name) const
{
    QStringList out;
    for (const ReportTemplateHistoryEntry& h : ReportTemplateRepository::history(name))
        out << QString::number(h.version) + QStringLiteral(": ") +
                   DateFormat::format(QStringLiteral("d mmmm eeee hh:nn:ss"), h.created);
    return out;
}

QString TReportDesignLogic::restore(const QString& name, const QString& versionLine)
{
    bool ok = false;
    // The version is the number before the first ":" of the line, e.g. "12: ..." gives 12; a line
    // without a leading number throws before anything is restored.
    const int version = versionLine.section(QLatin1Char(':'), 0, 0).trimmed().toInt(&ok);
    if (!ok) throw DataError(QStringLiteral("No version chosen"));
    ReportTemplateRepository::restore(name, version, DBChoice, ModuleName);
    return QStringLiteral("Report : %1\nVersion : %2\nRestore Successful").arg(name).arg(version);
}

QString TReportDesignLogic::exportReport()
{
    return QStringLiteral("Report saved to ") + ReportTemplateRepository::exportTemplate(ReportName);
}
