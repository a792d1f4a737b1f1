/*
 * Opens every registers-module window by its command; openEveryWindow must return an empty list.
 */
#include "registers/RegistersModule.h"
#include "tests/support/WindowTest.h"

class RegistersWindows : public WindowTest {};

TEST_F(RegistersWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterRegistersModule), QStringList{});
}
