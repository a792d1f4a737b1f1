#pragma once
// The population import window: a queue of text files imported one after the other into
// `hipdata`, with the log and progress of the running file. Closing the window during an
// import cancels it; the running file is then left out whole.
#include "platform/ui/FormBase.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The main menu's one-file import: the open-file dialog ("txt" files), then the import of
// the chosen file with its log over the main window's work area and the ribbon's progress
// bar. The log lines stay in the main window's message memo afterwards.
void ImportOnePopulationFile();

class TImportMOIForm : public FormBase {
    Q_OBJECT
public:
    explicit TImportMOIForm(QWidget* parent = nullptr);

    QTableWidget* FileGrid;
    QPlainTextEdit* Memo1;
    QProgressBar* mpg;
    QPushButton* AddButton;     // เลือก *.txt ไฟล์
    QPushButton* ImportButton;  // เริ่มนำเข้าทั้งหมด
    QPushButton* CloseButton;

    void addFile(const QString& path);

public Q_SLOTS:
    void importAllClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_running = false;
    bool m_cancel = false;
};
