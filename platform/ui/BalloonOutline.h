#pragma once
// The balloon's shape without a window: the speech-balloon outlines (a body with stepped
// corners and a tail), the tail's place, the opening effect's rectangles and where a balloon
// stuck to a control goes. Pure functions, so the shape is tested point by point.
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

// The side a balloon sits on relative to its anchor.
enum TOffBalnPosition { bsAuto, bsTop, bsLeft, bsRight };

// The strip below the body of kinds 1 and 2 that the tail hangs in: controls keep clear of it.
constexpr int BalloonTailHeight = 17;

// The tail's place for a window of that width: `wanted` clamped into 15 ... width - 10
// (the upper bound first, so a window narrower than 25 pixels still gets 15).
int BalloonTailPosition(int wanted, int windowWidth);

// The points of an outline (54 for kinds 1 and 2; the last equals the first) for a client rectangle whose right
// edge is R and bottom edge B, the tail at T. Kinds:
//   1  body 0 ... R-1 by 0 ... B-17, the tail hanging 16 pixels below it between T-9 and T,
//      its tip at the bottom left (T-9, B-1);
//   2  the same body, the tail between T+19 and T+28, its tip at the bottom right;
//   3  body 0 ... R-17 by 0 ... B-1, the tail on the right between y 26 and 35, tip (R-1, 26);
//   4  body 16 ... R-1 by 0 ... B-1, the tail on the left, tip (0, 26).
QPolygon BalloonOutline(int R, int B, int T, int kind = 1);

// The window's region: the same outline with R, B and T one larger, so the drawn frame lies
// inside the region.
QPolygon BalloonRegionOutline(int R, int B, int T, int kind = 1);

// The opening effect's hollow rectangle i (1, then 2, the second larger) for a w x h window.
QRect BalloonEffectRect(int i, int w, int h);

// Where a balloon of `size` stuck to an anchor goes. `anchor` and `screen` are in the same
// (global) coordinates. The wanted side is tried first when it is not bsAuto, then above,
// left and right of the anchor, taking the first that fits on the screen; when none fits the
// balloon stays where it is with the tail at the bottom (moved false).
struct BalloonPlacement {
    int kind = 1;
    bool moved = false;
    QPoint topLeft;
    int tail = -1;  // the tail's place for kinds 2 to 4; -1: the balloon's own
};
BalloonPlacement PlaceBalloon(TOffBalnPosition wanted, const QRect& anchor, const QRect& screen, const QSize& size);
