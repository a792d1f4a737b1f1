/*
 * Runs report scripts for the designer's test runs in two interpreters: m_jvInter for plain
 * programs and m_jvInterFM for scripts that come with a form text. Both look up host names in one
 * shared table keyed by lower-case name, whose entries receive the host, and a few names are
 * passed on to a new ScriptHost. The table's write functions go through confirmWrite, which asks
 * once per run. run clears that permission, the cached query and the print pipeline's last report.
 * A form run first saves the script and the form to the report temp files, which the form
 * interpreter reads back for any unit or form it asks for.
 */
#include "reporting/DesignerScriptHost.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportFunctions.h"
#include "reporting/ScriptGuard.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ScriptHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

using script::arg;
using script::Args;
using script::Value;

namespace {

void pumpMessages()
{
    // Any exception thrown while events are processed is swallowed, so a status or progress call
    // never ends the script.
    try {
        QCoreApplication::processEvents();
    } catch (...) {}
}

// Double quotes become single: where "a" turns into where 'a'.
QString singleQuoted(QString sql) { return sql.replace(QLatin1Char('"'), QLatin1Char('\'')); }

// Texts that only read; anything else a query runs may write.
bool readsOnly(const QString& sql)
{
    // The first word, lower-cased, decides: " SELECT *" only reads, while "update ..." or an empty
    // text counts as a write.
    const QString s = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0).toLower();
    return s == QLatin1String("select") || s == QLatin1String("show") || s == QLatin1String("describe") ||
           s == QLatin1String("desc") || s == QLatin1String("explain");
}

void writeFile(const QString& path, const QString& text)
{
    const QByteArray bytes = Cp874::encode(text);
    QFile f(path);
    // A failed open or a short write throws, so a form run never starts from half-written files.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DataError(QStringLiteral("Cannot write ") + path);
}

std::optional<QString> readIfExists(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives no source rather than an error.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return Cp874::decode(f.readAll());
}

// The names the main host answers exactly as the designer does.
const QStringList& sharedNames()
{
    static const QStringList names{QStringLiteral("getsqldata"), QStringLiteral("kevra_getdataset"),
                                   QStringLiteral("getsqlsubquerydata"), QStringLiteral("getpickuplist"),
                                   QStringLiteral("setcursorbusy")};
    return names;
}

}  // namespace

struct TDesignerScriptHost::Table {
    using Fn = std::function<void(TDesignerScriptHost&, Args&, Value&)>;
    QHash<QString, Fn> fns;

