// Test programs run widgets offscreen with the programs' own application, whose event loop
// shows a failing handler's error and goes on.
#include <gtest/gtest.h>

#include "platform/ui/GuardedApplication.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
