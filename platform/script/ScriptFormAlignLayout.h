#pragma once
// Aligned and anchored controls of one parent of a script form, laid out again whenever the
// parent resizes: aligned controls in creation order (top, bottom, left, right, then client
// fills what is left); anchored controls keep their distance to the parent's right/bottom
// edge.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace script {

class AlignLayout : public QObject {
public:
    enum Align { alNone, alTop, alBottom, alLeft, alRight, alClient };
    enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

    explicit AlignLayout(QWidget* parent) : QObject(parent), m_parent(parent) { parent->installEventFilter(this); }

    void add(QWidget* w, int align, int anchors);
    void layout();
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Item {
        QPointer<QWidget> w;
        int align, anchors, rightGap, bottomGap;
    };
    QWidget* m_parent;
    std::vector<Item> m_items;
    bool m_busy = false;
};

}  // namespace script
