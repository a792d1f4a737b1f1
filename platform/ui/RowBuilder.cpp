/*
 * Places controls in a grid layout one row at a time, with labels in column 0 and controls in
 * column 1. Each public method gets its row from nextRow, so each call goes below everything
 * already in the layout. addRow places a single control, wide or labelled. Both button methods
 * share appendButtons.
 */
#include "platform/ui/RowBuilder.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

RowBuilder::RowBuilder(QGridLayout* layout) : m_layout(layout) { layout->setColumnStretch(1, 1); }

// An empty layout starts at row 0 whatever rowCount reports. Otherwise the new row goes after all
// rows the grid has.
int RowBuilder::nextRow() const { return m_layout->count() == 0 ? 0 : m_layout->rowCount(); }

void RowBuilder::addRow(QWidget* control, const QString& objectName, const QString& label, bool wide, int stretch)
{
    const int row = nextRow();
    control->setObjectName(objectName);
    if (wide) {
        // A wide control spans both columns and has no label.
        m_layout->addWidget(control, row, 0, 1, 2);
        m_layout->setRowStretch(row, stretch);
        return;
    }
    if (!label.isEmpty()) {
        auto* l = new QLabel(label);
        // The buddy lets the label's shortcut move focus to the control.
        l->setBuddy(control);
        m_layout->addWidget(l, row, 0);
    }
    // A date or time box is as wide as its text: stretched across a wide window the date
    // sits far from its calendar button.
    if (qobject_cast<QDateTimeEdit*>(control))
        m_layout->addWidget(control, row, 1, Qt::AlignLeft);
    else
        m_layout->addWidget(control, row, 1);
}

namespace {
// The named buttons, in order, added to the end of `box`.
QList<QPushButton*> appendButtons(QHBoxLayout* box, const QList<std::pair<QString, QString>>& buttons)
{
    QList<QPushButton*> made;
    for (const auto& [name, caption] : buttons) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        box->addWidget(b);
        made << b;
    }
    return made;
}
}  // namespace

QList<QPushButton*> RowBuilder::addButtons(const QList<std::pair<QString, QString>>& buttons)
{
    auto* box = new QHBoxLayout;
    // The stretch comes before the buttons, so it pushes them to the right end of the row.
    box->addStretch(1);
    const QList<QPushButton*> made = appendButtons(box, buttons);
    m_layout->addLayout(box, nextRow(), 0, 1, 2);
    return made;
}

QList<QPushButton*> RowBuilder::addWithButtons(QWidget* control, const QString& objectName, const QString& label,
                                               const QList<std::pair<QString, QString>>& buttons)
{
    const int row = nextRow();
    control->setObjectName(objectName);
    if (!label.isEmpty()) {
        auto* l = new QLabel(label);
        l->setBuddy(control);
        m_layout->addWidget(l, row, 0);
    }
    auto* box = new QHBoxLayout;
    // The control takes the spare width, and the buttons keep their natural size beside it.
    box->addWidget(control, 1);
    const QList<QPushButton*> made = appendButtons(box, buttons);
    m_layout->addLayout(box, row, 1);
    return made;
}
