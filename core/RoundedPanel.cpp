/*
 * Paints a widget as a pale-yellow panel with a black edge and masks it to the same rounded
 * outline, sharing one 10-pixel corner radius.
 */
#include "core/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace RoundedPanel {
namespace {
const QColor kPaleYellow(0xFF, 0xFF, 0xCC);
constexpr double kCornerRadius = 10.0;
}  // namespace

void paint(QWidget* w)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(kPaleYellow);
    // The half-pixel inset keeps the one-pixel edge inside the widget rectangle, so the mask does
    // not cut it off.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void clipToShape(QWidget* w)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(w->rect()), kCornerRadius, kCornerRadius);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace RoundedPanel
