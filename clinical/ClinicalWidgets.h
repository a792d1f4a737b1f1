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

// The inpatient list's cell texts: money as " ,0;- ,0" (thousands grouped, no decimals, a
// blank before a positive amount and "- " before a negative one).
QString MoneyText(const QVariant& value);
// A grid column that shows its value as a mark rather than a number or letter: nothing for
// empty, 0 or "N"; otherwise a round mark coloured by the value (1 or "Y" green, 2 orange,
// 3 and above red).
class QAbstractItemDelegate;
QAbstractItemDelegate* MakeValueMarkDelegate(QObject* parent);
// A grid column showing money as MoneyText.
QAbstractItemDelegate* MakeMoneyDelegate(QObject* parent);
