/*
 * Builds the report designer wizard and drives its page changes. The constructor lays out a top
 * panel, four stacked pages and a bottom bar, wires each button and data-set signal, and gives the
 * logic object callbacks for status, date range and progress. It then opens the logic and shows
 * page 0. Next and Prior go through enterPage1, enterPage2 and enterPage3; each copies the widgets
 * into the logic with syncToLogic before loading or running, then copies the results back. The
 * m_remarking flag, shared with remark and the editor's textChanged handler, stops text the form
 * sets itself from clearing the parameter marks. mayDropLayout guards unsaved layout work before
 * leaving pages 2 and 3 and before closing.
 */
#include "reporting/ReportDesignU.h"

#include "platform/text/Cp874.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/LayoutDesigner.h"
#include "reporting/ReportTemplateRepository.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

// Both start empty, so the real dialogs are built in place unless a caller assigns these; pickOne
// and SaveButtonClick test them before falling back.
std::function<std::optional<QString>(const QString&, const QStringList&, const QString&)> TReportDesignForm::PickOne;
std::function<void(const QString&)> TReportDesignForm::ShowSqlPreview;

namespace {
// Every prompt in this file goes through this one accessor to DialogService::instance().
DialogService& dialogs() { return DialogService::instance(); }
// Title given to every warning, question and error box shown from this file.
const QString kCaption = QStringLiteral("Report Designer");
}  // namespace

TSQLPreviewForm::TSQLPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLPreviewForm"));
    setWindowTitle(QStringLiteral("SQL Preview"));
    auto* l = new QVBoxLayout(this);
    SynEdit1 = new QPlainTextEdit;
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));
    SynEdit1->setReadOnly(true);
    SynEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SynEdit1->setFont(QFont(QStringLiteral("Monospace")));
    // The highlighter is attached before any text is set, so the SQL that SaveButtonClick puts in
    // later is coloured as it arrives.
    HighlightSql(SynEdit1->document());
    l->addWidget(SynEdit1, 1);
    Button1 = new QPushButton(QStringLiteral("ตกลง"));
    l->addWidget(Button1, 0, Qt::AlignRight);
    // The only button accepts, and SaveButtonClick ignores exec()'s result, so closing the preview
    // any way lets the save go on.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 420);
}

