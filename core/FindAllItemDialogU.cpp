/*
 * Builds a frameless pop-up of a search edit, a one-column grid bound to the logic's row set, and
 * a hidden status label. Each keystroke restarts a repeating 200 ms timer whose handler runs
 * FindAllItemLogic::search once the trimmed text changes. The edit's event filter moves the
 * current row with Up/Down and commits with Enter; grid activation commits too. choose copies the
 * current name into ResultText and the anchor control and accepts. showEvent places the pop-up
 * over the anchor before loading any preset text.
 */
#include "core/FindAllItemDialogU.h"

#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TFindAllItemDialog::TFindAllItemDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("TFindAllItemDialog { background: #ffffcc; border: 1px solid #808080; }"));
    resize(320, 240);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setFrame(false);
    column->addWidget(SearchEdit);
    DBGrid = new DataGrid;
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setDataSet(&m_logic.rows());
    DBGrid->setColumns({{QStringLiteral("name"), QStringLiteral("ชื่อ")}});
    DBGrid->horizontalHeader()->hide();
    column->addWidget(DBGrid, 1);
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // wraps, never widens the dialog
    StatusLabel->hide();
    column->addWidget(StatusLabel);

    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setInterval(200);
    connect(SearchTimer, &QTimer::timeout, this, &TFindAllItemDialog::SearchTimerTimer);
    // QTimer::start restarts a running timer, so a search waits until typing pauses for 200 ms.
    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchTimer->start(); });
    connect(DBGrid, &DataGrid::rowActivated, this, [this] { choose(false); });
    connect(&m_logic.rows(), &ClientDataSet::currentChanged, this, [this](int row) {
        // The tooltip is set 50 ms later and only if the row set is still open and non-empty,
        // since a search may have closed it in between.
        QTimer::singleShot(50, this, [this, row] {
            if (row >= 0 && m_logic.rows().active() && !m_logic.rows().isEmpty())
                DBGrid->setToolTip(m_logic.rows().value(QStringLiteral("name")).toString());
        });
    });
    SearchEdit->installEventFilter(this);
    DBGrid->installEventFilter(this);
}

void TFindAllItemDialog::SearchTimerTimer()
{
    const QString text = SearchEdit->text();
    // Text containing "xxx" anywhere cancels the finder; the repeating timer is stopped first.
    if (text.contains(QStringLiteral("xxx"))) {
        SearchTimer->stop();
        reject();
        return;
    }
    if (text.isEmpty()) {
        m_logic.rows().close();
        SearchEdit->setFocus();
        return;
    }
    const QString trimmed = text.trimmed();
    // Trimming makes "abc " and "abc" the same search, and while the text is unchanged the
    // repeating timer's ticks end here.
    if (trimmed == m_lastSearched) return;
    if (!m_searched && trimmed.isEmpty()) return;  // blanks alone do not start a search
    SearchTimer->stop();
    m_searched = true;
    setUpdatesEnabled(false);
    // Copied at every search, so a RowCount set after construction is used.
    m_logic.RowCount = RowCount;
    const bool found = m_logic.search(trimmed);
    StatusLabel->setText(found ? QString() : QStringLiteral("ค้นหาไม่สำเร็จ: ") + m_logic.lastError);
    StatusLabel->setVisible(!found);
    DBGrid->setEnabled(!m_logic.rows().isEmpty());
    fitColumn();
    SearchEdit->setFocus();
    SearchEdit->end(false);
    m_lastSearched = trimmed;
    setUpdatesEnabled(true);
    SearchTimer->start();
}

// `trimmed` is true from Enter and false from grid activation. Nothing happens without an open,
// non-empty row set; a null anchor, a non-editable combo box or another kind of control gets
// nothing written, only ResultText.
void TFindAllItemDialog::choose(bool trimmed)
{
    ClientDataSet& ds = m_logic.rows();
    if (!ds.active() || ds.isEmpty()) return;
    QString name = ds.value(QStringLiteral("name")).toString();
    if (trimmed) name = name.trimmed();
    ResultText = name;
    if (auto* edit = qobject_cast<QLineEdit*>(Anchor.data()))
        edit->setText(name);
    else if (auto* combo = qobject_cast<QComboBox*>(Anchor.data()); combo && combo->isEditable())
        combo->setEditText(name);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(Anchor.data()))
        plain->setPlainText(name);
    else if (auto* rich = qobject_cast<QTextEdit*>(Anchor.data()))
        rich->setPlainText(name);
    accept();
}

bool TFindAllItemDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Typing goes on at the end rather than replacing a selection.
        if (SearchEdit->hasSelectedText() && !typed.isEmpty() && typed[0].isPrint()) SearchEdit->end(false);
        // A single double quote, single quote or backslash is inserted as a space and the key
        // consumed, so none of them reaches the search text.
        if (typed.size() == 1 && (typed[0] == u'"' || typed[0] == u'\'' || typed[0] == u'\\')) {
            SearchEdit->insert(QStringLiteral(" "));
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(true);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up/Down move the row set's current row while focus stays in the edit; the key is
            // consumed.
            if (m_logic.rows().active()) {
                if (key->key() == Qt::Key_Up)
                    m_logic.rows().prior();
                else
                    m_logic.rows().next();
            }
            SearchEdit->end(false);
            return true;
        default:
            break;
        }
    }
    if (watched == DBGrid && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFindAllItemDialog::place()
{
    if (!Anchor) return;
    SearchEdit->setFont(Anchor->font());
    SearchEdit->setFixedHeight(Anchor->height());
    const int w = FormWidth > 0 ? FormWidth : Anchor->width() + 1;
    resize(w, height());
    QPoint at = Anchor->mapToGlobal(QPoint(0, 0));
    if (const QScreen* screen = Anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: an anchor at y 900 and 24 high, a pop-up 240 high, a screen bottom at 1000: 900
        // + 240 passes 1000, so y becomes 924 - 240 = 684 and the pop-up ends at the anchor's
        // bottom edge. Past the right edge it is shifted left by its own width, and x is clamped
        // at 0.
        if (at.y() + height() > area.bottom()) at.setY(Anchor->mapToGlobal(QPoint(0, Anchor->height())).y() - height());
        if (at.x() + width() > area.right()) at.setX(at.x() - width());
    }
    move(std::max(at.x(), 0), at.y());
}

void TFindAllItemDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place();
    // Setting the text also starts the timer through textChanged; a non-blank preset is searched
    // at once instead of waiting for it.
    SearchEdit->setText(PresetText);
    SearchEdit->setFocus();
    SearchEdit->end(false);
    if (!PresetText.trimmed().isEmpty()) SearchTimerTimer();
}

void TFindAllItemDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitColumn();
}

void TFindAllItemDialog::fitColumn()
{
    // With one column and no header, the column is stretched to the viewport after each search and
    // resize.
    if (DBGrid->model() && DBGrid->model()->columnCount() > 0) DBGrid->setColumnWidth(0, DBGrid->viewport()->width());
}
