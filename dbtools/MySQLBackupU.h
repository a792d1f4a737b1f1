/*
 * Declares the backup dialog. Its widgets are public pointers created in the constructor and
 * parented through the dialog's layouts, and its slots run one backup at a time.
 */
#pragma once
// The backup window: dumps the hospital database into a 7-Zip archive (MySQLBackupLogic).
#include "dbtools/ToolProgressBinding.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TMySQLBackupForm : public QDialog {
    Q_OBJECT
public:
    explicit TMySQLBackupForm(QWidget* parent = nullptr);
    ~TMySQLBackupForm() override;

    QLabel* JvLabel1;
    QLineEdit* BackupFileNameEdit;
    QPushButton* StartButton;
    QPushButton* HistoryButton;
    QPushButton* CloseButton;
    QLabel* StatusLabel;
    QProgressBar* ProgressBar;
    QProgressBar* TotalPg;
    QTreeWidget* ListView1;
    QPlainTextEdit* cxMemo1;

public Q_SLOTS:
    void FormShow();
    void StartButtonClick();
    void HistoryButtonClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    // Tracks whether a run is active; reject and StartButtonClick both consult it.
    std::unique_ptr<ToolProgressBinding> m_binding;
    // Makes FormShow run only on the first show.
    bool m_shown = false;
};
