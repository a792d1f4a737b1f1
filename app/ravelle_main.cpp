// Ravelle: the splash, with the main window made behind it, then the main window, whose
// first event starts the login.
#include "app/ProgramModules.h"
#include "core/MainU.h"
#include "core/Hooks.h"
#include "core/LoginSequence.h"
#include "core/LoginU.h"
#include "core/SplashU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/MemoryPolicy.h"
#include "platform/ui/PrinterList.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#ifndef RAVELLE_VERSION
#error "RAVELLE_VERSION comes from the build: the CMake project version"
#endif

int main(int argc, char** argv)
{
    // "--version" answers without a display, before any window exists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Ravelle %s\n", RAVELLE_VERSION);
            return 0;
        }
    }
    const qint64 start = Clock::instance().msecsSinceStart();
    ApplyMemoryPolicy();
    // A failing handler shows its error and the program goes on (see GuardedApplication).
    GuardedApplication app(argc, argv);
    // The main window takes the caught failures' log lines into its memo (TMainForm).
    QApplication::setApplicationName(QStringLiteral("Ravelle"));
    QApplication::setApplicationVersion(QStringLiteral(RAVELLE_VERSION));
    // No display name: the window system would add it after the main window's caption,
    // which names the program already (":: Ravelle :: <version>").

    // The splash is shown for its three seconds anyway: the main window and the login dialog
    // are made behind it, in the theme the login dialog puts in place, and styled there, so
    // that after the splash only showing them remains.
    std::unique_ptr<TMainForm> mainForm;
    RunSplash(start, 3000, [&mainForm] {
        ApplyTheme(StartThemeName(), false);
        RegisterProgramModules();
        mainForm = std::make_unique<TMainForm>();
        mainForm->ensurePolished();
        PrepareLoginDialog(mainForm.get());
        // The main window lists the printers as it shows: the print system's plugin and its
        // libraries are loaded here rather than then.
        PrinterList::instance().names();
    });
    // The window and the first login's dialog are built: showing the window starts its login
    // timer, and the login follows 100 ms later from the event loop.
    mainForm->show();
    return app.exec();
}
