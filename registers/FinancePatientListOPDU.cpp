/*
 * Shows the visits of a range in one grid and the accounting table's rows in another. Show loads
 * the visits through the logic object and copies them into m_visits for the grid. Connect reads
 * the table into m_listCard and sets m_connected; refreshListCard re-reads it only while that flag
 * is set. The add buttons map the grid's current visit back to a logic row by vn and call
 * appendRow, which appends through the logic and shows the amounts written. Reindex starts a tool
 * named in the site settings, with the table path as its argument.
 */
#include "registers/FinancePatientListOPDU.h"

#include "core/KevraDMU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/SiteSettings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/ui/RowBuilder.h"
#include "platform/ui/WaitStatusForm.h"
#include "registers/FinancePatientListOPDLogic.h"
#include "reporting/ReportDialogParts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFinancePatientOPDListForm::TFinancePatientOPDListForm(QWidget* parent)
    : FormBase(parent)
    , m_logic(std::make_unique<FinancePatientListOPDLogic>(GetMainConnection()))
    , m_visits(std::make_unique<ClientDataSet>())
    , m_listCard(std::make_unique<ClientDataSet>())
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("FinancePatientOPDListForm"));
    setCaption(QStringLiteral("ทะเบียนคุมค่ารักษาพยาบาลผู้ป่วยนอก"));
    resize(900, 600);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral(":: ทะเบียนคุมค่ารักษาพยาบาลผู้ป่วยนอก ::"), this));
    auto* grid = new QGridLayout;
    v->addLayout(grid);
    RowBuilder rows(grid);
    cxDateEdit3 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit3"), this), "cxDateEdit3", "ตั้งแต่วันที่");
    cxDateEdit4 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit4"), this), "cxDateEdit4", "ถึงวันที่");
    cxComboBox2 = rows.add(new QComboBox, "cxComboBox2", "สิทธิ");
    FolderEdit = rows.add(new QLineEdit, "FolderEdit", "โฟลเดอร์ Quillmark");
    cxDateEdit5 = rows.add(ReportDateEdit(QStringLiteral("cxDateEdit5"), this), "cxDateEdit5", "วันที่");
    vn_statGrid = rows.addWide(new DataGrid, "vn_statGrid");
    DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
    AmountLabel = rows.add(new QLabel, "AmountLabel", "ยอดเงิน");
    StatusLabel = rows.addWide(new QLabel, "StatusLabel", 0);
    ProgressBar1 = rows.addWide(new QProgressBar, "ProgressBar1", 0);
    const auto b = rows.addButtons({{"ShowButton", "แสดง"},
                                    {"ConnectButton", "เชื่อมต่อระบบ Quillmark"},
                                    {"AddButton", "เพิ่มเฉพาะรายการที่เลือก"},
                                    {"AddAllButton", "เพิ่มเข้าทั้งหมด"},
                                    {"AddBDEButton", "เพิ่มเฉพาะรายการที่เลือก BDE"},
                                    {"ReindexButton", "Reindex"},
                                    {"CloseButton", "ปิด"}});
    connect(b[0], &QPushButton::clicked, this, &TFinancePatientOPDListForm::showClick);
    connect(b[1], &QPushButton::clicked, this, &TFinancePatientOPDListForm::connectClick);
    connect(b[2], &QPushButton::clicked, this, &TFinancePatientOPDListForm::addCurrentClick);
    connect(b[3], &QPushButton::clicked, this, &TFinancePatientOPDListForm::addAllClick);
    connect(b[4], &QPushButton::clicked, this, &TFinancePatientOPDListForm::addCurrentNoAmountsClick);
    connect(b[5], &QPushButton::clicked, this, &TFinancePatientOPDListForm::reindexClick);
    connect(b[6], &QPushButton::clicked, this, &QWidget::close);

    // Filled from the database at construction; the leading "--" selects every patient type.
    cxComboBox2->addItems(m_logic->pttypeItems());
    const QDate today = Clock::instance().today();
    for (QDateEdit* d : {cxDateEdit3, cxDateEdit4, cxDateEdit5}) d->setDate(today);
    // The box starts from the site setting and can be edited; every table access reads the box
    // again through tablePath.
    FolderEdit->setText(SiteSettings::value(FinancePatientListOPDLogic::folderSetting()));
    vn_statGrid->setDataSet(m_visits.get());
    DBGrid1->setDataSet(m_listCard.get());
}

TFinancePatientOPDListForm::~TFinancePatientOPDListForm() = default;

QString TFinancePatientOPDListForm::tablePath() const
{
    // Surrounding spaces are trimmed, so a pasted folder with a trailing space still resolves.
    return FinancePatientListOPDLogic::tablePath(FolderEdit->text().trimmed());
}

