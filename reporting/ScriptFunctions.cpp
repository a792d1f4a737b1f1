// The script functions of the host (JvInterGetValue): one entry per name, looked up by the
// whole name in lower case. Database functions pass their errors to the script; the few that
// the scripts of old call for their effect alone ("setstatuslabel") keep quiet.
#include "reporting/ScriptHost.h"

#include "core/FindWrappers.h"
#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "core/KevraDMUText.h"
#include "core/ThaiDate.h"
#include "platform/data/DataError.h"
#include "platform/office/XlsxExport.h"
#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptFileRoutines.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/StatusNotice.h"
#include "reporting/ReportFunctions.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ScriptGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QHash>

using script::arg;
using script::Args;
using script::Value;

namespace {

// The width of GlobalDataset's Name and Value fields.
constexpr int kGlobalWidth = 200;

// A data packet that remembers the request that loaded it, so a dataset given it can apply
// its changes back to the same table.
class RequestPacketObject : public script::DataPacketObject {
public:
    // sql keeps the exact request text given to Kevra_GetDataSet, so a later apply goes back to
    // the same table.
    RequestPacketObject(DataPacket p, QString sql) : DataPacketObject(std::move(p)), sql(std::move(sql)) {}
    QString sql;
};

// bcds1..bcds3 as scripts see them: assigning Data records where the rows came from.
class ScratchDataSetObject : public script::DataSetObject {
public:
    // which is the 1..3 number of the scratch dataset that this object wraps and whose request it
    // records on the host.
    ScratchDataSetObject(ClientDataSet* ds, TScriptHost& host, int which)
        : DataSetObject(ds)
        , m_host(host)
        , m_which(which)
    {}
    bool set(const QString& name, Args& args, const Value& v) override
    {
        // The request is recorded only once the base class has accepted the assignment; a packet
        // that carries no request, such as a plain data packet, clears the recorded SQL, so a
        // later apply raises instead of writing into whatever table was loaded before.
        const bool done = DataSetObject::set(name, args, v);
        if (done && name == QLatin1String("data")) {
            auto request = std::dynamic_pointer_cast<RequestPacketObject>(v.toObject());
            m_host.setRequestSQL(m_which, request ? request->sql : QString());
        }
        return done;
    }

private:
    TScriptHost& m_host;
    int m_which;
};

// Without a data module the script gets a catchable error instead of a null dereference.
TKevraDM& dm()
{
    if (!KevraDM) script::raise(QStringLiteral("The data module is not created"));
    return *KevraDM;
}

ClientDataSet& scratch(int which)
{
    TKevraDM& m = dm();
    // 1 gives bcds1, 2 gives bcds2, and any other number gives bcds3.
    return which == 1 ? m.bcds1 : which == 2 ? m.bcds2 : m.bcds3;
}

// Pending events are processed so the window repaints during long scripts; an exception thrown by
// an event handler is swallowed, so it cannot end the script call that pumped it.
void pumpMessages()
{
    try {
        QCoreApplication::processEvents();
    } catch (...) {}
}

int index1to10(const Value& v, const char* function)
{
    // The value is range-checked as a long long before it is narrowed; for example, 11 raises
    // "report_value: index 11 is outside 1..10".
    const long long i = v.toInt();
    if (i < 1 || i > 10)
        script::raise(QStringLiteral("%1: index %2 is outside 1..10").arg(QLatin1String(function)).arg(i));
    return int(i);
}

Value dateValue(const QDate& d) { return Value::date(script::dateToDouble(d)); }

// "Text files|*.txt|All|*.*" as Qt writes it: "Text files (*.txt);;All (*.*)".
QString qtFilter(const QString& filter)
{
    // Parts pair up as description and pattern: "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt
    // *.csv);;All (*.*)". A last description without a pattern is dropped, and an empty filter
    // gives an empty result.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// An apply of bcds1..3: pending changes go back with the request that loaded the dataset;
// a failure keeps the failed rows in the change log and stops the script.
void applyScratch(TScriptHost& host, int which)
{
    ClientDataSet& ds = scratch(which);
    // With no pending changes no request is needed, and the change log is still merged.
    if (ds.changeCount() > 0) {
        const QString sql = host.requestSQL(which);
        if (sql.isEmpty())
            script::raise(
                QStringLiteral("bcds%1 was not loaded by a data request: its changes cannot be applied").arg(which));
        int failed = 0;
        try {
            failed = Kevra_UpdateDelta(ds, sql);
        } catch (const DataError& e) {
            script::raise(e.message());
        }
        if (failed > 0) script::raise(QStringLiteral("%1 changed row(s) could not be saved").arg(failed));
    }
    ds.mergeChangeLog();
}

void logLine(const QString& line)
{
    if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(line);
}

// Where an exported sheet goes: the file named, when it lies in the folder of script files
// or the user picked it; else its base name in that folder ("excel.xlsx" for no name).
QString exportFileName(const script::FileGate& gate, const QString& name)
{
    // (A name that stands for the folder itself names no file.)
    if (!name.isEmpty() && gate.accepts(name) && gate.location(name) != gate.location(QString())) return name;
    // Backslashes count as separators, so "C:\out\list.xlsx" outside the folder becomes
    // "list.xlsx", while "", "." or "dir/.." become "excel.xlsx".
    const QString base = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    return base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") ? QStringLiteral("excel.xlsx")
                                                                                       : base;
}

QStringList params(const Args& a, size_t first, int count)
{
    QStringList out;
    // The result always holds count entries, taken from argument positions first to first+count-1.
    for (int i = 0; i < count; ++i) out << arg(a, first + size_t(i)).toString();
    return out;
}

// A null or empty script value becomes an empty QString instead of whatever toString would make of
// it.
QString text(const Value& v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

}  // namespace

// The host's script functions, keyed by lower-case name; each handler gets the host, the call's
// arguments and the slot for the result, and a handler that never writes the result leaves it as
// the caller passed it.
struct ScriptFunctionTable {
    using Fn = std::function<void(TScriptHost&, Args&, Value&)>;
    QHash<QString, Fn> fns;

    ScriptFunctionTable()
    {
        // This wraps a shared object in a script Value; the handlers capture it by copy.
        auto object = [](const std::shared_ptr<script::ScriptObject>& o) { return Value(o); };
        // query(3) and query(2) map to the host's two cached query objects, m_query[1] and
        // m_query[0].
        add("zquery", [=](TScriptHost& h, Args&, Value& r) { r = object(h.query(3)); });
        add("zquery2", [=](TScriptHost& h, Args&, Value& r) { r = object(h.query(2)); });
        // The zquery object's own execsql runs with no arguments, and its result is thrown away.
        add("execsql", [](TScriptHost& h, Args&, Value&) {
            Args none;
            Value ignored;
            h.query(3)->get(QStringLiteral("execsql"), none, ignored);
        });
        add("datarequest", [](TScriptHost& h, Args& a, Value&) {
            const QString sql = arg(a, 0).toString();
            // The load comes before the request is recorded, so a failing load leaves the request
            // SQL that was recorded before.
            scratch(1).setData(GuardScriptData([&] { return Kevra_GetDataSet(sql); }));
            h.ScriptRequestSQL = sql;
            h.setRequestSQL(1, sql);
        });
        // Result: 0 when all rows were saved, the count of failed rows, or -1 when an exception
        // was caught.
        add("update_delta", [](TScriptHost&, Args& a, Value& r) {
            // Kept lenient (the script goes on), but a failure is no longer silent: the count
            // of failed rows is the result and the reason goes to the message memo.
            int failed = 0;
            try {
                failed = Kevra_UpdateDelta(script::deltaOf(arg(a, 0)), arg(a, 1).toString());
            } catch (const script::Error& e) {
                failed = -1;
                logLine(QStringLiteral("update_delta: ") + e.message);
            } catch (const std::exception& e) {
                failed = -1;
                logLine(QStringLiteral("update_delta: ") + QString::fromUtf8(e.what()));
            }
            if (failed > 0) logLine(QStringLiteral("update_delta: %1 row(s) could not be saved").arg(failed));
            r = Value(failed);
        });
        add("getdaterange", [](TScriptHost& h, Args&, Value& r) {
            // The range starts as the last 30 days up to today; a custom askDateRange on the host
            // replaces the report dialog.
            QDate from = Clock::instance().today().addDays(-30), to = Clock::instance().today();
            const bool ok = h.askDateRange ? h.askDateRange(from, to) : AskReportDateRange(from, to);
            // A cancelled dialog leaves the earlier date results as they were.
            if (ok) {
                h.DateResult1 = from;
                h.DateResult2 = to;
            }
            r = Value(ok);
        });
        add("date_result1", [](TScriptHost& h, Args&, Value& r) { r = dateValue(h.DateResult1); });
        add("date_result2", [](TScriptHost& h, Args&, Value& r) { r = dateValue(h.DateResult2); });
        // The host caches the object, so repeated calls return the same one until the data module
        // changes.
        add("fcds", [](TScriptHost& h, Args&, Value& r) { r = Value(std::shared_ptr<script::ScriptObject>(h.dataSetObject(1))); });
        add("fcds2", [](TScriptHost& h, Args&, Value& r) { r = Value(std::shared_ptr<script::ScriptObject>(h.dataSetObject(2))); });
        add("fcds3", [](TScriptHost& h, Args&, Value& r) { r = Value(std::shared_ptr<script::ScriptObject>(h.dataSetObject(3))); });
        add("getsqldata", [](TScriptHost&, Args& a, Value& r) {
            const QVariant v = GuardScriptData([&] { return GetSQLData(arg(a, 0).toString()); });
            // A null result becomes a script null rather than a converted empty variant.
            r = v.isNull() ? Value::null() : script::variantToValue(v);
        });
        add("kevra_getdataset", [](TScriptHost&, Args& a, Value& r) {
            const QString sql = arg(a, 0).toString();
            // The packet carries its SQL, so assigning it to an fcds dataset's Data records where
            // the rows came from, through ScratchDataSetObject::set.
            r = Value(std::static_pointer_cast<script::ScriptObject>(
                std::make_shared<RequestPacketObject>(GuardScriptData([&] { return Kevra_GetDataSet(sql); }), sql)));
        });
        // Unlike update_delta, every failure here becomes a script error.
        add("kevra_updatedelta", [](TScriptHost&, Args& a, Value& r) {
            const Delta& delta = script::deltaOf(arg(a, 0));
            r = Value(GuardScriptData([&] { return Kevra_UpdateDelta(delta, arg(a, 1).toString()); }));
        });
        add("getsqlsubquerydata", [](TScriptHost&, Args& a, Value& r) {
            r = Value(GuardScriptData([&] { return GetSQLSubQueryData(arg(a, 0).toString()); }));
        });
        add("report_value",
            [](TScriptHost&, Args& a, Value& r) { r = Value(ReportValue(index1to10(arg(a, 0), "report_value"))); });
        add("preset_value",
            [](TScriptHost&, Args& a, Value& r) { r = Value(PresetValue(index1to10(arg(a, 0), "preset_value"))); });
        // These two ignore their arguments and only let the window repaint.
        add("setstatuslabel", [](TScriptHost&, Args&, Value&) { pumpMessages(); });
        add("setprogressbar", [](TScriptHost&, Args&, Value&) { pumpMessages(); });
        add("get_patient_address", [](TScriptHost&, Args& a, Value& r) {
            r = Value(GuardScriptData([&] { return GetPatientAddress(arg(a, 0).toString()); }));
            pumpMessages();
        });
        add("getpickuplist", [](TScriptHost&, Args& a, Value& r) {
            const QString sql = arg(a, 0).toString();
            r = Value(GuardScriptData(
                [&] { return ReportDialogs.pickupList ? ReportDialogs.pickupList(sql) : GetPickupList(sql); }));
        });
        add("applyupdate_fcds", [](TScriptHost& h, Args&, Value&) { applyScratch(h, 1); });
        add("applyupdate_fcds2", [](TScriptHost& h, Args&, Value&) { applyScratch(h, 2); });
        add("applyupdate_fcds3", [](TScriptHost& h, Args&, Value&) { applyScratch(h, 3); });
        // The login's online id (the main window's own field was never filled).
        add("get_onlineid", [](TScriptHost&, Args&, Value& r) { r = Value(LoginOnlineID); });
        add("incyear", [](TScriptHost&, Args& a, Value& r) {
            const QDateTime dt = script::doubleToDateTime(arg(a, 0).toDate());
            // The time of day is kept; QDate::addYears turns 29 February into 28 February in a
            // year that is not a leap year.
            r = Value::date(script::dateTimeToDouble(QDateTime(dt.date().addYears(int(arg(a, 1).toInt())), dt.time())));
        });
        add("getserialnumber", [](TScriptHost&, Args& a, Value& r) {
            r = Value(GuardScriptData([&] { return GetSerialNumber(arg(a, 0).toString()); }));
        });
        add("resyncvn", [](TScriptHost&, Args& a, Value&) {
            // Without the hook installed, the call raises rather than doing nothing.
            if (!ResyncVNHook) script::raise(QStringLiteral("The visit resync is not available"));
            const QString vn = arg(a, 0).toString();
            GuardScriptData([&] {
                ResyncVNHook(vn);
                return 0;
            });
        });
        add("get_new_guid", [](TScriptHost&, Args&, Value& r) { r = Value(GetNewGUID()); });
        add("dbf1", [=](TScriptHost& h, Args&, Value& r) { r = object(h.dbf(1)); });
        add("dbf2", [=](TScriptHost& h, Args&, Value& r) { r = object(h.dbf(2)); });
        add("replacestr", [](TScriptHost&, Args& a, Value& r) {
            r = Value(ReplaceStr(arg(a, 0).toString(), arg(a, 1).toString(), arg(a, 2).toString()));
        });
        add("setcursorbusy", [](TScriptHost&, Args& a, Value&) {
            // Only the cursors scripts set are taken back; a caller's busy cursor stays.
            static int set = 0;
            // Without a GUI application there is no cursor to set, and the call does nothing.
            if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
            if (arg(a, 0).toBool()) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                ++set;
            } else {
                for (; set > 0; --set) QGuiApplication::restoreOverrideCursor();
            }
        });
        add("fileopendialog", [](TScriptHost&, Args& a, Value& r) {
            // The pipe-separated filter is converted to Qt's form, and a null filter argument
            // gives no filter.
            const QString picked = DialogService::instance().openFileName(QString(), QString(), qtFilter(text(arg(a, 0))));
            // What the user picked the script may read, for this run only.
            if (script::FileGate* gate = script::FileGate::current()) gate->grant(picked);
            r = Value(picked);
        });
        add("exportdatasettoexcel", [](TScriptHost&, Args& a, Value& r) {
            ClientDataSet& ds = scratch(1);
            // With bcds1 inactive the call returns at once and writes no result.
            if (!ds.active()) return;
            const QString asked = text(arg(a, 0));
            script::FileGate& gate = script::fileGateFor(asked);
            const QString name = exportFileName(gate, asked);
            QByteArray sheet;
            GuardScriptData([&] {
                // Made privately, then written in through the gate (no link followed).
                QTemporaryDir scratch(AppPaths::tempDir() + QStringLiteral("export-XXXXXX"));
                const QString staged = scratch.filePath(QStringLiteral("sheet.xlsx"));
                XlsxExport::write(staged, ds);
                QFile f(staged);
                if (!f.open(QIODevice::ReadOnly)) throw DataError(QStringLiteral("Cannot read ") + staged);
                sheet = f.readAll();
                return 0;
            });
            gate.writeFile(name, sheet, true);
            // The reported and opened path is the gate's location of the chosen name.
            const QString path = gate.location(name);
            StatusNotice::show(QStringLiteral("บันทึกไฟล์ Excel ไว้ที่ %1").arg(path));
            DesktopOpener::instance().open(path);
            r = Value(path);
        });
        // These two accept the call and do nothing, so scripts that call them still run.
        add("createdatasetreport", [](TScriptHost&, Args&, Value&) {});
        add("showopdpatientfinddialog", [](TScriptHost&, Args&, Value&) {});
        add("fcds2_findkey", [](TScriptHost&, Args& a, Value& r) {
            // The result tells whether a row was found; when one is, bcds2 is positioned on it.
            r = Value(scratch(2).findKey(QVariantList{arg(a, 0).toVariant()}));
        });
        add("runkevra_scriptprogram", [](TScriptHost& h, Args& a, Value&) {
            const QString name = arg(a, 0).toString();
            GuardScriptData([&] {
                h.RunScriptProgram(name);
                return 0;
            });
        });
        add("getglobalvalue", [](TScriptHost& h, Args& a, Value& r) {
            const QString name = arg(a, 0).toString();
            // The name is cut to the same 200 characters as in setglobalvalue, so longer names
            // still find their entry.
            if (h.GlobalDataset.findKey({name.left(kGlobalWidth)})) {
                r = Value(h.GlobalDataset.value(QStringLiteral("Value")).toString());
            } else {
                // A missing name shows a message and gives a script null rather than raising.
                DialogService::instance().showMessage(QStringLiteral("Global Value not found or not set ") + name);
                r = Value::null();
            }
        });
        add("setglobalvalue", [](TScriptHost& h, Args& a, Value&) {
            // Both fields hold 200 characters: longer texts are cut, as the fields cut them.
            const QString name = arg(a, 0).toString().left(kGlobalWidth);
            ClientDataSet& g = h.GlobalDataset;
            // findKey positions the dataset on an existing row, which is then edited; otherwise a
            // new row is appended, so each name has at most one row.
            if (g.findKey({name}))
                g.edit();
            else
                g.append();
            g.setValue(QStringLiteral("Name"), name);
            g.setValue(QStringLiteral("Value"), text(arg(a, 1)).left(kGlobalWidth));
            g.post();
        });
        add("showdebugtext", [](TScriptHost&, Args& a, Value&) {
            if (KevraDMSink.showDebugText) KevraDMSink.showDebugText(text(arg(a, 0)));
        });
        add("encrypt_password", [](TScriptHost&, Args& a, Value& r) {
            r = Value(GuardScriptData([&] { return KevraDMU::EncryptString(arg(a, 0).toString()); }));
        });
        add("printreportwithparam", [](TScriptHost&, Args& a, Value&) {
            const QString name = arg(a, 0).toString();
            // Arguments 1 to 10 are the report's values, and argument 11 is the printer in the
            // next function.
            const QStringList p = params(a, 1, 10);
            GuardScriptData([&] {
                PrintReportWithValues(name, p);
                return 0;
            });
        });
        add("printreporttoprinterwithparam", [](TScriptHost&, Args& a, Value&) {
            const QString name = arg(a, 0).toString();
            const QStringList p = params(a, 1, 10);
            const QString printer = arg(a, 11).toString();
            GuardScriptData([&] {
                PrintReportToPrinterWithValues(name, p, printer);
                return 0;
            });
        });
        add("moneytothaistring",
            [](TScriptHost&, Args& a, Value& r) { r = Value(MoneyToThaiString(arg(a, 0).toFloat())); });
    }

    // insert replaces any entry already stored under the same name.
    void add(const char* name, Fn fn) { fns.insert(QString::fromLatin1(name), std::move(fn)); }

};

namespace {
const ScriptFunctionTable& functionTable()
{
    // The table is built on first use, and a function-local static is initialised only once, even
    // across threads.
    static const ScriptFunctionTable table;
    return table;
}
}  // namespace

bool TScriptHost::JvInterGetValue(const QString& Identifier, Args& Args, Value& Result)
{
    const ScriptFunctionTable& table = functionTable();
    // The lookup is case-insensitive through lower-casing: "ZQuery" finds "zquery". An unknown
    // name returns false and leaves the result untouched.
    const auto it = table.fns.constFind(Identifier.toLower());
    if (it == table.fns.constEnd()) return false;
    it.value()(*this, Args, Result);
    return true;
}

script::Interpreter::HostFunction TScriptHost::ResolveValue(const QString& lowerName)
{
    // This resolves a name the caller has already lower-cased against the same table that
    // JvInterGetValue uses.
    return ResolveHostFunction(*this, functionTable().fns, lowerName);
}

// ---------------------------------------------------------------------------------------
// Scratch objects

void TScriptHost::resetObjects()
{
    // Raising the counter tells the interpreters' stable-name watches on fcds..fcds3 that cached
    // objects are stale; each cached object and recorded request is dropped, and the module is
    // forgotten.
    ++m_objectsMade;
    for (auto& o : m_cds) o.reset();
    for (auto& q : m_query) q.reset();
    for (auto& d : m_dbf) d.reset();
    for (QString& s : m_requestSQL) s.clear();
    m_objectsOf = nullptr;
}

namespace {
// What marks the data module in use (nothing without one).
QObject* moduleMark() { return KevraDM ? &KevraDM->bcds1 : nullptr; }
}  // namespace

void TScriptHost::syncModule()
{
    // The objects (and what loaded them) belong to one data module.
    QObject* now = moduleMark();
    // A different module mark, or no recorded module, starts a fresh set of objects; the destroyed
    // connection bumps the counter as soon as the module goes, before any next call notices.
    if (!m_objectsOf || m_objectsOf.data() != now) {
        resetObjects();
        m_objectsOf = now;
        // The old connection is dropped first, so only the current module can bump the counter.
        QObject::disconnect(m_moduleGone);
        if (now) m_moduleGone = QObject::connect(now, &QObject::destroyed, [this] { ++m_objectsMade; });
    }
}

const std::shared_ptr<script::DataSetObject>& TScriptHost::dataSetObject(int which)
{
    syncModule();
    // which is 1..3 and indexes m_cds[which-1]; a new object routes the script's ApplyUpdates to
    // applyScratch, so the same request rules hold.
    auto& o = m_cds[which - 1];
    if (!o) {
        o = std::make_shared<ScratchDataSetObject>(&scratch(which), *this, which);
        o->onApplyUpdates = [this, which](ClientDataSet&, int) {
            applyScratch(*this, which);
            return 0;
        };
    }
    return o;
}

QString TScriptHost::requestSQL(int which) const
{
    // Without syncing, a request recorded under another data module reads as empty, so
    // applyScratch raises instead of using it.
    return m_objectsOf && m_objectsOf.data() == moduleMark() ? m_requestSQL[which - 1] : QString();
}

void TScriptHost::setRequestSQL(int which, const QString& sql)
{
    syncModule();
    m_requestSQL[which - 1] = sql;
}

std::shared_ptr<script::QueryObject> TScriptHost::query(int which)
{
    syncModule();
    // which is 2 or 3; each object runs on the module's main connection.
    auto& q = m_query[which - 2];
    if (!q) q = std::make_shared<script::QueryObject>(&dm().GetMainConnection());
    return q;
}

std::shared_ptr<script::DbfObject> TScriptHost::dbf(int which)
{
    // The dbf objects do not depend on the data module, so there is no sync here; only
    // resetObjects drops them.
    auto& d = m_dbf[which - 1];
    if (!d) d = std::make_shared<script::DbfObject>();
    return d;
}
