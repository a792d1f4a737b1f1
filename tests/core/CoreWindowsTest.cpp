#include "core/CoreModule.h"
#include "tests/support/WindowTest.h"

class CoreWindows : public WindowTest {};

TEST_F(CoreWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterCoreModule), QStringList{});
}
