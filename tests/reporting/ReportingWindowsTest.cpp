#include "reporting/ReportingModule.h"
#include "tests/support/WindowTest.h"

class ReportingWindows : public WindowTest {};

TEST_F(ReportingWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterReportingModule), QStringList{});
}
