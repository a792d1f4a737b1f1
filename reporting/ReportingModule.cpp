/*
 * Registers the reporting forms, routes template scripts to the script host and adds the "Run
 * script" command, which runs a file the user picks as a script form. Errors from that script are
 * shown in a dialog rather than passed on.
 */
#include "reporting/ReportingModule.h"

#include "core/CommandTable.h"
#include "platform/ui/DialogService.h"
#include "reporting/ReportDesignU.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportPrintU.h"
#include "reporting/ScriptCenterListU.h"
#include "reporting/ReportCenterAddListU.h"
#include "reporting/ReportCenterReceiveListU.h"
#include "reporting/ReportCenterSendListU.h"
#include "reporting/ScriptHost.h"
#include "reporting/ReportMainU.h"
#include "reporting/LetterPrintU.h"
#include "reporting/FamilyFolderPrintU.h"

void RegisterReportingModule()
{
    RegisterFormClass<TReportPrintForm>();
    RegisterFormClass<TScriptCenterListForm>();
    RegisterFormClass<TReportDesignForm>();
    RegisterFormClass<TReportCenterAddListForm>();
    RegisterFormClass<TReportCenterSendListForm>();
    RegisterFormClass<TReportCenterReceiveListForm>();

    // Template scripts run on the main window's script host.
    ReportScriptRunner = [](const QString& script, const QString& dfm) { ScriptHost().RunTemplateScript(script, dfm); };
    // "Run script": a script file the user picks, run as a script form.
    RegisterCommandAction(QStringLiteral("dxBarButton67Click"), [] {
        const QString file =
            DialogService::instance().openFileName(QString(), ScriptFolder(), QStringLiteral("all (*.*)"));
        // An empty name means no file was chosen, and the command ends without running anything.
        if (file.isEmpty()) return;
        // The exception is caught here so that a failing script shows a message instead of leaving
        // the command handler with an exception.
        try {
            ScriptHost().RunScriptForm(file);
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });

    // The report menu and the special prints.
    RegisterFormClass<TReportMainForm>();
    RegisterFormClass<TLetterPrintForm>();
    RegisterFormClass<TFamilyFolderPrintForm>();
}
