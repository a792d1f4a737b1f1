/*
 * Shows a ClientDataSet through a DataSetModel in a read-only table with single-row selection. It
 * keeps the view's current row and the data set's 1-based record number in step in both
 * directions, and m_moving stops each direction from echoing the other. Column widths are
 * recomputed on model reset and on style or font changes. Return, Enter and a double-click on a
 * cell emit rowActivated.
 */
#include "platform/ui/DataGrid.h"

#include "platform/ui/DialogService.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(nullptr, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Thai marks above and below the line need the room.
    verticalHeader()->setDefaultSectionSize(qMax(22, fontMetrics().height() + 6));
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        ClientDataSet* ds = dataSet();
        // Row r is record r + 1; nothing moves when they already match.
        if (m_moving || !ds || !current.isValid() || ds->recNo() == current.row() + 1) return;
        m_moving = true;
        try {
            ds->setRecNo(current.row() + 1);  // posts a pending edit first, which may be refused
        } catch (const std::exception& e) {
            // m_moving is still true at this point, so calling showCursor directly would return at
            // once. The queued call runs after the flag is cleared.
            DialogService::instance().showException(e);
            // The row goes back to the cursor once the view has finished this change.
            QMetaObject::invokeMethod(this, &DataGrid::showCursor, Qt::QueuedConnection);
        }
        m_moving = false;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        showCursor();
    });
}

void DataGrid::setDataSet(ClientDataSet* dataSet)
{
    // Every connection from the old data set to this grid is removed before switching.
    if (ClientDataSet* old = this->dataSet()) disconnect(old, nullptr, this, nullptr);
    m_model->setDataSet(dataSet);
    if (dataSet) connect(dataSet, &ClientDataSet::currentChanged, this, &DataGrid::showCursor);
}

void DataGrid::setColumns(const QList<ColumnSpec>& columns) { m_model->setColumns(columns); }

void DataGrid::setDelegateForField(const QString& field, QAbstractItemDelegate* delegate)
{
    // The grid takes ownership of the delegate.
    delegate->setParent(this);
    const auto place = [this, field, delegate] {
        // The delegate is cleared from whatever column held it and then set on its field's current
        // column, if any. This repeats on every reset and layout change, and the connections end
        // with the delegate.
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (itemDelegateForColumn(c) == delegate) setItemDelegateForColumn(c, nullptr);
        const int column = m_model->columnOfField(field);
        if (column >= 0) setItemDelegateForColumn(column, delegate);
    };
    place();
    connect(m_model, &QAbstractItemModel::modelReset, delegate, place);
    connect(m_model, &QAbstractItemModel::layoutChanged, delegate, place);
}

void DataGrid::showCursor()
{
    ClientDataSet* ds = dataSet();
    // Record number 0 means nothing is current, and the view is left as it is.
    if (m_moving || !ds || ds->recNo() == 0) return;
    const int row = ds->recNo() - 1;
    if (currentIndex().row() == row) return;
    m_moving = true;
    // The current column is kept, or column 0 when there is none.
    setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
    m_moving = false;
}

void DataGrid::applyWidths()
{
    // Each column as wide as its declared width, its header (never cut) and the texts of the
    // first rows (up to a limit, so one long remark does not push the others away); the last
    // column takes what is left.
    const QFontMetrics fm = fontMetrics();
    const int perChar = fm.averageCharWidth();
    const int rows = std::min(m_model->rowCount(), 200);
    // With an average character width of 7, the cap is 320; with 10, it is 400.
    const int widest = std::max(perChar * 40, 320);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int w = horizontalHeader()->sectionSizeHint(c) + 4;
        // A declared width of 10 characters at 7 pixels each gives 78.
        if (const int chars = m_model->widthChars(c); chars > 0) w = std::max(w, chars * perChar + 8);
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content = std::max(content, fm.horizontalAdvance(m_model->index(r, c).data().toString()) + 14);
        // As the cells are drawn: a delegate's own text (dates) and the style's padding.
        if (rows > 0) content = std::max(content, sizeHintForColumn(c) + 4);
        // The header and declared widths are never cut; only the content width is capped. A header
        // of 60 and content of 500 under a cap of 320 give 320.
        setColumnWidth(c, std::max(w, std::min(content, widest)));
    }
}

void DataGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) && m_model->columnCount() > 0)
        applyWidths();
}

QSize DataGrid::sizeHint() const
{
    int width = 2 * frameWidth() + verticalHeader()->sizeHint().width() + 20;
    for (int c = 0; c < m_model->columnCount(); ++c) width += columnWidth(c);
    const int height = 2 * frameWidth() + horizontalHeader()->sizeHint().height() +
                       10 * verticalHeader()->defaultSectionSize() + horizontalScrollBar()->sizeHint().height();
    // The height fits ten default rows plus the header and the scroll bar; the width is clamped to
    // 240 ... 1000.
    return {std::clamp(width, 240, 1000), height};
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // The key is consumed only when there is a current cell; otherwise the table handles it as
    // usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // The base handling runs first, and a double-click on empty space emits nothing.
    if (indexAt(event->position().toPoint()).isValid()) emit rowActivated();
}