    Table()
    {
        // Every call hands back the same query object for this run.
        add("zquery", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.scriptQuery()); });
        add("execsql", [](TDesignerScriptHost& h, Args&, Value&) {
            h.confirmWrite(QStringLiteral("execsql"));
            auto q = h.scriptQuery();
            // Permission is asked before the quotes are changed and the text runs through the
            // query's own execsql.
            q->setSqlText(singleQuoted(q->sqlText()));
            Args none;
            Value ignored;
            q->get(QStringLiteral("execsql"), none, ignored);
        });
        add("getdaterange", [](TDesignerScriptHost& h, Args&, Value& r) {
            // The suggested range runs from 30 days before today to today; the stored results
            // change only when the user accepts.
            QDate from = Clock::instance().today().addDays(-30), to = Clock::instance().today();
            const bool ok = h.askDateRange ? h.askDateRange(from, to) : AskReportDateRange(from, to);
            if (ok) {
                h.DateResult1 = from;
                h.DateResult2 = to;
            }
            r = Value(ok);
        });
        add("date_result1",
            [](TDesignerScriptHost& h, Args&, Value& r) { r = Value::date(script::dateToDouble(h.DateResult1)); });
        add("date_result2",
            [](TDesignerScriptHost& h, Args&, Value& r) { r = Value::date(script::dateToDouble(h.DateResult2)); });
        add("datarequest", [](TDesignerScriptHost& h, Args& a, Value&) {
            const QString sql = arg(a, 0).toString();
            // Only an exact upper-case EXEC prefix is run as a command, without a result: "EXEC
            // sp_x" runs " sp_x".
            if (sql.startsWith(QLatin1String("EXEC"))) {
                h.confirmWrite(QStringLiteral("datarequest ") + sql.mid(4).trimmed());
                guard([&] { Kevra_GetDataSet(sql.mid(4)); });
                return;
            }
            // A query's rows go to fcds, and its text is kept so applyupdate_fcds can write the
            // changes back.
            const DataPacket p = GuardScriptData([&] { return Kevra_GetDataSet(sql); });
            h.scriptcds1.setData(p);
            h.m_requestSQL = sql;
        });
        add("update_delta", [](TDesignerScriptHost& h, Args& a, Value& r) {
            h.confirmWrite(QStringLiteral("update_delta"));
            // The script goes on whatever happened; the main host's function logs a failure
            // and gives the count of rows that were not saved.
            ScriptHost().JvInterGetValue(QStringLiteral("update_delta"), a, r);
        });
        add("kevra_updatedelta", [](TDesignerScriptHost& h, Args& a, Value& r) {
            h.confirmWrite(QStringLiteral("Kevra_UpdateDelta"));
            ScriptHost().JvInterGetValue(QStringLiteral("kevra_updatedelta"), a, r);
        });
        add("report_value", [](TDesignerScriptHost& h, Args& a, Value& r) {
            // Indexes 1 to 10 map to ParamDefaults 0 to 9; report_value(3) reads the third.
            const long long i = arg(a, 0).toInt();
            if (i < 1 || i > 10) script::raise(QStringLiteral("report_value: index %1 is outside 1..10").arg(i));
            r = Value(h.ParamDefaults.value(int(i) - 1));
        });
        add("preset_value", [](TDesignerScriptHost&, Args&, Value& r) { r = Value(QString()); });
        add("setstatuslabel", [](TDesignerScriptHost& h, Args& a, Value&) {
            if (h.setStatus) h.setStatus(arg(a, 0).toString());
            pumpMessages();
        });
        add("setprogressbar", [](TDesignerScriptHost& h, Args& a, Value&) {
            if (h.setProgress) h.setProgress(int(arg(a, 0).toInt()), int(arg(a, 1).toInt()));
            pumpMessages();
        });
        add("get_patient_address", [](TDesignerScriptHost&, Args& a, Value& r) {
            const QVariant v = GuardScriptData([&] {
                return GetSQLData(QStringLiteral("select concat(addrpart,' ',moopart,' ',chwpart,' ',amppart,' ',"
                                                 "tmbpart) from patient where hn=?"),
                                  QVariantList{arg(a, 0).toString()});
            });
            // A null result gives empty text rather than a null.
            r = v.isNull() ? Value(QString()) : Value(v.toString());
            pumpMessages();
        });
        add("fcds", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.dataSetObject(1)); });
        add("fcds2", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.dataSetObject(2)); });
        add("fcds3", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.dataSetObject(3)); });
        add("applyupdate_fcds", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.applyFcds(1)); });
        add("applyupdate_fcds2", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.applyFcds(2)); });
        add("applyupdate_fcds3", [](TDesignerScriptHost& h, Args&, Value& r) { r = Value(h.applyFcds(3)); });
        add("get_onlineid", [](TDesignerScriptHost&, Args&, Value& r) { r = Value(QStringLiteral("{ID-ONLINEID}")); });
        // Each shared name is forwarded, under the same name, to a freshly made ScriptHost.
        for (const QString& name : sharedNames())
            fns.insert(name, [name](TDesignerScriptHost&, Args& a, Value& r) { ScriptHost().JvInterGetValue(name, a, r); });
    }

    void add(const char* name, Fn fn) { fns.insert(QString::fromLatin1(name), std::move(fn)); }

    template <class F>
    static void guard(F&& f)
    {
        GuardScriptData([&] {
            f();
            return 0;
        });
    }
};

TDesignerScriptHost::TDesignerScriptHost()
    : m_jvInter(std::make_unique<script::Interpreter>())
    , m_jvInterFM(std::make_unique<script::Interpreter>())
{
    // Both interpreters share the same callback and resolver, so a name means the same in programs
    // and in form scripts.
    auto values = [this](const QString& n, Args& a, Value& r) { return JvInterGetValue(n, a, r); };
    m_jvInter->setValueCallback(values);
    m_jvInterFM->setValueCallback(values);
    auto resolve = [this](const QString& lower) { return ResolveValue(lower); };
    m_jvInter->setValueResolver(resolve);
    m_jvInterFM->setValueResolver(resolve);
    RegisterScriptFileRoutines(*m_jvInter);
    RegisterScriptFileRoutines(*m_jvInterFM);
    // Whatever unit the form interpreter asks for, the designer's two files answer.
    m_jvInterFM->setUnitSourceCallback(
        [](const QString&) { return readIfExists(ReportTempFile(QStringLiteral("ZNB-Script.PAS"))); });
    m_jvInterFM->setFormFileCallback(
        [](const QString&) { return readIfExists(ReportTempFile(QStringLiteral("ZNB-Script.DFM"))); });
}

TDesignerScriptHost::~TDesignerScriptHost() = default;

const TDesignerScriptHost::Table& TDesignerScriptHost::functionTable()
{
    // Built once on first use and shared by every host.
    static const Table table;
    return table;
}

bool TDesignerScriptHost::JvInterGetValue(const QString& Identifier, Args& Args, Value& Result)
{
    const Table& table = functionTable();
    // Names are matched lower-cased, so ExecSQL finds execsql; an unknown name returns false.
    const auto it = table.fns.constFind(Identifier.toLower());
    if (it == table.fns.constEnd()) return false;
    it.value()(*this, Args, Result);
    return true;
}

