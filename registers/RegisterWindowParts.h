#pragma once
// Pieces the office register windows share: the header strip, range date boxes, a combo
// box that shows names and stores codes, the same as a grid column, editable line grids
// that start a line when entered empty, and the lists' Excel export.
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetModel.h"

#include <QComboBox>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class ClientDataSet;
class DataGrid;
class QDateEdit;
class QLabel;

QLabel* RegisterHeader(const QString& text, QWidget* parent = nullptr);
QDateEdit* RegisterDateEdit(const QString& objectName, const QDate& date, QWidget* parent = nullptr);

// Code/name pairs from the first two columns of a packet (or the named ones).
QList<std::pair<QString, QString>> CodeNames(const DataPacket& packet, const QString& codeField = {},
                                             const QString& nameField = {});

// A drop-down of names that writes the chosen code into a field of a dataset and shows the
// code of the current record as its name.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    void setItems(const QList<std::pair<QString, QString>>& items);
    void bind(ClientDataSet* ds, const QString& field);
    QString code() const;

private:
    void refresh();
    void chosen(int index);

    QPointer<ClientDataSet> m_ds;
    QString m_field;
    bool m_showing = false;
};

// Grid columns of codes shown by name and chosen from a drop-down; the columns are found by
// field name when drawn, so the grid's dataset may be opened later.
class LookupDelegate : public QStyledItemDelegate {
public:
    explicit LookupDelegate(QObject* parent);
    void setItems(const QString& field, const QList<std::pair<QString, QString>>& items);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const QList<std::pair<QString, QString>>* itemsFor(const QModelIndex& index) const;

    QMap<QString, QList<std::pair<QString, QString>>> m_items;  // by lower-case field name
};

// Makes a grid editable in place; entering it while its dataset is empty and browsing runs
// `appendLine` (when given).
void MakeLineGrid(DataGrid* grid, const std::function<void()>& appendLine = {});
// Shows a lookup column of a grid by name.
void SetLookupColumn(DataGrid* grid, const QString& field, const QList<std::pair<QString, QString>>& items);

// Writes the list to "export.xlsx" in the data folder with the given columns (all fields
// when none) and says where: "บันทึกข้อมูล ที่ <path>". Errors go to the error box.
void ExportListToExcel(ClientDataSet& ds, const QList<ColumnSpec>& columns = {});
