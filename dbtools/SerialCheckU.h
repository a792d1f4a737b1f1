#pragma once
// The key-counter window: "Check" reports counters that fell behind their table's keys,
// "Repair" raises them. Opened modally from the structure-upgrade window.
#include "dbtools/ToolProgressBinding.h"

#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TSerialCheckForm : public QDialog {
    Q_OBJECT
public:
    explicit TSerialCheckForm(QWidget* parent = nullptr);
    ~TSerialCheckForm() override;

    QPushButton* cxButton1;  // ปิด
    QPushButton* cxButton2;  // Check
    QPushButton* cxButton3;  // Repair
    QProgressBar* PG;
    QPlainTextEdit* cxMemo1;

public Q_SLOTS:
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void runJob(bool repair);
    std::unique_ptr<ToolProgressBinding> m_binding;
};
