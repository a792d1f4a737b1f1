/*
 * Wraps PatientSearchLogic in a frameless pop-up dialog. The two edits start searches that fill
 * SimpleSearchQuery, which the result grid shows, and the history page loads the current row's
 * visits and admissions into their own data sets. One event filter on the whole application
 * handles the keys of the edits and the grid and resets an idle counter. CloseTimer raises that
 * counter every second until the dialog rejects itself. runSearch lets only one search run at a
 * time: a change typed while a search pumps events is run after it, and the latest edit decides
 * the list.
 */
#include "core/PatientSearchU.h"

#include "core/FormStorage.h"
#include "core/RoundedPanel.h"
#include "core/KevraDMUHelpers.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>

namespace {


// The HN column in red for a patient who is in a ward now.
class AdmittedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the HN ("code") column is recoloured, and only when the same row's "admit" field reads
    // exactly "Y". Other columns keep the default style, as does any cell whose model is not a
    // DataSetModel.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const DataSetModel*>(index.model());
        ClientDataSet* ds = model ? model->dataSet() : nullptr;
        // Compares data-set field indexes, not view column indexes, because the grid puts a
        // row-number column in front and the two numberings differ.
        if (!ds || model->fieldOfColumn(index.column()) != ds->fieldIndex(QStringLiteral("code"))) return;
        const int admit = ds->fieldIndex(QStringLiteral("admit"));
        if (admit >= 0 && ds->valueAt(index.row(), admit).toString() == QLatin1String("Y"))
            option->palette.setColor(QPalette::Text, Qt::red);
    }
};

// Each entry is field name, title and width; the "admit" entry has no title and zero width.
QList<ColumnSpec> resultColumns()
{
    return {{QStringLiteral("code"), QStringLiteral("HN"), 9},
            {QStringLiteral("ptname"), QStringLiteral("ชื่อ - นามสกุล"), 28},
            {QStringLiteral("fathername"), QStringLiteral("บิดา"), 18},
            {QStringLiteral("mathername"), QStringLiteral("มารดา"), 18},
            {QStringLiteral("admit"), QString(), 0, Qt::AlignLeft | Qt::AlignVCenter, false}};
}

}  // namespace

TPatientSearchForm::TPatientSearchForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ค้นหาผู้ป่วย OPD"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(700, 460);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 12);
    Pages = new QStackedWidget;
    Pages->setObjectName(QStringLiteral("Pages"));
    outer->addWidget(Pages);
    auto* searchPage = new QWidget;
    auto* historyPage = new QWidget;
    buildSearchPage(searchPage);
    buildHistoryPage(historyPage);
    Pages->addWidget(searchPage);
    Pages->addWidget(historyPage);

    // Setting the value emits valueChanged, which is connected in buildSearchPage to
    // m_logic.setLimit. This is how a stored row limit reaches the search; 100 is used when
    // nothing is stored. The pages must already be built, since LimitEdit is created there.
    LimitEdit->setValue(FormStorage()->value(QStringLiteral("PatientSearchForm/LimitEdit"), 100).toInt());
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    // Each one-second tick is one idle second for CloseTimerTimer; the timer is only started in
    // showEvent.
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, &TPatientSearchForm::CloseTimerTimer);
    // One filter on the application sees the keys of the edits and the grid and every input
    // over the window (which resets the idle counter).
    qApp->installEventFilter(this);
    // Paired with the call in the destructor, which passes an empty name.
    SwitchKeyboard(QStringLiteral("THAI"));
}

TPatientSearchForm::~TPatientSearchForm()
{
    // The filter is removed first, so that no application event reaches the dialog while its
    // members are torn down.
    qApp->removeEventFilter(this);
    // Saved under the same key the constructor reads, so the next dialog starts with this limit.
    FormStorage()->setValue(QStringLiteral("PatientSearchForm/LimitEdit"), LimitEdit->value());
    SwitchKeyboard(QString());
}

