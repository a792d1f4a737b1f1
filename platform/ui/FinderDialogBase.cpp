/*
 * A search dialog: a labelled search edit above a data grid, with OK and Cancel buttons. Each
 * change of the search text goes to search(), and an exception it throws is shown through
 * DialogService instead of leaving the slot. Up and Down in the search edit move the grid's
 * dataset row while typing continues; Enter, OK or activating a row accepts.
 */
#include "platform/ui/FinderDialogBase.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FinderDialogBase::FinderDialogBase(QWidget* parent) : QDialog(parent)
{
    RowBuilder rows(new QGridLayout(this));
    m_search = rows.add(new QLineEdit, QStringLiteral("SearchEdit"), QStringLiteral("ค้นหา"));
    // The label is found by its buddy because add() returns only the edit; if none matches, no
    // label gets the object name.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->buddy() == m_search) m_searchLabel = l;
    if (m_searchLabel) m_searchLabel->setObjectName(QStringLiteral("SearchLabel"));
    m_grid = rows.addWide(new DataGrid, QStringLiteral("Grid"));
    const QList<QPushButton*> buttons = rows.addButtons({{QStringLiteral("OkButton"), QStringLiteral("ตกลง")},
                                                         {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    m_ok = buttons[0];
    m_cancel = buttons[1];
    // As the default button, OK takes Enter pressed in the search edit.
    m_ok->setDefault(true);  // Enter in the search edit
    m_search->installEventFilter(this);
    m_search->setFocus();
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        try {
            search(text);
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &DataGrid::rowActivated, this, &QDialog::accept);
}

bool FinderDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The row moves and the typing goes on.
            if (ClientDataSet* ds = m_grid->dataSet(); ds && ds->active()) {
                if (key == Qt::Key_Up)
                    ds->prior();
                else
                    ds->next();
            }
            // The key is eaten even without an active dataset.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
