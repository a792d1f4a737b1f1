#pragma once
// "Report Designer": the four-page wizard over TReportDesignLogic (welcome and import,
// choose a template, edit its SQL, parameter marks and script, run it and design the
// layout), and "SQL Preview", the read-only view of the SQL text about to be saved.
#include "platform/ui/FormBase.h"
#include "reporting/ReportDesignLogic.h"

#include <QDialog>
#include <functional>
#include <optional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTextDocument;
class QTextEdit;
class QToolButton;

// SQL keywords and quoted texts set off in a read-only SQL view.
void HighlightSql(QTextDocument* document);

class TSQLPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TSQLPreviewForm(QWidget* parent = nullptr);
    QPlainTextEdit* SynEdit1 = nullptr;
    QPushButton* Button1 = nullptr;  // "ตกลง"
};

class TReportDesignForm : public FormBase {
    Q_OBJECT
public:
    explicit TReportDesignForm(QWidget* parent = nullptr);

    // Top panel
    QWidget* TopPanel = nullptr;
    QLineEdit* ReportNameEdit = nullptr;
    QComboBox* DBPickEdit = nullptr;
    QLineEdit* ModuleNameEdit = nullptr;
    // Bottom panel
    QLabel* StatusLabel = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* PriorButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QProgressBar* PG = nullptr;
    QStackedWidget* Pages = nullptr;
    // Page 0
    QPushButton* ImportButton = nullptr;
    // Page 1
    QTabWidget* ListTabs = nullptr;
    DataGrid* SystemGrid = nullptr;
    DataGrid* CustomGrid = nullptr;
    QComboBox* ModulePickEdit = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;
    QPlainTextEdit* SQLView = nullptr;
    // Page 2
    QPushButton* MarkParamBtn = nullptr;
    QCheckBox* IgnorePresetValueCheckbox = nullptr;
    QLabel* CaretPanel = nullptr;
    QTableWidget* ParamView = nullptr;
    QTabWidget* EditorTabs = nullptr;
    QTextEdit* Editor = nullptr;
    QPlainTextEdit* ScriptMemo = nullptr;
    QPlainTextEdit* dfmmemo = nullptr;
    QPlainTextEdit* ReferenceMemo = nullptr;
    // Page 3
    DataGrid* ResultGrid = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* DesignButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* ExportButton = nullptr;

    int page() const;
    void NextButtonClick();
    void PriorButtonClick();
    void MarkParamBtnClick();
    void DeleteParamClick(int row);  // "Delete Param" on that row
    void DesignButtonClick();
    void SaveButtonClick();
    void ClearButtonClick();
    void DeleteButtonClick();
    void RestoreButtonClick();
    void ExportButtonClick();
    void ImportButtonClick();
    void ScriptRunClick();
    void ScriptLoadTemplateClick();
    void ScriptOpenClick();

    TReportDesignLogic& logic() { return m_logic; }

    // Replaceable for tests: the pick-one dialog (title, lines, preset; nullopt on cancel)
    // and the modal "SQL Preview".
    static std::function<std::optional<QString>(const QString& title, const QStringList& lines,
                                                const QString& preset)>
        PickOne;
    static std::function<void(const QString& sql)> ShowSqlPreview;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage0();
    QWidget* buildPage1();
    QWidget* buildPage2();
    QWidget* buildScriptTab();
    QWidget* buildPage3();
    void goTo(int page);
    void enterPage1();
    bool enterPage2();
    void enterPage3();
    void rowChanged();
    void syncToLogic();
    void showParams();
    void remark();
    void updateCaret();
    bool mayDropLayout();
    QString currentListName() const;

    TReportDesignLogic m_logic;
    bool m_remarking = false;
    bool m_maximised = false;
};
