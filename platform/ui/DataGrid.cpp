#include "platform/ui/DataGrid.h"

#include "platform/ui/DialogService.h"

#include <QHeaderView>
#include <QKeyEvent>

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(nullptr, this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(20);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        ClientDataSet* ds = dataSet();
        if (m_moving || !ds || !current.isValid() || ds->recNo() == current.row() + 1) return;
        m_moving = true;
        try {
            ds->setRecNo(current.row() + 1);  // posts a pending edit first, which may be refused
        } catch (const std::exception& e) {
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
    if (ClientDataSet* old = this->dataSet()) disconnect(old, nullptr, this, nullptr);
    m_model->setDataSet(dataSet);
    if (dataSet) connect(dataSet, &ClientDataSet::currentChanged, this, &DataGrid::showCursor);
}

void DataGrid::setColumns(const QList<ColumnSpec>& columns) { m_model->setColumns(columns); }

void DataGrid::showCursor()
{
    ClientDataSet* ds = dataSet();
    if (m_moving || !ds || ds->recNo() == 0) return;
    const int row = ds->recNo() - 1;
    if (currentIndex().row() == row) return;
    m_moving = true;
    setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
    m_moving = false;
}

void DataGrid::applyWidths()
{
    const int perChar = fontMetrics().averageCharWidth();
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const int chars = m_model->widthChars(c); chars > 0) setColumnWidth(c, chars * perChar + 8);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid()) emit rowActivated();
}
