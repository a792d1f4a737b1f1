#include "dbtools/DbtoolsModule.h"
#include "tests/support/WindowTest.h"

class DbtoolsWindows : public WindowTest {};

TEST_F(DbtoolsWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterDbtoolsModule), QStringList{});
}
