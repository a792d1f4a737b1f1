// Purlin: downloads the installer whose address is the only argument, checks it against its
// signed manifest and starts it.
#include "updater/DownloadController.h"
#include "updater/HttpStream.h"
#include "updater/mainu.h"
#include "platform/ui/GuardedApplication.h"

#include <QApplication>

#ifndef RAVELLE_FILE_VERSION
#error "RAVELLE_FILE_VERSION comes from the build: the CMake project version"
#endif

int main(int argc, char** argv)
{
    // A failing handler shows its error and the program goes on (see GuardedApplication).
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Purlin"));
    // Purlin ships with Ravelle, so its version is the installed one that an update must be
    // newer than.
    QApplication::setApplicationVersion(QStringLiteral(RAVELLE_FILE_VERSION));
    QtHttpStream http;
    TForm1 form(QApplication::arguments(), &http, DownloadController::defaultDownloadDir());
    form.show();
    return QApplication::exec();
}
