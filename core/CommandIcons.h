#pragma once
// The picture of each main-window command: a freedesktop icon name that the ribbon looks
// up in the program's icon theme (RibbonIcon::themed), chosen for what the command does.
#include <QString>

// The icon of a command of the command table by its handler name ("" when it has none).
QString CommandIconName(const QString& commandName);
// The icon of a drop-down sub-menu of the ribbon by its caption ("" when it has none).
QString SubMenuIconName(const QString& caption);
