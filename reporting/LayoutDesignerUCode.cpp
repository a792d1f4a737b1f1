// The layout designer's "Code" tab: objects and their events on the left, the code in the
// middle, the report language's functions on the right, the compile check below.
#include "reporting/LayoutDesignerU.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Makes the bold caption label used above a list.
QLabel* title(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    return l;
}
}  // namespace

// The constructor calls this before it sets the editor's changed callback, so CodeObjects stays
// empty until the first layoutChanged fills it.
QWidget* TLayoutDesignerForm::buildCodeTab()
{
    LayoutCodeLogic& code = m_logic.code();
    CodeObjects = new QTreeWidget;
    CodeObjects->setObjectName(QStringLiteral("CodeObjects"));
    CodeObjects->setHeaderLabel(QStringLiteral("Objects"));
    CodeEvents = new QListWidget;
    CodeEvents->setObjectName(QStringLiteral("CodeEvents"));
    auto* left = new QWidget;
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->addWidget(CodeObjects, 3);
    leftBox->addWidget(title(QStringLiteral("Events")));
    leftBox->addWidget(CodeEvents, 2);

    CodeEditor = new QPlainTextEdit;
    CodeEditor->setObjectName(QStringLiteral("CodeEditor"));
    CodeEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    CodeEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text is set before textChanged is connected below, so loading the source does not call
    // setSource.
    CodeEditor->setPlainText(code.source());
    CompileButton = new QPushButton(QStringLiteral("Compile"));
    CompileButton->setObjectName(QStringLiteral("CompileButton"));
    CodeMessage = new QLabel;
    CodeMessage->setObjectName(QStringLiteral("CodeMessage"));
    CodeMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(CompileButton);
    checkRow->addWidget(CodeMessage, 1);
    auto* middle = new QWidget;
    auto* middleBox = new QVBoxLayout(middle);
    middleBox->setContentsMargins(0, 0, 0, 0);
    middleBox->addWidget(CodeEditor, 1);
    middleBox->addLayout(checkRow);

    FunctionList = new QTreeWidget;
    FunctionList->setObjectName(QStringLiteral("FunctionList"));
    FunctionList->setHeaderLabel(QStringLiteral("Functions"));
    for (const QString& category : LayoutCodeLogic::functionCategories()) {
        auto* top = new QTreeWidgetItem(FunctionList, {category});
        // Category rows are only enabled, so they cannot be selected, and insertFunction ignores
        // them.
        top->setFlags(Qt::ItemIsEnabled);
        for (const ReportFunctionInfo& f : LayoutCodeLogic::functions(category)) {
            auto* item = new QTreeWidgetItem(top, {f.name});
            item->setToolTip(0, f.declaration);
            // The declaration is kept in UserRole for the label under the list.
            item->setData(0, Qt::UserRole, f.declaration);
        }
        top->setExpanded(true);
    }
    FunctionDeclaration = new QLabel;
    FunctionDeclaration->setObjectName(QStringLiteral("FunctionDeclaration"));
    FunctionDeclaration->setWordWrap(true);
    FunctionDeclaration->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* right = new QWidget;
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addWidget(FunctionList, 1);
    rightBox->addWidget(FunctionDeclaration);

    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(middle);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 760, 280});

    connect(CodeObjects, &QTreeWidget::currentItemChanged, this, [this] { refreshEvents(); });
    // Activating an event opens the handler for the current object. The object and event names
    // come from UserRole, not from the shown captions.
    connect(CodeEvents, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (QTreeWidgetItem* obj = CodeObjects->currentItem())
            OpenEventHandler(obj->data(0, Qt::UserRole).toString(), item->data(Qt::UserRole).toString());
    });
    // Every edit hands the whole text to the code logic and rebuilds the event list, so the bold
    // marks follow handlers as they are typed.
    connect(CodeEditor, &QPlainTextEdit::textChanged, this, [this] {
        m_logic.code().setSource(CodeEditor->toPlainText());
        refreshEvents();
    });
    connect(FunctionList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        FunctionDeclaration->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
    });
    connect(FunctionList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { insertFunction(item); });
    connect(CompileButton, &QPushButton::clicked, this, &TLayoutDesignerForm::CompileClick);
    return splitter;
}

