/*
 * Runs population file imports from the interface in two ways: a one-shot menu action that picks
 * one file and logs it over the main work area, and a window that queues files and imports them in
 * turn. Both hand each file to ImportMoiLogic on the main connection. They feed its log and
 * progress callbacks into widgets, pumping events from inside those callbacks so the screen stays
 * live during the import. The window shares m_running and m_cancel between importAllClick and
 * closeEvent. A close during an import only raises the cancel flag, which the progress callback
 * then returns to the logic.
 */
#include "registers/ImportMoiU.h"

#include "core/KevraDMU.h"
#include "core/MainU.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/ImportMoiLogic.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCursor>

namespace {
// Status column text for a queue row: 2 once a file has finished, 1 while it is being imported,
// and the waiting text for any other value, which is what addFile writes with 0.
QString statusText(int finish)
{
    return finish == 2 ? QStringLiteral("เสร็จ") : finish == 1 ? QStringLiteral("กำลังนำเข้า") : QStringLiteral("รอ");
}
}  // namespace

void ImportOnePopulationFile()
{
    static bool running = false;  // the import pumps events: a second click must not start another
    if (running) return;
    const QString path =
        DialogService::instance().openFileName(QStringLiteral("Open"), {}, QStringLiteral("Text (*.txt)"));
    if (path.isEmpty()) return;
    // Set only after a file was chosen, so cancelling the open dialog never leaves the guard
    // raised.
    running = true;
    QWidget* area = MainForm ? static_cast<QWidget*>(MainForm->MdiClient) : nullptr;
    // The log view lives on the stack, parented to the work area and sized to cover it; it is
    // destroyed when the function returns, which is why every line is also collected in `lines`.
    QPlainTextEdit memo(area);
    memo.setObjectName(QStringLiteral("ImportLogMemo"));
    memo.setReadOnly(true);
    if (area) memo.setGeometry(area->rect());
    memo.show();
    memo.raise();
    QProgressBar* bar = MainForm ? MainForm->mpg : nullptr;
    if (bar) bar->setVisible(true);
    QStringList lines;
    ImportMoiLogic::Result r;
    bool ok = true;
    try {
        r = ImportMoiLogic(GetMainConnection())
                .importFile(
                    path,
                    [&](const QString& line) {
                        lines << line;
                        // Each new line goes at the top, so the newest message is the first one
                        // visible.
                        memo.moveCursor(QTextCursor::Start);
                        memo.insertPlainText(line + u'\n');
                        QApplication::processEvents();
                    },
                    [&](int line, int count) {
                        if (bar) {
                            bar->setMaximum(count);
                            bar->setValue(line);
                        }
                        // Events are pumped only on every 500th line, so repaints do not slow the
                        // import; this callback returns true every time, so the one-file import
                        // cannot be cancelled.
                        if (line % 500 == 0) QApplication::processEvents();
                        return true;
                    });
    } catch (const std::exception& e) {
        // The error text joins the collected lines so it is kept in the message memo with the rest
        // of the log.
        ok = false;
        lines << QStringLiteral("Error : ") + QString::fromUtf8(e.what());
        DialogService::instance().showException(e);
    }
    // Copied after the import, in the order the lines arrived, because the overlay log is about to
    // be destroyed.
    if (MainForm && MainForm->cxMemo1)
        for (const QString& line : lines) MainForm->cxMemo1->appendPlainText(line);
    // Cleared before the result message is shown, so the guard is down again by the time the user
    // sees the outcome.
    running = false;
    if (ok)
        DialogService::instance().showMessage(
            QStringLiteral("Import success !! %1 stored, %2 skipped").arg(r.stored).arg(r.skipped));
}

TImportMOIForm::TImportMOIForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ImportMOIForm"));
    setCaption(QStringLiteral("ImportMOIForm"));
    setMinimumSize(620, 460);
    auto* grid = new QGridLayout(this);
    RowBuilder rows(grid);
    FileGrid = rows.addWide(new QTableWidget(0, 2), "FileGrid");
    FileGrid->setHorizontalHeaderLabels({QStringLiteral("แฟ้มข้อมูล"), QStringLiteral("สถานะ")});
    FileGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FileGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Memo1 = rows.addWide(new QPlainTextEdit, "Memo1");
    Memo1->setReadOnly(true);
    mpg = rows.addWide(new QProgressBar, "mpg", 0);
    const auto b =
        rows.addButtons({{"AddButton", "เลือก *.txt ไฟล์"}, {"ImportButton", "เริ่มนำเข้าทั้งหมด"}, {"CloseButton", "Close"}});
    AddButton = b[0];
    ImportButton = b[1];
    CloseButton = b[2];
    connect(AddButton, &QPushButton::clicked, this, [this] {
        const QString path =
            DialogService::instance().openFileName(QStringLiteral("Open"), {}, QStringLiteral("Text (*.txt)"));
        if (!path.isEmpty()) addFile(path);
    });
    connect(ImportButton, &QPushButton::clicked, this, &TImportMOIForm::importAllClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TImportMOIForm::addFile(const QString& path)
{
    const int r = FileGrid->rowCount();
    FileGrid->insertRow(r);
    FileGrid->setItem(r, 0, new QTableWidgetItem(path));
    FileGrid->setItem(r, 1, new QTableWidgetItem(statusText(0)));
}

void TImportMOIForm::importAllClick()
{
    // Close stays enabled: it is the one control that can cancel, through closeEvent.
    for (QPushButton* b : {AddButton, ImportButton}) b->setEnabled(false);
    m_running = true;
    m_cancel = false;
    bool ok = true;
    // One logic object serves every queued file; each importFile call is a transaction of its own.
    ImportMoiLogic logic(GetMainConnection());
    for (int r = 0; r < FileGrid->rowCount() && !m_cancel; ++r) {
        FileGrid->item(r, 1)->setText(statusText(1));
        try {
            logic.importFile(
                FileGrid->item(r, 0)->text(),
                [this](const QString& line) {
                    // Rebuilds the memo with the new line first; the whole text is copied on every
                    // line.
                    Memo1->setPlainText(line + u'\n' + Memo1->toPlainText());
                    QApplication::processEvents();
                },
                [this](int line, int count) {
                    mpg->setMaximum(count);
                    mpg->setValue(line);
                    // Pumping events on every 200th line is what lets a close click reach
                    // closeEvent; returning false after that makes the logic cancel the current
                    // file.
                    if (line % 200 == 0) QApplication::processEvents();
                    return !m_cancel;
                });
        } catch (const std::exception& e) {
            ok = false;
            DialogService::instance().showException(e);
            // A failed file stops the queue, and the rows after it keep their waiting status.
            break;
        }
        // A cancelled file is not marked finished.
        if (!m_cancel) FileGrid->item(r, 1)->setText(statusText(2));
    }
    m_running = false;
    for (QPushButton* b : {AddButton, ImportButton}) b->setEnabled(true);
    if (ok && !m_cancel) DialogService::instance().showMessage(QStringLiteral("Import success !!"));
}

void TImportMOIForm::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // The running import sees the flag at its next line and rolls its file back.
        m_cancel = true;
        // Ignoring the event keeps the window open; once the loop has ended, the user has to close
        // it again.
        e->ignore();
        return;
    }
    FormBase::closeEvent(e);
}
