/*
 * Declares the backup history dialog. Its grid and button are public, and the public slot FormShow
 * loads the rows; showEvent calls it once.
 */
#pragma once
// The list of finished backups (`system_backup_log`).
#include <QDialog>

class ClientDataSet;
class DataGrid;
class QPushButton;

class TBackupHistoryViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TBackupHistoryViewForm(QWidget* parent = nullptr);
    ~TBackupHistoryViewForm() override;

    DataGrid* cxGrid1;
    QPushButton* CloseButton;

public Q_SLOTS:
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    ClientDataSet* m_data;
    bool m_shown = false;
};
