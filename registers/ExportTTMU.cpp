/*
 * Builds the export window: two dates, a folder box with a picker, a read-only log, a progress
 * bar, and start and exit buttons. Each date change recomputes the range folder name through
 * ExportTTMLogic, and exportFolder joins that name to the box text. The start button sets
 * m_running, disables both buttons and runs ExportTTMLogic with two callbacks: one puts log lines
 * on top of the log, the other moves the progress bar, and both pump events. A guard object
 * restores the buttons and the flag on every exit, and closeEvent refuses to close while m_running
 * is set.
 */
#include "registers/ExportTTMU.h"

#include "core/KevraDMU.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/ExportTTMLogic.h"
#include "reporting/ReportDialogParts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TExportTTMForm::TExportTTMForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ExportTTMForm"));
    setCaption(QStringLiteral("ส่งออกงานแพทย์แผนไทย"));
    setMinimumSize(620, 440);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral(":: TTM Export  :: ส่งออกงานแพทย์แผนไทย"), this));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    RowBuilder rows(grid);
    cxDateEdit1 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit1"), this), "cxDateEdit1", "ตั้งแต่วันที่");
    cxDateEdit2 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit2"), this), "cxDateEdit2", "ถึงวันที่");
    auto* folderRow = new QWidget;
    auto* h = new QHBoxLayout(folderRow);
    h->setContentsMargins(0, 0, 0, 0);
    FolderEdit = new QLineEdit;
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    FolderButton = new QPushButton(QStringLiteral("..."));
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    h->addWidget(FolderEdit, 1);
    h->addWidget(FolderButton);
    rows.add(folderRow, "FolderRow", "ส่งออกไปที่");
    cxMemo1 = rows.addWide(new QPlainTextEdit, "cxMemo1");
    cxMemo1->setReadOnly(true);
    ProgressBar1 = rows.addWide(new QProgressBar, "ProgressBar1", 0);
    const auto buttons = rows.addButtons({{"cxButton1", "เริ่มส่งออก"}, {"cxButton2", "ออก"}});
    cxButton1 = buttons[0];
    cxButton2 = buttons[1];

    // The folder box starts at the data folder: the program's own folder is not writable
    // on an installed system.
    FolderEdit->setText(AppPaths::dataDir() + u'/');
    const QDate today = Clock::instance().today();
    cxDateEdit1->setDate(today);
    cxDateEdit2->setDate(today);
    // Called by hand once because the dates were set before the signals were connected, so no
    // dateChanged reached it; without this m_rangeFolder stays empty until a date is edited.
    updateRangeFolder();
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, &TExportTTMForm::updateRangeFolder);
    connect(cxDateEdit2, &QDateEdit::dateChanged, this, &TExportTTMForm::updateRangeFolder);
    connect(FolderButton, &QPushButton::clicked, this, [this] {
        const QString dir = DialogService::instance().directory(QStringLiteral("Export folder"), FolderEdit->text());
        // An empty result means the picker was cancelled and the box keeps its text. A chosen
        // folder gets a trailing slash because exportFolder appends the range name directly, e.g.
        // "/data/export" becomes "/data/export/".
        if (!dir.isEmpty()) FolderEdit->setText(dir.endsWith(u'/') ? dir : dir + u'/');
    });
    connect(cxButton1, &QPushButton::clicked, this, &TExportTTMForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QWidget::close);
}

void TExportTTMForm::updateRangeFolder()
{
    m_rangeFolder = ExportTTMLogic::rangeFolderName(cxDateEdit1->date(), cxDateEdit2->date());
}

void TExportTTMForm::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    FormBase::closeEvent(event);
}

// Plain concatenation, so the box text must end in a separator; the constructor and the picker
// keep it that way, but a typed path without one joins the range name onto the last folder name.
QString TExportTTMForm::exportFolder() const { return FolderEdit->text() + m_rangeFolder; }

void TExportTTMForm::cxButton1Click()
{
    // The callbacks call processEvents, so a second click can arrive while an export is running;
    // this return drops it.
    if (m_running) return;
    m_running = true;
    cxButton1->setEnabled(false);
    cxButton2->setEnabled(false);
    // The destructor of this local runs on every way out of the method, including the return in
    // the catch, so the buttons are re-enabled and m_running is cleared even when the export
    // throws.
    struct Done {
        TExportTTMForm* form;
        ~Done()
        {
            form->m_running = false;
            form->cxButton1->setEnabled(true);
            form->cxButton2->setEnabled(true);
        }
    } done{this};
    // The folder is read once, so the success message names the folder the files went to even if
    // the box is edited while events are pumped.
    const QString folder = exportFolder();
    cxMemo1->clear();
    try {
        BusyCursor busy;
        ExportTTMLogic logic(GetMainConnection());
        logic.run(
            folder, cxDateEdit1->date(), cxDateEdit2->date(),
            [this](const QString& line) {
                // Newest line on top.
                cxMemo1->setPlainText(line +
                                      (cxMemo1->toPlainText().isEmpty() ? QString() : "\n" + cxMemo1->toPlainText()));
                // Each log line puts the bar back to 0 until the next row callback sets it again.
                ProgressBar1->setValue(0);
                QApplication::processEvents();
            },
            [this](int row, int count) {
                // The maximum is set before the value because QProgressBar ignores a value outside
                // its range, e.g. row 150 of 200 against an old maximum of 100.
                ProgressBar1->setMaximum(count);
                ProgressBar1->setValue(row);
                QApplication::processEvents();
            });
    } catch (const std::exception& e) {
        // On failure the error is shown and the success message is skipped; the guard still
        // restores the buttons.
        DialogService::instance().showException(e);
        return;
    }
    DialogService::instance().showMessage(QStringLiteral("Export success ! Save to Folder ") + folder);
}
