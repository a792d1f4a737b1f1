#pragma once
// The layout designer's property grid: one row per property of the object shown (component,
// band, group or the report's page), edited in place; a change is one undoable step of the
// LayoutEditor. A value that does not fit is refused and the grid shows what stays.

#include <QTableWidget>

#include "platform/report/LayoutEditor.h"

namespace report {

class LayoutPropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit LayoutPropertyGrid(LayoutEditor& editor, QWidget* parent = nullptr);

    // Shows the properties of that object (again, after a change).
    void showObject(const QString& name);
    const QString& object() const { return m_object; }
    // The row's editor of a property, for tests (nullptr when not shown).
    QWidget* editorFor(const QString& property) const;

signals:
    // The value typed for a property was refused.
    void refused(const QString& message);
    // "Picture": the user wants to load a picture file into the image.
    void pictureRequested(const QString& component);

private:
    void commit(const QString& property, const QVariant& value);
    QWidget* makeEditor(const LayoutProperty& p);
    bool eventFilter(QObject* watched, QEvent* event) override;

    LayoutEditor& m_editor;
    QString m_object;
    bool m_filling = false;
    bool m_committing = false;
};

}  // namespace report
