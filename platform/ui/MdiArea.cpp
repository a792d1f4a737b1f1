#include "platform/ui/MdiArea.h"

#include <QMdiSubWindow>
#include <QResizeEvent>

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

void MdiArea::resizeEvent(QResizeEvent* event)
{
    // Sized before the area lays itself out, so a frame that no longer fits never brings up
    // scroll bars that would then take room from it.
    const QSize chrome(2 * frameWidth(), 2 * frameWidth());
    const QSize next = event->size() - chrome;
    const QRect before(QPoint(0, 0), m_filled.isValid() ? m_filled : event->oldSize() - chrome);
    m_filled = next;
    if (before.size() != next)
        for (QMdiSubWindow* sub : subWindowList()) {
            if (!sub->property("fillsWorkArea").toBool() || sub->isMaximized() || sub->isMinimized()) continue;
            // Moved or sized by the user: the window is theirs now.
            if (sub->geometry() != before) continue;
            sub->setGeometry(QRect(QPoint(0, 0), next));
        }
    QMdiArea::resizeEvent(event);
}
