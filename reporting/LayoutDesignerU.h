#pragma once
// "ZNB ReportBuilder": the visual layout designer of a report. The page with its bands in
// the middle, the component palette and the query's fields on the left, the property grid
// on the right, undo, redo, aligning, bands, groups and the preview in the tool bar. The
// "Code" tab holds the template's code: the events of the selected object (a double click
// opens or adds its handler), the report language's functions and a compile check. It edits
// the data module's report in place; OK keeps the layout and the code, Cancel puts the
// report back.
#include <QDialog>

#include "reporting/LayoutDesignerLogic.h"

class QAction;
class QActionGroup;
class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {
class LayoutCanvas;
class LayoutPropertyGrid;
}  // namespace report

class TLayoutDesignerForm : public QDialog {
    Q_OBJECT
public:
    explicit TLayoutDesignerForm(TRBuilderDM& dm, QWidget* parent = nullptr);
    ~TLayoutDesignerForm() override;

    TLayoutDesignerLogic& logic() { return m_logic; }

    QToolBar* ToolBar = nullptr;
    QToolBar* Palette = nullptr;
    QTreeWidget* FieldList = nullptr;
    QScrollArea* CanvasScroll = nullptr;
    report::LayoutCanvas* Canvas = nullptr;
    QLabel* ObjectLabel = nullptr;
    report::LayoutPropertyGrid* PropertyGrid = nullptr;
    QComboBox* ZoomBox = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* SnapAction = nullptr;
    QAction* PreviewAction = nullptr;
    QLabel* StatusLabel = nullptr;
    QTabWidget* DesignerTabs = nullptr;  // "Design" and "Code"

    // ---- the code tab
    QTreeWidget* CodeObjects = nullptr;   // bands and their components
    QListWidget* CodeEvents = nullptr;    // the selected object's events; handled ones in bold
    QPlainTextEdit* CodeEditor = nullptr;
    QTreeWidget* FunctionList = nullptr;  // the report language's functions by category
    QLabel* FunctionDeclaration = nullptr;
    QPushButton* CompileButton = nullptr;
    QLabel* CodeMessage = nullptr;

    void PreviewClick();
    void AddGroupClick();
    // Opens the handler of the event (adds an empty one when the code has none) and puts the
    // caret in its body.
    void OpenEventHandler(const QString& object, const QString& event);
    // Checks the code; an error is shown with its line and column and the caret goes there.
    void CompileClick();

public slots:
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolBar();
    void buildPalette();
    void fillFields();
    void layoutChanged();
    void selectionChanged();
    QWidget* buildCodeTab();
    void fillCodeObjects();
    void showCodeObject(const QString& name);
    void refreshEvents();
    void insertFunction(QTreeWidgetItem* item);

    TLayoutDesignerLogic m_logic;
    QActionGroup* m_paletteGroup = nullptr;
};
