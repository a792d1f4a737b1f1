// Ravelle: the splash, then the main window, whose first event starts the login.
#include "app/ProgramModules.h"
#include "core/MainU.h"
#include "core/SplashU.h"
#include "platform/ui/Clock.h"

#include <QApplication>

#ifndef RAVELLE_FILE_VERSION
#define RAVELLE_FILE_VERSION "1.0.0.1"
#endif

int main(int argc, char** argv)
{
    const qint64 start = Clock::instance().msecsSinceStart();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelle"));
    QApplication::setApplicationVersion(QStringLiteral(RAVELLE_FILE_VERSION));
    RunSplash(start, 3000);
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelle"));

    RegisterProgramModules();
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
