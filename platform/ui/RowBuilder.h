#pragma once
// Lays a window out in rows: a control with its label, a control across the whole width
// (a grid), a row of buttons. Every control gets the system's objectName, so tests and
// scripts find it by the name the system gives it.
//
//   RowBuilder rows(layout);                                   // a QGridLayout of the window
//   HNEdit = rows.add(new QLineEdit, "HNEdit", "HN");
//   DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
//   const auto buttons = rows.addButtons({{"SaveButton", "บันทึก"}, {"CancelButton", "ยกเลิก"}});
//
// Rows go below what the layout already holds, so a base and the window it is the base of
// can each add rows to the same layout.
#include <QList>
#include <QString>
#include <utility>

class QGridLayout;
class QPushButton;
class QWidget;

class RowBuilder {
public:
    // Labels go in the first column, controls in the second, which takes the spare width.
    explicit RowBuilder(QGridLayout* layout);

    // The control under its label ("" = none) in the next row; returns the control.
    template <class W>
    W* add(W* control, const QString& objectName, const QString& label = {})
    {
        addRow(control, objectName, label, false, 0);
        return control;
    }
    // The control across both columns; the row takes `stretch` share of spare height.
    template <class W>
    W* addWide(W* control, const QString& objectName, int stretch = 1)
    {
        addRow(control, objectName, {}, true, stretch);
        return control;
    }
    // Push buttons (objectName, caption) on the right of the next row, in order.
    QList<QPushButton*> addButtons(const QList<std::pair<QString, QString>>& buttons);
    // The control under its label in the next row, and push buttons after it in the same row
    // (a list's commands beside its last filter, so the list below keeps the height).
    QList<QPushButton*> addWithButtons(QWidget* control, const QString& objectName, const QString& label,
                                       const QList<std::pair<QString, QString>>& buttons);

    QGridLayout* layout() const { return m_layout; }

private:
    void addRow(QWidget* control, const QString& objectName, const QString& label, bool wide, int stretch);
    int nextRow() const;

    QGridLayout* m_layout;
};
