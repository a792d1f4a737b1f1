#pragma once
// A grid column that stores a code and shows its name, edited by picking the name from a
// list (the extension map's department and user columns).
#include "platform/data/DataPacket.h"

#include <QStyledItemDelegate>

class CodeNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void addItem(const QString& code, const QString& name);
    // The first column of each row is the code, the second its name.
    void load(const DataPacket& rows);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList m_codes, m_names;
};
