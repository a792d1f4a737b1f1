#pragma once
// Widgets the clinical windows build the same way: a titled grid with its buttons.
#include "platform/data/DataSetModel.h"

#include <QList>
#include <QString>
#include <utility>

class DataGrid;
class QGroupBox;
class QPushButton;
class ClientDataSet;

struct GridBox {
    QGroupBox* box;
    DataGrid* grid;
    QList<QPushButton*> buttons;
};
// A group box holding a grid over `ds` and a row of buttons (objectName, caption) under it.
// An editable grid lets the user type into its cells (columns marked readOnly excepted).
GridBox MakeGridBox(const QString& objectName, const QString& title, ClientDataSet* ds,
                    const QList<ColumnSpec>& columns, const QList<std::pair<QString, QString>>& buttons,
                    bool editable = false);
