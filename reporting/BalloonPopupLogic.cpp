#include "reporting/BalloonPopupLogic.h"

int BalloonTailPosition(int wanted, int windowWidth)
{
    int t = wanted;
    if (t > windowWidth - 10) t = windowWidth - 10;
    if (t < 15) t = 15;
    return t;
}

QPolygon BalloonOutline(int R, int B, int T)
{
    QPolygon p;
    p.reserve(54);
    // top edge and top-left corner
    p << QPoint(5, 0) << QPoint(5, 1) << QPoint(3, 1) << QPoint(3, 2) << QPoint(2, 2) << QPoint(2, 3) << QPoint(1, 3)
      << QPoint(1, 5) << QPoint(0, 5);
    // left edge down and bottom-left corner
    p << QPoint(0, B - 21) << QPoint(1, B - 21) << QPoint(1, B - 19) << QPoint(2, B - 19) << QPoint(2, B - 18)
      << QPoint(4, B - 18) << QPoint(4, B - 17);
    // bottom edge to the tail and down its straight side
    p << QPoint(T - 9, B - 17) << QPoint(T - 9, B - 1);
    // up the tail's stepped slanted side
    p << QPoint(T - 9, B - 2) << QPoint(T - 8, B - 3) << QPoint(T - 8, B - 4) << QPoint(T - 7, B - 4)
      << QPoint(T - 7, B - 6) << QPoint(T - 6, B - 6) << QPoint(T - 6, B - 8) << QPoint(T - 5, B - 8)
      << QPoint(T - 5, B - 9) << QPoint(T - 4, B - 9) << QPoint(T - 4, B - 11) << QPoint(T - 3, B - 11)
      << QPoint(T - 3, B - 12) << QPoint(T - 2, B - 12) << QPoint(T - 2, B - 14) << QPoint(T - 1, B - 14)
      << QPoint(T - 1, B - 16) << QPoint(T, B - 16) << QPoint(T, B - 17);
    // rest of the bottom edge and bottom-right corner
    p << QPoint(R - 5, B - 17) << QPoint(R - 5, B - 18) << QPoint(R - 3, B - 18) << QPoint(R - 3, B - 19)
      << QPoint(R - 2, B - 19) << QPoint(R - 2, B - 21) << QPoint(R - 1, B - 21);
    // right edge up and top-right corner
    p << QPoint(R - 1, 5) << QPoint(R - 2, 5) << QPoint(R - 2, 3) << QPoint(R - 3, 3) << QPoint(R - 3, 2)
      << QPoint(R - 4, 2) << QPoint(R - 4, 1) << QPoint(R - 6, 1) << QPoint(R - 6, 0);
    // back to the start
    p << QPoint(5, 0);
    return p;
}

QPolygon BalloonRegionOutline(int R, int B, int T) { return BalloonOutline(R + 1, B + 1, T + 1); }

QRect BalloonEffectRect(int i, int w, int h)
{
    const int x = w / 4 - 15 * i, y = h / 4 - 15 * i;
    return QRect(QPoint(x, y), QPoint(w - x, h - y));
}
