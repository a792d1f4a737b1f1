/*
 * Lets the user pick the TTM folder, connect the import logic to it, see the source rows in
 * SourceGrid, and then run the transfer with a log and a progress bar. TransferButton stays off
 * until ConnectButtonClick succeeds, and a failed connect empties the grid and turns it off again.
 * While a transfer runs, its progress callback pumps events every 100 rows so the window still
 * reacts. m_running blocks a second start, and closeEvent turns a close into a cancel request
 * through m_cancel, which the callback hands back to the logic.
 */
#include "registers/TTMImportU.h"

#include "core/KevraDMU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/TTMImportLogic.h"
#include "reporting/ReportDialogParts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TTMImportForm::TTMImportForm(QWidget* parent)
    : FormBase(parent),
      m_logic(std::make_unique<TTMImportLogic>(GetMainConnection())),
      m_source(std::make_unique<ClientDataSet>())
{
    setObjectName(QStringLiteral("TTMImportForm"));
    setCaption(QStringLiteral("นำเข้าจากแพทย์แผนไทย"));
    // Its size where the work area has room for it; where a task bar leaves less, its list
    // gives up height so that the commands below stay in the work area.
    setMinimumWidth(760);
    resize(760, 520);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral("TTM Importer"), this));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    RowBuilder rows(grid);
    auto* folderRow = new QWidget;
    auto* h = new QHBoxLayout(folderRow);
    h->setContentsMargins(0, 0, 0, 0);
    FolderEdit = new QLineEdit;
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    FolderButton = new QPushButton(QStringLiteral("..."));
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    ConnectButton = new QPushButton(QStringLiteral("เชื่อมต่อฐานข้อมูล TTM"));
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    h->addWidget(FolderEdit, 1);
    h->addWidget(FolderButton);
    h->addWidget(ConnectButton);
    rows.add(folderRow, "FolderRow", "ฐานข้อมูล TTM");
    SourceGrid = rows.addWide(new DataGrid, "SourceGrid");
    SourceGrid->setDataSet(m_source.get());
    LogMemo = rows.addWide(new QPlainTextEdit, "LogMemo", 0);
    LogMemo->setReadOnly(true);
    LogMemo->setMaximumHeight(110);
    ProgressBar1 = rows.addWide(new QProgressBar, "ProgressBar1", 0);
    const auto b = rows.addButtons({{"TransferButton", "เริ่มถ่ายโอนข้อมูล"}, {"CloseButton", "ออก"}});
    TransferButton = b[0];
    CloseButton = b[1];
    // Off until a connect succeeds, so a transfer never starts without a source.
    TransferButton->setEnabled(false);

    // The field starts with the last folder that connected.
    FolderEdit->setText(SiteSettings::value(TTMImportLogic::folderSetting()));
    connect(FolderButton, &QPushButton::clicked, this, [this] {
        const QString dir = DialogService::instance().directory(QStringLiteral("TTM database folder"), FolderEdit->text());
        // An empty answer leaves the field as it was.
        if (!dir.isEmpty()) FolderEdit->setText(dir);
    });
    connect(ConnectButton, &QPushButton::clicked, this, &TTMImportForm::ConnectButtonClick);
    connect(TransferButton, &QPushButton::clicked, this, &TTMImportForm::TransferButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

TTMImportForm::~TTMImportForm() = default;

void TTMImportForm::addLog(const QString& line)
{
    // New lines go in at the top, so the newest comes first and the view stays at the top: after
    // "A" then "B" the memo reads B above A.
    LogMemo->moveCursor(QTextCursor::Start);
    LogMemo->insertPlainText(line + u'\n');
    LogMemo->moveCursor(QTextCursor::Start);
}

void TTMImportForm::ConnectButtonClick()
{
    const QString folder = FolderEdit->text().trimmed();
    try {
        // The busy cursor lives only inside the try, so it is gone before the error dialog shows.
        BusyCursor busy;
        m_logic->connectSource(folder);
    } catch (const std::exception& e) {
        // A failed connect empties the grid and blocks the transfer, so no earlier source is
        // offered.
        m_source->setData(DataPacket());
        TransferButton->setEnabled(false);
        DialogService::instance().showException(e);
        return;
    }
    // The folder that worked is the one the window offers next time.
    if (folder != SiteSettings::value(TTMImportLogic::folderSetting()))
        SiteSettings::setValue(TTMImportLogic::folderSetting(), folder);
    m_source->setData(m_logic->source());
    TransferButton->setEnabled(true);
    addLog(QStringLiteral("OPDVISIT : %1 Records").arg(m_logic->source().rowCount()));
}

void TTMImportForm::TransferButtonClick()
{
    // processEvents in the progress callback can deliver a second click; m_running makes that
    // click return at once.
    if (m_running) return;
    m_running = true;
    m_cancel = false;
    // Both stay off while the transfer runs, so the source cannot change under it.
    for (QPushButton* b : {ConnectButton, TransferButton}) b->setEnabled(false);
    TTMImportLogic::Result r;
    bool failed = false;
    try {
        r = m_logic->transfer([this](const QString& line) { addLog(line); },
                              [this](int done, int count) {
                                  ProgressBar1->setMaximum(count);
                                  ProgressBar1->setValue(done);
                                  // Events are pumped whenever done is a multiple of 100 and at
                                  // the last row: with 250 rows, at 100, 200 and 250, which is
                                  // when a close request is seen.
                                  if (done % 100 == 0 || done == count) QApplication::processEvents();
                                  return !m_cancel;
                              });
    } catch (const std::exception& e) {
        failed = true;
        addLog(QStringLiteral("Error : ") + QString::fromUtf8(e.what()));
        DialogService::instance().showException(e);
    }
    // Reset after success, cancel and failure alike.
    m_running = false;
    for (QPushButton* b : {ConnectButton, TransferButton}) b->setEnabled(true);
    // A failure was already shown and a cancel needs no summary, so only a full transfer ends with
    // the finish message.
    if (failed || r.cancelled) return;
    addLog(QStringLiteral("Finish : %1 stored, %2 skipped").arg(r.stored).arg(r.skipped));
    DialogService::instance().showMessage(QStringLiteral("Finish "));
}

void TTMImportForm::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // The transfer sees the flag at its next row and rolls back.
        m_cancel = true;
        // The window stays open while the transfer stops; a later close goes through once
        // m_running is false.
        e->ignore();
        return;
    }
    FormBase::closeEvent(e);
}
