/*
 * Shows the backup log in a grid under a header band, with a Close button that accepts the dialog.
 * The rows are loaded once, on the first show event. A failed read leaves the grid with no dataset
 * and no columns.
 */
#include "dbtools/BackupHistoryViewU.h"

#include "dbtools/BackupHistoryViewLogic.h"
#include "dbtools/BackupWindowParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// m_data is a child of the dialog and is freed with it.
TBackupHistoryViewForm::TBackupHistoryViewForm(QWidget* parent) : QDialog(parent), m_data(new ClientDataSet(this))
{
    setObjectName(QStringLiteral("BackupHistoryViewForm"));
    setWindowTitle(QStringLiteral("Backup history"));
    resize(760, 420);
    auto* v = new QVBoxLayout(this);
    v->addWidget(BackupWindowParts::MakeHeader(QStringLiteral(" Backup history")));
    cxGrid1 = new DataGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    v->addWidget(cxGrid1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("ปิด"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    row->addWidget(CloseButton);
    v->addLayout(row);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

TBackupHistoryViewForm::~TBackupHistoryViewForm() = default;

void TBackupHistoryViewForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_shown stops a later show, after a hide, from reloading the rows.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TBackupHistoryViewForm::FormShow()
{
    try {
        // Any std::exception from the read ends FormShow before the grid is bound, so the grid
        // stays empty.
        m_data->setData(BackupHistoryView::Rows());
    } catch (const std::exception&) {
        return;  // no log table yet: an empty list
    }
    cxGrid1->setDataSet(m_data);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Only the numeric id and size columns align right; the other three keep the grid's default
    // alignment.
    cxGrid1->setColumns({{QStringLiteral("backup_log_id"), QStringLiteral("Log ID"), 8, right},
                         {QStringLiteral("backup_computer"), QStringLiteral("Computer"), 24},
                         {QStringLiteral("backup_datetime"), QStringLiteral("Date/Time"), 22},
                         {QStringLiteral("backup_filename"), QStringLiteral("Backup filename"), 90},
                         {QStringLiteral("backup_size"), QStringLiteral("Size"), 14, right}});
}