TReportDesignForm::TReportDesignForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ReportDesignForm"));
    setCaption(kCaption);
    auto* root = new QVBoxLayout(this);

    TopPanel = new QWidget;
    auto* top = new QHBoxLayout(TopPanel);
    auto* header = new QLabel(QStringLiteral(" Report Designer"));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.4);
    header->setFont(hf);
    top->addWidget(header);
    top->addSpacing(16);
    // Adds a caption label and a named line edit to the top row and stores the edit through the
    // reference, so the member pointer is set; the stretch values give the name field three times
    // the module field's share of width.
    auto edit = [&](QLineEdit*& e, const char* name, const QString& label, int stretch) {
        top->addWidget(new QLabel(label));
        e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        top->addWidget(e, stretch);
    };
    edit(ReportNameEdit, "ReportNameEdit", QStringLiteral("Current Report Name"), 3);
    top->addWidget(new QLabel(QStringLiteral("Designed For Database")));
    DBPickEdit = new QComboBox;
    DBPickEdit->setObjectName(QStringLiteral("DBPickEdit"));
    // syncToLogic copies the chosen text into m_logic.DBChoice; after open(), setCurrentText
    // selects the logic's choice only if it matches one of these five items.
    DBPickEdit->addItems({QStringLiteral("MySQL"), QStringLiteral("PostgreSQL"), QStringLiteral("Interbase"),
                          QStringLiteral("Oracle"), QStringLiteral("MSSQL")});
    top->addWidget(DBPickEdit);
    edit(ModuleNameEdit, "ModuleNameEdit", QStringLiteral("Module"), 1);
    root->addWidget(TopPanel);

    // The stack index is the wizard's page number (0 welcome, 1 template list, 2 editors, 3
    // result), and goTo, page() and the Next/Prior switches rely on it. The builders must run
    // before the connect calls below, because the page widgets and buttons are only created inside
    // them.
    Pages = new QStackedWidget;
    Pages->addWidget(buildPage0());
    Pages->addWidget(buildPage1());
    Pages->addWidget(buildPage2());
    Pages->addWidget(buildPage3());
    root->addWidget(Pages, 1);

    auto* bottom = new QHBoxLayout;
    StatusLabel = new QLabel(QStringLiteral("--"));
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    bottom->addWidget(StatusLabel, 1);
    PG = new QProgressBar;
    PG->setObjectName(QStringLiteral("PG"));
    PG->setValue(0);
    bottom->addWidget(PG);
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
    };
    button(PriorButton, "PriorButton", QStringLiteral("Prior"));
    button(NextButton, "NextButton", QStringLiteral("Next"));
    button(CloseButton, "CloseButton", QStringLiteral("Close"));
    root->addLayout(bottom);

    TReportDesignLogic& l = m_logic;
    // Scripts run from the Script tab report through these callbacks, so they write to this form's
    // status label and progress bar.
    l.scriptHost().setStatus = [this](const QString& t) { StatusLabel->setText(t); };
    // "getdaterange" of a script tried here asks with the real "Choose Date" over the designer.
    l.scriptHost().askDateRange = [this](QDate& from, QDate& to) {
        return TGetDateRangeInputForm::ask(from, to, this);
    };
    // The maximum is set first so the position is checked against the new range, not the old one.
    l.scriptHost().setProgress = [this](int pos, int max) {
        PG->setMaximum(max);
        PG->setValue(pos);
    };
    connect(NextButton, &QPushButton::clicked, this, &TReportDesignForm::NextButtonClick);
    connect(PriorButton, &QPushButton::clicked, this, &TReportDesignForm::PriorButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ImportButton, &QPushButton::clicked, this, &TReportDesignForm::ImportButtonClick);
    connect(MarkParamBtn, &QPushButton::clicked, this, &TReportDesignForm::MarkParamBtnClick);
    connect(DesignButton, &QPushButton::clicked, this, &TReportDesignForm::DesignButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TReportDesignForm::SaveButtonClick);
    connect(ClearButton, &QPushButton::clicked, this, &TReportDesignForm::ClearButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TReportDesignForm::DeleteButtonClick);
    connect(RestoreButton, &QPushButton::clicked, this, &TReportDesignForm::RestoreButtonClick);
    connect(ExportButton, &QPushButton::clicked, this, &TReportDesignForm::ExportButtonClick);
    // A row move in either template grid, a tab switch, a module change or a search edit all end
    // in rowChanged, which refreshes the name fields and the SQL view from the list that is
    // current.
    connect(&l.RBCds, &ClientDataSet::currentChanged, this, [this] { rowChanged(); });
    connect(&l.CRBCds, &ClientDataSet::currentChanged, this, [this] { rowChanged(); });
    connect(ListTabs, &QTabWidget::currentChanged, this, [this] { rowChanged(); });
    connect(ModulePickEdit, &QComboBox::currentTextChanged, this, [this](const QString& m) {
        m_logic.loadCustomList(m);
        rowChanged();
    });
    connect(cxTextEdit1, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_logic.searchCustomList(t);
        rowChanged();
    });
    // m_remarking is true while the form itself rewrites the text or its formats, so those changes
    // neither clear the marks nor loop back through remark.
    connect(Editor, &QTextEdit::textChanged, this, [this] {
        if (m_remarking) return;
        const QString text = Editor->toPlainText();
        // Text that reached the editor without a key press (an input method's commit, a paste
        // from the menu, a drop) moves the marked places just as typing does.
        if (text != m_logic.SqlText && !m_logic.Params.isEmpty()) {
            m_logic.clearParams();
            showParams();
        }
        // The logic's copy follows every change, so the comparison above and the ranges from
        // markRanges match the text on screen.
        m_logic.SqlText = text;
        remark();
        updateCaret();
    });
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TReportDesignForm::updateCaret);
    // Add to Parameter List works only while some SQL is selected; eventFilter also turns it off
    // when the editor loses focus.
    connect(Editor, &QTextEdit::selectionChanged, this,
            [this] { MarkParamBtn->setEnabled(Editor->textCursor().hasSelection()); });

    // The wait cursor covers the opening work; on failure it is released before the error dialog
    // appears.
    BusyCursor busy;
    try {
        l.open();
        DBPickEdit->setCurrentText(l.DBChoice);
        // Signals are blocked while the module list fills, so adding items does not fire
        // currentTextChanged and load a custom list before page 1 is entered; the empty first item
        // is the starting choice.
        ModulePickEdit->blockSignals(true);
        ModulePickEdit->addItem(QString());
        ModulePickEdit->addItems(l.Modules);
        ModulePickEdit->blockSignals(false);
    } catch (const std::exception& e) {
        busy.release();
        dialogs().showException(e);
    }
    // This also runs after a failed open, so the welcome page still appears with Import available.
    goTo(0);
    resize(1100, 720);
}

