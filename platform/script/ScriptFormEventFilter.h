#pragma once
// Delivers widget events of a script form's control (key presses, focus, double clicks,
// show, close) to its handlers.
#include <QObject>
#include <functional>

class QKeyEvent;

namespace script {

class EventFilter : public QObject {
public:
    using QObject::QObject;
    // The character the control gets instead: -1 the key as it is, 0 none (swallowed).
    std::function<int(QKeyEvent*)> keyPress;
    std::function<void()> enter, exit, dblClick, show;
    std::function<bool()> close;  // false keeps the window open

    bool eventFilter(QObject* o, QEvent* ev) override;

private:
    bool m_replaying = false;
};

}  // namespace script
