/*
 * Keeps a process-wide list of balloon widgets and lets a Suspend object hide the visible ones for
 * its lifetime. When the Suspend is destroyed, it shows them again unless they were closed or
 * deleted in the meantime.
 */
#include "platform/ui/BalloonGuard.h"

#include <QEvent>

namespace {
QList<QPointer<QWidget>>& balloons()
{
    static QList<QPointer<QWidget>> list;
    // Destroyed widgets are pruned on every access, so callers can dereference each entry without
    // a null check.
    list.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    return list;
}
}  // namespace

void BalloonGuard::track(QWidget* balloon)
{
    if (balloon && !isBalloon(balloon)) balloons().append(balloon);
}

bool BalloonGuard::isBalloon(const QWidget* widget)
{
    for (const QPointer<QWidget>& w : balloons())
        if (w == widget) return true;
    return false;
}

bool BalloonGuard::anyVisible()
{
    for (const QPointer<QWidget>& w : balloons())
        if (w->isVisible()) return true;
    return false;
}

namespace {
// Notes a balloon that was closed while hidden, so it is not shown again.
class CloseWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) watched->setProperty("balloonClosedWhileSuspended", true);
        // Returning false lets the close go ahead; the filter only records that it happened.
        return false;
    }
};
CloseWatch& closeWatch()
{
    static CloseWatch watch;
    return watch;
}
}  // namespace

BalloonGuard::Suspend::Suspend()
{
    for (const QPointer<QWidget>& w : balloons())
        if (w->isVisible()) {
            m_hidden.append(w);
            // Cleared here so that a close during an earlier suspension does not keep the balloon
            // hidden now.
            w->setProperty("balloonClosedWhileSuspended", false);
            w->installEventFilter(&closeWatch());
            w->hide();
        }
}

BalloonGuard::Suspend::~Suspend()
{
    for (const QPointer<QWidget>& w : m_hidden) {
        if (!w) continue;
        w->removeEventFilter(&closeWatch());
        if (!w->property("balloonClosedWhileSuspended").toBool()) w->show();
    }
}
