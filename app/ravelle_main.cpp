// Ravelle: the splash, then the main window, whose first event starts the login.
#include "app/ProgramModules.h"
#include "core/MainU.h"
#include "core/Hooks.h"
#include "core/SplashU.h"
#include "platform/ui/Clock.h"
#include "platform/ui/GuardedApplication.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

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
    // A failing handler shows its error and the program goes on (see GuardedApplication).
    GuardedApplication app(argc, argv);
    GuardedApplication::setLogHook([](const QString& line) {
        if (KevraDMSink.appendMessageLine) KevraDMSink.appendMessageLine(line);
    });
    QApplication::setApplicationName(QStringLiteral("Ravelle"));
    QApplication::setApplicationVersion(QStringLiteral(RAVELLE_VERSION));
    RunSplash(start, 3000);
    // No display name: the window system would add it after the main window's caption,
    // which names the program already (":: Ravelle :: <version>").

    RegisterProgramModules();
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
