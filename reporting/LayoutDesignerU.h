#pragma once
// "ZNB ReportBuilder": the visual layout designer of a report. The page with its bands in
// the middle, the component palette and the query's fields on the left, the property grid
// on the right, undo, redo, aligning, bands, groups and the preview in the tool bar. It edits
// the data module's report in place; OK keeps the layout, Cancel puts the report back.
#include <QDialog>

#include "reporting/LayoutDesignerLogic.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;
class QTreeWidget;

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

    void PreviewClick();
    void AddGroupClick();

public slots:
    void accept() override;
    void reject() override;

private:
    void buildToolBar();
    void buildPalette();
    void fillFields();
    void layoutChanged();
    void selectionChanged();

    TLayoutDesignerLogic m_logic;
    QActionGroup* m_paletteGroup = nullptr;
};
