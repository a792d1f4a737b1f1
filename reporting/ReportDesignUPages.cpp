// The designer's pages as widgets; what they do is in ReportDesignU.cpp.
#include "reporting/ReportDesignU.h"

#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QFont codeFont()
{
    // The TypeWriter hint lets a fixed-pitch font stand in when no font named Monospace is
    // installed.
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// Common set-up for the code views: object name, read-only choice, no wrapping, fixed-pitch font.
QPlainTextEdit* codeEditor(const char* name, bool readOnly)
{
    auto* e = new QPlainTextEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setFont(codeFont());
    return e;
}

// Creates a named button and adds it to the given layout, which gives it to the layout's widget as
// a child.
QPushButton* button(QLayout* into, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    into->addWidget(b);
    return b;
}

// Scales the label's default point size: 2.0 doubles it, so a 9 pt default becomes 18 pt, bold.
QLabel* bigLabel(const QString& text, double scale)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}

// Starting text of both script editors; rowChanged empties them on page 1 so a template's own
// texts can replace this.
const QString kSample = QStringLiteral(
    "unit HelloWorldFromJvInterpreter;\n\nprocedure Main;\nbegin\n  ShowMessage('Hello world!');\nend;\n\nend.");

// Keywords bold and blue, quoted texts dark red: enough to read a template's SQL at a glance.
class SqlHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Runs once for each text block (line). Keywords match as whole words in any case, then quoted
    // texts are coloured, so a keyword inside quotes ends up in the string colour: in 'select' the
    // keyword format is applied first, then overwritten dark red.
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression keyword(
            QStringLiteral("\\b(select|from|where|and|or|not|in|is|null|like|between|join|left|right|inner|outer|on|"
                           "group|order|by|having|as|union|all|distinct|limit|insert|into|values|update|set|delete|"
                           "create|drop|alter|table|case|when|then|else|end)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // Quotes match within one line only; an opening quote with no closing quote on the same
        // line stays uncoloured.
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
        QTextCharFormat kw;
        kw.setForeground(Qt::darkBlue);
        kw.setFontWeight(QFont::Bold);
        QTextCharFormat str;
        str.setForeground(Qt::darkRed);
        for (auto it = keyword.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), kw);
        }
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), str);
        }
    }
};

}  // namespace

// The highlighter is created as a child of the document, which owns and deletes it; callers keep
// no pointer.
void HighlightSql(QTextDocument* document) { new SqlHighlighter(document); }

QWidget* TReportDesignForm::buildPage0()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // A stretch of 1 above and 2 below sets the content above centre; Import is this page's only
    // action.
    l->addStretch(1);
    l->addWidget(bigLabel(QStringLiteral("Kevra PCU Report Designer"), 2.0), 0, Qt::AlignHCenter);
    l->addSpacing(20);
    l->addWidget(bigLabel(QStringLiteral("Welcome to Report Template Builder"), 1.4), 0, Qt::AlignHCenter);
    l->addWidget(new QLabel(QStringLiteral("Press Next Button to Start Build Report")), 0, Qt::AlignHCenter);
    l->addSpacing(20);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ImportButton = button(row, "ImportButton", QStringLiteral("Import Report"));
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(2);
    return page;
}

QWidget* TReportDesignForm::buildPage1()
{
    auto* split = new QSplitter;
    ListTabs = new QTabWidget;
    ListTabs->setObjectName(QStringLiteral("ListTabs"));
    // Both grids show the one name column; currentListName reads that field from the data set of
    // the current tab.
    const QList<ColumnSpec> columns{{QStringLiteral("name"), QStringLiteral("Report Name"), 40}};
    SystemGrid = new DataGrid;
    SystemGrid->setObjectName(QStringLiteral("SystemGrid"));
    SystemGrid->setColumns(columns);
    // Each grid shows one of the logic's data sets: the system list here, the custom list below.
    SystemGrid->setDataSet(&m_logic.RBCds);
    SystemGrid->horizontalHeader()->setStretchLastSection(true);
    ListTabs->addTab(SystemGrid, QStringLiteral("System Report"));

    auto* custom = new QWidget;
    auto* cl = new QVBoxLayout(custom);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Module")));
    ModulePickEdit = new QComboBox;
    ModulePickEdit->setObjectName(QStringLiteral("ModulePickEdit"));
    filter->addWidget(ModulePickEdit, 1);
    filter->addWidget(new QLabel(QStringLiteral("ค้นหา")));
    // Its textEdited signal drives m_logic.searchCustomList through the constructor's connection.
    cxTextEdit1 = new QLineEdit;
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    filter->addWidget(cxTextEdit1, 1);
    cl->addLayout(filter);
    CustomGrid = new DataGrid;
    CustomGrid->setObjectName(QStringLiteral("CustomGrid"));
    CustomGrid->setColumns(columns);
    CustomGrid->setDataSet(&m_logic.CRBCds);
    CustomGrid->horizontalHeader()->setStretchLastSection(true);
    cl->addWidget(CustomGrid, 1);
    ListTabs->addTab(custom, QStringLiteral("Custom Report"));
    split->addWidget(ListTabs);

    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->addWidget(bigLabel(QStringLiteral("T-SQL"), 1.1));
    SQLView = codeEditor("SQLView", true);
    HighlightSql(SQLView->document());
    rl->addWidget(SQLView, 1);
    split->addWidget(right);
    // Extra width is split two parts to the list and three to the SQL view.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    return split;
}