void TPatientSearchForm::buildSearchPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    RowBuilder rows(grid);
    // Each of the two edits starts a search on every text change, through the textChanged
    // connections further down.
    SimpleSearChEdit = rows.add(new QLineEdit, QStringLiteral("SimpleSearChEdit"), QStringLiteral("ค้นหา (ชื่อ - HN)"));
    SimpleSearchHnEdit = rows.add(new QLineEdit, QStringLiteral("SimpleSearchHnEdit"), QStringLiteral("ค้นหาตามที่อยู่"));
    auto* options = new QWidget;
    auto* optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(0, 0, 0, 0);
    ShowAddressCheckBox = new QCheckBox(QStringLiteral("แสดงที่อยู่"));
    ShowAddressCheckBox->setObjectName(QStringLiteral("ShowAddressCheckBox"));
    LimitEdit = new QSpinBox;
    LimitEdit->setObjectName(QStringLiteral("LimitEdit"));
    // The same range that setLimit clamps to, so the spin box and the logic agree.
    LimitEdit->setRange(1, 10000);
    optionRow->addWidget(ShowAddressCheckBox);
    optionRow->addStretch(1);
    optionRow->addWidget(new QLabel(QStringLiteral("จำนวนแถว")));
    optionRow->addWidget(LimitEdit);
    rows.add(options, QStringLiteral("OptionsPanel"));
    SimpleSearchGrid = rows.addWide(new DataGrid, QStringLiteral("SimpleSearchGrid"));
    // The grid reads the logic's own data set, so every search or row move in m_logic shows at
    // once.
    SimpleSearchGrid->setDataSet(&m_logic.SimpleSearchQuery);
    SimpleSearchGrid->dataModel()->setRowNumberColumn(true);
    SimpleSearchGrid->setColumns(resultColumns());
    SimpleSearchGrid->setItemDelegate(new AdmittedDelegate(SimpleSearchGrid));
    StatusLabel = rows.addWide(new QLabel, QStringLiteral("StatusLabel"), 0);
    CIDLabel = rows.addWide(new QLabel, QStringLiteral("CIDLabel"), 0);
    // A status text (an address, a failed search) wraps within the dialog: it never widens it.
    for (QLabel* line : {StatusLabel, CIDLabel}) {
        line->setWordWrap(true);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    const QList<QPushButton*> b = rows.addButtons({{QStringLiteral("HistoryButton"), QStringLiteral("ประวัติการรักษา")},
                                                   {QStringLiteral("OKButton"), QStringLiteral("ตกลง")},
                                                   {QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก")}});
    HistoryButton = b[0];
    OKButton = b[1];
    CancelButton = b[2];
    // Keeps every button from becoming the dialog's default. Return in an edit is therefore
    // handled only by the event filter, which accepts.
    for (QPushButton* button : b) button->setAutoDefault(false);

    connect(SimpleSearChEdit, &QLineEdit::textChanged, this, [this] { SimpleSearChEditChange(); });
    connect(SimpleSearchHnEdit, &QLineEdit::textChanged, this, [this] { SimpleSearchHnEditChange(); });
    connect(LimitEdit, &QSpinBox::valueChanged, this, [this](int v) { m_logic.setLimit(v); });
    // Any move of the current row counts as activity. With the address box ticked, the status line
    // shows the address of the new row's HN; row -1 (no row) leaves the old text in place.
    connect(&m_logic.SimpleSearchQuery, &ClientDataSet::currentChanged, this, [this](int row) {
        m_idle = 0;
        if (row >= 0 && ShowAddressCheckBox->isChecked()) StatusLabel->setText(GetPatientAddress(m_logic.currentHN()));
    });
    // Accepts only when the list holds rows, so activating an empty grid does nothing.
    connect(SimpleSearchGrid, &DataGrid::rowActivated, this, &TPatientSearchForm::acceptIfRows);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // showHistoryTab(0) is called directly because setCurrentIndex(0) emits currentChanged only
    // when the tab actually changes. If the admissions tab was left open last time, that signal
    // fires as well.
    connect(HistoryButton, &QPushButton::clicked, this, [this] {
        Pages->setCurrentIndex(1);
        HistoryTabs->setCurrentIndex(0);
        showHistoryTab(0);
    });
}

void TPatientSearchForm::buildHistoryPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    RowBuilder rows(grid);
    HistoryTabs = rows.addWide(new QTabWidget, QStringLiteral("HistoryTabs"));
    auto* visits = new QWidget;
    RowBuilder v(new QGridLayout(visits));
    PtLabel1 = v.addWide(new QLabel, QStringLiteral("PtLabel1"), 0);
    VisitGrid = v.addWide(new DataGrid, QStringLiteral("VisitGrid"));
    VisitGrid->setDataSet(&m_logic.VisitCDS);
    VisitGrid->setColumns({{QStringLiteral("vstdate"), QStringLiteral("วันที่"), 12},
                           {QStringLiteral("vsttime"), QStringLiteral("เวลา"), 9},
                           {QStringLiteral("doctorname"), QStringLiteral("แพทย์"), 24},
                           {QStringLiteral("spclty_name"), QStringLiteral("แผนก"), 16}});
    auto* admits = new QWidget;
    RowBuilder a(new QGridLayout(admits));
    PtLabel2 = a.addWide(new QLabel, QStringLiteral("PtLabel2"), 0);
    IptAdmGrid = a.addWide(new DataGrid, QStringLiteral("IptAdmGrid"));
    IptAdmGrid->setDataSet(&m_logic.IptAdmCDS);
    IptAdmGrid->setColumns({{QStringLiteral("an"), QStringLiteral("AN"), 10},
                            {QStringLiteral("regdate"), QStringLiteral("วันที่ Admit"), 12},
                            {QStringLiteral("regtime"), QStringLiteral("เวลา"), 9},
                            {QStringLiteral("dchdate"), QStringLiteral("วันที่จำหน่าย"), 12},
                            {QStringLiteral("dchtime"), QStringLiteral("เวลา"), 9},
                            {QStringLiteral("doctorname"), QStringLiteral("แพทย์"), 22},
                            {QStringLiteral("ward"), QString(), 0, Qt::AlignLeft | Qt::AlignVCenter, false}});
    Label3 = a.addWide(new QLabel, QStringLiteral("Label3"), 0);
    DxLabel2 = a.addWide(new QLabel, QStringLiteral("DxLabel2"), 0);
    HistoryTabs->addTab(visits, QStringLiteral("ประวัติการมารักษา"));
    HistoryTabs->addTab(admits, QStringLiteral("ประวัติการ Admit"));
    BackButton = rows.addButtons({{QStringLiteral("BackButton"), QStringLiteral("ค้นหาผู้ป่วย")}}).value(0);
    connect(BackButton, &QPushButton::clicked, this, [this] {
        Pages->setCurrentIndex(0);
        SimpleSearChEdit->setFocus();
    });
    // Every tab switch reloads that tab's data for the HN that is current at that moment.
    connect(HistoryTabs, &QTabWidget::currentChanged, this, &TPatientSearchForm::showHistoryTab);
    // The ward and diagnosis lines follow the current admission row and are cleared when there is
    // none.
    connect(&m_logic.IptAdmCDS, &ClientDataSet::currentChanged, this, [this](int row) {
        Label3->setText(row >= 0 ? m_logic.admissionWardText() : QString());
        DxLabel2->setText(row >= 0 ? m_logic.admissionDxText() : QString());
    });
}

void TPatientSearchForm::CloseTimerTimer()
{
    // m_idle is reset by input, by searches and by row moves. After 60 ticks in a row without a
    // reset the dialog is rejected: a last key press just after tick 10 closes it at tick 70.
    if (++m_idle >= IdleSeconds) reject();
}

void TPatientSearchForm::SimpleSearChEditChange()
{
    // Only the name search clears the status line first; the address search overwrites it with
    // AddressStatus instead.
    StatusLabel->clear();
    runSearch(PendingSearch::Name);
}

void TPatientSearchForm::SimpleSearchHnEditChange() { runSearch(PendingSearch::Address); }

void TPatientSearchForm::runSearch(PendingSearch kind)
{
    // A search request also counts as activity for the idle close.
    m_idle = 0;
    // The data module pumps events before a request: a change arriving meanwhile is searched
    // once the running search has finished. Both searches fill the one list, so the edit
    // typed in last decides what it shows.
    m_pending = kind;
    // A nested call made while a search pumps events only records its kind and returns; the outer
    // loop runs it. Several changes during one search collapse into one run of the last kind, and
    // that edit's text is read when the run starts.
    if (m_searching) return;
    m_searching = true;
    while (m_pending != PendingSearch::None) {
        const PendingSearch next = m_pending;
        m_pending = PendingSearch::None;
        if (next == PendingSearch::Name) {
            const bool ok = m_logic.search(SimpleSearChEdit->text());
            StatusLabel->setText(ok ? QString() : QStringLiteral("ค้นหาไม่สำเร็จ: ") + m_logic.lastError);
        } else {
            const bool ok = m_logic.searchAddress(SimpleSearchHnEdit->text());
            StatusLabel->setText(ok ? m_logic.AddressStatus : QStringLiteral("ค้นหาไม่สำเร็จ: ") + m_logic.lastError);
        }
    }
    m_searching = false;
    // An empty result disables the grid, so it cannot take focus or activate a row when there is
    // nothing to choose.
    SimpleSearchGrid->setEnabled(!m_logic.SimpleSearchQuery.isEmpty());
}

void TPatientSearchForm::showPatientLines()
{
    const QString hn = m_logic.currentHN();
    // With no current row both lines keep their previous text.
    if (hn.isEmpty()) return;
    // Only std::exception is caught; anything else thrown by the look-ups propagates.
    try {
        StatusLabel->setText(PatientSearchLogic::AgeLine(hn));
        CIDLabel->setText(PatientSearchLogic::CIDLine(hn));
    } catch (const std::exception&) {
        // The age and card lines are a convenience; the search goes on without them.
    }
}

void TPatientSearchForm::showHistoryTab(int tab)
{
    const QString hn = m_logic.currentHN();
    // For an empty list the header ends after " ชื่อ ", the HN part is empty, and
    // loadVisits/loadAdmissions receive an empty HN.
    const QString head =
        QStringLiteral("HN : ") + hn + QStringLiteral(" ชื่อ ") +
        (m_logic.SimpleSearchQuery.isEmpty() ? QString() : m_logic.SimpleSearchQuery.value("ptname").toString());
    if (tab == 0) {
        PtLabel1->setText(head);
        m_logic.loadVisits(hn);
        // Only the visits tab moves the focus into its grid.
        VisitGrid->setFocus();
    } else {
        PtLabel2->setText(head);
        m_logic.loadAdmissions(hn);
    }
}

void TPatientSearchForm::acceptIfRows()
{
    // Also requires the data set to be active, so an unopened query never accepts the dialog.
    if (m_logic.SimpleSearchQuery.active() && !m_logic.SimpleSearchQuery.isEmpty()) accept();
}

QString TPatientSearchForm::ChosenHN() const
{
    const QString hn = m_logic.currentHN();
    // Falls back to the trimmed typed text, so Return with no result still returns it: " 12345 "
    // with no rows gives "12345".
    return hn.isEmpty() ? SimpleSearChEdit->text().trimmed() : hn;
}

bool TPatientSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Any input over the window counts: keys, clicks, the wheel and mere movement of the mouse
    // (the window and its controls track the mouse, see showEvent).
    if ((type == QEvent::KeyPress || type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
         type == QEvent::Wheel) &&
        watched->isWidgetType() && (watched == this || isAncestorOf(static_cast<QWidget*>(watched))))
        m_idle = 0;
    // The filter sits on qApp, so it sees events for every object in the application; the key
    // handling below applies only to this dialog's two edits and its grid.
    const bool inEdit = watched == SimpleSearChEdit || watched == SimpleSearchHnEdit;
    if (inEdit && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Any key pressed in the name edit clears the card line; the line is filled again on key
        // release or when an arrow key moves the row.
        if (watched == SimpleSearChEdit) CIDLabel->clear();
        switch (key->key()) {
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepts even with no rows; ChosenHN then returns the typed text.
            accept();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Up and Down move the current row of the result list while the focus stays in the
            // edit. Returning true keeps QLineEdit from acting on the key, and end(false) puts the
            // cursor at the end without selecting.
            if (m_logic.SimpleSearchQuery.active()) {
                if (key->key() == Qt::Key_Up)
                    m_logic.SimpleSearchQuery.prior();
                else
                    m_logic.SimpleSearchQuery.next();
            }
            static_cast<QLineEdit*>(watched)->end(false);
            if (watched == SimpleSearChEdit) showPatientLines();
            return true;
        case Qt::Key_Right:
            // Right moves to the address edit only when the cursor is already at the end of the
            // name text; anywhere else it moves the cursor as usual.
            if (watched == SimpleSearChEdit && SimpleSearChEdit->cursorPosition() == SimpleSearChEdit->text().size()) {
                SimpleSearchHnEdit->setFocus();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == SimpleSearChEdit && type == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // Runs on key release, after textChanged has already run the search for the pressed key.
        // Escape, Return and Enter are skipped because they have closed the dialog.
        if (k != Qt::Key_Escape && k != Qt::Key_Return && k != Qt::Key_Enter && !m_logic.SimpleSearchQuery.isEmpty())
            showPatientLines();
    }
    // Escape in the grid closes the dialog like Escape in the edits.
    if (watched == SimpleSearchGrid && type == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TPatientSearchForm::ShowModalAt(QWidget* anchor)
{
    m_anchor = anchor;
    if (anchor) {
        // Starts 2 pixels below the anchor's bottom-left corner. Example: anchor top at y 480,
        // height 20, dialog height 460, screen bottom 800. The start y is 502, 502+460 exceeds
        // 800, so y becomes 480-460 = 20, just above the anchor.
        const QPoint bottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
        QPoint at = bottomLeft;
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            if (at.y() + height() > area.bottom()) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
            // When the right edge would pass the screen, the dialog is shifted left by its own
            // width.
            if (at.x() + width() > area.right()) at.setX(at.x() - width());
        }
        // A negative coordinate after flipping is replaced by 10.
        if (at.x() < 0) at.setX(10);
        if (at.y() < 0) at.setY(10);
        move(at);
    }
    // With a null anchor the dialog opens wherever it already is; the result is exec's code.
    return exec();
}

void TPatientSearchForm::paintEvent(QPaintEvent*) { RoundedPanel::paint(this); }

void TPatientSearchForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Called after the base handler, so the clip uses the new size.
    RoundedPanel::clipToShape(this);
}

void TPatientSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts on the search page with the name edit focused, the idle count at zero
    // and the timer running.
    Pages->setCurrentIndex(0);
    SimpleSearChEdit->setFocus();
    // Mouse movement without a button held reaches the filter only from tracking widgets.
    setMouseTracking(true);
    // findChildren searches all descendants, so controls inside the grids and tabs track the mouse
    // too.
    for (QWidget* w : findChildren<QWidget*>()) w->setMouseTracking(true);
    m_idle = 0;
    CloseTimer->start();
}

void TPatientSearchForm::mousePressEvent(QMouseEvent* event)
{
    // Keeps the distance from the cursor to the frame's top-left corner for presses that reach the
    // dialog itself.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void TPatientSearchForm::mouseMoveEvent(QMouseEvent* event)
{
    // Moving with the left button held keeps that distance, so the window follows the cursor
    // without jumping.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}
