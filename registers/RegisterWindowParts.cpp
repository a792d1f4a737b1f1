/*
 * Provides the widgets and helpers the register windows share. LookupCombo and LookupDelegate both
 * show names while storing codes: the combo is bound to one field of a dataset, and the delegate
 * finds its columns by field name each time a cell is drawn or edited. MakeLineGrid and
 * SetLookupColumn prepare grids: one makes cells editable and can start a line when an empty grid
 * is entered, the other installs or reuses one LookupDelegate per grid. Export and error reporting
 * go through DialogService.
 */
#include "registers/RegisterWindowParts.h"

#include "platform/data/ClientDataSet.h"
#include "platform/office/XlsxExport.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"

#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QLabel>

QLabel* RegisterHeader(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("HeaderLabel"));
    l->setStyleSheet(QStringLiteral("QLabel { background: #1f4e79; color: white; font-weight: bold; padding: 6px; }"));
    return l;
}

QDateEdit* RegisterDateEdit(const QString& objectName, const QDate& date, QWidget* parent)
{
    // Returns an EraDateEdit through its QDateEdit base.
    auto* e = new EraDateEdit(date, parent);
    e->setObjectName(objectName);
    e->setMinimumWidth(120);
    return e;
}

QList<std::pair<QString, QString>> CodeNames(const DataPacket& packet, const QString& codeField,
                                             const QString& nameField)
{
    QList<std::pair<QString, QString>> items;
    // Empty field names fall back to column 0 for codes and column 1 for names. A named field that
    // is not found gives a negative index and an empty list.
    const int c = codeField.isEmpty() ? 0 : packet.indexOf(codeField);
    const int n = nameField.isEmpty() ? 1 : packet.indexOf(nameField);
    // The n >= fieldCount test covers the default name column. For example, a packet with one
    // column gives c = 0 and n = 1, so an empty list is returned.
    if (c < 0 || n < 0 || n >= packet.fieldCount()) return items;
    for (int r = 0; r < packet.rowCount(); ++r)
        items.append({packet.value(r, c).toString(), packet.value(r, n).toString()});
    return items;
}

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &LookupCombo::chosen);
}

void LookupCombo::setItems(const QList<std::pair<QString, QString>>& items)
{
    // m_showing stops chosen() from writing to the dataset while the items are cleared and
    // refilled.
    m_showing = true;
    clear();
    // The leading blank item carries an empty code. Choosing it clears the field to null.
    addItem(QString(), QString());
    // The name is the visible text and the code is the item data, which is how findData and code()
    // match by code.
    for (const auto& [code, name] : items) addItem(name, code);
    m_showing = false;
    refresh();
}

void LookupCombo::bind(ClientDataSet* ds, const QString& field)
{
    m_ds = ds;
    m_field = field;
    // Any move, reset or row change of the dataset redisplays the current record's code.
    connect(ds, &ClientDataSet::currentChanged, this, &LookupCombo::refresh);
    connect(ds, &ClientDataSet::reset, this, &LookupCombo::refresh);
    connect(ds, &ClientDataSet::rowChanged, this, &LookupCombo::refresh);
    refresh();
}

QString LookupCombo::code() const { return currentData().toString(); }

void LookupCombo::refresh()
{
    // Leaves the combo unchanged when there is no record to show.
    if (!m_ds || !m_ds->active() || m_ds->isEmpty()) return;
    m_showing = true;
    const QString v = m_ds->value(m_field).toString();
    const int i = findData(v);
    // A code missing from the items shows the blank entry instead of keeping a stale name.
    setCurrentIndex(i >= 0 ? i : 0);
    m_showing = false;
}

