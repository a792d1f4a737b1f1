/*
 * Runs one backup from a dialog. It proposes a timestamped archive name and calls
 * MySQLBackup::Backup with the main connection's parameters. It then lists the result, reads the
 * written archive back through CheckBackup, and records the backup log. While a run is active, the
 * buttons are locked and Close becomes a stop button, so closing the dialog asks for cancellation
 * instead. A cancellation and any other failure are caught separately, so each gets its own
 * message, and the controls are restored in both cases.
 */
#include "dbtools/MySQLBackupU.h"

#include "core/KevraDMU.h"
#include "dbtools/BackupHistoryViewU.h"
#include "dbtools/BackupWindowParts.h"
#include "dbtools/MySQLBackupLogic.h"
#include "platform/data/DataError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

TMySQLBackupForm::TMySQLBackupForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MySQLBackupForm"));
    setWindowTitle(QStringLiteral("MySQL Backup"));
    resize(820, 600);
    auto* v = new QVBoxLayout(this);
    v->addWidget(BackupWindowParts::MakeHeader(QStringLiteral(" MySQL Backup")));
    JvLabel1 = new QLabel;
    JvLabel1->setObjectName(QStringLiteral("JvLabel1"));
    v->addWidget(JvLabel1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("สำรองข้อมูลไปยัง")));
    BackupFileNameEdit = new QLineEdit;
    BackupFileNameEdit->setObjectName(QStringLiteral("BackupFileNameEdit"));
    fileRow->addWidget(BackupFileNameEdit, 1);
    v->addLayout(fileRow);
    auto* buttons = new QHBoxLayout;
    StartButton = new QPushButton(QStringLiteral("เริ่มสำรองข้อมูล"));
    StartButton->setObjectName(QStringLiteral("StartButton"));
    HistoryButton = new QPushButton(QStringLiteral("System backup history"));
    HistoryButton->setObjectName(QStringLiteral("HistoryButton"));
    CloseButton = new QPushButton(QStringLiteral("ปิด"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(StartButton);
    buttons->addWidget(HistoryButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    v->addWidget(StatusLabel);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    TotalPg = new QProgressBar;
    TotalPg->setObjectName(QStringLiteral("TotalPg"));
    TotalPg->setValue(0);
    v->addWidget(ProgressBar);
    v->addWidget(TotalPg);
    ListView1 = BackupWindowParts::MakeArchiveList();
    v->addWidget(ListView1, 2);
    cxMemo1 = new QPlainTextEdit;
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    v->addWidget(cxMemo1, 1);
    connect(StartButton, &QPushButton::clicked, this, &TMySQLBackupForm::StartButtonClick);
    connect(HistoryButton, &QPushButton::clicked, this, &TMySQLBackupForm::HistoryButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TMySQLBackupForm::reject);
    // The binding feeds the memo, status label and both progress bars from one ToolProgress. Its
    // running flag is what StartButtonClick and reject check to tell an active run from an idle
    // dialog.
    m_binding = std::make_unique<ToolProgressBinding>(cxMemo1, StatusLabel, TotalPg, ProgressBar, true);
}

TMySQLBackupForm::~TMySQLBackupForm() = default;

void TMySQLBackupForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs only on the first show, so a name the user edited is not replaced when the
    // dialog is shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMySQLBackupForm::FormShow()
{
    // The name is built from the hospital code and the clock's current time, so each opening of
    // the dialog proposes a new file rather than an existing one.
    BackupFileNameEdit->setText(MySQLBackup::ProposedArchiveName(HospitalCode, Clock::instance().now()));
    const ConnectionParams& p = GetMainConnection().params();
    JvLabel1->setText(p.database + QLatin1Char('@') + p.host);
}

void TMySQLBackupForm::StartButtonClick()
{
    // Starting again while a run is active is ignored.
    if (m_binding->running()) return;
    m_binding->reset();
    m_binding->setRunning(true);
    ListView1->clear();
    BackupFileNameEdit->setReadOnly(true);
    StartButton->setEnabled(false);
    HistoryButton->setEnabled(false);
    // While running, Close reads as stop; reject turns the click into a cancel request.
    CloseButton->setText(QStringLiteral("หยุด"));
    const ToolProgress progress = m_binding->progress();
    QString error;
    MySQLBackup::BackupResult result;
    try {
        BusyCursor busy;
        // Backup throws on any failure, so the lines after it run only for a complete archive.
        result = MySQLBackup::Backup(GetMainConnection().params(), BackupFileNameEdit->text().trimmed(), progress);
        BackupWindowParts::ShowBackup(ListView1, result);
        // The written archive, listed as it is on disk (sizes and CRCs read back).
        try {
            BackupWindowParts::ShowListing(ListView1, MySQLBackup::CheckBackup(result.archive, progress));
        } catch (const ToolCancelled&) {
            throw;
        } catch (const std::exception& e) {
            throw DataError(QStringLiteral("The written backup could not be read back: ") +
                            QString::fromUtf8(e.what()));
        }
        progress.say(QStringLiteral("Backup file ") + result.archive + QStringLiteral(" (") +
                     QString::number(result.files) + QStringLiteral(" tables, ") + QString::number(result.size) +
                     QStringLiteral(" bytes)"));
        const QString computer =
            QSysInfo::machineHostName() + QStringLiteral(" [") + CurrentLoginName + QLatin1Char(']');
        // A failure to record the backup does not fail it: the failure is only noted in the memo,
        // and the success message is still shown.
        const QString logFailure = MySQLBackup::RecordBackup(result, computer, Clock::instance().now());
        if (!logFailure.isEmpty()) progress.say(QStringLiteral("Backup log not written: ") + logFailure);
    } catch (const ToolCancelled&) {
        error = QStringLiteral("Backup cancelled: no backup was made.");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Controls are unlocked on every path, success, cancel or error, before any message box is
    // shown.
    m_binding->setRunning(false);
    BackupFileNameEdit->setReadOnly(false);
    StartButton->setEnabled(true);
    HistoryButton->setEnabled(true);
    CloseButton->setText(QStringLiteral("ปิด"));
    // An error is written to the memo, summed up in the status label, and shown in a box; the
    // success message is skipped.
    if (!error.isEmpty()) {
        progress.say(error);
        StatusLabel->setText(QStringLiteral("Backup failed"));
        DialogService::instance().showError(error);
        return;
    }
    DialogService::instance().showInfo(QStringLiteral("สำรองข้อมูลเสร็จแล้ว"));
}

void TMySQLBackupForm::HistoryButtonClick()
{
    TBackupHistoryViewForm history(this);
    history.exec();
}

void TMySQLBackupForm::reject()
{
    if (m_binding->running()) {
        m_binding->requestCancel();
        return;
    }
    QDialog::reject();
}
