#pragma once
// The TTM import window: connect to the outside TTM program's tables (its folder), see the
// visit table OPDVISIT, and transfer its visits into the Thai traditional medicine
// services, with a log and progress. Closing the window during a transfer cancels it; the
// transfer is then left out whole.
#include "platform/ui/FormBase.h"

#include <memory>

class ClientDataSet;
class DataGrid;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TTMImportLogic;

class TTMImportForm : public FormBase {
    Q_OBJECT
public:
    explicit TTMImportForm(QWidget* parent = nullptr);
    ~TTMImportForm() override;

    QLineEdit* FolderEdit;
    QPushButton* FolderButton;
    QPushButton* ConnectButton;  // เชื่อมต่อฐานข้อมูล TTM
    DataGrid* SourceGrid;
    QPlainTextEdit* LogMemo;
    QProgressBar* ProgressBar1;
    QPushButton* TransferButton;  // เริ่มถ่ายโอนข้อมูล
    QPushButton* CloseButton;     // ออก

public Q_SLOTS:
    void ConnectButtonClick();
    void TransferButtonClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void addLog(const QString& line);
    std::unique_ptr<TTMImportLogic> m_logic;
    std::unique_ptr<ClientDataSet> m_source;
    bool m_running = false;
    bool m_cancel = false;
};
