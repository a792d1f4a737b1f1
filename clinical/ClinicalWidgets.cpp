#include "clinical/ClinicalWidgets.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

GridBox MakeGridBox(const QString& objectName, const QString& title, ClientDataSet* ds,
                    const QList<ColumnSpec>& columns, const QList<std::pair<QString, QString>>& buttons, bool editable)
{
    GridBox g;
    g.box = new QGroupBox(title);
    g.box->setObjectName(objectName + QStringLiteral("Box"));
    RowBuilder rows(new QGridLayout(g.box));
    g.grid = rows.addWide(new DataGrid, objectName);
    g.grid->setColumns(columns);
    g.grid->setDataSet(ds);
    if (editable) {
        g.grid->dataModel()->setEditable(true);
        g.grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    }
    if (!buttons.isEmpty()) g.buttons = rows.addButtons(buttons);
    return g;
}
