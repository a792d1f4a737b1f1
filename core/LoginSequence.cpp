#include "core/LoginSequence.h"

#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "core/LoginU.h"
#include "core/Session.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProcessLauncher.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <memory>

namespace {
void logLine(const QString& text)
{
    if (LoginSink.log) LoginSink.log(text);
}
void setTitle(const QString& text)
{
    if (LoginSink.setTitle) LoginSink.setTitle(text);
}
// The dialog made ahead; it goes with its parent when no login takes it.
QPointer<TLoginForm> g_prepared;
}  // namespace

void PrepareLoginDialog(QWidget* parent)
{
    delete g_prepared.data();
    g_prepared = new TLoginForm(parent);
    g_prepared->ensurePolished();
    g_prepared->adjustSize();
    // Drawn once into a picture nobody sees: the skin's pictures and the fonts' glyphs are
    // then loaded, and the first frame on the screen only draws.
    QPixmap frame(g_prepared->size());
    g_prepared->render(&frame);
    // Showing it sizes it again, as it does a dialog made then.
    g_prepared->setAttribute(Qt::WA_Resized, false);
}

void RunLoginSequence(QWidget* parent)
{
    const QString title = QStringLiteral(":: Ravelle ::");
    setTitle(title);
    {
        std::unique_ptr<TLoginForm> login;
        if (g_prepared && g_prepared->parentWidget() == parent) login.reset(g_prepared.data());
        else delete g_prepared.data();
        g_prepared = nullptr;
        if (!login) login = std::make_unique<TLoginForm>(parent);
        if (login->exec() != QDialog::Accepted) {
            if (LoginSink.loginCancelled) LoginSink.loginCancelled();
            return;
        }
    }
    if (!KevraDM) return;

    if (KevraDM->Online()) {
        try {
            RegisterOnlineUser(*KevraDM);
        } catch (const std::exception& e) {
            // The online-user row is a courtesy to the DW server; the login goes on.
            logLine(QStringLiteral("Online user not registered: ") + QString::fromUtf8(e.what()));
        }
    }

    bool updating = false;
    try {
        updating = SmartUpdate(*KevraDM, ProcessLauncher::instance(), DialogService::instance());
    } catch (const std::exception& e) {
        // A failed version check must not skip the hospital settings below.
        logLine(QStringLiteral("Version check failed: ") + QString::fromUtf8(e.what()));
    }
    // The title is set whole each time, so a change of user never repeats the version.
    // The application's display name stays "Ravelle": the window system shows it after
    // every title, so a version there would show twice.
    setTitle(title + QLatin1Char(' ') + ProgramFileVersion());
    if (updating) {
        DialogService::instance().showMessage(QStringLiteral("Update..."));
        if (LoginSink.exitForUpdate) LoginSink.exitForUpdate();
        return;
    }

    if (LoginSink.agentSpeak)
        LoginSink.agentSpeak(GreetingForHour(Clock::instance().now().time().hour()) + CurrentUserName,
                             QStringLiteral("getartsy"), true);
    try {
        KevraDM->LoadSystemSettings();
        HospitalCode = KevraDM->GetSQLData(QStringLiteral("select hospitalcode from opdconfig")).toString();
        VisitHospCode = HospitalCode;
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
