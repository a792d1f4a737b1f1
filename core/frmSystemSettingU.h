#pragma once
// The system-settings panel docked at the left of the main window: a navigation bar whose
// items open the user manager, check a right, or close the panel with a short slide.
#include "platform/ui/FormBase.h"

#include <QPointer>

class QTimer;
class QToolBox;

class TfrmSystemSetting : public FormBase {
    Q_OBJECT
public:
    explicit TfrmSystemSetting(QWidget* parent = nullptr);

    // The panel now shown, if any.
    static TfrmSystemSetting* Current();
    // Starts the closing slide; the panel hides, then frees itself.
    void SlideAway();
    bool Sliding() const;
    // Runs an item as a click on it would (by caption).
    void RunItem(const QString& caption);

    QToolBox* NavBar;

private:
    void slideTick();

    QTimer* m_slide;
    int m_tick = 0;
    static QPointer<TfrmSystemSetting> s_current;
};
