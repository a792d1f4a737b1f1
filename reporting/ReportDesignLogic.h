#pragma once
// The report designer wizard without windows: the template lists of page 1, loading a
// template for editing (page 2), the parameter marks, the test run (page 3), handing the
// layout to the layout designer and back, and save, restore, delete, export and import
// through ReportTemplateRepository.
//
// Texts: the SQL editor counts a line break as one character, stored parameter places
// count it as two (CR LF), so marks go through EditorPosToSqlOffset / SqlOffsetToEditorPos.
#include "platform/data/ClientDataSet.h"
#include "reporting/DesignerScriptHost.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportTemplateRepository.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of the parameter list.
struct TDesignParam {
    QString name = QStringLiteral("String");
    int start = 0;   // in the stored text (line breaks as CR LF)
    int length = 0;  // likewise
    QString defaultValue;
    // A stored item whose position could not be read (a ":" in a default splits an item in
    // two): listed so that the user can delete it, never marked and never saved.
    bool valid = true;
    QString storedText{};  // such an item as stored ("^" turned into ":")
    QString position() const
    {
        return valid ? QStringLiteral("%1-%2").arg(start).arg(length) : QStringLiteral("?");
    }
};

// Editor position (line breaks counted once) <-> stored offset (line breaks counted twice).
// `editorText` is the editor's plain text with "\n" line breaks.
int EditorPosToSqlOffset(const QString& editorText, int pos);
int SqlOffsetToEditorPos(const QString& editorText, int offset);
// The editor's text as stored (every line break as CR LF) and back.
QString EditorToStoredSql(const QString& editorText);
QString StoredToEditorSql(const QString& storedText);

// `sqlparam` of the list: "name^start-length^default" per row, joined by ":". A name or
// default holding ":" or "^" (they would split the item) and more than ten rows (a print
// reads ten) are refused with a DataError saying which.
QString BuildSqlParam(const QList<TDesignParam>& params);

// The list rows of a stored `sqlparam`; malformed items become rows with valid == false.
QList<TDesignParam> ParamsFromSqlParam(const QString& sqlparam);

class TReportDesignLogic {
public:
    TReportDesignLogic();

    // ---- opening
    QString DBChoice = QStringLiteral("MySQL");  // "Designed For Database"
    QStringList Modules;                         // the distinct modules of the templates
    void open();

    // ---- page 1
    ClientDataSet RBCds;   // system templates (name, module)
    ClientDataSet CRBCds;  // "CUSTOM-" templates
    void loadSystemList();
    // The module ("" for all) or a search text after "CUSTOM-".
    void loadCustomList(const QString& module);
    void searchCustomList(const QString& text);
    // The selected template's SQL text ("" when there is none).
    QString sqlTextOf(const QString& name) const;

    // ---- the edited template
    QString ReportName;
    QString ModuleName;
    bool IgnorePresetValue = false;
    QString SqlText;  // the SQL editor's text ("\n" line breaks)
    QString ScriptText;
    QString DfmText;
    QList<TDesignParam> Params;
    QString LoadedReportName;
    QString LoadedSqlParam;
    // Page 1's row moves: the editors start empty, so the next page 2 fills them.
    void clearEditors();

    // Page 2: loads the named template (files of the print pipeline, layout, preset flag);
    // fills the editors that are empty and, with an empty SQL editor, the parameter list.
    // Returns "" or the warning to show ("Error while loading.. report from file").
    QString loadTemplate(const QString& name);
    // LoadTemplateFiles: the row's template, SQL, script and script form into the temporary
    // files and their "o" copies. False when there is no row.
    static bool LoadTemplateFiles(const QString& name);

    // Marks the editor's selection (editor positions) as a parameter.
    void markParam(int selStart, int selLength);
    void deleteParam(int row);
    // Any key in the SQL editor: the stored places no longer fit.
    void clearParams();
    // The places to show underlined, in editor positions (start, length).
    QList<QPair<int, int>> markRanges() const;
    QStringList ParamDefaults() const;

    // ---- page 3
    ClientDataSet GCDS;
    struct RunOutcome {
        bool ran = false;        // the query ran into GCDS
        bool backToPage2 = false;
        QString error;           // what to show ("" when nothing)
    };
    // Checks the parameters, writes "ZNB-param.txt", runs the script (when it is a unit or
    // program) and then the SQL. After a script error the SQL does not run.
    RunOutcome runQuery();
    // The layout designer's input: the layout and the SQL's rows in dm().
    void prepareDesign();
    // The layout designer kept its changes.
    void designed(const QByteArray& layout);
    // "Clear Report": an empty layout.
    void clearLayout();
    // Designed or cleared layout work that no save has stored yet.
    bool hasUnsavedLayout() const { return m_layoutDirty; }
    // Leaving the layout work behind (the page it lives on is left or reloaded).
    void discardLayoutWork();
    QByteArray layout() const { return m_layout; }
    TRBuilderDM& dm() { return m_dm; }
    TDesignerScriptHost& scriptHost() { return m_host; }

    // ---- save and the other buttons
    // The first problem of a save ("No Param Specify", "Please Specify Report Name", a
    // malformed mark still listed) or "".
    QString saveProblem() const;
    // The first malformed mark of the list ("" when every mark is sound).
    QString malformedParamProblem() const;
    // The question to ask before saving.
    QString saveQuestion() const;
    ReportTemplateRepository::SaveResult save();
    QString deleteQuestion() const;
    void deleteReport();
    // "Choose report version" lines: "version: d mmmm eeee hh:nn:ss".
    QStringList versionLines(const QString& name) const;
    // Restores the version a chosen line names; returns the message to show.
    QString restore(const QString& name, const QString& versionLine);
    // Returns "Report saved to <path>".
    QString exportReport();

private:
    void refreshDefaults();
    TRBuilderDM m_dm;
    TDesignerScriptHost m_host;
    QByteArray m_layout;
    bool m_layoutDirty = false;
    ReportTemplateContent m_loaded;
};
