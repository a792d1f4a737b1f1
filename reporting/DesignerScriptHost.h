#pragma once
// The report designer's own script host: its two interpreters (programs, and units with a
// form), the scratch objects scripts reach ("zquery", "fcds".."fcds3") and the script
// functions it answers itself, so whoever builds a template can try its script without
// printing.
//
// Compared with the main window's host (ScriptHost):
// - "report_value" reads the designer's parameter defaults, "preset_value" is always "",
//   "get_onlineid" is "{ID-ONLINEID}" (scripts run without an online login);
// - "zquery" is a query of its own whose double quotes become single quotes before it runs;
// - "fcds".."fcds3" are the designer's own datasets; "datarequest" loads "fcds" (a text
//   beginning "EXEC" runs the rest as a statement); "applyupdate_fcds2"/"3" only merge their
//   changes (they never reach the database);
// - "update_delta" never stops the script (a failure is logged and its count returned, as
//   the main host does); "get_patient_address" gives the address codes;
// - "setstatuslabel" / "setprogressbar" drive the designer's status line and progress bar;
// - no other name of the main host is answered ("getserialnumber", "incyear", ... stay
//   undeclared); "getsqldata", "Kevra_GetDataSet", "Kevra_UpdateDelta",
//   "getsqlsubquerydata", "getpickuplist" and "setcursorbusy" are the main host's own.
//
// A script tried in the designer must not change the database unnoticed: the first write of
// a run ("execsql", a statement through "zquery" or "datarequest", "update_delta",
// "Kevra_UpdateDelta", "applyupdate_fcds") asks the user once; No stops the script with an
// error, Yes lets the rest of that run write.
#include "platform/data/ClientDataSet.h"
#include "platform/script/ScriptInterpreter.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

namespace script {
class DataSetObject;
class QueryObject;
}  // namespace script

class TDesignerScriptHost {
public:
    TDesignerScriptHost();
    ~TDesignerScriptHost();
    TDesignerScriptHost(const TDesignerScriptHost&) = delete;
    TDesignerScriptHost& operator=(const TDesignerScriptHost&) = delete;

    // The designer's parameter defaults (slot i-1 for "report_value"(i)).
    QStringList ParamDefaults = QStringList(10);
    // The two dates of the last "getdaterange".
    QDate DateResult1, DateResult2;
    ClientDataSet scriptcds1, scriptcds2, scriptcds3;

    // The designer's status label and progress bar (nothing when unset).
    std::function<void(const QString&)> setStatus;
    std::function<void(int position, int maximum)> setProgress;
    // The date-range dialog (preset dates in, chosen dates out); the designer window sets it
    // to "Choose Date" over itself. Unset: the report functions' "Choose Date".
    std::function<bool(QDate& from, QDate& to)> askDateRange;

    // The value callback of both interpreters; false for names the designer does not answer.
    bool JvInterGetValue(const QString& Identifier, script::Args& Args, script::Value& Result);
    // The same found once by lower-case name (the interpreters' value resolver); empty for
    // names the designer does not answer.
    script::Interpreter::HostFunction ResolveValue(const QString& lowerName);

    // Runs a script: with form text, the unit as a script form from "ZNB-Script.PAS" and
    // "ZNB-Script.DFM" in the temporary folder (written from the two texts first), whatever
    // unit name the interpreter asks for; else the text as a program. Clears the print
    // pipeline's template cache, since those files no longer hold a stored template.
    // DataError with the interpreter's message when the script fails.
    void run(const QString& script, const QString& dfm);

    script::Interpreter& JvInter() { return *m_jvInter; }
    script::Interpreter& JvInterFM() { return *m_jvInterFM; }

    // Asks before the first database write of a run (see above); raises a script error
    // when the user refuses.
    void confirmWrite(const QString& what);

    std::shared_ptr<script::QueryObject> scriptQuery();
    std::shared_ptr<script::DataSetObject> dataSetObject(int which);  // 1..3

private:
    struct Table;
    static const Table& functionTable();
    int applyFcds(int which);
    std::unique_ptr<script::Interpreter> m_jvInter;
    std::unique_ptr<script::Interpreter> m_jvInterFM;
    std::shared_ptr<script::QueryObject> m_query;
    std::shared_ptr<script::DataSetObject> m_cds[3];
    QString m_requestSQL;  // the SQL of the last "datarequest": applyupdate_fcds writes back with it
    bool m_writeAllowed = false;
};
