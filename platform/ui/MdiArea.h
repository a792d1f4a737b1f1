#pragma once
// The main window's work area: child windows open here (FormRegistry::setMdiArea).
#include <QMdiArea>

class MdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiArea(QWidget* parent = nullptr);
    // Child windows (their inner forms) in stacking order, bottom first.
    QList<QWidget*> childForms() const;
};