void TLayoutDesignerForm::fillCodeObjects()
{
    // The tree is rebuilt on each layout change, so the current object's name is saved here and
    // selected again at the end.
    const QString current = CodeObjects->currentItem() ? CodeObjects->currentItem()->data(0, Qt::UserRole).toString()
                                                       : QString();
    // Signals stay blocked until the function returns, so clearing and refilling the tree does not
    // fire currentItemChanged.
    const QSignalBlocker block(CodeObjects);
    CodeObjects->clear();
    QList<QTreeWidgetItem*> parents;
    for (const LayoutCodeLogic::CodeObject& o : m_logic.code().objects()) {
        // parents holds the last item at each depth, and an object of depth d hangs under
        // parents[d-1]. After a band at depth 0 and a component at 1, the next band at 0 empties
        // the list and becomes a top item. Objects must therefore come in tree order, each at most
        // one level deeper than the one before.
        parents.resize(o.depth);
        auto* item = o.depth == 0 ? new QTreeWidgetItem(CodeObjects) : new QTreeWidgetItem(parents.last());
        item->setText(0, o.caption);
        item->setToolTip(0, QStringLiteral("%1: %2").arg(o.name, o.className));
        item->setData(0, Qt::UserRole, o.name);
        parents.append(item);
    }
    CodeObjects->expandAll();
    showCodeObject(current);
}

void TLayoutDesignerForm::showCodeObject(const QString& name)
{
    // The null check covers calls made before buildCodeTab has created the tree.
    if (!CodeObjects) return;
    QTreeWidgetItem* found = nullptr;
    // Finds the first item whose UserRole name matches; an empty or unknown name finds none.
    for (QTreeWidgetItemIterator it(CodeObjects); *it && !found; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == name) found = *it;
    if (found)
        CodeObjects->setCurrentItem(found);
    else
        refreshEvents();
}

void TLayoutDesignerForm::refreshEvents()
{
    QTreeWidgetItem* obj = CodeObjects->currentItem();
    // With no current object the events are asked for with an empty object name.
    const QString object = obj ? obj->data(0, Qt::UserRole).toString() : QString();
    const QString current = CodeEvents->currentItem() ? CodeEvents->currentItem()->data(Qt::UserRole).toString()
                                                      : QString();
    const QSignalBlocker block(CodeEvents);
    CodeEvents->clear();
    const LayoutCodeLogic& code = m_logic.code();
    for (const QString& event : code.events(object)) {
        const QString handler = code.handlerName(object, event);
        auto* item = new QListWidgetItem(event, CodeEvents);
        item->setData(Qt::UserRole, event);
        // An event counts as handled, and is shown bold, when the code declares its handler's
        // name.
        const bool handled = code.declares(handler);
        item->setToolTip(handled ? handler : QStringLiteral("%1 (not written yet)").arg(handler));
        QFont f = item->font();
        f.setBold(handled);
        item->setFont(f);
        // The previously current event is found again by name after the list is rebuilt.
        if (event == current) CodeEvents->setCurrentItem(item);
    }
}

void TLayoutDesignerForm::OpenEventHandler(const QString& object, const QString& event)
{
    LayoutCodeLogic& code = m_logic.code();
    const QString before = code.source();
    const int at = code.openHandler(object, event);
    // A negative position means openHandler had no handler to open, so the editor is left alone.
    if (at < 0) return;
    if (code.source() != before) {
        // The new handler goes in as an edit of its own, so Undo takes it back.
        QTextCursor end(CodeEditor->document());
        end.movePosition(QTextCursor::End);
        // Only the text past the old length is appended, as a cursor edit at the end; the
        // textChanged handler then passes the same source back.
        end.insertText(code.source().mid(before.size()));
    }
    QTextCursor c = CodeEditor->textCursor();
    // characterCount() includes the final paragraph separator, so the last valid caret position is
    // one less.
    c.setPosition(qMin(at, CodeEditor->document()->characterCount() - 1));
    CodeEditor->setTextCursor(c);
    CodeEditor->setFocus();
}

void TLayoutDesignerForm::CompileClick()
{
    const LayoutCodeLogic::CompileResult r = m_logic.code().compile();
    CodeMessage->setText(r.text());
    CodeMessage->setStyleSheet(r.ok ? QStringLiteral("color: #006000;") : QStringLiteral("color: #b00000;"));
    // The caret moves only for an error with a known position, capped the same way as in
    // OpenEventHandler.
    if (r.ok || r.position < 0) return;
    QTextCursor c = CodeEditor->textCursor();
    c.setPosition(qMin(r.position, CodeEditor->document()->characterCount() - 1));
    CodeEditor->setTextCursor(c);
    CodeEditor->setFocus();
}

void TLayoutDesignerForm::insertFunction(QTreeWidgetItem* item)
{
    // Category rows have no parent and are ignored. Only the function's name is inserted at the
    // caret, not its declaration.
    if (!item || !item->parent()) return;
    CodeEditor->insertPlainText(item->text(0));
    CodeEditor->setFocus();
}
