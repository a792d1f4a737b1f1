#pragma once
// A read-only grid over a client dataset, for lists and finders. The selected row and the
// dataset's cursor move together (both ways; when the dataset refuses to leave a record
// whose edit it cannot post, the error shows and the row goes back); column widths come from the ColumnSpecs (in
// characters of the grid's font, widened to the header and the rows' texts, the last column
// stretching); Enter or a double-click on a row signals rowActivated with
// the cursor on that row.
#include "platform/data/DataSetModel.h"

#include <QTableView>

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataSet(ClientDataSet* dataSet);
    ClientDataSet* dataSet() const { return m_model->dataSet(); }
    // The columns shown; none declared: every field under its own name.
    void setColumns(const QList<ColumnSpec>& columns);
    DataSetModel* dataModel() const { return m_model; }
    // Draws (and edits) the column of a field with the delegate (owned by the grid). The
    // column is known only once the rows have their fields and may move when they are loaded
    // again, so the delegate is placed anew at each reset of the rows.
    void setDelegateForField(const QString& field, QAbstractItemDelegate* delegate);
    // Room for the header and ten rows, and for the columns as far as they go.
    QSize sizeHint() const override;

Q_SIGNALS:
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The widths again once a skin or font has given the grid its real look.
    void changeEvent(QEvent* event) override;

private:
    void showCursor();  // selects the dataset's current row
    void applyWidths();

    DataSetModel* m_model;
    bool m_moving = false;
};
