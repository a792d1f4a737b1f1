/*
 * Turns widget events into the script handlers stored in its std::function members. A key handler
 * returns negative to let the key through, 0 to swallow it, or a character to type instead. A
 * close handler returning false cancels the close.
 */
#include "platform/script/ScriptFormEventFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace script {

bool EventFilter::eventFilter(QObject* o, QEvent* ev)
{
    switch (ev->type()) {
    case QEvent::KeyPress:
        // sendEvent passes the replayed key through this same filter again; m_replaying keeps it
        // from reaching the handler a second time.
        if (keyPress && !m_replaying) {
            auto* k = static_cast<QKeyEvent*>(ev);
            const int c = keyPress(k);
            if (c < 0) break;
            if (c > 0) {
                // The handler changed Key: the control types that character instead.
                QKeyEvent changed(QEvent::KeyPress, k->key(), k->modifiers(), QString(QChar(char16_t(c))),
                                  k->isAutoRepeat());
                m_replaying = true;
                QCoreApplication::sendEvent(o, &changed);
                m_replaying = false;
            }
            // The original key is consumed whether it was swallowed or replaced.
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (enter) enter();
        break;
    case QEvent::FocusOut:
        if (exit) exit();
        break;
    case QEvent::MouseButtonDblClick:
        if (dblClick) dblClick();
        break;
    case QEvent::Show:
        if (show) show();
        break;
    case QEvent::Close:
        if (close && !close()) {
            // Ignoring the event and returning true keeps the window open.
            ev->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(o, ev);
}

}  // namespace script
