/*
 * Reads, saves, restores, removes, exports and imports rows of reporttemplate, keeping every
 * replaced state in reporttemplate_history. Save, restore and import run inside inTransaction on
 * the main connection: they lock the current row with "for update", write history rows numbered
 * per name under a lock, then write the row, each write required to touch exactly one row; any
 * failure rolls back and is rethrown as DataError naming the action. A commit clears
 * LastReportName and LastReportUpdate so the print pipeline fetches the template again instead of
 * reusing its temporary files. Plain reads use Kevra_GetDataSet outside any transaction, and
 * remove deletes without history.
 */
#include "reporting/ReportTemplateRepository.h"

#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ScriptHost.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {

// Shared by row() and lockedRow, so both return every column of the row.
const QString kSelectRow = QStringLiteral("select * from reporttemplate where name=?");

// A null string or byte array is passed as an empty one.
QVariant text(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }
QVariant bytes(const QByteArray& b) { return b.isNull() ? QVariant(QByteArray("")) : QVariant(b); }

// A column returned as text is turned into UTF-8 bytes; a null column gives a null array.
QByteArray bytesOf(const QVariant& v)
{
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

// Runs `work` in one transaction on the main connection; a failure rolls back and says that
// the stored template was left as it was.
template <class F>
auto inTransaction(const QString& what, const QString& name, F&& work) -> decltype(work(std::declval<Connection&>()))
{
    Connection& c = GetMainConnection();
    // The transaction begins before the work so every lock taken by "for update" is held until
    // commit or rollback.
    c.begin();
    try {
        auto result = work(c);
        c.commit();
        // The print pipeline's files may hold the old state of this template.
        LastReportName.clear();
        LastReportUpdate = {};
        return result;
    } catch (const std::exception& e) {
        try {
            // A failing rollback is ignored so the DataError carries the work's own error.
            c.rollback();
        } catch (...) {}
        throw DataError(QStringLiteral("%1 of report %2 failed, the stored template is unchanged: %3")
                            .arg(what, name, QString::fromUtf8(e.what())));
    }
}

void expectOne(qint64 affected, const QString& statement)
{
    // An update matching no row gives "The template row changed 0 rows instead of one", which
    // rolls the whole transaction back.
    if (affected != 1)
        throw DataError(QStringLiteral("%1 changed %2 rows instead of one").arg(statement).arg(affected));
}

int nextHistoryVersion(Connection& c, const QString& name)
{
    // Locked until the transaction ends, so two saves of one name cannot take one number.
    const DataPacket r = c.query(
        QStringLiteral("select coalesce(max(version),0) as v from reporttemplate_history where name=? for update"),
        QVariantList{name});
    // coalesce makes the first history row of a name version 1; a name whose highest version is 4
    // gets 5.
    return int(r.value(0, QStringLiteral("v")).toLongLong()) + 1;
}

int insertHistory(Connection& c, const ReportTemplateContent& s)
{
    const int version = nextHistoryVersion(c, s.name);
    // The history row is stamped with the clock's current time and HospitalCode.
    expectOne(c.execute(QStringLiteral("insert into reporttemplate_history (name, template, sqltext, sqlparam, db, "
                                       "script, version, create_date_time, hcode, module) "
                                       "values (?,?,?,?,?,?,?,?,?,?)"),
                        QVariantList{s.name, bytes(s.layout), text(s.sqlText), text(s.sqlParam), text(s.db),
                                     text(s.script), version, Clock::instance().now(), HospitalCode, text(s.module)}),
              QStringLiteral("The history row"));
    return version;
}

// The stored state of a template row, as a history row holds it.
ReportTemplateContent storedState(const DataPacket& r)
{
    ReportTemplateContent s;
    s.name = r.value(0, QStringLiteral("name")).toString();
    s.module = r.value(0, QStringLiteral("module")).toString();
    s.db = r.value(0, QStringLiteral("db")).toString();
    s.layout = bytesOf(r.value(0, QStringLiteral("template")));
    s.sqlText = r.value(0, QStringLiteral("sqltext")).toString();
    s.sqlParam = r.value(0, QStringLiteral("sqlparam")).toString();
    s.script = r.value(0, QStringLiteral("script")).toString();
    s.scriptDfm = r.value(0, QStringLiteral("script_dfm")).toString();
    return s;
}

// Name, last_update and report_version are not compared, only the content a designer edits.
bool sameContent(const ReportTemplateContent& a, const ReportTemplateContent& b)
{
    return a.layout == b.layout && a.sqlText == b.sqlText && a.sqlParam == b.sqlParam && a.script == b.script &&
           a.scriptDfm == b.scriptDfm && a.module == b.module && a.db == b.db;
}

DataPacket lockedRow(Connection& c, const QString& name)
{
    return c.query(kSelectRow + QStringLiteral(" for update"), QVariantList{name});
}

}  // namespace

