// Test programs run widgets offscreen with the programs' own application, whose event loop
// shows a failing handler's error and goes on.
#include <gtest/gtest.h>

#include "platform/ui/GuardedApplication.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test programs run side by side: each gets a temporary folder of its own, so one
    // program's files (a backup's dumps, say) are never seen or removed by another.
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty()) base = "/tmp";
    QByteArray own = base + "/ravelle-test-XXXXXX";
    if (mkdtemp(own.data())) qputenv("TMPDIR", own);
    // The offscreen screen is the 1366x768 of many hospital desktops, the smallest the
    // windows must fit.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QByteArray config = own + "/screen.json";
        if (FILE* f = fopen(config.constData(), "w")) {
            fputs("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": 1366, \"height\": 768, "
                  "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                  f);
            fclose(f);
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        }
    }
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (qgetenv("TMPDIR") == own) QDir(QString::fromLocal8Bit(own)).removeRecursively();
    return status;
}
