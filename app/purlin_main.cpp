// Purlin: downloads the installer whose address is the only argument, checks its signature
// and starts it.
#include "updater/DownloadController.h"
#include "updater/HttpStream.h"
#include "updater/mainu.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Purlin"));
    QtHttpStream http;
    TForm1 form(QApplication::arguments(), &http, DownloadController::defaultTargetDir());
    form.show();
    return QApplication::exec();
}