DataPacket ReportTemplateRepository::row(const QString& name) { return Kevra_GetDataSet(kSelectRow, QVariantList{name}); }

bool ReportTemplateRepository::exists(const QString& name)
{
    return Kevra_GetDataSet(QStringLiteral("select name from reporttemplate where name=?"), QVariantList{name})
               .rowCount() > 0;
}

ReportTemplateRepository::SaveResult ReportTemplateRepository::save(const SaveRequest& request)
{
    const ReportTemplateContent& t = request.content;
    // The loaded state is required because it becomes the first history row of this save.
    if (t.name.trimmed().isEmpty()) throw DataError(QStringLiteral("Please Specify Report Name"));
    if (request.loaded.name.isEmpty())
        throw DataError(QStringLiteral("Report %1 was not loaded into the designer: nothing is saved").arg(t.name));
    return inTransaction(QStringLiteral("Saving"), t.name, [&](Connection& c) {
        SaveResult result;
        const DataPacket current = lockedRow(c, t.name);
        // The state the designer started from always goes to history, before the row is changed.
        result.historyVersion = insertHistory(c, request.loaded);
        // Renamed onto another existing template, or the same template saved elsewhere since
        // it was loaded here: the state this save replaces is kept too, so no save is lost.
        if (current.rowCount() > 0) {
            const ReportTemplateContent stored = storedState(current);
            // Names differing only in letter case count as the same template.
            if (t.name.compare(request.loaded.name, Qt::CaseInsensitive) != 0) {
                insertHistory(c, stored);
            } else if (!sameContent(stored, request.loaded)) {
                // Returning this version lets the caller report that another save happened since
                // loading.
                result.changedElsewhereVersion = insertHistory(c, stored);
            }
        }
        double old = 0;
        if (current.rowCount() > 0) {
            bool ok = false;
            old = current.value(0, QStringLiteral("report_version")).toDouble(&ok);
            if (!ok) old = 0;
        }
        // A missing or non-numeric report_version counts as 0, so a new row gets 0.1 and 1.3
        // becomes 1.4.
        result.reportVersion = old + 0.1;
        // Both statements list their placeholders in this order, name last, so one value list
        // serves the update's where clause and the insert's last column.
        const QVariantList values{bytes(t.layout), text(t.db),     text(t.script),
                                  text(t.scriptDfm), text(t.sqlText), text(t.sqlParam),
                                  text(t.module),    Clock::instance().now(), result.reportVersion,
                                  QString(request.ignorePresetValue ? QStringLiteral("Y") : QStringLiteral("N")),
                                  t.name};
        if (current.rowCount() > 0) {
            expectOne(c.execute(QStringLiteral("update reporttemplate set template=?, db=?, script=?, script_dfm=?, "
                                               "sqltext=?, sqlparam=?, module=?, last_update=?, report_version=?, "
                                               "ignore_presetvalue=? where name=?"),
                                values),
                      QStringLiteral("The template row"));
        } else {
            expectOne(c.execute(QStringLiteral("insert into reporttemplate (template, db, script, script_dfm, sqltext, "
                                               "sqlparam, module, last_update, report_version, ignore_presetvalue, "
                                               "name) values (?,?,?,?,?,?,?,?,?,?,?)"),
                                values),
                      QStringLiteral("The template row"));
        }
        return result;
    });
}

QStringList ReportTemplateRepository::historyNames()
{
    // Distinct names, sorted, of every template that has history, including removed ones.
    const DataPacket r = Kevra_GetDataSet(
        QStringLiteral("select distinct name from reporttemplate_history order by name"), QVariantList{});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.value(i, QStringLiteral("name")).toString();
    return out;
}

QList<ReportTemplateHistoryEntry> ReportTemplateRepository::history(const QString& name)
{
    const DataPacket r = Kevra_GetDataSet(
        QStringLiteral("select version, create_date_time from reporttemplate_history where name=? order by version"),
        QVariantList{name});
    QList<ReportTemplateHistoryEntry> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << ReportTemplateHistoryEntry{int(r.value(i, QStringLiteral("version")).toLongLong()),
                                          r.value(i, QStringLiteral("create_date_time")).toDateTime()};
    return out;
}

