/*
 * Shows the Thai traditional medicine queue window and opens a visit's entry dialog. The
 * constructor builds the widgets, fills the specialty and room boxes and preselects specialty
 * "11". The reload signals are connected only at the end of the constructor, and loadQueue() does
 * nothing until the first showEvent sets m_ready. openVisit() takes the visit lock through
 * TTMEntryLogic, marks an entry as open while the modal TTtmEntryForm runs, and reloads
 * afterwards. Printable keys typed in the grid are sent to the HN box, which loadQueue() uses to
 * choose the current row.
 */
#include "registers/TTMEntryU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/TtmEntryFormU.h"
#include "reporting/ReportDialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

TTTMEntrUForm::TTTMEntrUForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("TTMEntrUForm"));
    setCaption(QStringLiteral("บันทึกแพทย์แผนไทย"));
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("OPD"));
    (new QGridLayout(this))->addWidget(tabs);
    RowBuilder rows(new QGridLayout(page));
    DateEdit = rows.add(ReportDateEdit(QStringLiteral("DateEdit"), nullptr), QStringLiteral("DateEdit"),
                        QStringLiteral("วันที่"));
    SpcltyCombo = rows.add(new QComboBox, QStringLiteral("SpcltyCombo"), QStringLiteral("แผนก"));
    RoomCombo = rows.add(new QComboBox, QStringLiteral("RoomCombo"), QStringLiteral("ห้องตรวจ"));
    NotExaminedCheck =
        rows.add(new QCheckBox(QStringLiteral("แสดงเฉพาะผู้ป่วยที่ยังไม่ตรวจ")), QStringLiteral("NotExaminedCheck"));
    HNEdit = rows.add(new QLineEdit, QStringLiteral("HNEdit"), QStringLiteral("HN"));
    HNEdit->setMaxLength(HNDigit);
    RxFormEdit = rows.add(new QLineEdit, QStringLiteral("RxFormEdit"), QStringLiteral("แบบฟอร์มใบสั่งยา"));
    ShowPictureCheck = rows.add(new QCheckBox(QStringLiteral("แสดงรูปผู้ป่วย")), QStringLiteral("ShowPictureCheck"));
    PictureBox = rows.add(new QLabel, QStringLiteral("PictureBox"));
    PictureBox->setFixedSize(120, 150);
    PictureBox->setFrameShape(QFrame::Box);
    PictureBox->hide();
    QueueGrid = rows.addWide(new DataGrid, QStringLiteral("QueueGrid"));
    StatusLabel = rows.add(new QLabel, QStringLiteral("StatusLabel"));

    // Adds a row-number column ahead of the data columns. Such a column has no field, which is why
    // the header handler checks for a negative field index.
    QueueGrid->dataModel()->setRowNumberColumn(true);
    QueueGrid->setColumns({{"oqueue", "Queue", 5},
                           {"vsttime", "เวลา", 8},
                           {"department_name", "ห้องตรวจ", 16},
                           {"dn", "DN", 10},
                           {"hn", "HN", 9},
                           {"ptname", "ชื่อผู้ป่วย", 24},
                           {"dt_list", "การรักษา", 16},
                           {"icdname", "ผลการวินิจฉัยหลัก", 20},
                           {"pttype_name", "สิทธิการรักษา", 14},
                           {"ovstname", "สถานภาพ", 20},
                           {"rcpno_list", "Fi", 6},
                           {"rx_vn", "Rx", 4},
                           {"vn", "vn", 13},
                           {"spclty", "spclty", 4},
                           {"pttype", "pttype", 4},
                           {"vstdate", "vstdate", 10, Qt::AlignLeft | Qt::AlignVCenter, false}});
    // The grid shows the logic's queue dataset itself, so every load and locate shows in the grid.
    QueueGrid->setDataSet(&m_logic.queue());
    QueueGrid->installEventFilter(this);
    connect(QueueGrid, &DataGrid::rowActivated, this, &TTTMEntrUForm::openVisit);
    // Clicking a header sorts the queue by that column's field. A column without a field, which
    // gives a negative index, leaves the order as it is.
    connect(QueueGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int field = QueueGrid->dataModel()->fieldOfColumn(column);
        if (field >= 0) m_logic.queue().setIndexFieldNames(m_logic.queue().fields().at(field).name);
    });
    connect(ShowPictureCheck, &QCheckBox::toggled, PictureBox, &QWidget::setVisible);

    FormCreateHook(this);
    // The date is set before the dateChanged connection below exists, so it starts no load.
    DateEdit->setDate(Clock::instance().today());
    // A failing lookup shows the error but the window still opens. With an empty specialty box,
    // showEvent starts no load.
    try {
        SpcltyCombo->addItems(m_logic.specialtyItems());
        RoomCombo->addItems(m_logic.roomItems());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Preselects the first specialty whose text starts with "11:". If there is none, the box keeps
    // its first item, "00: ALL".
    const int eleven = SpcltyCombo->findText(QStringLiteral("11:"), Qt::MatchStartsWith);
    if (eleven >= 0) SpcltyCombo->setCurrentIndex(eleven);

    connect(DateEdit, &QDateEdit::dateChanged, this, &TTTMEntrUForm::loadQueue);
    connect(SpcltyCombo, &QComboBox::currentTextChanged, this, &TTTMEntrUForm::loadQueue);
    connect(RoomCombo, &QComboBox::currentTextChanged, this, &TTTMEntrUForm::loadQueue);
    connect(NotExaminedCheck, &QCheckBox::toggled, this, &TTTMEntrUForm::loadQueue);
}

void TTTMEntrUForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Only the first show sets defaults and loads. Later shows keep the current filter and rows.
    if (m_ready) return;
    m_ready = true;
    if (RxFormEdit->text().isEmpty()) RxFormEdit->setText(QStringLiteral("FORM-Doctor-RxORDER"));
    // From here on the date edit's signal is live, so a date that differs from the constructor's
    // starts a load of its own.
    DateEdit->setDate(Clock::instance().today());
    if (SpcltyCombo->count() > 0) loadQueue();
}

void TTTMEntrUForm::loadQueue()
{
    // Skips loads that the constructor's box changes would start before the window is first shown.
    if (!m_ready) return;
    BusyCursor busy;
    try {
        // False means another load or an open entry is in progress. The grid and status line then
        // keep their previous contents.
        if (!m_logic.load({DateEdit->date(), SpcltyCombo->currentText(), RoomCombo->currentText(),
                           NotExaminedCheck->isChecked()}))
            return;
    } catch (const std::exception& e) {
        // Restores the normal cursor before the modal error dialog appears.
        busy.release();
        DialogService::instance().showException(e);
        return;
    }
    ClientDataSet& q = m_logic.queue();
    StatusLabel->setText(QStringLiteral("แสดง ") + QString::number(q.recordCount()) + QStringLiteral(" รายการ"));
    if (q.isEmpty()) return;
    const QString hn = HNEdit->text().trimmed();
    // Moves to the row of the HN typed in the HN box. If the box is empty or the HN is not found,
    // it moves to the first row.
    if (hn.isEmpty() || !q.locate("hn", hn)) q.first();
    QueueGrid->setFocus();
}

void TTTMEntrUForm::openVisit()
{
    ClientDataSet& q = m_logic.queue();
    if (q.isEmpty()) return;
    const QString vn = q.value("vn").toString();
    const QString hn = q.value("hn").toString();
    try {
        // A value is the name of the workstation that holds the lock, so the visit is not opened.
        if (const auto holder = m_logic.takeVisit(vn)) {
            DialogService::instance().showWarning(QStringLiteral("Visit number is being lock !!!\rBy ") + *holder);
            return;
        }
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    const QString chronic = ChronicClinicMessageText(hn);  // as the main window shows it
    if (!chronic.isEmpty()) DialogService::instance().showMessage(chronic);
    // Stops every queue from reloading while the modal entry runs.
    TTMEntryLogic::setEntryOpen(true);
    {
        // Scoped so the entry dialog is destroyed before the busy flag is cleared and the queue
        // reloads.
        TTtmEntryForm entry(this);
        entry.setVN(vn);
        entry.exec();
    }
    TTMEntryLogic::setEntryOpen(false);
    loadQueue();
}

bool TTTMEntrUForm::eventFilter(QObject* watched, QEvent* event)
{
    // Typing in the queue goes to the HN box: the character, then six blanks to type over.
    if (watched == QueueGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Spaces and non-printable keys such as Enter and the arrows are not matched, so they
        // still reach the grid for activation and navigation.
        if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            HNEdit->setFocus();
            // Example: typing "4" gives "4" followed by six spaces, with the cursor after the "4".
            // A text longer than HNDigit is cut to HNDigit characters by the edit's maximum
            // length.
            HNEdit->setText(text + QString(6, QLatin1Char(' ')));
            HNEdit->setCursorPosition(1);
            // Consumes the key so the grid does not also act on it.
            return true;
        }
    }
    return FormBase::eventFilter(watched, event);
}
