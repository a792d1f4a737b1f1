/*
 * Presents a ClientDataSet as a flat Qt table. rebuildColumns maps each shown model column to a
 * dataset field index and to the ColumnSpec that declared it, and every accessor first subtracts
 * one for the optional row-number column before using those two parallel lists. The dataset's
 * signals are relayed as model resets, single-row inserts and removals, and row-wide dataChanged,
 * so a dataset reset also rebuilds the column map. Cells are served per role, with display text
 * formatted by field type. Edits go through setData, which moves the dataset cursor, edits and
 * posts the value, and a per-model row gate kept in a file-level hash can refuse single rows.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/RowEditable.h"

#include "platform/text/Cp874.h"

#include <QHash>

namespace {
// Day and month are zero-padded to two digits, and the year is shifted by 543 and padded to four,
// so a year of 2000 shows as 2543.
QString eraDate(const QDate& d)
{
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year() + 543, 4, 10, QLatin1Char('0'));
}

// Amounts as people read them: thousands grouped, the column's decimals, but no zeros
// past the second decimal ("48.2300" is 48.23, "1234.5" is 1,234.50).
QString amount(double value, int scale)
{
    // This is a copy of the C locale, whose default options omit the group separator; resetting
    // them to DefaultNumberOptions turns the thousands commas on.
    QLocale grouped = QLocale::c();
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QString t = grouped.toString(value, 'f', scale);
    // Only scales above two are trimmed. The loop drops trailing zeros while fewer than scale - 2
    // have been removed, so with scale 4 "48.2000" still keeps "48.20".
    if (scale > 2) {
        int keep = int(t.size());
        while (keep > 0 && t[keep - 1] == QLatin1Char('0') && t.size() - keep < scale - 2) --keep;
        t.truncate(keep);
    }
    return t;
}
}  // namespace

DataSetModel::DataSetModel(ClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(ClientDataSet* dataSet)
{
    // The whole swap sits inside one reset, so a view never sees the new dataset with the old
    // column map. The old dataset's connections are dropped first so its signals stop reaching
    // this model.
    beginResetModel();
    for (const auto& c : m_conns) disconnect(c);
    m_conns.clear();
    m_ds = dataSet;
    connectDataSet();
    rebuildColumns();
    endResetModel();
}

void DataSetModel::connectDataSet()
{
    if (!m_ds) return;
    // A dataset reset may change its fields, so the column map is rebuilt between beginResetModel
    // and endResetModel.
    m_conns.append(connect(m_ds, &ClientDataSet::aboutToReset, this, [this] { beginResetModel(); }));
    m_conns.append(connect(m_ds, &ClientDataSet::reset, this, [this] {
        rebuildColumns();
        endResetModel();
    }));
    // The model keeps no row data and rowCount reads recordCount, so single-row inserts and
    // removals only need announcing, with the dataset's row as the model row.
    m_conns.append(connect(m_ds, &ClientDataSet::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        endInsertRows();
    }));
    m_conns.append(connect(m_ds, &ClientDataSet::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
    }));
    m_conns.append(connect(m_ds, &ClientDataSet::rowChanged, this, [this](int row) {
        // A negative row, or a model with no columns, has no cells to announce.
        if (row < 0 || columnCount() == 0) return;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }));
    // Losing the dataset empties the column map so no column refers to a field of a dataset that
    // is gone. Declared headers come back only when setDataSet or setColumns rebuilds.
    m_conns.append(connect(m_ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_shownFields.clear();
        m_shownSpecs.clear();
        endResetModel();
    }));
}

// The declared specs replace any earlier ones; an empty list makes every dataset field show (see
// rebuildColumns).
void DataSetModel::setColumns(const QList<ColumnSpec>& columns)
{
    beginResetModel();
    m_columns = columns;
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setRowNumberColumn(bool on)
{
    // An unchanged flag causes no reset, since a reset makes every attached view reload.
    if (on == m_rowNumbers) return;
    beginResetModel();
    m_rowNumbers = on;
    endResetModel();
}

void DataSetModel::rebuildColumns()
{
    // Both lists are filled entry for entry. m_shownFields holds -1 for a declared column whose
    // field is not known yet, and m_shownSpecs holds -1 for a field shown without a declaration.
    m_shownFields.clear();
    m_shownSpecs.clear();
    if (!m_ds || m_ds->fieldCount() == 0) {
        // Not opened yet: the declared columns still show their headers.
        for (int s = 0; s < m_columns.size(); ++s)
            if (m_columns[s].visible) {
                m_shownFields.append(-1);
                m_shownSpecs.append(s);
            }
        return;
    }
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_ds->fieldCount(); ++i) {
            m_shownFields.append(i);
            m_shownSpecs.append(-1);
        }
        return;
    }
    for (int s = 0; s < m_columns.size(); ++s) {
        if (!m_columns[s].visible) continue;
        // A declared field that the dataset lacks is left out rather than shown empty, so the
        // later columns move one place left.
        const int f = m_ds->fieldIndex(m_columns[s].field);
        if (f < 0) continue;
        m_shownFields.append(f);
        m_shownSpecs.append(s);
    }
}

int DataSetModel::fieldOfColumn(int column) const
{
    // With row numbers on, model column 0 is the row-number column and column 3 maps to shown
    // entry 2. The row-number column and any out-of-range column both give -1.
    const int c = column - (m_rowNumbers ? 1 : 0);
    return c >= 0 && c < m_shownFields.size() ? m_shownFields[c] : -1;
}

int DataSetModel::columnOfField(const QString& field) const
{
    if (!m_ds) return -1;
    const int f = m_ds->fieldIndex(field);
    // indexOf(-1) could hit a header-only entry, so a field the dataset lacks is tested on its
    // own.
    const int c = int(m_shownFields.indexOf(f));
    return f < 0 || c < 0 ? -1 : c + (m_rowNumbers ? 1 : 0);
}

int DataSetModel::widthChars(int column) const
{
    const int c = column - (m_rowNumbers ? 1 : 0);
    if (c < 0 || c >= m_shownSpecs.size()) return 0;
    // Columns shown without a declaration have no width of their own, so they give 0 (automatic).
    return m_shownSpecs[c] >= 0 ? m_columns[m_shownSpecs[c]].widthChars : 0;
}

bool DataSetModel::columnReadOnly(int column) const
{
    const int c = column - (m_rowNumbers ? 1 : 0);
    if (c < 0 || c >= m_shownSpecs.size()) return false;
    return m_shownSpecs[c] >= 0 && m_columns[m_shownSpecs[c]].readOnly;
}

QModelIndex DataSetModel::index(int row, int column, const QModelIndex& parent) const
{
    // Any cell out of range, or any child of a valid parent, gets an invalid index, because the
    // table is flat.
    if (row < 0 || column < 0 || parent.isValid() || row >= DataSetModel::rowCount() ||
        column >= DataSetModel::columnCount())
        return {};
    return createIndex(row, column);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds) return 0;
    return m_ds->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return int(m_shownFields.size()) + (m_rowNumbers ? 1 : 0);
}

QString DataSetModel::displayText(const QVariant& v, const FieldDef& f)
{
    // A null value is blank whatever its type. Decimal goes through amount() with the field's
    // scale, so 1234.5 at scale 2 shows "1,234.50". Float uses the shortest text that reads back
    // as the same double, and Bytes are decoded as code page 874.
    if (v.isNull()) return {};
    switch (f.type) {
    case FieldType::Date:
        return eraDate(v.toDate());
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return eraDate(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldType::Decimal:
        return amount(v.toDouble(), f.scale);
    case FieldType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    case FieldType::Bytes:
        return Cp874::decode(v.toByteArray());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const ClientDataSet* ds = m_ds.data();
    if (!ds || !index.isValid() || index.row() >= ds->recordCount()) return {};
    const int field = fieldOfColumn(index.column());
    if (field < 0) {  // row-number column
        // Row numbers count from 1 and are right-aligned like numbers.
        if (role == Qt::DisplayRole) return QString::number(index.row() + 1);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const FieldDef& f = ds->fields()[field];
    switch (role) {
    case Qt::DisplayRole:
        switch (f.type) {
        // Booleans have no display text; the check box from CheckStateRole stands for the value.
        case FieldType::Boolean:
            return {};
        case FieldType::Unknown:
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            // displayText's plain cases: the value's own text, read without a QVariant.
            return ds->textAt(index.row(), field);
        default:
            return displayText(m_ds->valueAt(index.row(), field), f);
        }
    // The editor gets the raw typed value rather than the formatted text, so setData receives a
    // value the dataset can take.
    case Qt::EditRole:
        return m_ds->valueAt(index.row(), field);
    case Qt::CheckStateRole:
        if (f.type != FieldType::Boolean) return {};
        return m_ds->valueAt(index.row(), field).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const int c = index.column() - (m_rowNumbers ? 1 : 0);
        // A declared column's alignment wins. Otherwise numeric field types align right and all
        // others align left.
        if (m_shownSpecs[c] >= 0) return int(m_columns[m_shownSpecs[c]].alignment);
        return isNumericType(f.type) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers number rows from 1, whatever the row-number setting.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole) return {};
    if (m_rowNumbers && section == 0) return QString::fromUtf8(RowNumberCaption);
    const int c = section - (m_rowNumbers ? 1 : 0);
    if (c < 0 || c >= m_shownFields.size()) return {};
    // The header text is the spec's caption if it has one. For a column whose field is not loaded
    // it is the declared field name, and otherwise the dataset's own field name.
    if (m_shownSpecs[c] >= 0 && !m_columns[m_shownSpecs[c]].caption.isEmpty())
        return m_columns[m_shownSpecs[c]].caption;
    if (m_shownFields[c] < 0) return m_columns[m_shownSpecs[c]].field;
    return m_ds->fields()[m_shownFields[c]].name;
}

namespace {
// The row gates set with SetRowEditable, by model (main thread only).
QHash<const DataSetModel*, std::function<bool(int)>>& rowGates()
{
    // This function-local static is built on first use. Entries leave it when their model is
    // destroyed or when the gate is cleared.
    static QHash<const DataSetModel*, std::function<bool(int)>> gates;
    return gates;
}

bool rowEditable(const DataSetModel* model, int row)
{
    const auto it = rowGates().constFind(model);
    // A model without a gate lets every row be edited.
    return it == rowGates().constEnd() || (*it)(row);
}
}  // namespace

void SetRowEditable(DataSetModel* model, std::function<bool(int row)> rowEditable)
{
    // An empty function removes the gate. The destroyed connection is made only when a model gets
    // its first gate, so replacing a gate adds no second connection.
    if (!model) return;
    if (!rowEditable) {
        rowGates().remove(model);
        return;
    }
    if (!rowGates().contains(model))
        QObject::connect(model, &QObject::destroyed, [model] { rowGates().remove(model); });
    rowGates().insert(model, std::move(rowEditable));
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are always enabled and selectable. Editing needs an editable model, a data column, a
    // column not declared read-only, and a row the gate allows. Booleans become checkable instead
    // of editable, and blobs never become editable.
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = fieldOfColumn(index.column());
    if (m_editable && field >= 0 && !columnReadOnly(index.column()) && rowEditable(this, index.row())) {
        const FieldDef& f = m_ds->fields()[field];
        if (f.type == FieldType::Boolean)
            fl |= Qt::ItemIsUserCheckable;
        else if (f.type != FieldType::Blob)
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Each check that flags() makes is repeated here, because setData can be reached without a
    // view asking flags first.
    if (!m_editable || !m_ds || !index.isValid()) return false;
    const int field = fieldOfColumn(index.column());
    if (field < 0 || columnReadOnly(index.column())) return false;
    if (!rowEditable(this, index.row())) return false;
    QVariant v = value;
    // A check-box toggle arrives as a Qt::CheckState int and becomes a bool. Only CheckStateRole
    // and EditRole are accepted.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    bool wasEditing = false;
    try {
        // The dataset numbers records from 1, so model row 0 is record 1. The cursor is moved only
        // when it is on another record.
        if (m_ds->recNo() != index.row() + 1) m_ds->setRecNo(index.row() + 1);
        // A record already in Edit or Insert is left open after the value is set, so the caller's
        // own post or cancel still applies. Only an edit started here is posted here.
        wasEditing = m_ds->state() == ClientDataSet::State::Edit || m_ds->state() == ClientDataSet::State::Insert;
        if (!wasEditing) m_ds->edit();
        m_ds->setValue(field, v);
        if (!wasEditing) m_ds->post();
    } catch (const DataError& e) {
        // On a DataError, only an edit begun here is cancelled, and only while it is still in Edit
        // state. The message goes out through editFailed and false tells the view the value was
        // not taken.
        if (!wasEditing && m_ds->state() == ClientDataSet::State::Edit) m_ds->cancel();
        emit editFailed(e.message());
        return false;
    }
    return true;
}
