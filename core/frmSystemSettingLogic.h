#pragma once
// The system-settings panel's items and what each does, and its closing slide, without a
// widget.
#include <QList>
#include <QString>

struct SystemSettingItem {
    enum class Action { None, OpenUserManager, ClosePanel, CheckRight };
    QString group;
    QString caption;
    Action action = Action::None;
    QString right;  // CheckRight: the right checked
};

// The navigation bar's groups and items, in order.
const QList<SystemSettingItem>& SystemSettingItems();

// The panel's width after slide tick `tick` (1, 2, 3, ...): each tick takes 30 × tick pixels.
int SystemSettingSlideWidth(int width, int tick);
// The slide ends (the panel hides) at this width or below.
constexpr int kSystemSettingHiddenWidth = 9;
