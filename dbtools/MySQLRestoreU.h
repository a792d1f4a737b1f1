#pragma once
// The restore window: lists a backup ("Check Backup") and restores all or the chosen
// tables of it (MySQLBackupLogic).
// Its controller is shared: dbtools/MySQLBackupLogic.h, because backup, check and restore share
// one archive format and one set of archive checks.
#include "dbtools/MySQLBackupLogic.h"
#include "dbtools/ToolProgressBinding.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TMySQLRestoreForm : public QDialog {
    Q_OBJECT
public:
    explicit TMySQLRestoreForm(QWidget* parent = nullptr);
    ~TMySQLRestoreForm() override;

    QLineEdit* BackupFileNameEdit;
    QPushButton* BrowseButton;
    QPushButton* CheckButton;
    QPushButton* RestoreAllButton;
    QPushButton* RestoreSelectedButton;
    QPushButton* CloseButton;
    QLabel* StatusLabel;
    QLabel* TimeLabel;
    QProgressBar* ProgressBar;
    QProgressBar* TotalPg;
    QTreeWidget* ListView1;
    QPlainTextEdit* cxMemo1;

public Q_SLOTS:
    void FormShow();
    void BrowseButtonClick();
    void CheckButtonClick();
    void RestoreAllButtonClick();
    void RestoreSelectedButtonClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void restore(bool selectedOnly);
    void runRestore(const QList<int>& ids);
    void setBusy(bool on);
    std::unique_ptr<ToolProgressBinding> m_binding;
    QString m_folder;
    bool m_shown = false;
};
