/*
 * Builds the designer dialog around a TLayoutDesignerLogic. The "Design" tab has the tool bar
 * above a splitter holding the palette and field tree, the scrolled canvas, and the property grid;
 * the "Code" tab comes from buildCodeTab. The editor's changed callback runs layoutChanged, which
 * refreshes the canvas, the code objects and the undo state and then calls selectionChanged, which
 * brings the labels, the property grid and the code tab's object up to date. OK keeps the layout
 * and code, and Cancel asks first when anything is modified. Both ways out save the designer
 * settings.
 */
#include "reporting/LayoutDesignerU.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/report/LayoutCanvas.h"
#include "platform/report/LayoutPropertyGrid.h"
#include "platform/ui/DialogService.h"

using report::LayoutAlign;

namespace {
// The query's fields; dragging one carries "pipeline\nfield" to the page.
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only a field row, one with a pipeline row as parent, can be dragged; returning null for a
    // pipeline row or an empty list gives no drag. Only the first item is used: dragging field
    // "hn" under "Patient" carries "Patient\nhn" as UTF-8 under the canvas's field mime type.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        if (items.isEmpty() || !items.first()->parent()) return nullptr;
        auto* data = new QMimeData;
        const QString text = items.first()->parent()->text(0) + u'\n' + items.first()->text(0);
        data->setData(QString::fromLatin1(report::LayoutCanvas::FieldMimeType), text.toUtf8());
        return data;
    }
};
}  // namespace

