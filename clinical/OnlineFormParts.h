#pragma once
// Layout pieces the online look-up windows share: a bold header line and a row of buttons.
#include <QList>
#include <QString>
#include <utility>

class QBoxLayout;
class QLabel;
class QPushButton;

QLabel* AddOnlineHeader(QBoxLayout* layout, const QString& text);
// Buttons (objectName, caption) in one row, left to right; a caption's "\r\n" breaks its line.
QList<QPushButton*> AddOnlineButtons(QBoxLayout* layout, const QList<std::pair<QString, QString>>& buttons);
