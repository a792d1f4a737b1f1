/*
 * Shows one layout object's properties as a two-column table and writes each change back through
 * the LayoutEditor's setProperty. showObject rebuilds every row, giving each value cell an editor
 * widget chosen by the property's kind, and each widget's change signal calls commit with its
 * property name. The m_filling flag makes commit ignore calls while rows are being rebuilt, and
 * m_committing defers a rebuild requested while setProperty is still running. After every commit a
 * zero-delay timer rebuilds the rows from the editor, so the grid shows what the model actually
 * holds.
 */
#include "platform/report/LayoutPropertyGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace report {

namespace {
// Name of the dynamic property set on each value widget to its property name; the event filter
// reads it to know which property a plain-text edit belongs to.
const char* const kProperty = "layoutProperty";
// Preset colours for the colour combo; each gets a swatch icon, and the combo is editable so other
// colour names can still be typed.
const QStringList kColours = {"#000000", "#ffffff", "#ff0000", "#00ff00", "#0000ff", "#ffff00",
                              "#00ffff", "#ff00ff", "#808080", "#c0c0c0", "#800000", "#000080"};
}  // namespace

LayoutPropertyGrid::LayoutPropertyGrid(LayoutEditor& editor, QWidget* parent) : QTableWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("PropertyGrid"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Finds a value widget by matching the label text in column 0; nullptr when no row has that
// property.
QWidget* LayoutPropertyGrid::editorFor(const QString& property) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (item(r, 0) && item(r, 0)->text() == property) return cellWidget(r, 1);
    return nullptr;
}

void LayoutPropertyGrid::showObject(const QString& name)
{
    if (m_committing) {
        // The editor that committed is still in its signal: rebuilt once the commit is done.
        m_object = name;
        return;
    }
    m_filling = true;
    m_object = name;
    const QList<LayoutProperty> props = m_editor.properties(name);
    // Clearing to zero rows first discards the previous object's cell widgets instead of reusing
    // rows.
    setRowCount(0);
    setRowCount(int(props.size()));
    for (int r = 0; r < props.size(); ++r) {
        auto* label = new QTableWidgetItem(props[r].name);
        setItem(r, 0, label);
        QWidget* w = makeEditor(props[r]);
        w->setProperty(kProperty, props[r].name);
        w->setEnabled(!props[r].readOnly);
        setCellWidget(r, 1, w);
        if (props[r].kind == LayoutProperty::Kind::Lines) setRowHeight(r, 72);
    }
    m_filling = false;
}

void LayoutPropertyGrid::commit(const QString& property, const QVariant& value)
{
    if (m_filling) return;
    m_committing = true;
    const bool ok = m_editor.setProperty(m_object, property, value);
    m_committing = false;
    if (!ok) emit refused(QStringLiteral("%1 cannot be %2").arg(property, value.toString()));
    // Deferred to the event loop so the widget that emitted the signal is not destroyed inside its
    // own handler; the rebuild also shows the model's value again after a refused change.
    QTimer::singleShot(0, this, [this] { showObject(m_object); });
}

QWidget* LayoutPropertyGrid::makeEditor(const LayoutProperty& p)
{
    using Kind = LayoutProperty::Kind;
    const QString name = p.name;
    switch (p.kind) {
    case Kind::Bool: {
        auto* box = new QCheckBox;
        box->setChecked(p.value.toBool());
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { commit(name, on); });
        return box;
    }
    case Kind::Integer: {
        auto* spin = new QSpinBox;
        spin->setRange(-1000, 100000);
        spin->setValue(p.value.toInt());
        // Without keyboard tracking the value is committed only when editing finishes, so typing
        // "120" gives one command instead of three.
        spin->setKeyboardTracking(false);
        connect(spin, &QSpinBox::valueChanged, this, [this, name](int v) { commit(name, v); });
        return spin;
    }
    case Kind::Millimetres:
    case Kind::Number: {
        auto* spin = new QDoubleSpinBox;
        spin->setDecimals(p.kind == Kind::Millimetres ? 3 : 2);
        spin->setRange(0, 10000);
        if (p.kind == Kind::Millimetres) spin->setSuffix(QStringLiteral(" mm"));
        spin->setValue(p.value.toDouble());
        spin->setKeyboardTracking(false);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name](double v) { commit(name, v); });
        return spin;
    }
    case Kind::Choice:
    case Kind::Color: {
        auto* combo = new QComboBox;
        QString current = p.value.toString();
        if (p.kind == Kind::Color) {
            combo->setEditable(true);
            current = p.value.value<QColor>().name();
            combo->addItems(kColours);
            for (int i = 0; i < combo->count(); ++i) {
                QPixmap swatch(12, 12);
                swatch.fill(QColor::fromString(combo->itemText(i)));
                combo->setItemIcon(i, QIcon(swatch));
            }
        } else {
            combo->addItems(p.choices);
        }
        // A current value missing from the list, such as a custom colour, is added so it can still
        // be shown as selected.
        if (combo->findText(current) < 0) combo->addItem(current);
        combo->setCurrentText(current);
        // textActivated fires only on a user's choice, not on setCurrentText above, so filling the
        // combo commits nothing.
        connect(combo, &QComboBox::textActivated, this, [this, name](const QString& t) { commit(name, t); });
        return combo;
    }
    case Kind::Lines: {
        auto* edit = new QPlainTextEdit(p.value.toStringList().join(u'\n'));
        // This editor has no change connection; its value is committed on focus loss in
        // eventFilter.
        edit->installEventFilter(this);
        return edit;
    }
    case Kind::Picture: {
        const QImage image = p.value.value<QImage>();
        auto* button = new QPushButton(image.isNull() ? QStringLiteral("(none) ...")
                                                      : QStringLiteral("%1 x %2 ...").arg(image.width()).arg(image.height()));
        // The picture is not edited here; the owner is asked to supply one for the shown object.
        connect(button, &QPushButton::clicked, this, [this] { emit pictureRequested(m_object); });
        return button;
    }
    case Kind::Text:
        break;
    }
    auto* edit = new QLineEdit(p.value.toString());
    connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
        // editingFinished also fires on focus loss with unchanged text; the modified flag keeps
        // that from committing.
        if (edit->isModified()) commit(name, edit->text());
        edit->setModified(false);
    });
    return edit;
}

bool LayoutPropertyGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QPlainTextEdit*>(watched); edit && edit->document()->isModified()) {
            // The flag is cleared before committing so a later focus loss does not commit again;
            // the text is split into lines, e.g. "a\nb" becomes ["a", "b"].
            edit->document()->setModified(false);
            commit(edit->property(kProperty).toString(), edit->toPlainText().split(u'\n'));
        }
    return QTableWidget::eventFilter(watched, event);
}

}  // namespace report
