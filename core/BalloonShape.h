#pragma once
// The outline of the look-up balloons: a rounded body with a tail below it, pointing down at
// the control the balloon serves.
#include <QPainterPath>
#include <QSize>

namespace BalloonShape {

constexpr int TailHeight = 17;

// The outline for a window of `size`; the tail's tip is `tipX` pixels from the left.
QPainterPath Outline(const QSize& size, int tipX);

}  // namespace BalloonShape
