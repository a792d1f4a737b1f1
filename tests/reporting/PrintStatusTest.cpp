// The printing-in-progress balloon: the printer's name, the effect replayed at each
// ShowBalloon, one window at a time.
#include "reporting/PrintStatusU.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

}  // namespace

TEST(PrintStatus, ShowsThePrinterAndReplaysTheEffectAtEachShowBalloon)
{
    ShowPrintStatus("Office Laser");
    TPrintStatusForm* form = PrintStatusForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(443, 241));
    EXPECT_EQ(form->fcprinterlabel->text(), "Office Laser");
    EXPECT_FALSE(form->ShowCaption());
    ASSERT_TRUE(waitFor([&] { return form->EffectShown(); }));
    form->ShowBalloon();
    EXPECT_FALSE(form->EffectShown());
    ASSERT_TRUE(waitFor([&] { return form->EffectShown(); }));
    // A new print replaces the window left over.
    ShowPrintStatus("QUEUE");
    EXPECT_NE(PrintStatusForm(), nullptr);
    EXPECT_EQ(PrintStatusForm()->fcprinterlabel->text(), "QUEUE");
    ClosePrintStatus();
    EXPECT_EQ(PrintStatusForm(), nullptr);
}