QWidget* TReportDesignForm::buildPage2()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    head->addWidget(bigLabel(QStringLiteral("Current SQL Statement"), 1.1));
    head->addStretch(1);
    MarkParamBtn = button(head, "MarkParamBtn", QStringLiteral("Add to Parameter List"));
    MarkParamBtn->setEnabled(false);
    MarkParamBtn->setFocusPolicy(Qt::NoFocus);  // pressing it must not leave the editor
    IgnorePresetValueCheckbox = new QCheckBox(QStringLiteral("Ignore Preset Value"));
    IgnorePresetValueCheckbox->setObjectName(QStringLiteral("IgnorePresetValueCheckbox"));
    head->addWidget(IgnorePresetValueCheckbox);
    l->addLayout(head);

    auto* split = new QSplitter(Qt::Vertical);
    EditorTabs = new QTabWidget;
    EditorTabs->setObjectName(QStringLiteral("EditorTabs"));
    // A QTextEdit, so remark can underline the marked ranges; rich text is refused so only plain
    // SQL enters.
    Editor = new QTextEdit;
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAcceptRichText(false);
    Editor->setLineWrapMode(QTextEdit::NoWrap);
    Editor->setFont(codeFont());
    // The form sees the editor's key presses and focus loss in eventFilter before the editor
    // handles them.
    Editor->installEventFilter(this);
    EditorTabs->addTab(Editor, QStringLiteral("SQL"));
    EditorTabs->addTab(buildScriptTab(), QStringLiteral("Script"));
    ReferenceMemo = codeEditor("ReferenceMemo", true);
    EditorTabs->addTab(ReferenceMemo, QStringLiteral("Reference"));
    split->addWidget(EditorTabs);

    ParamView = new QTableWidget(0, 3);
    ParamView->setObjectName(QStringLiteral("ParamView"));
    ParamView->setHorizontalHeaderLabels(
        {QStringLiteral("Param Name"), QStringLiteral("Param Position"), QStringLiteral("Default Value")});
    ParamView->horizontalHeader()->setStretchLastSection(true);
    ParamView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are read-only; marks change only through the editor and the context menu.
    ParamView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParamView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ParamView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        QAction* del = menu.addAction(QStringLiteral("Delete Param"));
        // The row acted on is the current row, which is not always the row under the pointer.
        if (menu.exec(ParamView->viewport()->mapToGlobal(at)) == del) DeleteParamClick(ParamView->currentRow());
    });
    split->addWidget(ParamView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    l->addWidget(split, 1);
    CaretPanel = new QLabel(QString::asprintf("Line: %3d   Col: %3d", 1, 1));
    CaretPanel->setObjectName(QStringLiteral("CaretPanel"));
    CaretPanel->setFrameShape(QFrame::StyledPanel);
    l->addWidget(CaretPanel);
    return page;
}

QWidget* TReportDesignForm::buildScriptTab()
{
    auto* tab = new QWidget;
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ScriptToolBar"));
    bar->addAction(QStringLiteral("Run"), this, &TReportDesignForm::ScriptRunClick)->setObjectName(QStringLiteral("RunAction"));
    bar->addAction(QStringLiteral("Load template"), this, &TReportDesignForm::ScriptLoadTemplateClick);
    // The T and E actions change only the PAS editor's font.
    bar->addAction(QStringLiteral("T"), this, [this] { ScriptMemo->setFont(QFont(QStringLiteral("Courier New"))); });
    bar->addAction(QStringLiteral("E"), this, [this] { ScriptMemo->setFont(QFont(QStringLiteral("Fixedsys"))); });
    bar->addAction(QStringLiteral("Open"), this, &TReportDesignForm::ScriptOpenClick);
    l->addWidget(bar);
    auto* tabs = new QTabWidget;
    ScriptMemo = codeEditor("ScriptMemo", false);
    dfmmemo = codeEditor("dfmmemo", false);
    // Both editors begin with the sample unit.
    ScriptMemo->setPlainText(kSample);
    dfmmemo->setPlainText(kSample);
    tabs->addTab(ScriptMemo, QStringLiteral("PAS"));
    tabs->addTab(dfmmemo, QStringLiteral("DFM"));
    l->addWidget(tabs, 1);
    return tab;
}

QWidget* TReportDesignForm::buildPage3()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(bigLabel(QStringLiteral("Query Result"), 1.1));
    ResultGrid = new DataGrid;
    ResultGrid->setObjectName(QStringLiteral("ResultGrid"));
    // The result grid shows the logic's GCDS data set.
    ResultGrid->setDataSet(&m_logic.GCDS);
    l->addWidget(ResultGrid, 1);
    l->addWidget(new QLabel(QStringLiteral("Now Press Design Button to Start Design Report")));
    // enterPage3 hides this panel while a query runs and shows it only after a successful run.
    ButtonPanel = new QWidget;
    auto* b = new QHBoxLayout(ButtonPanel);
    b->setContentsMargins(0, 0, 0, 0);
    DesignButton = button(b, "DesignButton", QStringLiteral("Design"));
    // Save and Clear start visible here, but rowChanged hides them in enterPage1, which always
    // comes before page 3.
    SaveButton = button(b, "SaveButton", QStringLiteral("Save Report"));
    ClearButton = button(b, "ClearButton", QStringLiteral("Clear Report"));
    DeleteButton = button(b, "DeleteButton", QStringLiteral("Delete Report"));
    RestoreButton = button(b, "RestoreButton", QStringLiteral("Restore Report"));
    ExportButton = button(b, "ExportButton", QStringLiteral("Export Report"));
    b->addStretch(1);
    l->addWidget(ButtonPanel);
    return page;
}