void LookupCombo::chosen(int index)
{
    // Ignores changes made by setItems and refresh, changes with no record to write to, and index
    // -1 from clear().
    if (m_showing || !m_ds || !m_ds->active() || m_ds->isEmpty() || index < 0) return;
    const QString v = itemData(index).toString();
    // Choosing the name already stored does not put the dataset into edit.
    if (m_ds->value(m_field).toString() == v) return;
    try {
        // Only a browsing dataset is switched to edit. A record already in edit or insert is
        // written in place.
        if (m_ds->state() == ClientDataSet::State::Browse) m_ds->edit();
        m_ds->setValue(m_field, v.isEmpty() ? QVariant() : QVariant(v));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

LookupDelegate::LookupDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void LookupDelegate::setItems(const QString& field, const QList<std::pair<QString, QString>>& items)
{
    // Field names are stored in lower case, so columns match whatever case the dataset uses.
    m_items.insert(field.toLower(), items);
}

const QList<std::pair<QString, QString>>* LookupDelegate::itemsFor(const QModelIndex& index) const
{
    const auto* model = qobject_cast<const DataSetModel*>(index.model());
    if (!model || !model->dataSet()) return nullptr;
    // fieldOfColumn gives a negative number for a column that maps to no field, so that column has
    // no lookup.
    const int field = model->fieldOfColumn(index.column());
    if (field < 0) return nullptr;
    const auto it = m_items.constFind(model->dataSet()->fields()[field].name.toLower());
    return it == m_items.constEnd() ? nullptr : &it.value();
}

void LookupDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const auto* items = itemsFor(index)) {
        const QString code = index.data(Qt::EditRole).toString();
        // The cell shows the name of the matching code, and a code with no match is shown as
        // stored. If the list repeats a code, the last name wins.
        for (const auto& [c, n] : *items)
            if (c == code) option->text = n;
    }
}

QWidget* LookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const auto* items = itemsFor(index);
    if (!items) return QStyledItemDelegate::createEditor(parent, option, index);
    // Unlike LookupCombo, this editor has no blank item, so a code cannot be cleared to empty
    // through the grid.
    auto* combo = new QComboBox(parent);
    for (const auto& [c, n] : *items) combo->addItem(n, c);
    return combo;
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !itemsFor(index)) return QStyledItemDelegate::setEditorData(editor, index);
    // A stored code that is not in the list selects nothing (index -1).
    combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !itemsFor(index)) return QStyledItemDelegate::setModelData(editor, model, index);
    // Writes nothing when no item is selected, so the stored code is kept.
    if (combo->currentIndex() >= 0) model->setData(index, combo->currentData(), Qt::EditRole);
}

namespace {
// Runs the append action when a grid gains focus while its dataset is open, empty and browsing.
// The grid is the filter's parent, so the filter is deleted with the grid.
class EnterEmptyFilter : public QObject {
public:
    EnterEmptyFilter(DataGrid* grid, std::function<void()> append)
        : QObject(grid)
        , m_grid(grid)
        , m_append(std::move(append))
    {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            ClientDataSet* ds = m_grid->dataSet();
            if (ds && ds->active() && ds->isEmpty() && ds->state() == ClientDataSet::State::Browse) m_append();
        }
        // Returning false lets the grid still receive the focus event.
        return false;
    }

private:
    DataGrid* m_grid;
    std::function<void()> m_append;
};
}  // namespace

void MakeLineGrid(DataGrid* grid, const std::function<void()>& appendLine)
{
    grid->dataModel()->setEditable(true);
    // AnyKeyPressed starts editing as soon as the user types in a cell, without a double click.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    if (appendLine) grid->installEventFilter(new EnterEmptyFilter(grid, appendLine));
    // Edit errors reported by the model are shown in the error box, which uses the grid as the
    // connection's context.
    QObject::connect(grid->dataModel(), &DataSetModel::editFailed, grid,
                     [](const QString& m) { DialogService::instance().showError(m); });
}

void SetLookupColumn(DataGrid* grid, const QString& field, const QList<std::pair<QString, QString>>& items)
{
    // Uses dynamic_cast because LookupDelegate has no Q_OBJECT. Reusing an installed delegate lets
    // several lookup columns of one grid share it, since a grid has only one item delegate.
    auto* delegate = dynamic_cast<LookupDelegate*>(grid->itemDelegate());
    if (!delegate) {
        delegate = new LookupDelegate(grid);
        grid->setItemDelegate(delegate);
    }
    delegate->setItems(field, items);
    // Repaints the grid so codes already drawn appear by name.
    grid->viewport()->update();
}

void ExportListToExcel(ClientDataSet& ds, const QList<ColumnSpec>& columns)
{
    const QString path = QDir(AppPaths::dataDir()).filePath(QStringLiteral("export.xlsx"));
    QList<XlsxColumn> cols;
    // Only visible columns whose field exists in the dataset are exported.
    for (const ColumnSpec& c : columns)
        if (c.visible && ds.fieldIndex(c.field) >= 0) cols << XlsxColumn{c.field, c.caption};
    try {
        XlsxExport::write(path, ds, cols);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        // On failure the error is shown and the saved-path message is skipped.
        return;
    }
    DialogService::instance().showMessage(QStringLiteral("บันทึกข้อมูล ที่ ") + QDir::toNativeSeparators(path));
}
