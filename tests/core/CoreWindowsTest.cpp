#include "core/CoreModule.h"
#include "tests/support/WindowTest.h"

class CoreWindows : public WindowTest {};

TEST_F(CoreWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterCoreModule), QStringList{});
}

TEST_F(CoreWindows, EveryFinderOpensFromTheRibbonAndCancels)
{
    RegisterCoreModule();
    QStringList seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(10);
    for (const char* command : {"FindOPDPatientClick", "FindICD10CodeClick", "FindDoctorClick", "FindWardClick",
                                "FindHospCodeClick", "FindProductClick", "FindDoctorNameClick"})
        EXPECT_EQ(RunCommand(QLatin1String(command)), CommandResult::Ran) << command;
    EXPECT_EQ(seen, (QStringList{"TPatientSearchForm", "TICD10FindDialog", "TCustomFindDialog", "TCustomFindDialog",
                                 "TCustomFindDialog", "TCustomFindDialog", "TFindAllItemDialog"}));
}