void ReportTemplateRepository::restore(const QString& name, int version, const QString& db, const QString& module)
{
    inTransaction(QStringLiteral("Restoring"), name, [&](Connection& c) {
        const DataPacket h =
            c.query(QStringLiteral("select * from reporttemplate_history where name=? and version=?"),
                    QVariantList{name, version});
        // The missing version is reported before anything is locked or written.
        if (h.rowCount() < 1) throw DataError(QStringLiteral("There is no version %1 of %2").arg(version).arg(name));
        const DataPacket current = lockedRow(c, name);
        // The current state goes to history first, so a restore can itself be restored away.
        if (current.rowCount() > 0) insertHistory(c, storedState(current));
        // db and module come from the caller, not from the history row; script_dfm, report_version
        // and ignore_presetvalue are not written.
        const QVariantList values{bytesOf(h.value(0, QStringLiteral("template"))), text(db),
                                  text(h.value(0, QStringLiteral("script")).toString()),
                                  text(h.value(0, QStringLiteral("sqltext")).toString()),
                                  text(h.value(0, QStringLiteral("sqlparam")).toString()),
                                  text(module), Clock::instance().now(), name};
        const QString sql = current.rowCount() > 0
                                ? QStringLiteral("update reporttemplate set template=?, db=?, script=?, sqltext=?, "
                                                 "sqlparam=?, module=?, last_update=? where name=?")
                                : QStringLiteral("insert into reporttemplate (template, db, script, sqltext, sqlparam, "
                                                 "module, last_update, name) values (?,?,?,?,?,?,?,?)");
        expectOne(c.execute(sql, values), QStringLiteral("The template row"));
        // The lambda must return something because inTransaction's result type follows it.
        return 0;
    });
}

void ReportTemplateRepository::remove(const QString& name)
{
    // Runs outside a transaction and writes no history row; clearing the name makes the next print
    // fetch the template again.
    GetMainConnection().execute(QStringLiteral("delete from reporttemplate where name=?"), QVariantList{name});
    LastReportName.clear();
}

QString ReportTemplateRepository::exportFolder()
{
    const QString dir = AppPaths::dataDir() + QStringLiteral("/Export");
    // The folder is made when missing.
    QDir().mkpath(dir);
    return dir;
}

QString ReportTemplateRepository::exportTemplate(const QString& name)
{
    const DataPacket r = row(name);
    if (r.rowCount() < 1) throw DataError(QStringLiteral("Report %1 not found").arg(name));
    const QString base = ScriptFileName(name);
    // A name that ScriptFileName turns into nothing cannot name the export file.
    if (base.isEmpty()) throw DataError(QStringLiteral("The report name \"%1\" is no file name").arg(name));
    const QString path = exportFolder() + QLatin1Char('/') + base + QStringLiteral(".cds");
    // The whole row, every column, goes into the file.
    BinaryPacketFile::save(r, path);
    return path;
}

namespace {
DataPacket importFile(const QString& path)
{
    const DataPacket p = PacketFile::load(path);
    // Only the first row is used; it must exist, have a name column and a non-blank name.
    if (p.rowCount() < 1 || p.indexOf(QStringLiteral("name")) < 0 ||
        p.value(0, QStringLiteral("name")).toString().trimmed().isEmpty())
        throw DataError(QStringLiteral("%1 holds no report template").arg(QFileInfo(path).fileName()));
    return p;
}
}  // namespace

QString ReportTemplateRepository::importName(const QString& path)
{
    return importFile(path).value(0, QStringLiteral("name")).toString();
}

void ReportTemplateRepository::importTemplate(const QString& path)
{
    const DataPacket p = importFile(path);
    const QString name = p.value(0, QStringLiteral("name")).toString();
    // The designer's columns only; others (previews, the preset flag) take the table's
    // defaults, as a new row.
    static const QStringList columns{QStringLiteral("name"),        QStringLiteral("template"),
                                     QStringLiteral("sqltext"),     QStringLiteral("sqlparam"),
                                     QStringLiteral("db"),          QStringLiteral("script"),
                                     QStringLiteral("module"),      QStringLiteral("last_update"),
                                     QStringLiteral("report_version"), QStringLiteral("script_dfm")};
    QStringList present;
    QVariantList values;
    // Only columns the file has, in list order, so present and values stay aligned pair by pair.
    for (const QString& col : columns) {
        if (p.indexOf(col) < 0) continue;
        present << col;
        values << p.value(0, col);
    }
    inTransaction(QStringLiteral("Importing"), name, [&](Connection& c) {
        const DataPacket current = lockedRow(c, name);
        // An existing row is kept in history, then deleted and inserted again rather than updated,
        // so columns the file lacks take the table's defaults.
        if (current.rowCount() > 0) {
            insertHistory(c, storedState(current));
            expectOne(c.execute(QStringLiteral("delete from reporttemplate where name=?"), QVariantList{name}),
                      QStringLiteral("Removing the old template"));
        }
        // One placeholder per present column: name, template and sqltext give "insert into
        // reporttemplate (name,template,sqltext) values (?,?,?)".
        expectOne(c.execute(QStringLiteral("insert into reporttemplate (%1) values (%2)")
                                .arg(present.join(QLatin1Char(',')),
                                     QStringList(present.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                            values),
                  QStringLiteral("The template row"));
        return 0;
    });
}
