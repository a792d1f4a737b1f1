#include "clinical/ClinicalModule.h"
#include "tests/support/WindowTest.h"

class ClinicalWindows : public WindowTest {};

TEST_F(ClinicalWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterClinicalModule), QStringList{});
}
