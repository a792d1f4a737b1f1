#pragma once
// The script interpreter: runs the Pascal dialect of stored report scripts, stored
// programs and script forms.
//
//   script::Interpreter in;
//   in.registerFunction("report_value", [](script::Args& a) { return script::Value(...); });
//   in.setValueCallback([](const QString& name, script::Args& args, script::Value& out) {...});
//   in.setGlobal("fcds", script::Value(std::make_shared<DataSetObject>(cds)));
//   if (!in.runProgram(source, "Report1")) show(in.error().text());
//
// A script error never escapes as a C++ exception: the entry points return false and
// error() names the unit, line and column.
#include "platform/script/ScriptValue.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class StreamObject;

namespace script {

struct Engine;
struct ClassInfo;
class ScriptObject;
class ScriptForm;
class RunMonitor;
class FileGate;

class Interpreter {
public:
    // A host routine: gets the evaluated arguments, returns the result (Empty for a
    // procedure). It may call script::raise() to raise an error in the script.
    using HostFunction = std::function<Value(Args& args)>;
    // Asked for every name the script uses that it does not declare and that is not a
    // registered function or global: return true (and set `result`) when handled.
    using ValueCallback = std::function<bool(const QString& name, Args& args, Value& result)>;
    // Asked, before the value callback, for the routine that answers such a name (lower case):
    // a call site keeps what it got and calls it directly from then on. Empty when the host
    // has no such name.
    using ValueResolver = std::function<HostFunction(const QString& lowerName)>;
    // Asked for the source of a unit named in "uses", and for the form text (DFM) of a unit.
    using SourceCallback = std::function<std::optional<QString>(const QString& unitName)>;
    // Called every `interval` loop iterations and calls; returning false stops the script.
    using StepHook = std::function<bool()>;
    // Receives errors raised inside event handlers of script forms (default: the dialog
    // service shows them).
    using EventErrorHandler = std::function<void(const Error&)>;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // A registered function takes precedence over a built-in routine of the same name.
    void registerFunction(const QString& name, HostFunction fn);
    // The same with var parameters: what the function writes into args[i] for an index in
    // varArgs is assigned back to the caller's variable.
    void registerFunction(const QString& name, HostFunction fn, const QList<int>& varArgs);
    void registerClass(const QString& name, std::function<std::shared_ptr<ScriptObject>(Args&)> create,
                       const QString& parent = QStringLiteral("TObject"));
    void setGlobal(const QString& name, const Value& value);
    void setValueCallback(ValueCallback cb);
    void setValueResolver(ValueResolver resolve);
    // A name the value resolver answers with the same value for as long as two things the
    // host keeps are unchanged: what `current` returns (which data the value stands for) and
    // a count the host raises whenever it makes that value again. A call site keeps the
    // value and asks the host again only when either differs; a site that runs many times
    // (a dataset object read on every row) then costs a comparison.
    struct StableWatch {
        const void* (*current)() = nullptr;
        const quint64* count = nullptr;
    };
    void setStableName(const QString& lowerName, StableWatch watch);
    void setUnitSourceCallback(SourceCallback cb);
    void setFormFileCallback(SourceCallback cb);
    void setOutput(std::function<void(const QString&)> writeLine);  // WriteLn
    // The one way the script's file routines reach files (ConfinedFolder.h); without a gate
    // every file routine refuses.
    void setFileGate(std::shared_ptr<FileGate> gate);
    FileGate* fileGate() const;
    void setStepHook(StepHook hook, long long interval = 100000);
    // Stops the running script at its next step (a loop turn or a call) with the error
    // "Script stopped", which scripts cannot catch. Safe from any thread and from handlers
    // that run while the script pumps events; a request made while no script runs is dropped.
    void requestStop();
    bool isRunning() const;
    // Milliseconds (Clock::msecsSinceStart) the current run has taken; 0 when none runs.
    qint64 runningFor() const;
    // Keeps the window responsive during long runs and stops on Esc or on the user's answer
    // (see ScriptRunMonitor.h). Programs with a QApplication get one; null elsewhere.
    RunMonitor* runMonitor() const { return m_monitor.get(); }
    void setRunMonitor(std::unique_ptr<RunMonitor> monitor);
    // Runs with nobody to answer questions (a script of a scheduled or batch job): the run
    // monitor asks nothing, and a run longer than `limitMs` stops by itself with the error
    // "Script stopped: ...", which also goes to the log. 0: somebody watches (the default with
    // a QApplication; without one, runs are unattended with the default limit).
    static constexpr qint64 DefaultUnattendedLimitMs = 5 * 60 * 1000;
    void setUnattended(qint64 limitMs = DefaultUnattendedLimitMs);
    qint64 unattendedLimit() const;
    void setMaxDepth(int depth);
    void setEventErrorHandler(EventErrorHandler handler);

    // Parses a unit or program and runs its initialisation; its routines become callable.
    bool load(const QString& source, const QString& unitName = QString());
    // Runs a program: its main block, or for a unit its "main" routine.
    bool runProgram(const QString& source, const QString& unitName = QString());
    // Calls a routine of the loaded units by name.
    bool call(const QString& routine, const Args& args = {}, Value* result = nullptr);
    // The same, handing back what the routine wrote into its var parameters in `args`.
    bool call(const QString& routine, Args& args, Value* result = nullptr);
    // Whether a loaded unit declares a routine of that name (callable by call()).
    bool hasRoutine(const QString& routine) const;
    // Loads the unit, builds its form from the form text (or the form-file callback when
    // `dfm` is empty), shows it modally and frees it.
    bool runForm(const QString& source, const QString& dfm = QString(), const QString& unitName = QString());
    // Loads the unit and builds its form without showing it (for tests and embedding).
    std::shared_ptr<ScriptForm> createForm(const QString& source, const QString& dfm = QString(),
                                           const QString& unitName = QString());

    const Error& error() const { return m_error; }
    QString errorText() const { return m_error.text(); }
    // Drops every loaded unit (globals, routines); registrations stay.
    void reset();

    Engine& engine() { return *m_engine; }
    void reportEventError(const Error& e);
    // Application.Terminate in an event handler: every form this interpreter built closes,
    // so the run that shows them ends.
    void closeForms();
    void setError(const Error& e) { m_error = e; }

private:
    std::shared_ptr<ScriptObject> createOwnedForm(ClassInfo* cls);
    StreamObject inheritedForm(ClassInfo* cls, const StreamObject& root);
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<RunMonitor> m_monitor;
    Error m_error;
    EventErrorHandler m_eventErrorHandler;
    // Forms the scripts created themselves; Free hides one, and it goes at the next creation
    // (never while its own handler may still be running).
    std::vector<std::shared_ptr<ScriptForm>> m_ownedForms;
    std::vector<std::weak_ptr<ScriptForm>> m_forms;  // every form built, for closeForms()
};

}  // namespace script
