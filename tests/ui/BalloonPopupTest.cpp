// The balloon: its outlines point by point, the window clipped to them, the opening effect
// played by a timer after each showing, clicks, and a balloon stuck to a control.
#include "platform/ui/BalloonOutline.h"
#include "platform/ui/BalloonPopup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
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

// The smallest balloon window: a dialog that is a balloon.
class Balloon : public QDialog, public TBalloonPopup {
public:
    Balloon() : TBalloonPopup(this) {}
};

}  // namespace

TEST(BalloonPopup, EachShowingPlaysTheEffectOnceThenDrawsTheClippedBody)
{
    Balloon b;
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
    Balloon b;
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


TEST(BalloonOutline, OtherKindsPutTheTailOnTheirSide)
{
    const int R = 300, B = 150, T = 60;
    struct Case {
        int kind;
        QPoint tip;
        QRect body;      // where every point but the tail's lies
        QPoint inTail;   // a pixel half way along the tail
    };
    for (const Case& c : {Case{2, QPoint(T + 28, B - 1), QRect(QPoint(0, 0), QPoint(R - 1, B - 17)), QPoint(T + 26, B - 9)},
                          Case{3, QPoint(R - 1, 26), QRect(QPoint(0, 0), QPoint(R - 17, B - 1)), QPoint(R - 9, 28)},
                          Case{4, QPoint(0, 26), QRect(QPoint(16, 0), QPoint(R - 1, B - 1)), QPoint(8, 28)}}) {
        const QPolygon p = BalloonOutline(R, B, T, c.kind);
        EXPECT_EQ(p.first(), p.last()) << c.kind;
        EXPECT_TRUE(p.contains(c.tip)) << c.kind;
        EXPECT_EQ(p.boundingRect(), QRect(QPoint(0, 0), QPoint(R - 1, B - 1))) << c.kind;
        int outside = 0, slanted = 0;
        for (int i = 0; i < p.size(); ++i) {
            if (!c.body.contains(p[i])) ++outside;
            if (i > 0 && p[i].x() != p[i - 1].x() && p[i].y() != p[i - 1].y()) ++slanted;
        }
        EXPECT_GT(outside, 10) << c.kind;  // the tail's points
        EXPECT_LT(outside, 20) << c.kind;
        EXPECT_EQ(slanted, 1) << c.kind;
        // The window's region holds the tail.
        const QRegion region(BalloonRegionOutline(R, B, T, c.kind), Qt::WindingFill);
        EXPECT_TRUE(region.contains(c.inTail)) << c.kind;
        EXPECT_FALSE(region.contains(c.inTail + (c.kind == 2 ? QPoint(0, 6) : QPoint(0, 12)))) << c.kind;
    }
    EXPECT_EQ(BalloonOutline(R, B, T, 2).size(), 54);
}

TEST(BalloonOutline, PlacementBesideTheAnchorTakesTheFirstSideThatFits)
{
    const QSize size(441, 321);
    struct Case {
        const char* what;
        TOffBalnPosition wanted;
        QRect anchor;
        int kind;
        bool moved;
        QPoint topLeft;
        QRect on = QRect(0, 0, 800, 600);
    };
    for (const Case& c : {
             Case{"above, left half", bsAuto, QRect(100, 400, 200, 20), 1, true, QPoint(100, 91)},
             Case{"above, right half", bsAuto, QRect(600, 400, 150, 20), 2, true, QPoint(309, 91)},
             Case{"no room above: left", bsAuto, QRect(500, 100, 100, 20), 3, true, QPoint(71, 100)},
             Case{"no room above or left: right", bsAuto, QRect(100, 100, 100, 20), 4, true, QPoint(188, 100)},
             Case{"the wanted side first", bsRight, QRect(100, 400, 100, 20), 4, true, QPoint(188, 400),
                  QRect(0, 0, 800, 1000)},
             Case{"nowhere: stays", bsAuto, QRect(300, 290, 200, 20), 1, false, QPoint()},
             Case{"on a second screen", bsAuto, QRect(900, 400, 100, 20), 1, true, QPoint(900, 91),
                  QRect(800, 0, 800, 600)},
         }) {
        const BalloonPlacement p = PlaceBalloon(c.wanted, c.anchor, c.on, size);
        EXPECT_EQ(p.kind, c.kind) << c.what;
        EXPECT_EQ(p.moved, c.moved) << c.what;
        if (c.moved) EXPECT_EQ(p.topLeft, c.topLeft) << c.what;
    }
    // Kinds 2 to 4 point the tail at the anchor, kept inside the screen.
    EXPECT_EQ(PlaceBalloon(bsAuto, QRect(600, 400, 150, 20), QRect(0, 0, 800, 600), size).tail, 600 - 309);
}

TEST(BalloonPopup, StuckToAControlItPointsAtItAndFollowsItsWindow)
{
    QWidget host;
    host.setGeometry(50, 380, 300, 100);
    auto* edit = new QLineEdit(&host);
    edit->setGeometry(20, 40, 150, 24);
    host.show();
    Balloon b;
    auto* box = new QVBoxLayout(&b);
    box->setContentsMargins(8, 8, 8, 8 + BalloonTailHeight);
    box->addWidget(new QLineEdit);
    b.resize(300, 150);
    b.setStickTo(edit);
    EXPECT_EQ(b.StickTo(), edit);
    b.show();
    QApplication::processEvents();
    // Above the control, its tail reaching 12 pixels into it.
    QPoint anchorAt = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(b.pos(), QPoint(anchorAt.x(), anchorAt.y() + 12 - 150));
    b.repaint();
    EXPECT_EQ(b.TailKind(), 1);

    // The control's window moves up to the top of the screen: no room above, so the balloon
    // goes to the control's right with the tail on its left, and its controls make room.
    host.move(0, 0);
    QApplication::processEvents();
    anchorAt = edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(b.pos(), QPoint(anchorAt.x() + edit->width() - 12, anchorAt.y()));
    b.repaint();
    EXPECT_EQ(b.TailKind(), 4);
    EXPECT_EQ(box->contentsMargins().left(), 8 + 16);
    EXPECT_TRUE(b.mask().contains(QPoint(8, 28)));    // the tail
    EXPECT_FALSE(b.mask().contains(QPoint(8, 100)));  // beside it

    // No anchor: the tail at the bottom again, the margins as they were.
    b.setStickTo(nullptr);
    b.repaint();
    EXPECT_EQ(b.TailKind(), 1);
    EXPECT_EQ(box->contentsMargins().left(), 8);
}
