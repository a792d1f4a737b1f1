// The balloon: its outline point by point, the window clipped to it, the opening effect
// played by a timer after each showing, and clicks.
#include "reporting/BalloonPopupLogic.h"
#include "reporting/BalloonPopupU.h"
#include "reporting/PrintStatusU.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QEventLoop>
#include <QTimer>

TEST(BalloonOutline, FiftyFourPointsBodyAndTailAtTheBottomLeft)
{
    const int R = 200, B = 100, T = 30;
    const QPolygon p = BalloonOutline(R, B, T);
    ASSERT_EQ(p.size(), 54);
    EXPECT_EQ(p.first(), QPoint(5, 0));
    EXPECT_EQ(p.last(), p.first());
    EXPECT_EQ(p[17], QPoint(T - 9, B - 1));  // the tail's tip, bottom left
    EXPECT_EQ(p[36], QPoint(T, B - 17));     // the tail meets the body again
    // Body 0 ... R-1 by 0 ... B-17 apart from the tail, which hangs 16 pixels lower.
    const QRect bounds = p.boundingRect();
    EXPECT_EQ(bounds, QRect(QPoint(0, 0), QPoint(R - 1, B - 1)));
    for (const QPoint& q : p)
        if (q.y() > B - 17) EXPECT_TRUE(q.x() >= T - 9 && q.x() <= T) << q.x() << "," << q.y();
    // Every step is horizontal or vertical: the corners and the tail are stepped, not slanted,
    // apart from the tail's first step.
    int slanted = 0;
    for (int i = 1; i < p.size(); ++i)
        if (p[i].x() != p[i - 1].x() && p[i].y() != p[i - 1].y()) ++slanted;
    EXPECT_EQ(slanted, 1);

    // The region's outline is one larger at R, B and T only.
    const QPolygon r = BalloonRegionOutline(R, B, T);
    EXPECT_EQ(r[0], QPoint(5, 0));
    EXPECT_EQ(r[17], QPoint(T + 1 - 9, B));
    EXPECT_EQ(r[44], QPoint(R, 5));
}

TEST(BalloonOutline, TailStaysInsideTheWindowAndEffectRectanglesGrow)
{
    struct Case {
        int wanted, width, expected;
    };
    for (const Case& c : {Case{24, 100, 24}, Case{200, 100, 90}, Case{0, 100, 15}, Case{24, 20, 15}})
        EXPECT_EQ(BalloonTailPosition(c.wanted, c.width), c.expected) << c.wanted << " in " << c.width;
    const QRect first = BalloonEffectRect(1, 400, 200), second = BalloonEffectRect(2, 400, 200);
    EXPECT_EQ(first, QRect(QPoint(85, 35), QPoint(315, 165)));
    EXPECT_TRUE(second.contains(first) && second != first);
}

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

void click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(BalloonPopup, EachShowingPlaysTheEffectOnceThenDrawsTheClippedBody)
{
    TBalloonPopup b;
    b.resize(300, 150);
    EXPECT_EQ(b.TailKind(), 0);
    b.show();
    EXPECT_FALSE(b.EffectShown());
    EXPECT_EQ(b.effectStep(), 1);
    // The effect is on the timer: the second rectangle 40 ms later, then the body.
    ASSERT_TRUE(waitFor([&] { return b.effectStep() == 2; }));
    ASSERT_TRUE(waitFor([&] { return b.EffectShown(); }));
    QImage body = b.grab().toImage();
    EXPECT_EQ(b.TailKind(), 1);
    EXPECT_EQ(body.pixelColor(150, 60), QColor(0xFF, 0xFF, 0xCE));  // light-yellow body
    EXPECT_EQ(body.pixelColor(150, 0), QColor(Qt::black));          // one-pixel frame
    // Outside the outline is not part of the window.
    const QRegion mask = b.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(250, 145)));  // beside the tail
    EXPECT_TRUE(mask.contains(QPoint(b.tailPosition() - 8, 145)));
    EXPECT_TRUE(mask.contains(QPoint(150, 60)));
    // A repaint of the same showing plays nothing.
    b.repaint();
    EXPECT_TRUE(b.EffectShown());

    // Clicks: nothing with the values after construction; hidden with HideOnClick.
    click(&b, QPoint(150, 60));
    EXPECT_TRUE(b.isVisible());
    b.setHideOnClick(true);
    click(&b, QPoint(150, 60));
    EXPECT_FALSE(b.isVisible());
}

TEST(BalloonPopup, ModalBalloonNeverHidesOnClick)
{
    TBalloonPopup b;
    b.resize(200, 120);
    b.setHideOnClick(true);
    bool stillVisible = false;
    QTimer::singleShot(20, [&] {
        click(&b, QPoint(100, 50));
        stillVisible = b.isVisible();
        b.accept();
    });
    b.exec();
    EXPECT_TRUE(stillVisible);
}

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
