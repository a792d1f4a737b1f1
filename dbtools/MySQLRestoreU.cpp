/*
 * Restores a backup chosen in a dialog. A .7z archive must first be checked: CheckBackup lists its
 * entries, and the restore buttons are enabled only when that check succeeds and lists at least
 * one entry. Any change of file name clears the listing and disables restoring again. A .zip file
 * skips the listing and, once confirmed, is restored whole. A restore passes the selected entry
 * ids, or none for all, to MySQLBackup::Restore, echoes its memo lines and reports any tables it
 * left out. While a run is active, Close requests cancellation.
 */
#include "dbtools/MySQLRestoreU.h"

#include "core/KevraDMU.h"
#include "dbtools/BackupWindowParts.h"
#include "dbtools/MySQLBackupLogic.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TMySQLRestoreForm::TMySQLRestoreForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MySQLRestoreForm"));
    setWindowTitle(QStringLiteral("MySQL Restore"));
    resize(820, 600);
    auto* v = new QVBoxLayout(this);
    v->addWidget(BackupWindowParts::MakeHeader(QStringLiteral(" MySQL Restore")));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("เลือกแฟ้มที่สำรองเอาไว้")));
    BackupFileNameEdit = new QLineEdit;
    BackupFileNameEdit->setObjectName(QStringLiteral("BackupFileNameEdit"));
    fileRow->addWidget(BackupFileNameEdit, 1);
    BrowseButton = new QPushButton(QStringLiteral("..."));
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    fileRow->addWidget(BrowseButton);
    v->addLayout(fileRow);
    auto* buttons = new QHBoxLayout;
    CheckButton = new QPushButton(QStringLiteral("Check Backup"));
    CheckButton->setObjectName(QStringLiteral("CheckButton"));
    RestoreAllButton = new QPushButton(QStringLiteral("นำข้อมูลมาใช้ทั้งหมด"));
    RestoreAllButton->setObjectName(QStringLiteral("RestoreAllButton"));
    RestoreSelectedButton = new QPushButton(QStringLiteral("นำข้อมูลมาใช้เฉพาะตารางที่เลือก"));
    RestoreSelectedButton->setObjectName(QStringLiteral("RestoreSelectedButton"));
    CloseButton = new QPushButton(QStringLiteral("ปิด"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(CheckButton);
    buttons->addWidget(RestoreAllButton);
    buttons->addWidget(RestoreSelectedButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);
    auto* statusRow = new QHBoxLayout;
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    TimeLabel = new QLabel;
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    statusRow->addWidget(StatusLabel, 1);
    statusRow->addWidget(TimeLabel);
    v->addLayout(statusRow);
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
    RestoreAllButton->setEnabled(false);
    RestoreSelectedButton->setEnabled(false);
    connect(BrowseButton, &QPushButton::clicked, this, &TMySQLRestoreForm::BrowseButtonClick);
    connect(CheckButton, &QPushButton::clicked, this, &TMySQLRestoreForm::CheckButtonClick);
    connect(RestoreAllButton, &QPushButton::clicked, this, &TMySQLRestoreForm::RestoreAllButtonClick);
    connect(RestoreSelectedButton, &QPushButton::clicked, this, &TMySQLRestoreForm::RestoreSelectedButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TMySQLRestoreForm::reject);
    // A new file name needs a new check before anything can be restored from it.
    connect(BackupFileNameEdit, &QLineEdit::textChanged, this, [this] {
        ListView1->clear();
        RestoreAllButton->setEnabled(false);
        RestoreSelectedButton->setEnabled(false);
    });
    // Ties the memo, status label and both progress bars to one progress; its running flag guards
    // every action below.
    m_binding = std::make_unique<ToolProgressBinding>(cxMemo1, StatusLabel, TotalPg, ProgressBar, true);
}

TMySQLRestoreForm::~TMySQLRestoreForm() = default;

void TMySQLRestoreForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The backup folder is read once, on first show, and used as the browse dialog's starting folder.
void TMySQLRestoreForm::FormShow() { m_folder = MySQLBackup::BackupFolder(); }

void TMySQLRestoreForm::BrowseButtonClick()
{
    const QString file = DialogService::instance().openFileName(QStringLiteral("เลือกแฟ้มที่สำรองเอาไว้"), m_folder,
                                                                QStringLiteral("7zip files (*.7z);;zip files (*.zip)"));
    // Setting a different name fires the textChanged handler, which clears the listing and
    // disables restoring, so the new file must be checked first.
    if (!file.isEmpty()) BackupFileNameEdit->setText(file);
}

// Turning busy off does not re-enable the restore buttons; callers decide that from the listing.
// The list is disabled so the selection cannot change during a run.
void TMySQLRestoreForm::setBusy(bool on)
{
    m_binding->setRunning(on);
    for (QPushButton* b : {BrowseButton, CheckButton}) b->setEnabled(!on);
    if (on) {
        RestoreAllButton->setEnabled(false);
        RestoreSelectedButton->setEnabled(false);
    }
    BackupFileNameEdit->setReadOnly(on);
    ListView1->setEnabled(!on);
    CloseButton->setText(on ? QStringLiteral("หยุด") : QStringLiteral("ปิด"));
}

void TMySQLRestoreForm::CheckButtonClick()
{
    if (m_binding->running()) return;
    const QString file = BackupFileNameEdit->text().trimmed();
    // A missing path or a folder is refused before any work starts.
    if (!QFileInfo(file).isFile()) {
        DialogService::instance().showError(QStringLiteral("Invalid backup file"));
        return;
    }
    // A zip backup is one full dump: checked and restored in one go once confirmed.
    if (file.endsWith(QLatin1String(".zip"))) {
        if (DialogService::instance().askYesNo(QStringLiteral("Please confirm restore database ?"))) runRestore({});
        return;
    }
    m_binding->reset();
    ListView1->clear();
    setBusy(true);
    QString error;
    try {
        BusyCursor busy;
        // The field is read-only while busy, so this text matches the file tested above.
        const auto listing = MySQLBackup::CheckBackup(BackupFileNameEdit->text().trimmed(), m_binding->progress());
        BackupWindowParts::ShowListing(ListView1, listing);
        StatusLabel->setText(QStringLiteral("Backup checked: ") + QString::number(listing.files.size()) +
                             QStringLiteral(" file(s)"));
    } catch (const ToolCancelled&) {
        error = QStringLiteral("Check cancelled.");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    setBusy(false);
    // Both conditions are needed: a check that succeeds but lists zero entries still leaves
    // restoring disabled.
    const bool ok = error.isEmpty() && ListView1->topLevelItemCount() > 0;
    RestoreAllButton->setEnabled(ok);
    RestoreSelectedButton->setEnabled(ok);
    if (!error.isEmpty()) DialogService::instance().showError(error);
}

void TMySQLRestoreForm::RestoreAllButtonClick() { restore(false); }
void TMySQLRestoreForm::RestoreSelectedButtonClick() { restore(true); }

void TMySQLRestoreForm::restore(bool selectedOnly)
{
    if (m_binding->running()) return;
    // Restore treats an empty id list as "all entries", so a selected-only restore with nothing
    // selected must be stopped here or it would restore everything.
    const QList<int> ids = selectedOnly ? BackupWindowParts::SelectedIds(ListView1) : QList<int>{};
    if (selectedOnly && ids.isEmpty()) {
        DialogService::instance().showWarning(QStringLiteral("No table selected"));
        return;
    }
    if (!DialogService::instance().askYesNo(QStringLiteral("กรุณายืนยันการนำข้อมูลมาใช้"))) return;
    runRestore(ids);
}

// Shared by both restore buttons and the zip path, which passes no ids.
void TMySQLRestoreForm::runRestore(const QList<int>& ids)
{
    m_binding->reset();
    setBusy(true);
    QElapsedTimer clock;
    clock.start();
    QString error;
    QStringList leftOut;
    const ToolProgress progress = m_binding->progress();
    try {
        BusyCursor busy;
        for (const QString& line :
             MySQLBackup::Restore(GetMainConnection().params(), BackupFileNameEdit->text().trimmed(), ids, progress)) {
            progress.say(line);
            // Lines naming tables left out are collected for the final message as well as the
            // memo.
            if (line.contains(QLatin1String(" left out ("))) leftOut << line;
        }
    } catch (const ToolCancelled&) {
        error = QStringLiteral("Restore cancelled: nothing was restored.");
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Elapsed time is shown even after a failure or cancel, with one decimal: 83456 ms gives "83.5
    // s".
    TimeLabel->setText(QString::number(clock.elapsed() / 1000.0, 'f', 1) + QStringLiteral(" s"));
    setBusy(false);
    // Restoring stays possible only while a checked listing is shown. After a zip restore the list
    // was cleared by the name change, so both buttons stay disabled.
    RestoreAllButton->setEnabled(ListView1->topLevelItemCount() > 0);
    RestoreSelectedButton->setEnabled(ListView1->topLevelItemCount() > 0);
    if (!error.isEmpty()) {
        progress.say(error);
        StatusLabel->setText(QStringLiteral("Restore failed"));
        DialogService::instance().showError(error);
        return;
    }
    // What the restore left out is named at the end too, not only in the log.
    if (leftOut.size() > 12) {
        const qsizetype more = leftOut.size() - 10;
        leftOut = leftOut.mid(0, 10);
        leftOut << QStringLiteral("... and %1 more (see the log)").arg(more);
    }
    DialogService::instance().showInfo(leftOut.isEmpty()
                                           ? QStringLiteral("Restore done.")
                                           : QStringLiteral("Restore done.\n\n") + leftOut.join(QLatin1Char('\n')));
}

void TMySQLRestoreForm::reject()
{
    // While running, Close and Escape only request cancellation; the dialog stays open until the
    // run ends.
    if (m_binding->running()) {
        m_binding->requestCancel();
        return;
    }
    QDialog::reject();
}
