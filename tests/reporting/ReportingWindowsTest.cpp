/*
 * Opens each reporting window in turn: the module's windows through their commands, then the
 * print-preparation form loaded from a template row, the date-range, date-time-range and list
 * input forms, and the print status window. Each window is shown, saved as an image when a
 * screenshot folder is set, and closed.
 */
#include "reporting/GetDateRangeInputU.h"
#include "reporting/GetDateTimeRangeInputU.h"
#include "reporting/MultipleListQueryU.h"
#include "reporting/PrintStatusU.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintU.h"
#include "reporting/ReportingModule.h"
#include "tests/support/WindowTest.h"

#include <QDir>
#include <QTableWidget>

class ReportingWindows : public WindowTest {
protected:
    // With RAVELLE_SCREENSHOT_DIR set, the window as drawn goes there as <name>.png.
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        // Without the variable nothing is written, so ordinary runs leave no files.
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(ReportingWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    // An empty list is expected, meaning no window was reported as failing to open or close.
    EXPECT_EQ(openEveryWindow(RegisterReportingModule), QStringList{});
}

// The windows no command opens: the print dialog and the functions' dialogs, as their
// callers open them.
TEST_F(ReportingWindows, PrintDialogAndInputWindowsOpenAndClose)
{
    // The sqlparam value holds three colon-separated entries, which is why the form is expected to
    // list three rows below.
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) VALUES "
        "('APPOINTMENT_LIST', '', 'select * from oapp where nextdate between \"2024-06-01\" and \"2024-06-30\" "
        "and clinic = \"001\"', 'ตั้งแต่วันที่^37-10^2024-06-01:ถึงวันที่^54-10^2024-06-30:คลินิก^78-3^001', '', '')"));
    // Replaced with a function that answers false so loading the report does not wait on a real
    // date dialog; it is reset to null after the form is gone so later tests see the default.
    TReportPrintForm::ChooseDateRange = [](QDate&, QDate&) { return false; };
    {
        TReportPrintForm form;
        form.LoadReport(QStringLiteral("APPOINTMENT_LIST"));
        form.show();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Prepare to Print Report"));
        EXPECT_EQ(form.dxTreeList1->rowCount(), 3);
        screenshot(&form, QStringLiteral("ReportPrintForm"));
        form.close();
    }
    TReportPrintForm::ChooseDateRange = nullptr;

    TGetDateRangeInputForm range;
    range.show();
    screenshot(&range, QStringLiteral("GetDateRangeInputForm"));
    range.close();
    TGetDateTimeRangeInputForm times;
    times.show();
    screenshot(&times, QStringLiteral("GetDateTimeRangeInputForm"));
    times.close();
    TMultipleListQueryForm list;
    list.setLines({QStringLiteral("อายุรกรรม"), QStringLiteral("ศัลยกรรม"), QStringLiteral("กุมารเวชกรรม")});
    list.show();
    screenshot(&list, QStringLiteral("MultipleListQueryForm"));
    list.close();

    ShowPrintStatus(QStringLiteral("Ravelle PDF"));
    ASSERT_TRUE(PrintStatusForm());
    // Polls up to 40 times with 10 ms local event loops (about 400 ms at most), letting the
    // window's effect run before the screenshot is taken.
    for (int i = 0; i < 40 && !PrintStatusForm()->EffectShown(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    screenshot(PrintStatusForm(), QStringLiteral("PrintStatusForm"));
    ClosePrintStatus();
}
