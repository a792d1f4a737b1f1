#pragma once
// The main window's work area: child windows open here (FormRegistry::setMdiArea).
#include <QMdiArea>

class MdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiArea(QWidget* parent = nullptr);
    // Child windows (their inner forms) in stacking order, bottom first.
    QList<QWidget*> childForms() const;

protected:
    // Windows that fill the work area (FormBase::fillsWorkArea) and still do follow its size.
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize m_filled;
};
