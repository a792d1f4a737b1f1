#pragma once
// Balloons (frameless notices that stay on top: the print-status balloon, pop-up hints) must
// never cover a modal question or message: a user who cannot see or reach the question
// thinks the program froze. A balloon registers itself with `track`; while a `Suspend`
// lives (the dialog service holds one around every message box, question and prompt) every
// visible balloon is hidden, and those still alive come back when it ends.
#include <QList>
#include <QPointer>
#include <QWidget>

namespace BalloonGuard {

void track(QWidget* balloon);
bool isBalloon(const QWidget* widget);
// Whether a tracked balloon is visible now.
bool anyVisible();

class Suspend {
public:
    Suspend();
    ~Suspend();
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

private:
    QList<QPointer<QWidget>> m_hidden;
};

}  // namespace BalloonGuard
