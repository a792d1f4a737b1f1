#include "platform/ui/BalloonOutline.h"

#include <QList>
#include <algorithm>

int BalloonTailPosition(int wanted, int windowWidth)
{
    int t = wanted;
    if (t > windowWidth - 10) t = windowWidth - 10;
    if (t < 15) t = 15;
    return t;
}

namespace {

// The tail's stepped slanted side, from the tip up to the body: (u, v) with u pixels from
// the straight side and v pixels from the body's edge.
const QList<QPoint>& slant()
{
    static const QList<QPoint> s = {{0, 15}, {1, 14}, {1, 13}, {2, 13}, {2, 11}, {3, 11}, {3, 9},
                                    {4, 9},  {4, 8},  {5, 8},  {5, 6},  {6, 6},  {6, 5},  {7, 5},
                                    {7, 3},  {8, 3},  {8, 1},  {9, 1},  {9, 0}};
    return s;
}

QPolygon kind1(int R, int B, int T)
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
    for (const QPoint& s : slant()) p << QPoint(T - 9 + s.x(), B - 17 + s.y());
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

// Kind 1's body with the tail mirrored: down its slanted side from (T+19, B-17) to the tip
// at (T+28, B-1), then straight up.
QPolygon kind2(int R, int B, int T)
{
    QPolygon p = kind1(R, B, T);
    QPolygon out;
    out.reserve(54);
    for (int i = 0; i < 16; ++i) out << p[i];
    const QList<QPoint>& s = slant();
    for (int i = int(s.size()) - 1; i >= 0; --i) out << QPoint(T + 28 - s[i].x(), B - 17 + s[i].y());
    out << QPoint(T + 28, B - 1) << QPoint(T + 28, B - 17);
    for (int i = 37; i < p.size(); ++i) out << p[i];
    return out;
}

// Body 0 ... R-17 by 0 ... B-1 with the tail on the right, straight side along y 26.
QPolygon kind3(int R, int B)
{
    const int x = R - 17, b = B - 1;
    QPolygon p;
    p.reserve(54);
    p << QPoint(5, 0) << QPoint(5, 1) << QPoint(3, 1) << QPoint(3, 2) << QPoint(2, 2) << QPoint(2, 3) << QPoint(1, 3)
      << QPoint(1, 5) << QPoint(0, 5);
    p << QPoint(0, b - 5) << QPoint(1, b - 5) << QPoint(1, b - 3) << QPoint(2, b - 3) << QPoint(2, b - 2)
      << QPoint(3, b - 2) << QPoint(3, b - 1) << QPoint(5, b - 1) << QPoint(5, b);
    p << QPoint(x - 5, b) << QPoint(x - 5, b - 1) << QPoint(x - 3, b - 1) << QPoint(x - 3, b - 2) << QPoint(x - 2, b - 2)
      << QPoint(x - 2, b - 3) << QPoint(x - 1, b - 3) << QPoint(x - 1, b - 5) << QPoint(x, b - 5);
    // up the right edge to the tail, out along its slanted side to the tip, straight back
    const QList<QPoint>& s = slant();
    for (int i = int(s.size()) - 1; i >= 0; --i) p << QPoint(x + s[i].y(), 26 + s[i].x());
    p << QPoint(R - 1, 26) << QPoint(x, 26);
    p << QPoint(x, 5) << QPoint(x - 1, 5) << QPoint(x - 1, 3) << QPoint(x - 2, 3) << QPoint(x - 2, 2) << QPoint(x - 3, 2)
      << QPoint(x - 3, 1) << QPoint(x - 5, 1) << QPoint(x - 5, 0);
    p << QPoint(5, 0);
    return p;
}

}  // namespace

QPolygon BalloonOutline(int R, int B, int T, int kind)
{
    switch (kind) {
    case 2:
        return kind2(R, B, T);
    case 3:
        return kind3(R, B);
    case 4: {
        // Kind 3 mirrored: the body from 16, the tail's tip at the left edge.
        QPolygon p = kind3(R, B);
        for (QPoint& q : p) q.setX(R - 1 - q.x());
        return p;
    }
    default:
        return kind1(R, B, T);
    }
}

QPolygon BalloonRegionOutline(int R, int B, int T, int kind) { return BalloonOutline(R + 1, B + 1, T + 1, kind); }

QRect BalloonEffectRect(int i, int w, int h)
{
    const int x = w / 4 - 15 * i, y = h / 4 - 15 * i;
    return QRect(QPoint(x, y), QPoint(w - x, h - y));
}

BalloonPlacement PlaceBalloon(TOffBalnPosition wanted, const QRect& anchor, const QRect& screen, const QSize& size)
{
    // Screen-relative numbers, as the placement rules are written.
    const int AL = anchor.left() - screen.left(), AT = anchor.top() - screen.top();
    const int AR = AL + anchor.width();
    const int SW = screen.width(), SH = screen.height(), W = size.width(), H = size.height();
    auto at = [&](int kind, int left, int top) {
        BalloonPlacement p;
        p.kind = kind;
        p.moved = true;
        p.topLeft = QPoint(screen.left() + left, screen.top() + top);
        if (kind != 1) p.tail = std::clamp(AL - left, -10, std::max(-10, SW - left - 35));
        return p;
    };
    auto tryPosition = [&](TOffBalnPosition side, BalloonPlacement& out) {
        switch (side) {
        case bsTop:
            if (AT + 12 - H < 0) return false;
            if (AL + (AR - AL) / 2 <= SW / 2) {
                if (AL + W > SW) return false;
                out = at(1, std::max(AL, 0), AT + 12 - H);
            } else {
                if (AR - W < 0) return false;
                out = at(2, AR > SW ? SW - W : AR - W, AT + 12 - H);
            }
            return true;
        case bsLeft:
            if (AL + 12 - W < 0 || AT + H > SH) return false;
            out = at(3, AL + 12 - W, AT);
            return true;
        case bsRight:
            if (AR - 12 + W > SW || AT + H > SH) return false;
            out = at(4, AR - 12, AT);
            return true;
        case bsAuto:
            break;
        }
        return false;
    };
    BalloonPlacement out;
    if (wanted != bsAuto && tryPosition(wanted, out)) return out;
    for (TOffBalnPosition side : {bsTop, bsLeft, bsRight})
        if (tryPosition(side, out)) return out;
    return BalloonPlacement{};
}
