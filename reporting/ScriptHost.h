#pragma once
// The main window's script host: the interpreters every end-user script runs on (template
// scripts of the print pipeline, stored scripts of `sys_app_script`, script files the user
// picks, scripts of the script centre), the table of script functions they all see
// (JvInterGetValue) and the state those functions keep for the life of the program.
//
// One host exists while the application object lives (ScriptHost(); freed as it goes); it
// owns its state rather than the main window, so the print pipeline and tests use it
// without a main window.
//
// Files: stored scripts are written to the folder "kevra_script" of the data folder, one
// ".pas" and one ".dfm" per script, named by ScriptFileName(). "kevra.pas" and "kevra.dfm" in
// the data folder override the script centre's script, but only for the unit that
// "kevra.pas" names in its "unit" line, so a file left there never replaces other scripts.
#include "platform/data/ClientDataSet.h"
#include "platform/script/ScriptInterpreter.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace script {
class DataSetObject;
class QueryObject;
class DbfObject;
}  // namespace script

class TScriptHost {
public:
    TScriptHost();
    ~TScriptHost();
    TScriptHost(const TScriptHost&) = delete;
    TScriptHost& operator=(const TScriptHost&) = delete;

    // ---- state the script functions keep
    QString ScriptFormName;    // name of the last script form run (blanks as "_")
    QString ScriptRequestSQL;  // SQL of the last "datarequest"
    QDate DateResult1, DateResult2;
    ClientDataSet GlobalDataset;  // Name, Value (200 characters each), index on Name

    // The value callback of every interpreter of the host: handles the script functions by
    // whole name, without regard to case; false for any other name (the interpreter then
    // reports it as not declared).
    bool JvInterGetValue(const QString& Identifier, script::Args& Args, script::Value& Result);
    // The same functions found once by their lower-case name: what an interpreter keeps per
    // call site (Interpreter::setValueResolver); empty for any other name.
    script::Interpreter::HostFunction ResolveValue(const QString& lowerName);
    // Gives an interpreter the script functions (the value callback and the resolver).
    void AnswerScriptNames(script::Interpreter& in);

    // Runs the unit in FileName as a script form, modally, on an interpreter of its own. Its
    // "uses" units and its form text come from the folder "kevra_script" by the names asked
    // for; the form text first from the file beside FileName with ".dfm". A script error
    // throws DataError with the interpreter's message.
    void RunScriptForm(const QString& FileName);
    // Writes the `sys_app_script` row of that name into "kevra_script" (byte for byte) and runs
    // it with RunScriptForm. A name without a row does nothing.
    void RunScriptProgram(const QString& ScriptName);
    // A template script of the print pipeline: a form when `dfm` is not empty, else a program
    // when it holds " main" (else nothing). DataError with the script's message on failure.
    void RunTemplateScript(const QString& Script, const QString& Dfm);
    // A script of the script centre on JvInterFm (overrides applied), modally.
    void RunScriptCenterForm(const QString& Pas, const QString& Dfm);

    // The interpreters that live with the host.
    script::Interpreter& JvInter() { return *m_jvInter; }
    script::Interpreter& JvInterFm() { return *m_jvInterFm; }

    // The scratch objects scripts reach (created on first use over the data module).
    const std::shared_ptr<script::DataSetObject>& dataSetObject(int which);  // 1..3: bcds1..bcds3
    // The SQL that loaded bcds1..3 ("" when unknown): their applies go back with it.
    QString requestSQL(int which) const;
    void setRequestSQL(int which, const QString& sql);

    // Replaceable for tests: the "getdaterange" dialog (preset dates in, chosen dates out).
    std::function<bool(QDate& from, QDate& to)> askDateRange;

    // Drops the scratch objects (the data module they were made over went away).
    void resetObjects();

private:
    friend struct ScriptFunctionTable;
    void syncModule();
    void runForm(script::Interpreter& in, const QString& source, const QString& dfm, const QString& unitName);
    // Runs `source` as the script file `FileName`; `mainDfm` gives its own unit's form text
    // (nullopt: the one of that name in the script folder).
    void runScriptFile(const QString& FileName, const QString& source,
                       const std::function<std::optional<QString>()>& mainDfm);
    std::shared_ptr<script::QueryObject> query(int which);
    std::shared_ptr<script::DbfObject> dbf(int which);

    std::unique_ptr<script::Interpreter> m_jvInter;
    std::unique_ptr<script::Interpreter> m_jvInterFm;
    std::shared_ptr<script::DataSetObject> m_cds[3];
    std::shared_ptr<script::QueryObject> m_query[2];  // ZMySQLQuery2, ZMySQLQuery3
    std::shared_ptr<script::DbfObject> m_dbf[2];
    QString m_requestSQL[3];
    // The data module the objects were made over, marked by a dataset it owns: the module's
    // own address could be taken again by a new module once it is freed.
    QPointer<QObject> m_objectsOf;
    // Raised whenever the objects above are dropped (a new data module, or the old one gone):
    // interpreters keep "fcds" and its kin at their call sites while it and the module stay.
    quint64 m_objectsMade = 0;
    QMetaObject::Connection m_moduleGone;
};

// The routine that answers a lower-case name from a host's table of functions (each called
// as fn(host, args, result)), or none: both script hosts hand their names over this way.
template <class Host, class Fns>
script::Interpreter::HostFunction ResolveHostFunction(Host& host, const Fns& fns, const QString& lowerName)
{
    const auto it = fns.constFind(lowerName);
    if (it == fns.constEnd()) return {};
    return [&host, fn = &it.value()](auto& args) {
        script::Value result;
        (*fn)(host, args, result);
        return result;
    };
}

// The program's one host.
TScriptHost& ScriptHost();

// The folder "script-files" in the data folder, the only one whose files scripts reach
// (the file routines, string lists, dBase tables, exported sheets). Created (0700) on first use; never the data folder
// itself, which holds the settings, the site secrets, prints and backups. "" when it cannot
// be made or is not a folder of its own (a link).
QString ScriptFilesFolder();
// The file routines on an interpreter of a script host, and the gate every file a script
// reaches goes through, confined to ScriptFilesFolder() and the files its user picks
// ("fileopendialog") in that run (ConfinedFolder.h has the rules).
void RegisterScriptFileRoutines(script::Interpreter& in);

// The folder "kevra_script" in the data folder (created when missing), without a trailing
// separator.
QString ScriptFolder();
// A script name as a file name: blanks become "_", and everything that could leave the
// folder or is no part of a file name (separators, "..", ":", control characters, leading
// dots) is removed. "" when nothing is left.
QString ScriptFileName(const QString& Name);
// The unit name a unit source declares in its "unit" line ("" when none).
QString DeclaredUnitName(const QString& Source);

// The `doraemon` item's `itemdata`, nullopt when there is no such row.
std::optional<QByteArray> LoadDoraemonItem(const QString& Category, const QString& ItemName, const QString& ItemType);
// Writes the item's `itemdata` to FileName ("" = ItemName + "." + ItemType in the data folder,
// the name cleaned as ScriptFileName does). No row: nothing is written. Errors are swallowed.
void SaveDoraemonItem(const QString& Category, const QString& ItemName, const QString& ItemType,
                      const QString& FileName);
