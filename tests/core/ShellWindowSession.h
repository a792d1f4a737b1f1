#pragma once
// The main window under test: a private data folder, scripted dialogs, a fixed clock and
// printer list, a scripted keyboard layer, and a counted stand-in for the login sequence.
#include "core/CommandTable.h"
#include "core/CoreModule.h"
#include "core/Hooks.h"
#include "core/MainU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

// Runs what the event loop would: posted events and deferred deletes.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A main window in a private data folder, with the scripted dialogs, a fixed clock and a
// counted stand-in for the login sequence.
struct MainWindowSession {
    QTemporaryDir dataDir;
    QByteArray previousDataDir = qgetenv("RAVELLE_DATA_DIR");
    ScriptedDialogService dialogs;
    FixedClock clock;
    FixedPrinterList printers{{"Lexmark E120", "PDF"}, "PDF"};
    ScriptedKeyboardLayout keyboard;
    std::unique_ptr<TMainForm> form;
    int logins = 0;

    MainWindowSession()
    {
        qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
        KeyboardLayout::setInstance(&keyboard);
        LoginSequenceHook = CountedLogin{this};
        RegisterCoreModule();  // as the program's main() does
        form = std::make_unique<TMainForm>();
    }
    ~MainWindowSession()
    {
        form.reset();
        settle();
        CommandRegistry::instance().unregisterAll();
        KeyboardLayout::setInstance(nullptr);
        LoginSequenceHook = nullptr;
        if (previousDataDir.isEmpty())
            qunsetenv("RAVELLE_DATA_DIR");
        else
            qputenv("RAVELLE_DATA_DIR", previousDataDir);
    }
    // At a known size (the window opens maximised otherwise).
    void show()
    {
        form->setWindowState(Qt::WindowNoState);
        form->resize(1100, 700);
        form->show();
        QCoreApplication::processEvents();
        // The first show starts the login off a short timer. Where the login is the counted
        // stand-in, let it run now, so that it never comes in the middle of a test, where, on
        // a slow run, it would close the windows of the user the test logged in as. (A test
        // that puts the real login in its place answers that login itself.)
        if (!LoginSequenceHook.target<CountedLogin>()) return;
        QElapsedTimer waited;
        waited.start();
        while (form->LoginTimer->isActive() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    struct CountedLogin {
        MainWindowSession* session;
        void operator()(TMainForm&) const { ++session->logins; }
    };
};

// Saves a screenshot for a person to look at, when RAVELLE_LOOK_SHOTS names a folder.
inline void saveShot(const QImage& shot, const QString& name)
{
    const QString dir = qEnvironmentVariable("RAVELLE_LOOK_SHOTS");
    if (!dir.isEmpty()) shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
