/*
 * Lays out controls of one parent that are aligned to its edges or anchored to its right or
 * bottom. add measures each control's distance to the parent's right and bottom edges at that
 * moment. layout first hands out the parent's contents rect to aligned controls, then moves or
 * stretches anchored ones using those distances. The event filter reruns layout when the parent
 * resizes or a child is shown or hidden.
 */
#include "platform/script/ScriptFormAlignLayout.h"

#include <QEvent>

namespace script {

void AlignLayout::add(QWidget* w, int align, int anchors)
{
    Item it{w, align, anchors, 0, 0};
    const QRect g = w->geometry();
    // Example: parent width 400 and a control at x 300 with width 80 give a right gap of 20.
    it.rightGap = m_parent->width() - (g.x() + g.width());
    it.bottomGap = m_parent->height() - (g.y() + g.height());
    m_items.push_back(it);
    // Watching the control lets showing or hiding it trigger a new layout.
    w->installEventFilter(this);
}

void AlignLayout::layout()
{
    // Moving controls can re-enter layout through the event filter. The flag makes the nested call
    // return at once.
    if (m_busy) return;
    m_busy = true;
    // Shrinks as each aligned control takes its edge. alClient gets what is left.
    QRect r = m_parent->contentsRect();
    // One pass per alignment kind. Within a pass, controls go in the order they were added.
    for (int pass : {int(alTop), int(alBottom), int(alLeft), int(alRight), int(alClient)}) {
        for (const Item& it : m_items) {
            QWidget* w = it.w;
            // Deleted and hidden controls are skipped and take no space.
            if (!w || it.align != pass || w->isHidden()) continue;
            const QRect g = w->geometry();
            switch (pass) {
            case alTop:
                w->setGeometry(r.left(), r.top(), r.width(), g.height());
                r.setTop(r.top() + g.height());
                break;
            case alBottom:
                // Example: a rect bottom of 299 and a height of 40 place the control at y 260, and
                // the rect then ends at 259.
                w->setGeometry(r.left(), r.bottom() + 1 - g.height(), r.width(), g.height());
                r.setBottom(r.bottom() - g.height());
                break;
            case alLeft:
                // The height is clamped at 0 once earlier controls have used up the space.
                w->setGeometry(r.left(), r.top(), g.width(), std::max(0, r.height()));
                r.setLeft(r.left() + g.width());
                break;
            case alRight:
                w->setGeometry(r.right() + 1 - g.width(), r.top(), g.width(), std::max(0, r.height()));
                r.setRight(r.right() - g.width());
                break;
            default:
                // Every alClient control gets the same remaining rect.
                w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
                break;
            }
        }
    }
    const int pw = m_parent->width(), ph = m_parent->height();
    for (const Item& it : m_items) {
        QWidget* w = it.w;
        if (!w || it.align != alNone) continue;
        QRect g = w->geometry();
        // With the left anchor too, the width stretches. Alone, the control moves. Example: parent
        // width 500, gap 20, width 80 puts it at x 400.
        if (it.anchors & akRight) {
            if (it.anchors & akLeft)
                g.setWidth(std::max(0, pw - g.x() - it.rightGap));
            else
                g.moveLeft(pw - g.width() - it.rightGap);
        }
        if (it.anchors & akBottom) {
            if (it.anchors & akTop)
                g.setHeight(std::max(0, ph - g.y() - it.bottomGap));
            else
                g.moveTop(ph - g.height() - it.bottomGap);
        }
        // Only changed geometries are set, which avoids needless resize events.
        if (g != w->geometry()) w->setGeometry(g);
    }
    m_busy = false;
}

bool AlignLayout::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_parent && e->type() == QEvent::Resize) layout();
    // Showing or hiding an aligned control shares the parent out again.
    else if (o != m_parent && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
        layout();
    // Returning false never swallows the event.
    return false;
}

}  // namespace script
