#pragma once
// The balloon's shape without a window: the speech-balloon outline (a body with stepped
// corners and a tail at the bottom, tip at the left), the tail's place and the opening
// effect's rectangles. Pure functions, so the shape is tested point by point.
#include <QPolygon>
#include <QRect>

// The side a balloon sits on relative to an anchor. No window sets an anchor, so every
// balloon draws its tail at the bottom with the tip at the left.
enum TOffBalnPosition { bsAuto, bsTop, bsLeft, bsRight };

// The tail's place for a window of that width: `wanted` clamped into 15 ... width - 10
// (the upper bound first, so a window narrower than 25 pixels still gets 15).
int BalloonTailPosition(int wanted, int windowWidth);

// The 54 points of the outline (the last equals the first) for a client rectangle whose right
// edge is R and bottom edge B, the tail at T. The body spans 0 ... R-1 by 0 ... B-17; the tail
// hangs 16 pixels below it.
QPolygon BalloonOutline(int R, int B, int T);

// The window's region: the same outline with R, B and T one larger, so the drawn frame lies
// inside the region.
QPolygon BalloonRegionOutline(int R, int B, int T);

// The opening effect's hollow rectangle i (1, then 2, the second larger) for a w x h window.
QRect BalloonEffectRect(int i, int w, int h);