void TFinancePatientOPDListForm::showClick()
{
    try {
        BusyCursor busy;
        m_logic->load(cxDateEdit3->date(), cxDateEdit4->date(), cxComboBox2->currentText());
        // The grid gets the packet just loaded, so its rows hold the same visits as the logic's
        // list.
        m_visits->setData(m_logic->visits());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFinancePatientOPDListForm::connectClick()
{
    // The flag and grid are cleared before the read, so a failed connect leaves an empty grid, and
    // later refreshes do nothing until a connect succeeds.
    m_connected = false;
    m_listCard->setData(DataPacket());
    try {
        BusyCursor busy;
        m_listCard->setData(FinancePatientListOPDLogic::listCard(tablePath()));
        // Moves to the last record, where new appends show up.
        m_listCard->last();
        m_connected = true;
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFinancePatientOPDListForm::refreshListCard()
{
    // Does nothing before a successful connect.
    if (!m_connected) return;
    try {
        m_listCard->setData(FinancePatientListOPDLogic::listCard(tablePath()));
        m_listCard->last();
    } catch (const std::exception&) {
        m_connected = false;
        m_listCard->setData(DataPacket());
    }
}

int TFinancePatientOPDListForm::currentRow() const
{
    // recNo 0 means the grid has no current record.
    if (m_visits->recNo() == 0) return -1;
    const QString vn = m_visits->fieldByName(QStringLiteral("vn")).asString();
    const DataPacket& p = m_logic->visits();
    // The logic row is found by the grid's current vn rather than by its record number, so the row
    // appended is the visit the grid shows.
    for (int r = 0; r < p.rowCount(); ++r)
        if (p.value(r, QStringLiteral("vn")).toString() == vn) return r;
    return -1;
}

bool TFinancePatientOPDListForm::appendRow(int row, bool withAmounts)
{
    FinancePatientListOPDLogic::Charges c;
    const bool added = m_logic->append(
        tablePath(), row, cxDateEdit5->date(),
        withAmounts ? FinancePatientListOPDLogic::Variant::Full : FinancePatientListOPDLogic::Variant::NoAmounts, &c);
    QStringList amounts;
    // The label shows the twelve dr amounts then the total, two decimals each; a NoAmounts append
    // or a duplicate shows 0.00 thirteen times.
    for (double d : c.dr) amounts << QString::number(d, 'f', 2);
    amounts << QString::number(c.total, 'f', 2);
    AmountLabel->setText(amounts.join(QStringLiteral("  ")));
    return added;
}

void TFinancePatientOPDListForm::addCurrentClick()
{
    const int row = currentRow();
    if (row < 0) return;
    try {
        const bool added = appendRow(row, true);
        refreshListCard();
        // Only a duplicate gets a message here; the amounts label already shows what was written.
        if (!added)
            DialogService::instance().showMessage(
                QStringLiteral("VN %1 is already in the list")
                    .arg(m_logic->visits().value(row, QStringLiteral("vn")).toString()));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFinancePatientOPDListForm::addAllClick()
{
    const int count = m_logic->visits().rowCount();
    ProgressBar1->setMaximum(count);
    ProgressBar1->setValue(0);
    try {
        // Appends every loaded visit in list order; a duplicate returns false and is passed over
        // without a message.
        for (int r = 0; r < count; ++r) {
            StatusLabel->setText(QStringLiteral("Export ... %1/%2").arg(r + 1).arg(count));
            ProgressBar1->setValue(r + 1);
            appendRow(r, true);
            // Pumps events so the label and bar repaint during the loop.
            QApplication::processEvents();
        }
    } catch (const std::exception& e) {
        // The loop stops at the visit that failed; the rows before it stay appended.
        DialogService::instance().showException(e);
    }
    // Runs whether the loop finished or stopped on an error, so the table view shows the rows
    // appended so far.
    refreshListCard();
}

void TFinancePatientOPDListForm::addCurrentNoAmountsClick()
{
    const int row = currentRow();
    if (row < 0) return;
    try {
        // Without amounts the record's date is today, not the date box.
        const bool added = appendRow(row, false);
        refreshListCard();
        if (added)
            DialogService::instance().showMessage(QStringLiteral(" Sucess.."));
        else
            DialogService::instance().showMessage(
                QStringLiteral("VN %1 is already in the list")
                    .arg(m_logic->visits().value(row, QStringLiteral("vn")).toString()));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFinancePatientOPDListForm::reindexClick()
{
    const QString tool = SiteSettings::value(FinancePatientListOPDLogic::reindexSetting());
    // An empty setting or a path that is not a file stops here with a message.
    if (tool.isEmpty() || !QFileInfo(tool).isFile()) {
        DialogService::instance().showMessage(QStringLiteral("Not found ") + tool);
        return;
    }
    // Started directly with the table as its one argument: no shell reads the path. The start
    // does not wait for the tool, so the wait window only flashes.
    WaitStatus wait;
    const bool started = ProcessLauncher::instance().startDetached(tool, {tablePath()});
    // The wait window closes as soon as startDetached returns, whether or not the start worked.
    wait.release();
    if (!started)
        DialogService::instance().showError(QStringLiteral("Cannot start ") + tool);
}
