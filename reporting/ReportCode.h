#pragma once
// The code a template carries: its event handlers and calculations, written in the report
// language and stored in the template's code module. They run on the script interpreter,
// which the engine calls through its event seam while it lays the report out.
//
// The code module (a TraCodeModule object anywhere in the template's tree) holds its programs
// in one of the stored forms report::CodeModule reads: declarations and routines alike form
// one unit. A program stored with its object and event runs for that event; any other routine
// runs when the engine sends an event whose handler name it has:
//   band and component events   procedure DetailBeforePrint;
//   OnGetText                   procedure Label1OnGetText(var Text: String);
//   OnCalc (variables)          procedure Variable1OnCalc(var Value: Variant);
//   report events               procedure ReportBeforePrint;  (OnStartPage, OnEndPage, AfterPrint ...)
//   the module's own            procedure GlobalOnCreate;
// Inside, components and bands are objects by their names and user names (Caption, Text,
// Visible, Value, Left, Top, Width, Height), a band also by its class's name where nothing else
// has it ("Header", "Detail"), the report as `Report` (PageNo, AbsolutePageNo, HeaderBand ...),
// pipelines by their names (DBPipeline['hn'], DBPipeline.FieldValues['hn']), and the
// report-language functions are registered.
//
// Whatever cannot run (a unit that does not parse, a handler that fails) is never silent: it
// goes to problems(), to the message memo and the program's log; the print pipeline shows the
// problems on the preview's first page.
#include "platform/report/CodeModule.h"
#include "platform/report/Report.h"
#include "platform/script/ScriptInterpreter.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

class ReportCode : public report::ReportEventHandler {
public:
    // Reads the code module of the report's tree and loads it. Keep `report` alive while this
    // object exists; set it as the report's eventHandler to run the code.
    explicit ReportCode(report::Report& report);
    ~ReportCode() override;

    // The source the code module holds (empty: the template has no code).
    const QString& source() const { return m_source; }
    bool hasCode() const { return !m_source.isEmpty(); }
    // What could not run, in order (each problem once).
    const QStringList& problems() const { return m_problems; }

    void handle(report::ReportEvent& event) override;

    script::Interpreter& interpreter() { return m_in; }

    // The source of a template's code module, "" without one.
    static QString codeModuleSource(const StreamObject& root);
    // The unit the interpreter loads for that source. Its head shares the source's first
    // line, so error lines are the code's own; columns on that line are shifted by
    // unitHeadLength().
    static QString unitText(const QString& source);
    static int unitHeadLength();

private:
    void problem(const QString& text);
    QString routineFor(const report::ReportEvent& event) const;
    void bindObjects();

    report::Report& m_report;
    script::Interpreter m_in;
    QString m_source;
    bool m_loaded = false;
    QSet<QString> m_handlers;         // lower-case names of the routines the code declares
    QHash<QString, QString> m_bound;  // object and event (see eventKey) -> routine
    const report::GenerateContext* m_context = nullptr;  // of the event being handled
    QStringList m_problems;
};