script::Interpreter::HostFunction TDesignerScriptHost::ResolveValue(const QString& lowerName)
{
    return ResolveHostFunction(*this, functionTable().fns, lowerName);
}

void TDesignerScriptHost::confirmWrite(const QString& what)
{
    // Once the user agrees, later writes in the same run go ahead without asking.
    if (m_writeAllowed) return;
    if (!DialogService::instance().askYesNo(
            QStringLiteral("The script is about to write to the database (%1).\n"
                           "Allow this test run to write to the database?")
                .arg(what),
            QStringLiteral("Report Designer")))
        script::raise(QStringLiteral("The script was not allowed to write to the database (%1)").arg(what));
    m_writeAllowed = true;
}

std::shared_ptr<script::QueryObject> TDesignerScriptHost::scriptQuery()
{
    // Made once per run, because run drops it, and tied to the data module's main connection.
    if (!m_query) {
        if (!KevraDM) script::raise(QStringLiteral("The data module is not created"));
        m_query = std::make_shared<script::QueryObject>(&KevraDM->GetMainConnection());
        // Every run of the query converts quotes and asks before any text that does not only read,
        // quoting its first 60 characters.
        m_query->beforeRun = [this](script::QueryObject& q) {
            q.setSqlText(singleQuoted(q.sqlText()));
            if (!readsOnly(q.sqlText())) confirmWrite(QStringLiteral("zquery: ") + q.sqlText().trimmed().left(60));
        };
    }
    return m_query;
}

std::shared_ptr<script::DataSetObject> TDesignerScriptHost::dataSetObject(int which)
{
    // which 1 to 3 picks slot 0 to 2; each slot keeps one object bound to scriptcds1, 2 or 3.
    auto& o = m_cds[which - 1];
    if (!o) {
        ClientDataSet* ds = which == 1 ? &scriptcds1 : which == 2 ? &scriptcds2 : &scriptcds3;
        o = std::make_shared<script::DataSetObject>(ds);
        // Applying through the data-set object goes the same way as applyupdate_fcdsN.
        o->onApplyUpdates = [this, which](ClientDataSet&, int) { return applyFcds(which); };
    }
    return o;
}

int TDesignerScriptHost::applyFcds(int which)
{
    ClientDataSet& ds = which == 1 ? scriptcds1 : which == 2 ? scriptcds2 : scriptcds3;
    // No changes means nothing to write and no question.
    if (ds.changeCount() == 0) return 0;
    // fcds2 and fcds3 only hold what their provider gave them: their changes stay there.
    if (which != 1 || (DBType != QLatin1String("MySQL") && DBType != QLatin1String("PostgreSQL") &&
                       DBType != QLatin1String("MSSQL") && !DBType.isEmpty())) {
        ds.mergeChangeLog();
        return 0;
    }
    // Without a data request there is no query text to write the changes against.
    if (m_requestSQL.isEmpty())
        script::raise(QStringLiteral("fcds was not loaded by a data request: its changes cannot be applied"));
    confirmWrite(QStringLiteral("applyupdate_fcds"));
    int failed = 0;
    try {
        failed = Kevra_UpdateDelta(ds, m_requestSQL);
    } catch (const std::exception& e) {
        // Update errors reach the script as script errors.
        script::raise(QString::fromUtf8(e.what()));
    }
    return failed;
}

void TDesignerScriptHost::run(const QString& script, const QString& dfm)
{
    // The temporary files are the print pipeline's too: its next print fetches again.
    LastReportName.clear();
    LastReportUpdate = {};
    // Each run starts without write permission and with a fresh query.
    m_writeAllowed = false;
    m_query.reset();
    // A non-empty form text chooses the form interpreter; the script and the form are saved to the
    // temp files that its unit and form callbacks read back.
    if (!dfm.trimmed().isEmpty()) {
        writeFile(ReportTempFile(QStringLiteral("ZNB-Script.PAS")), script);
        writeFile(ReportTempFile(QStringLiteral("ZNB-Script.DFM")), dfm);
        m_jvInterFM->reset();
        QString unit = DeclaredUnitName(script);
        // A script that declares no unit name runs as ZNB-Script.
        if (unit.isEmpty()) unit = QStringLiteral("ZNB-Script");
        // A failed run throws DataError carrying the interpreter's error text.
        if (!m_jvInterFM->runForm(script, QString(), unit)) throw DataError(m_jvInterFM->errorText());
        return;
    }
    m_jvInter->reset();
    if (!m_jvInter->runProgram(script, QStringLiteral("ZNB-Script"))) throw DataError(m_jvInter->errorText());
}
