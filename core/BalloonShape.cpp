/*
 * Traces the balloon outline clockwise from the top-left. The body has rounded corners of radius
 * 10 and ends TailHeight above the bottom, where a triangular tail drops to a tip on the bottom
 * edge.
 */
#include "core/BalloonShape.h"

#include <algorithm>

namespace BalloonShape {

QPainterPath Outline(const QSize& size, int tipX)
{
    const qreal w = size.width() - 1, h = size.height() - 1;
    const qreal body = h - TailHeight;
    const qreal r = 10;
    // The tip stays 14 pixels inside each side. For example, tipX 50 gives a tail leaving the body
    // between x 58 and 70 and pointing to (50, h).
    const qreal tip = std::clamp<qreal>(tipX, r + 4, w - r - 4);
    const qreal base = std::clamp<qreal>(tip + 8, r + 12, w - r);
    QPainterPath p;
    p.moveTo(r, 0);
    p.lineTo(w - r, 0);
    p.quadTo(w, 0, w, r);
    p.lineTo(w, body - r);
    p.quadTo(w, body, w - r, body);
    p.lineTo(base + 12, body);
    p.lineTo(tip, h);
    p.lineTo(base, body);
    p.lineTo(r, body);
    p.quadTo(0, body, 0, body - r);
    p.lineTo(0, r);
    p.quadTo(0, 0, r, 0);
    p.closeSubpath();
    return p;
}

}  // namespace BalloonShape
