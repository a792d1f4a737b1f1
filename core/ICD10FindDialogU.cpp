/*
 * Builds the borderless ICD-10 look-up window around an ICD10FindLogic whose row set the grid
 * shows, so each search the logic runs appears in the grid directly. Typing restarts a 200 ms
 * timer; its tick stops it and hands the trimmed text to the logic unless that text was the last
 * one searched. Option boxes first push their state into the logic through syncOptions. A change
 * of current row drives the parent-name label and the coloured marker. Options are read from form
 * storage on construction and written back on destruction, and eventFilter routes Enter, Escape
 * and the arrow keys from the search box.
 */
#include "core/ICD10FindDialogU.h"

#include "core/FormStorage.h"
#include "core/RoundedPanel.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace {
// The settings group every option key is stored under; the constructor and the destructor both
// build their keys from it.
const QString kGroup = QStringLiteral("ICD10FindDialogx/");
}  // namespace

TICD10FindDialog::TICD10FindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find ICD10"));
    // Without a title bar, the window is dragged by its body through mousePressEvent and
    // mouseMoveEvent, and RoundedPanel draws its outline.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(620, 400);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    RowBuilder rows(grid);
    SearChEdit = rows.add(new QLineEdit, QStringLiteral("SearChEdit"), QStringLiteral("ค้นหา"));
    auto* options = new QWidget;
    auto* o = new QHBoxLayout(options);
    o->setContentsMargins(0, 0, 0, 0);
    FindAllWordCheck = new QCheckBox(QStringLiteral("Find all word"));
    CompatCheck = new QCheckBox(QStringLiteral("Check compat"));
    cxRadioButton1 = new QRadioButton(QStringLiteral("ICD10"));
    cxRadioButton2 = new QRadioButton(QStringLiteral("ICD10TM"));
    Digit3CheckBox = new QCheckBox(QStringLiteral("ใช้รหัส 3 หลัก"));
    FindAllWordCheck->setObjectName(QStringLiteral("FindAllWordCheck"));
    CompatCheck->setObjectName(QStringLiteral("CompatCheck"));
    cxRadioButton1->setObjectName(QStringLiteral("cxRadioButton1"));
    cxRadioButton2->setObjectName(QStringLiteral("cxRadioButton2"));
    Digit3CheckBox->setObjectName(QStringLiteral("Digit3CheckBox"));
    for (QWidget* w : {static_cast<QWidget*>(FindAllWordCheck), static_cast<QWidget*>(Digit3CheckBox),
                       static_cast<QWidget*>(CompatCheck), static_cast<QWidget*>(cxRadioButton1),
                       static_cast<QWidget*>(cxRadioButton2)})
        o->addWidget(w);
    o->addStretch(1);
    rows.add(options, QStringLiteral("OptionsPanel"));
    DBGrid = rows.addWide(new DataGrid, QStringLiteral("DBGrid"));
    // The grid is bound to the logic's own row set, so every search that fills or closes that set
    // changes the grid at once.
    DBGrid->setDataSet(&m_logic.rows());
    // Each column is field, heading and width; "code" is also the field that showParents and
    // AddKeywordMenuClick read from the current row.
    DBGrid->setColumns({{QStringLiteral("code"), QStringLiteral("ICD10"), 8},
                        {QStringLiteral("name"), QStringLiteral("ความหมาย"), 40},
                        {QStringLiteral("tname"), QStringLiteral("ชื่อไทย"), 30}});
    auto* parents = new QWidget;
    auto* p = new QHBoxLayout(parents);
    p->setContentsMargins(0, 0, 0, 0);
    MarkerLabel = new QLabel;
    MarkerLabel->setObjectName(QStringLiteral("MarkerLabel"));
    MarkerLabel->setFixedSize(14, 14);
    ParentLabel = new QLabel(QStringLiteral("N/A"));
    ParentLabel->setObjectName(QStringLiteral("ParentLabel"));
    // Its text (the parent codes, a failed search) wraps within the dialog, never widens it.
    ParentLabel->setWordWrap(true);
    ParentLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    p->addWidget(MarkerLabel);
    p->addWidget(ParentLabel, 1);
    rows.addWide(parents, QStringLiteral("ParentPanel"), 0);
    const QList<QPushButton*> b = rows.addButtons({{QStringLiteral("OKButton"), QStringLiteral("ตกลง")},
                                                   {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    OKButton = b[0];
    CancelButton = b[1];
    // With autoDefault off, neither button becomes the default when it has focus; Enter in the
    // search box is handled by eventFilter instead.
    for (QPushButton* button : b) button->setAutoDefault(false);
    setMarker(false);

    auto* addKeyword = new QAction(QStringLiteral("เพิ่มคำช่วยค้นหา"), DBGrid);
    addKeyword->setObjectName(QStringLiteral("AddKeywordMenu"));
    // The grid's context menu lists its actions, so right-clicking a row offers the keyword entry.
    DBGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid->addAction(addKeyword);
    connect(addKeyword, &QAction::triggered, this, &TICD10FindDialog::AddKeywordMenuClick);

    const std::unique_ptr<QSettings> store = FormStorage();
    FindAllWordCheck->setChecked(store->value(kGroup + QStringLiteral("FindAllWordCheck"), true).toBool());
    CompatCheck->setChecked(store->value(kGroup + QStringLiteral("CompatCheck"), false).toBool());
    // The radio pair is restored from the second button's value alone, with the first set to the
    // opposite, so exactly one of them is checked.
    cxRadioButton2->setChecked(store->value(kGroup + QStringLiteral("cxRadioButton2"), false).toBool());
    cxRadioButton1->setChecked(!cxRadioButton2->isChecked());
    // The 3-character filter starts on at every opening; its state is not read from storage.
    Digit3CheckBox->setChecked(true);
    // Copies the restored choices into the logic before any search runs.
    syncOptions();

    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setInterval(200);
    connect(SearchTimer, &QTimer::timeout, this, &TICD10FindDialog::SearchTimerTimer);
    connect(SearChEdit, &QLineEdit::textChanged, this, [this] { SearchTimer->start(); });
    // cxRadioButton2 needs no connection: the two radios are auto-exclusive within one panel, so
    // switching between them always toggles cxRadioButton1 as well.
    for (QAbstractButton* box :
         {static_cast<QAbstractButton*>(FindAllWordCheck), static_cast<QAbstractButton*>(CompatCheck),
          static_cast<QAbstractButton*>(cxRadioButton1), static_cast<QAbstractButton*>(Digit3CheckBox)})
        connect(box, &QAbstractButton::toggled, this, [this] {
            syncOptions();
            m_lastSearched = QStringLiteral("eeeee");  // the same text searches again
            SearchTimer->start();
        });
    // Keeps the parent label and the marker in step with whichever row the grid or the arrow keys
    // make current.
    connect(&m_logic.rows(), &ClientDataSet::currentChanged, this, [this] { showParents(); });
    connect(DBGrid, &DataGrid::rowActivated, this, [this] {
        // Activating a row accepts only when there is a row to pick; on an empty or closed set it
        // does nothing.
        if (m_logic.rows().active() && !m_logic.rows().isEmpty()) accept();
    });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Lets eventFilter see key presses in the search box before the line edit handles them.
    SearChEdit->installEventFilter(this);
}

TICD10FindDialog::~TICD10FindDialog()
{
    // Options are saved when the dialog object is destroyed, not each time it closes.
    const std::unique_ptr<QSettings> store = FormStorage();
    store->setValue(kGroup + QStringLiteral("FindAllWordCheck"), FindAllWordCheck->isChecked());
    store->setValue(kGroup + QStringLiteral("CompatCheck"), CompatCheck->isChecked());
    store->setValue(kGroup + QStringLiteral("cxRadioButton1"), cxRadioButton1->isChecked());
    store->setValue(kGroup + QStringLiteral("cxRadioButton2"), cxRadioButton2->isChecked());
}

// In sub-code mode an empty box still searches and lists the parent's sub-codes up to the row
// limit; the trimmed parent code becomes the prefix every matched code must begin with.
void TICD10FindDialog::setSubCodeMode(const QString& parentCode)
{
    m_logic.SearchMode = false;
    m_logic.ParentCode = parentCode.trimmed();
    setWindowTitle(QStringLiteral("Find ICD10 : ") + m_logic.ParentCode);
}

void TICD10FindDialog::syncOptions()
{
    m_logic.FindAllWord = FindAllWordCheck->isChecked();
    m_logic.Digit3 = Digit3CheckBox->isChecked();
    // Compatibility filtering applies only while CompatCheck is on; the radio pair then picks
    // which compatibility column must be "Y".
    m_logic.CompatMode = !CompatCheck->isChecked()     ? ICD10FindLogic::Compat::None
                         : cxRadioButton2->isChecked() ? ICD10FindLogic::Compat::ICD10TM
                                                       : ICD10FindLogic::Compat::ICD10;
}

void TICD10FindDialog::SearchTimerTimer()
{
    const QString text = SearChEdit->text().trimmed();
    // Nothing runs for a blank box in word-search mode, which has no statement, or for the exact
    // text searched last, so retyping the same text runs no query.
    if ((text.isEmpty() && m_logic.SearchMode) || text == m_lastSearched) {
        SearchTimer->stop();
        return;
    }
    // Stopped before the query, so no further tick starts a second search of the same text while
    // this one is running.
    SearchTimer->stop();
    {
        // The wait cursor is scoped to the query alone and is gone before the grid and label are
        // updated.
        BusyCursor busy;
        m_logic.search(text);
    }
    // A failed search leaves an empty grid, never the rows of an earlier text.
    DBGrid->setEnabled(!m_logic.rows().isEmpty());
    // On success the label keeps what showParents last wrote; on failure it shows the logic's
    // error after a prefix.
    ParentLabel->setText(m_logic.lastError.isEmpty() ? ParentLabel->text()
                                                     : QStringLiteral("ค้นหาไม่สำเร็จ: ") + m_logic.lastError);
    // Recorded even after a failure, so a failed text is not retried until the text or an option
    // changes.
    m_lastSearched = text;
}

void TICD10FindDialog::showParents()
{
    ClientDataSet& ds = m_logic.rows();
    if (!ds.active() || ds.isEmpty()) {
        ParentLabel->setText(QStringLiteral("N/A"));
        setMarker(false);
        return;
    }
    const QString code = ds.value(QStringLiteral("code")).toString().trimmed();
    try {
        // ParentText looks the names up in the database and may throw; the label then shows the
        // described error and the marker keeps its colour.
        ParentLabel->setText(ICD10FindLogic::ParentText(code));
        // Red only for a 3-character code such as "J45" that ICD10HasChildren reports as having
        // sub-codes; 4- and 5-character codes are always blue.
        setMarker(code.size() == 3 && ICD10HasChildren(code));
    } catch (const std::exception& e) {
        ParentLabel->setText(DialogService::describe(e).message);
    }
}

void TICD10FindDialog::setMarker(bool red)
{
    MarkerLabel->setProperty("hasChildren", red);
    // A 7 px radius on the 14 by 14 label draws the marker as a disc.
    MarkerLabel->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(red ? "#d01010" : "#1050d0"));
}

void TICD10FindDialog::AddKeywordMenuClick()
{
    ClientDataSet& ds = m_logic.rows();
    // There is no code to add a keyword for without a current row.
    if (!ds.active() || ds.isEmpty()) return;
    const QString code = ds.value(QStringLiteral("code")).toString().trimmed();
    const std::optional<QString> keyword = DialogService::instance().inputBox(QStringLiteral("Enter Keyword for ICD10"),
                                                                              QStringLiteral("Keyword for ") + code);
    // A cancelled input box gives no value and nothing is stored; a blank answer goes on to
    // AddKeyword, whose "Invalid Keyword" error is shown by the catch below.
    if (!keyword) return;
    try {
        const QString kwcode = ICD10FindLogic::AddKeyword(code, *keyword);
        // The confirmation ends with the new kwcode; the stored keyword is later found by typing
        // it with a trailing "." as statementFor reads it.
        DialogService::instance().showInfo(
            QStringLiteral("คำย่อของรหัส : ") + code +
            QStringLiteral(" ได้ถูกเพิ่มเข้าไปในฐานข้อมูลแล้ว คุณสามารถ ค้นหา รหัส ICD นี้ได้โดยใช้ คำ ") + keyword->trimmed() +
            QStringLiteral(" แล้วตามด้วยจุด (.)") + QStringLiteral("\r") + QStringLiteral("Note : KWCODE=") + kwcode);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

bool TICD10FindDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the search box are intercepted; every other event goes to QDialog's own
    // filter.
    if (watched == SearChEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            // Escape and Enter are consumed here, so the line edit never sees them; Enter accepts
            // whether or not a row is current.
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up and Down move the current row while focus stays in the box, and currentChanged
            // refreshes the label; end(false) then puts the caret at the end of the text without
            // selecting.
            if (m_logic.rows().active()) {
                if (key->key() == Qt::Key_Up)
                    m_logic.rows().prior();
                else
                    m_logic.rows().next();
            }
            SearChEdit->end(false);
            return true;
        case Qt::Key_Right:
            return true;  // the caret stays and so does the focus
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TICD10FindDialog::ShowModalAt(QWidget* anchor)
{
    m_anchor = anchor;
    if (anchor) {
        // The global position 2 px below the anchor's bottom-left corner.
        QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            // A dialog that would run past the bottom of the available area goes above the anchor
            // instead: an anchor top at y 700, height 24, dialog height 400 and area bottom 899
            // give 726 + 400 > 899, so y becomes 700 - 400 = 300.
            if (at.y() + height() > area.bottom()) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
            // Past the right edge, the dialog moves left by its own width.
            if (at.x() + width() > area.right()) at.setX(at.x() - width());
        }
        // Clamped at 0, so neither correction can leave a negative coordinate.
        move(QPoint(std::max(at.x(), 0), std::max(at.y(), 0)));
    }
    return exec();
}

void TICD10FindDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SearChEdit->setFocus();
    // Each showing resets the last searched text, so a reopened dialog searches its current text
    // again instead of skipping it as already done.
    m_lastSearched = QStringLiteral("eeeee");
    // In sub-code mode the first search runs at once, so the sub-codes appear as the window opens;
    // the timer tick that follows finds the same text and stops.
    if (!m_logic.SearchMode) SearchTimerTimer();
    SearchTimer->start();
}

void TICD10FindDialog::paintEvent(QPaintEvent*) { RoundedPanel::paint(this); }

void TICD10FindDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    RoundedPanel::clipToShape(this);
}

void TICD10FindDialog::mousePressEvent(QMouseEvent* event)
{
    // The press point relative to the frame's top-left corner; mouseMoveEvent keeps that offset,
    // so the window follows the pointer without jumping.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void TICD10FindDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The window moves only while the left button is held.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}
