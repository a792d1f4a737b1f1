#pragma once
// The layout designer's code tab without its window: the template's code as one text, the
// objects whose events code can handle and the handler each event calls, the functions the
// report language offers, a compile check that gives the interpreter's error position in the
// text the user sees, and writing the text back into the template's code module, where the
// print pipeline reads it (ReportCode).
#include "platform/report/Report.h"
#include "reporting/ReportFunctions.h"

#include <QList>
#include <QString>
#include <QStringList>

class LayoutCodeLogic {
public:
    // Reads the code the report's template carries.
    explicit LayoutCodeLogic(report::Report& report);

    const QString& source() const { return m_source; }
    void setSource(const QString& text) { m_source = text; }
    // Changed since the template was read (a store() for the preview does not count).
    bool isModified() const { return m_source != m_loaded; }
    // Reads the code again from the template (after the template was put back as it was).
    void reload();

    // ---- objects and their events
    struct CodeObject {
        QString name;      // the object's name in the template (ppDetailBand1, ppLabel1)
        QString caption;   // what code calls it (its user name)
        QString className;
        int depth = 0;     // 0 for a band, 1 and more for the components on it
    };
    // The bands in print order, each followed by its components (nested ones after their
    // parent), as the code sees them.
    QList<CodeObject> objects() const;
    // The events the engine sends to that object, in the order it sends them.
    QStringList events(const QString& object) const;
    // The routine the engine calls for the event ("DetailBeforePrint"), and its heading.
    QString handlerName(const QString& object, const QString& event) const;
    QString handlerHeading(const QString& object, const QString& event) const;
    // Whether the code declares a routine of that name.
    bool declares(const QString& routine) const;
    // The place of the routine's body in the text: where the caret goes to write it. Adds
    // an empty handler at the end of the text when the code has none yet; -1 for an object
    // or event that does not exist.
    int openHandler(const QString& object, const QString& event);

    // ---- the report language's functions, by category in registration order
    static QStringList functionCategories();
    static QList<ReportFunctionInfo> functions(const QString& category);

    // ---- compile check
    struct CompileResult {
        bool ok = true;
        int line = 0;      // 1-based, in the text as shown; 0 when the error has no place
        int column = 0;
        int position = -1; // character offset of (line, column) in the text
        QString message;   // the interpreter's message, without its place
        // "Compiled", or "Line 3, column 7: ..." as the tab shows it.
        QString text() const;
    };
    CompileResult compile() const;

    // ---- storing
    // Writes the text back into the template's programs: only a program whose text changed
    // is rewritten, in the form it is stored in (bound to its object and event as before);
    // text of no program (a handler the tab added) becomes a program of its own in the
    // report's code module, which is added when there is none. An untouched text leaves the
    // template as it was; an emptied one empties the programs.
    void store();
    // What the template holds now is what the designer keeps.
    void markSaved() { m_loaded = m_source; }

private:
    report::Report& m_report;
    QString m_source;
    QString m_loaded;  // as read from the template
    QString m_stored;  // as the template holds it now
};