TLayoutDesignerForm::TLayoutDesignerForm(TRBuilderDM& dm, QWidget* parent) : QDialog(parent), m_logic(dm)
{
    setObjectName(QStringLiteral("LayoutDesignerForm"));
    setWindowTitle(TLayoutDesignerLogic::Caption());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Settings are loaded before the canvas and tool bar are built, so both start at the saved
    // zoom and snap state.
    m_logic.loadSettings();
    report::LayoutEditor& ed = m_logic.editor();

    Canvas = new report::LayoutCanvas(ed);
    Canvas->setZoom(m_logic.zoom);
    CanvasScroll = new QScrollArea;
    CanvasScroll->setWidget(Canvas);
    CanvasScroll->setBackgroundRole(QPalette::Dark);
    PropertyGrid = new report::LayoutPropertyGrid(ed);
    ObjectLabel = new QLabel;
    ObjectLabel->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    FieldList = new FieldTree;
    FieldList->setObjectName(QStringLiteral("FieldList"));
    FieldList->setHeaderLabel(QStringLiteral("Fields"));
    FieldList->setDragEnabled(true);
    FieldList->setDragDropMode(QAbstractItemView::DragOnly);

    // buildToolBar and buildPalette create ToolBar and Palette, which the layouts below add, so
    // these calls must come before them. buildToolBar also reads the zoom and snap settings loaded
    // above.
    buildToolBar();
    buildPalette();
    fillFields();

    auto* left = new QWidget;
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    auto* paletteTitle = new QLabel(QStringLiteral("Components"));
    paletteTitle->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    leftBox->addWidget(paletteTitle);
    leftBox->addWidget(Palette);
    leftBox->addWidget(FieldList, 1);
    auto* right = new QWidget;
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addWidget(ObjectLabel);
    rightBox->addWidget(PropertyGrid, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(CanvasScroll);
    splitter->addWidget(right);
    // Only the canvas, at index 1, grows with the window; 190, 800 and 300 are the starting
    // widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 800, 300});

    StatusLabel = new QLabel;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(buttons);
    DesignerTabs = new QTabWidget;
    DesignerTabs->setObjectName(QStringLiteral("DesignerTabs"));
    auto* design = new QWidget;
    auto* designBox = new QVBoxLayout(design);
    designBox->setContentsMargins(0, 0, 0, 0);
    designBox->addWidget(ToolBar);
    designBox->addWidget(splitter, 1);
    DesignerTabs->addTab(design, QStringLiteral("Design"));
    DesignerTabs->addTab(buildCodeTab(), QStringLiteral("Code"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(DesignerTabs, 1);
    box->addLayout(bottom);

    // The callback is set only after every widget exists, because layoutChanged touches the
    // canvas, the actions and the code tab.
    ed.changed = [this] { layoutChanged(); };
    connect(Canvas, &report::LayoutCanvas::selectionChanged, this, &TLayoutDesignerForm::selectionChanged);
    // After a component is placed, every palette button is unchecked.
    connect(Canvas, &report::LayoutCanvas::placed, this, [this] {
        for (QAction* a : m_paletteGroup->actions()) a->setChecked(false);
    });
    connect(PropertyGrid, &report::LayoutPropertyGrid::refused, this,
            [](const QString& m) { DialogService::instance().showWarning(m); });
    connect(PropertyGrid, &report::LayoutPropertyGrid::pictureRequested, this, [this](const QString& name) {
        const QString file = DialogService::instance().openFileName(
            QStringLiteral("Picture"), QString(), QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)"));
        QString error;
        // A cancelled file dialog gives an empty name, and nothing happens. A failed load shows
        // loadPicture's reason.
        if (!file.isEmpty() && !m_logic.loadPicture(name, file, &error)) DialogService::instance().showError(error);
    });
    // Called once by hand so that the undo buttons, status and code objects show the starting
    // state before any change.
    layoutChanged();
    resize(1280, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The callback calls layoutChanged on this form, and the editor lives on in m_logic until after
// this body has run, so the callback is cleared first.
TLayoutDesignerForm::~TLayoutDesignerForm() { m_logic.editor().changed = nullptr; }

void TLayoutDesignerForm::buildToolBar()
{
    report::LayoutEditor& ed = m_logic.editor();
    ToolBar = new QToolBar;
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    UndoAction = ToolBar->addAction(QStringLiteral("Undo"), [this] { m_logic.editor().undo(); });
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = ToolBar->addAction(QStringLiteral("Redo"), [this] { m_logic.editor().redo(); });
    RedoAction->setShortcut(QKeySequence::Redo);
    // Removes the whole selection. selectionChanged keeps this action enabled only while the
    // selection is non-empty.
    DeleteAction = ToolBar->addAction(QStringLiteral("Delete"), [this] { m_logic.editor().remove(Canvas->selection()); });
    ToolBar->addSeparator();
    const QList<QPair<QString, LayoutAlign>> aligns = {
        {"Align Left", LayoutAlign::Lefts},       {"Align Right", LayoutAlign::Rights},
        {"Align Top", LayoutAlign::Tops},         {"Align Bottom", LayoutAlign::Bottoms},
        {"Centre", LayoutAlign::HorizontalCentres}, {"Middle", LayoutAlign::VerticalCentres},
        {"Same Width", LayoutAlign::SameWidth},   {"Same Height", LayoutAlign::SameHeight}};
    for (const auto& [text, how] : aligns)
        ToolBar->addAction(text, [this, h = how] { m_logic.editor().align(Canvas->selection(), h); });
    ToolBar->addSeparator();
    SnapAction = ToolBar->addAction(QStringLiteral("Snap to Grid"));
    SnapAction->setCheckable(true);
    SnapAction->setChecked(ed.snapToGrid);
    // Only the editor's flag changes here; it reaches the ini file through saveSettings when the
    // dialog closes.
    connect(SnapAction, &QAction::toggled, this, [this](bool on) {
        m_logic.editor().snapToGrid = on;
        Canvas->update();
    });
    ZoomBox = new QComboBox;
    for (int z : {50, 75, 100, 125, 150, 200}) ZoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    // findData gives -1 when the saved zoom is not a listed percentage, say 110 from the ini file.
    // qMax turns that into the first entry, 50 %, while the canvas keeps the saved 1.1 until the
    // user picks a zoom.
    ZoomBox->setCurrentIndex(qMax(0, ZoomBox->findData(qRound(m_logic.zoom * 100))));
    // activated fires only on a user's choice, not on the setCurrentIndex above.
    connect(ZoomBox, &QComboBox::activated, this, [this] {
        m_logic.zoom = ZoomBox->currentData().toInt() / 100.0;
        Canvas->setZoom(m_logic.zoom);
    });
    ToolBar->addWidget(ZoomBox);
    ToolBar->addSeparator();
    auto* bands = new QMenu(this);
    for (const auto& [kind, caption] : TLayoutDesignerLogic::optionalBands())
        bands->addAction(QStringLiteral("Add ") + caption, [this, kind = kind] { m_logic.editor().addBand(kind); });
    bands->addSeparator();
    bands->addAction(QStringLiteral("Delete Band"), [this] {
        // removeBand returning false is shown as the need to pick a band other than the detail
        // band.
        if (!m_logic.editor().removeBand(Canvas->current()))
            DialogService::instance().showWarning(QStringLiteral("Choose a band other than the detail band first."));
    });
    bands->addAction(QStringLiteral("Add Group..."), [this] { AddGroupClick(); });
    bands->addAction(QStringLiteral("Delete Group"), [this] {
        // removeGroupOf is false when the current object is not any group's header or footer band.
        if (!m_logic.removeGroupOf(Canvas->current()))
            DialogService::instance().showWarning(QStringLiteral("Choose a group's header or footer band first."));
    });
    auto* bandButton = new QToolButton;
    bandButton->setText(QStringLiteral("Bands"));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(bandButton);
    PreviewAction = ToolBar->addAction(QStringLiteral("Preview"), [this] { PreviewClick(); });
}

void TLayoutDesignerForm::buildPalette()
{
    Palette = new QToolBar;
    Palette->setObjectName(QStringLiteral("Palette"));
    Palette->setOrientation(Qt::Vertical);
    Palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_paletteGroup = new QActionGroup(this);
    // ExclusiveOptional allows at most one checked component and lets a click on the checked one
    // uncheck it.
    m_paletteGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& entry : TLayoutDesignerLogic::palette()) {
        // The button shows the hint; the class name is kept in the action's data for placing.
        QAction* a = Palette->addAction(entry.hint);
        a->setCheckable(true);
        a->setData(entry.className);
        a->setToolTip(entry.hint);
        m_paletteGroup->addAction(a);
    }
    connect(m_paletteGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { Canvas->setPlacing(a->isChecked() ? a->data().toString() : QString()); });
}

void TLayoutDesignerForm::fillFields()
{
    FieldList->clear();
    for (const auto& p : m_logic.editor().boundFields()) {
        auto* top = new QTreeWidgetItem(FieldList, {p.pipeline});
        // Pipeline rows are only enabled, not selectable, so only field rows can be selected for a
        // drag.
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& f : p.fields)
            new QTreeWidgetItem(top, {f});
        top->setExpanded(true);
    }
}

// Runs after every editor change. The undo and redo tooltips join a fixed word with the editor's
// text for the step.
void TLayoutDesignerForm::layoutChanged()
{
    report::LayoutEditor& ed = m_logic.editor();
    Canvas->refresh();
    // Rebuilds the code tab's object tree so that added or removed components show there too.
    fillCodeObjects();
    UndoAction->setEnabled(ed.canUndo());
    UndoAction->setToolTip(QStringLiteral("Undo ") + ed.undoText());
    RedoAction->setEnabled(ed.canRedo());
    RedoAction->setToolTip(QStringLiteral("Redo ") + ed.redoText());
    // Called last so the labels and property grid match the refreshed canvas.
    selectionChanged();
}

void TLayoutDesignerForm::selectionChanged()
{
    const QString current = Canvas->current();
    DeleteAction->setEnabled(!Canvas->selection().isEmpty());
    ObjectLabel->setText(current);
    PropertyGrid->showObject(current);
    const QStringList& sel = Canvas->selection();
    // With several objects selected the status shows a count, such as "3 selected", while the
    // label and grid show the current one; with one or none it shows the current name.
    StatusLabel->setText(sel.size() > 1 ? QStringLiteral("%1 selected").arg(sel.size()) : current);
    showCodeObject(current);
}

void TLayoutDesignerForm::PreviewClick()
{
    try {
        m_logic.preview();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    // Refreshed in every case because preview() rebuilds the layout from the tree afterwards.
    Canvas->refresh();
}

void TLayoutDesignerForm::AddGroupClick()
{
    QString first;
    const auto fields = m_logic.editor().boundFields();
    // The suggested field is the first field of the first pipeline, or blank when there is none.
    if (!fields.isEmpty() && !fields.first().fields.isEmpty()) first = fields.first().fields.first();
    const auto field = DialogService::instance().inputBox(QStringLiteral("Group"), QStringLiteral("Break on field"), first);
    // A cancelled box gives no value and a blank answer adds nothing; surrounding spaces are
    // trimmed before the group is added.
    if (!field || field->trimmed().isEmpty()) return;
    m_logic.editor().addGroup(field->trimmed());
}

void TLayoutDesignerForm::accept()
{
    // Keeps the layout and code, then saves the settings. reject()'s Yes path also comes through
    // here.
    m_logic.keep();
    m_logic.saveSettings();
    QDialog::accept();
}

void TLayoutDesignerForm::keyPressEvent(QKeyEvent* event)
{
    // Enter finishes what is typed in a property or the code; only OK closes the editor.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys go to QDialog, where Escape calls reject() and so asks about unkept changes.
    QDialog::keyPressEvent(event);
}

// Reached from the Cancel button, Escape or closing the window.
void TLayoutDesignerForm::reject()
{
    if (m_logic.isModified()) {
        const auto answer =
            DialogService::instance().askYesNoCancel(QStringLiteral("Keep the changes to the report layout?"),
                                                     TLayoutDesignerLogic::Caption());
        // Cancel in the question leaves the dialog open with every change in place.
        if (answer == DialogService::Answer::Cancel) return;
        if (answer == DialogService::Answer::Yes) {
            accept();
            return;
        }
    }
    // Runs for a "No" answer or when nothing was modified, putting the report back to its state
    // when the designer opened.
    m_logic.discard();
    m_logic.saveSettings();
    QDialog::reject();
}
