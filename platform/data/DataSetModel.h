#pragma once
// A table model over a ClientDataSet for grids. A list declares its columns (field,
// caption, width in characters, alignment, visibility); with no declaration every field
// shows under its own name. An optional first column "ลำดับ" shows the row number.
//
// Display: dates as dd/mm/yyyy with the Buddhist-era year, times hh:nn:ss, date-times
// both, numbers plain but Decimal amounts with thousands grouped and the column's scale
// (zeros past the second decimal dropped), booleans as a check state, blobs as "(BLOB)".
// Declared columns show their headers before the dataset is opened. The model follows the dataset's signals; selecting a row of the view is the
// caller's business (setRecNo(row + 1)).
#include "platform/data/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

struct ColumnSpec {
    QString field;       // dataset field name
    QString caption;     // header text; "" = the field name
    int widthChars = 0;  // preferred width in characters; 0 = automatic
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    bool readOnly = false;  // shown but never edited, even in an editable model
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* RowNumberCaption = "ลำดับ";

    explicit DataSetModel(ClientDataSet* dataSet = nullptr, QObject* parent = nullptr);
    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_ds; }

    // Columns; hidden ones (visible == false) are not part of the model.
    void setColumns(const QList<ColumnSpec>& columns);
    const QList<ColumnSpec>& columns() const { return m_columns; }
    void setRowNumberColumn(bool on);
    bool rowNumberColumn() const { return m_rowNumbers; }
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }

    // Dataset field index of a model column; -1 for the row-number column.
    int fieldOfColumn(int column) const;
    // Model column of a field name; -1 when not shown.
    int columnOfField(const QString& field) const;
    // Preferred width in characters of a model column (0 = automatic).
    int widthChars(int column) const;
    // Whether a model column is declared read-only.
    bool columnReadOnly(int column) const;

    // The index of a cell, made without asking the row and column counts through the
    // virtual calls of the base class: a grid asks for one per cell it paints.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editable models: moves the cursor to the row, edits, sets and posts the value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Text a grid shows for a value of a field type.
    static QString displayText(const QVariant& value, const FieldDef& field);

signals:
    // An edit through setData was refused (the dataset's message); the view decides how
    // to show it.
    void editFailed(const QString& message);

private:
    void rebuildColumns();
    void connectDataSet();

    QPointer<ClientDataSet> m_ds;
    QList<ColumnSpec> m_columns;  // as declared
    QList<int> m_shownFields;     // field index per shown column (after row-number column)
    QList<int> m_shownSpecs;      // index into m_columns per shown column (-1 = implicit)
    bool m_rowNumbers = false;
    bool m_editable = false;
    QList<QMetaObject::Connection> m_conns;
};