int TReportDesignForm::page() const { return Pages->currentIndex(); }

// Only page 0 hides the top panel; Prior is off on page 0 and Next is off on page 3, the last
// page.
void TReportDesignForm::goTo(int p)
{
    Pages->setCurrentIndex(p);
    TopPanel->setVisible(p != 0);
    PriorButton->setEnabled(p > 0);
    NextButton->setEnabled(p < 3);
}

// Reads the name of the current row in the list on the selected tab. An inactive or empty data set
// gives an empty string, which callers treat as nothing chosen.
QString TReportDesignForm::currentListName() const
{
    const ClientDataSet& ds = ListTabs->currentIndex() == 0 ? m_logic.RBCds : m_logic.CRBCds;
    if (!ds.active() || ds.recordCount() == 0) return {};
    return ds.value(QStringLiteral("name")).toString();
}

void TReportDesignForm::rowChanged()
{
    const ClientDataSet& ds = ListTabs->currentIndex() == 0 ? m_logic.RBCds : m_logic.CRBCds;
    const QString name = currentListName();
    ReportNameEdit->setText(name);
    ModuleNameEdit->setText(name.isEmpty() ? QString() : ds.value(QStringLiteral("module")).toString());
    try {
        // A failed lookup shows its message in place of the SQL instead of a dialog, because this
        // runs on every row move.
        SQLView->setPlainText(name.isEmpty() ? QString() : m_logic.sqlTextOf(name));
    } catch (const std::exception& e) {
        SQLView->setPlainText(QString::fromUtf8(e.what()));
    }
    // On page 1 the editors are emptied, because enterPage2 fills the script and DFM editors only
    // when they are empty; without this a previous template's texts would stay.
    if (page() == 1) {
        m_logic.clearEditors();
        // The editor is cleared under m_remarking so the textChanged handler does not count it as
        // a user edit.
        m_remarking = true;
        Editor->clear();
        m_remarking = false;
        ScriptMemo->clear();
        dfmmemo->clear();
    }
    // Save and Clear stay hidden until enterPage3 or DesignButtonClick shows them.
    SaveButton->hide();
    ClearButton->hide();
}

// Returns true when there is no unsaved layout, or when the user agrees to discard it, in which
// case the logic drops the work first. False means the caller must stay where it is.
bool TReportDesignForm::mayDropLayout()
{
    if (!m_logic.hasUnsavedLayout()) return true;
    if (!dialogs().askYesNo(QStringLiteral("The designed layout of %1 has not been saved.\n"
                                           "Discard the designed layout?")
                                .arg(m_logic.ReportName),
                            kCaption))
        return false;
    m_logic.discardLayoutWork();
    return true;
}

void TReportDesignForm::NextButtonClick()
{
    switch (page()) {
    case 0:
        enterPage1();
        break;
    case 1:
        // Page 1 needs a chosen template; a failed load in enterPage2 keeps the wizard on page 1.
        if (currentListName().isEmpty()) {
            dialogs().showWarning(QStringLiteral("Choose a report template first."), kCaption);
            return;
        }
        if (enterPage2()) goTo(2);
        break;
    case 2:
        enterPage3();
        break;
    default:
        break;
    }
}

// The switch comes first so page() is 1 when rowChanged runs. Both lists reload on every entry, so
// a save, delete or restore from page 3 shows at once. rowChanged also runs after a failure, to
// reset the fields.
void TReportDesignForm::enterPage1()
{
    goTo(1);
    try {
        BusyCursor busy;
        m_logic.loadSystemList();
        m_logic.loadCustomList(ModulePickEdit->currentText());
    } catch (const std::exception& e) {
        dialogs().showException(e);
    }
    rowChanged();
}

