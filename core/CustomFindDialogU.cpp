/*
 * Builds the balloon look-up on the shared finder base. It takes over the base's edit, grid and
 * buttons, adds the "Special Search" box and a hidden status line, and binds the grid to the rows
 * of its CustomFindLogic. The overridden search() runs the logic on each text change. On success
 * it rebuilds the columns; on failure it shows the error inside the balloon. Toggling the check
 * box flips the logic's `contains` flag and searches again. ShowModalAt sticks the balloon to its
 * anchor before exec. Key rewriting in the edit and dragging by the body are handled here too.
 */
#include "core/CustomFindDialogU.h"

#include "core/KevraDMUHelpers.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QColor kGrid(0xFF, 0xFF, 0xE3);
const QColor kGridFixed(0xFE, 0xE3, 0x94);
}  // namespace

// Both bases are built on this same dialog, so the balloon shape and the finder behaviour apply to
// one window.
TCustomFindDialog::TCustomFindDialog(QWidget* parent) : FinderDialogBase(parent), TBalloonPopup(this)
{
    setWindowTitle(QStringLiteral(":: Kevra 2004 ::"));
    resize(441, 321);
    SearChEdit = searchEdit();
    DBGrid = grid();
    Office97Button1 = okButton();
    Office97Button2 = cancelButton();
    SearChEdit->setObjectName(QStringLiteral("SearChEdit"));
    SearChEdit->setFrame(false);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    Office97Button1->setObjectName(QStringLiteral("Office97Button1"));
    Office97Button2->setObjectName(QStringLiteral("Office97Button2"));
    DBGrid->setDataSet(&m_logic.rows());
    DBGrid->setStyleSheet(QStringLiteral("QTableView { background: %1; } QHeaderView::section { background: %2; }")
                              .arg(kGrid.name(), kGridFixed.name()));

    auto* grid = static_cast<QGridLayout*>(layout());
    // The extra bottom margin keeps the contents clear of the BalloonTailHeight strip.
    grid->setContentsMargins(8, 8, 8, 8 + BalloonTailHeight);
    // The check box sits on the buttons' row, at its left.
    CheckBox1 = new QCheckBox(QStringLiteral("Special Search"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    // The base's last layout item is taken as the buttons' row. When it is not a horizontal
    // layout, the check box stays out of the layout.
    if (auto* row = qobject_cast<QHBoxLayout*>(grid->itemAt(grid->count() - 1)->layout()))
        row->insertWidget(0, CheckBox1);
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setStyleSheet(QStringLiteral("color: #a00000;"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // wraps, never widens the dialog
    StatusLabel->hide();
    // The status line goes on a new row below everything and spans both columns.
    grid->addWidget(StatusLabel, grid->rowCount(), 0, 1, 2);
    // The search re-runs with the current text, so the grid matches the new mode at once.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        m_logic.contains = on;
        search(SearChEdit->text());
    });
    // The tooltip shows the current row's name. It is cleared when there is no current row (row
    // -1) or no "name" field.
    connect(&m_logic.rows(), &ClientDataSet::currentChanged, this, [this](int row) {
        ClientDataSet& ds = m_logic.rows();
        DBGrid->setToolTip(row >= 0 && ds.fieldIndex(QStringLiteral("name")) >= 0
                               ? ds.value(QStringLiteral("name")).toString()
                               : QString());
    });
    connect(DBGrid, &QAbstractItemView::clicked, this, [this] { SearChEdit->setFocus(); });
    // A double click on an empty grid does not choose.
    disconnect(DBGrid, &DataGrid::rowActivated, this, &QDialog::accept);
    // This replaces the base's direct accept. It accepts only when the rows are open and hold at
    // least one row.
    connect(DBGrid, &DataGrid::rowActivated, this, [this] {
        if (m_logic.rows().active() && !m_logic.rows().isEmpty()) accept();
    });
}

TCustomFindDialog::~TCustomFindDialog() { SwitchKeyboard(QString()); }

void TCustomFindDialog::search(const QString& text)
{
    const bool ok = m_logic.search(text);
    ClientDataSet& ds = m_logic.rows();
    // Columns are rebuilt only after a successful search, from ColumnList or the CODE/NAME
    // defaults. After a failure the logic has closed the rows.
    if (ok) DBGrid->setColumns(CustomFindLogic::Columns(ColumnList, ds.fields()));
    // The grid is disabled after a failure or an empty result.
    DBGrid->setEnabled(ok && !ds.isEmpty());
    // One line in the balloon instead of an error box at every keystroke.
    StatusLabel->setText(ok ? QString() : QStringLiteral("ค้นหาไม่สำเร็จ: ") + m_logic.lastError());
    StatusLabel->setVisible(!ok);
}

bool TCustomFindDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the search edit are filtered. Every other event, including Up, Down and
    // Enter, goes to the base.
    if (watched == SearChEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        const QString typed = key->text();
        // Only keys that type exactly one character are checked. Keys with no text pass through
        // unchanged.
        if (typed.size() == 1) {
            const QChar c = typed[0];
            if (c == u'"' || c == u'\'' || c == u'\\') {
                SearChEdit->insert(QStringLiteral(" "));
                return true;
            }
            // Only an empty edit turns the Thai four into "%". Typed later, it stays as typed.
            // Pattern keeps that "%" as a wildcard.
            if (c == QChar(0x0E54) && SearChEdit->text().isEmpty()) {  // Thai digit four
                SearChEdit->insert(QStringLiteral("%"));
                return true;
            }
        }
    }
    return FinderDialogBase::eventFilter(watched, event);
}

int TCustomFindDialog::ShowModalAt(QWidget* anchor)
{
    // The anchor is held in a QPointer, so Anchor() returns null once that widget is destroyed.
    m_anchor = anchor;
    setStickTo(anchor);
    return exec();
}

void TCustomFindDialog::showEvent(QShowEvent* event)
{
    FinderDialogBase::showEvent(event);
    // Focus is set after the base's show, so typing goes straight to the search edit.
    SearChEdit->setFocus();
}

void TCustomFindDialog::mousePressEvent(QMouseEvent* event)
{
    // Stores the press point relative to the frame's corner. A press at (500,300) with the frame
    // at (400,250) stores (100,50). A later move to (520,310) then places the frame at (420,260).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    FinderDialogBase::mousePressEvent(event);
}

void TCustomFindDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The dialog moves only while the left button is held.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    FinderDialogBase::mouseMoveEvent(event);
}
