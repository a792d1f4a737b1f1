/*
 * Runs the main window's login: the modal login dialog first, then the online-user row, the
 * version check, the window title, the greeting and the hospital settings. The steps after the
 * dialog use the shared KevraDM and write the shared HospitalCode and VisitHospCode.
 */
#include "core/LoginSequenceU.h"

#include "core/KevraDMU.h"
#include "core/LoginU.h"
#include "core/MainU.h"
#include "core/SessionU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProcessLauncher.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
void logLine(TMainForm& form, const QString& text)
{
    if (form.cxMemo1) form.cxMemo1->appendPlainText(text);
}
}  // namespace

void RunLoginSequence(TMainForm& form)
{
    form.setWindowTitle(QStringLiteral(":: Ravelle ::"));
    {
        // Scoped so the dialog is destroyed before the steps that follow.
        TLoginForm login(&form);
        if (login.exec() != QDialog::Accepted) {
            // A cancelled login closes the window through its timer, after this returns.
            form.CloseTimer->start();
            return;
        }
    }
    if (!KevraDM) return;

    if (KevraDM->Online()) {
        try {
            RegisterOnlineUserOn(*KevraDM);
        } catch (const std::exception& e) {
            // The online-user row is a courtesy to the DW server; the login goes on.
            logLine(form, QStringLiteral("Online user not registered: ") + QString::fromUtf8(e.what()));
        }
    }

    bool updating = false;
    try {
        updating = SmartUpdateCheck(*KevraDM, ProcessLauncher::instance(), DialogService::instance());
    } catch (const std::exception& e) {
        // A failed version check must not skip the hospital settings below.
        logLine(form, QStringLiteral("Version check failed: ") + QString::fromUtf8(e.what()));
    }
    // The title was reset at the start, so each login adds the version only once.
    form.setWindowTitle(form.windowTitle() + QLatin1Char(' ') + ProgramFileVersion());
    // The application display name carries the version as well.
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelle ") + ProgramFileVersion());
    if (updating) {
        DialogService::instance().showMessage(QStringLiteral("Update..."));
        // An update leaves through the window's Exit command.
        form.Exit1->trigger();
        return;
    }

    form.AgentSpeak(GreetingForHour(Clock::instance().now().time().hour()) + CurrentUserName,
                    QStringLiteral("getartsy"), true);
    try {
        KevraDM->LoadSystemSettings();
        HospitalCode = KevraDM->GetSQLData(QStringLiteral("select hospitalcode from opdconfig")).toString();
        VisitHospCode = HospitalCode;
    } catch (const std::exception& e) {
        DialogService::instance().showError(QString::fromUtf8(e.what()));
    }
}
