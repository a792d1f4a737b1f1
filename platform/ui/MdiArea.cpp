#include "platform/ui/MdiArea.h"

#include <QMdiSubWindow>

MdiArea::MdiArea(QWidget* parent) : QMdiArea(parent)
{
    setBackground(QColor(0x8c, 0x8c, 0x8c));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setActivationOrder(QMdiArea::StackingOrder);
}

QList<QWidget*> MdiArea::childForms() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
        if (sub->widget()) out << sub->widget();
    return out;
}
