/*
 * Shows stored codes as names in a grid column. Codes and names are kept as two parallel lists,
 * where the same index links a code to its name. Display looks up the code's index. The editor
 * offers the names, and picking one stores the code at the same index.
 */
#include "registers/CodeNameDelegate.h"

#include "platform/data/ClientDataSet.h"

#include <QComboBox>

void CodeNameDelegate::addItem(const QString& code, const QString& name)
{
    m_codes << code;
    m_names << name;
}

void CodeNameDelegate::load(const DataPacket& rows)
{
    ClientDataSet ds;
    ds.setData(rows);
    // Only the first two columns are read. Duplicate codes are kept, but lookups find only the
    // first of them.
    for (ds.first(); !ds.eof(); ds.next()) addItem(ds.value(0).toString(), ds.value(1).toString());
}

QString CodeNameDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // A code with no entry shows its raw value.
    const qsizetype i = m_codes.indexOf(value.toString());
    return i >= 0 ? m_names[i] : QStyledItemDelegate::displayText(value, locale);
}

QWidget* CodeNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->addItems(m_names);
    return box;
}

void CodeNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A code not in the list gives index -1, so the combo box starts with nothing selected.
    static_cast<QComboBox*>(editor)->setCurrentIndex(int(m_codes.indexOf(index.data(Qt::EditRole).toString())));
}

void CodeNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const int i = static_cast<QComboBox*>(editor)->currentIndex();
    // If nothing is picked, the cell keeps its old code.
    if (i >= 0) model->setData(index, m_codes[i]);
}
