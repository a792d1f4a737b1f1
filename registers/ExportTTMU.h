#pragma once
// The Thai traditional medicine export window: a date range, the export folder, "เริ่มส่งออก"
// writes the eleven CSV files into a folder of the range under it, with a log and progress.
#include "platform/ui/FormBase.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TExportTTMForm : public FormBase {
    Q_OBJECT
public:
    explicit TExportTTMForm(QWidget* parent = nullptr);

    QDateEdit* cxDateEdit1;
    QDateEdit* cxDateEdit2;
    QLineEdit* FolderEdit;
    QPushButton* FolderButton;
    QPlainTextEdit* cxMemo1;
    QProgressBar* ProgressBar1;
    QPushButton* cxButton1;  // เริ่มส่งออก
    QPushButton* cxButton2;  // ออก

    // The folder the files go to: the box text followed by the range's folder name.
    QString exportFolder() const;

public Q_SLOTS:
    void cxButton1Click();

protected:
    // Closing while the export runs would free the window under it: the close waits.
    void closeEvent(QCloseEvent* event) override;

private:
    void updateRangeFolder();
    QString m_rangeFolder;
    bool m_running = false;  // the export pumps events: a second click waits for it
};
