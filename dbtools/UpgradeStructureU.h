#pragma once
// The database maintenance window: structure upgrade and export, check and repair, key
// counters, visit resync and the removal of orphaned community rows. Each task is a call
// on a controller without widgets; this window asks the questions and shows the log.
#include "dbtools/ToolProgressBinding.h"
#include "platform/ui/FormBase.h"

#include <QStringList>
#include <functional>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TUpgradeStructureForm : public FormBase {
    Q_OBJECT
public:
    explicit TUpgradeStructureForm(QWidget* parent = nullptr);
    ~TUpgradeStructureForm() override;

    QPushButton* UpgradeButton;
    QPushButton* ExportButton;
    QPushButton* CheckRepairButton;
    QPushButton* SerialCheckButton;
    QPushButton* ResyncButton;
    QPushButton* ClearInvalidButton;
    QPushButton* QuickResyncButton;
    QPushButton* CloseButton;
    QGroupBox* EngineRadioGroup;
    QRadioButton* InnodbRadio;
    QRadioButton* MariaRadio;
    QProgressBar* pgx;
    QPlainTextEdit* memo1;

public Q_SLOTS:
    void UpgradeButtonClick();
    void ExportButtonClick();
    void CheckRepairButtonClick();
    void SerialCheckButtonClick();
    void ResyncButtonClick();
    void ClearInvalidButtonClick();
    void QuickResyncButtonClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Runs `job` with the buttons off, the hourglass on and errors shown; true when it
    // finished without an exception.
    bool runJob(const std::function<void(const ToolProgress&)>& job);
    std::unique_ptr<ToolProgressBinding> m_binding;
    QList<QPushButton*> m_buttons;
};