void TReportDesignForm::PriorButtonClick()
{
    switch (page()) {
    case 3:
        // Leaving page 3 reloads the template through enterPage2. Because the page is not 1 there,
        // it reads m_logic.LoadedReportName. Unsaved layout work must be dropped first.
        if (!mayDropLayout()) return;
        if (enterPage2()) goTo(2);
        break;
    case 2:
        if (!mayDropLayout()) return;
        // The editor texts are kept in the logic before going back to the list.
        syncToLogic();
        goTo(1);
        break;
    case 1:
        goTo(0);
        break;
    default:
        break;
    }
}

// Copies every editable field into the logic. Each step that loads, runs, saves or deletes calls
// this first so the logic acts on what is on screen.
void TReportDesignForm::syncToLogic()
{
    m_logic.SqlText = Editor->toPlainText();
    m_logic.ScriptText = ScriptMemo->toPlainText();
    m_logic.DfmText = dfmmemo->toPlainText();
    m_logic.ReportName = ReportNameEdit->text();
    m_logic.ModuleName = ModuleNameEdit->text();
    m_logic.DBChoice = DBPickEdit->currentText();
    m_logic.IgnorePresetValue = IgnorePresetValueCheckbox->isChecked();
}

bool TReportDesignForm::enterPage2()
{
    // On page 1 the template comes from the selected row; from page 3 it is the one already
    // loaded.
    const QString name = page() == 1 ? currentListName() : m_logic.LoadedReportName;
    syncToLogic();
    QString warning;
    try {
        BusyCursor busy;
        warning = m_logic.loadTemplate(name);
    } catch (const std::exception& e) {
        dialogs().showException(e);
        return false;
    }
    // A non-empty warning still lets the page open; only an exception keeps the caller from
    // switching.
    if (!warning.isEmpty()) dialogs().showError(warning, kCaption);
    ReportNameEdit->setText(m_logic.ReportName);
    ModuleNameEdit->setText(m_logic.ModuleName);
    IgnorePresetValueCheckbox->setChecked(m_logic.IgnorePresetValue);
    EditorTabs->setCurrentIndex(0);
    // rowChanged empties these on page 1, so a newly chosen template's texts go in, while a return
    // from page 3 keeps the user's edits.
    if (ScriptMemo->toPlainText().isEmpty()) ScriptMemo->setPlainText(m_logic.ScriptText);
    if (dfmmemo->toPlainText().isEmpty()) dfmmemo->setPlainText(m_logic.DfmText);
    // The SQL is replaced only when it differs, so a return from page 3 keeps the editor's undo
    // history; m_remarking stops the replacement from clearing the marks.
    if (Editor->toPlainText() != m_logic.SqlText) {
        m_remarking = true;
        Editor->setPlainText(m_logic.SqlText);
        m_remarking = false;
    }
    showParams();
    remark();
    updateCaret();
    return true;
}

void TReportDesignForm::enterPage3()
{
    syncToLogic();
    TReportDesignLogic::RunOutcome out;
    {
        BusyCursor busy;
        // The action buttons stay hidden during the run, and afterwards unless the query ran.
        ButtonPanel->hide();
        out = m_logic.runQuery();
    }
    // backToPage2 returns to the editors with an optional message; a run that fails otherwise
    // still shows page 3 with its error.
    if (out.backToPage2) {
        if (!out.error.isEmpty()) dialogs().showError(out.error, kCaption);
        goTo(2);
        return;
    }
    goTo(3);
    if (!out.ran) {
        dialogs().showError(out.error, kCaption);
        return;
    }
    ButtonPanel->show();
    // Save and Clear appear only when the logic holds a layout that is not yet saved.
    SaveButton->setVisible(m_logic.hasUnsavedLayout());
    ClearButton->setVisible(m_logic.hasUnsavedLayout());
}

void TReportDesignForm::closeEvent(QCloseEvent* event)
{
    // Closing is refused when the user keeps unsaved layout work.
    if (!mayDropLayout()) {
        event->ignore();
        return;
    }
    FormBase::closeEvent(event);
}

void TReportDesignForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // m_maximised limits this to the first show, so a window the user has restored is not
    // maximised again when shown later.
    if (m_maximised) return;
    m_maximised = true;
    // From the main menu the designer takes the whole work area.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->showMaximized();
}
