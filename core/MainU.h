#pragma once
// The main window: a ribbon window whose work area holds the child windows that commands
// open. It runs the commands of the command table (right check, then open), keeps the
// status bar (online state, clock, idle counters, remote byte totals, keyboard language,
// progress bar), the message memo other code logs to, the assistant balloon and a few
// shared services (debug text, dataset export to Excel, grid columns, chronic-clinic note).
//
// The login sequence (core/LoginSequence) reaches the main window only through LoginSink; tests replace
// it through `LoginSequenceHook`.
#include "core/Hooks.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/AssistantBalloon.h"

#include <QDate>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ClientDataSet;
class MdiArea;
class QAction;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class Ribbon;
class RibbonGroup;
class TKevraDM;
class TMainForm;

inline TMainForm* MainForm = nullptr;


// Keyboard layout names as the system knows them, and the active input language.
inline const QString ThaiKeyboard = QStringLiteral("0000041e");
inline const QString EnglishKeyboard = QStringLiteral("00000409");
inline QString KeyboardLayoutName;


class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- members other modules use
    QPlainTextEdit* cxMemo1 = nullptr;
    Ribbon* dxRibbon1 = nullptr;
    MdiArea* MdiClient = nullptr;
    QLabel* dxBarIdle = nullptr;
    QLabel* dxBarTime = nullptr;
    QProgressBar* mpg = nullptr;
    QLabel* dxBarlang = nullptr;
    int dxBarlangImageIndex = 0;  // 372 Thai, 373 any other language
    QLabel* username_status = nullptr;
    QLabel* online_bar = nullptr;
    AssistantBalloon* pirotagent = nullptr;
    QLineEdit* TempICode = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Logout1 = nullptr;
    QTimer* LoginTimer = nullptr;
    QTimer* CloseTimer = nullptr;
    QTimer* CheckMailTimerTimer = nullptr;

    ClientDataSet GlobalDataset;  // script globals: Name, Value
    ClientDataSet ReportDataSet;  // report data of the last print
    QStringList PrinterNames;
    bool Online = false;
    QString OnlineID;  // never assigned
    QString LocalIP;
    QString OnlineLoginName;
    QString ScriptFormName;
    QDate DateResult1, DateResult2;

    // Status bar panels 0-5 (0 keyboard state, 1 status items and keyboard language,
    // 2-3 free text, 4 bytes received, 5 bytes sent).
    static constexpr int StatusPanelCount = 6;
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);
    QWidget* StatusPanel(int panel) const;

    // This computer's name (the visit lock and report choices use it).
    QString ComputerName() const;

    // ---- shared services
    void ShowDebugText(const QString& Text);
    // One column per field of the grid's dataset, captioned by the field name; date columns
    // are read-only.
    void CreateGridColumns(QTableView* Grid);
    // Writes the dataset's rows to an .xlsx workbook and opens it; an empty file name means
    // "excel.xlsx" in the data folder. Returns the path written ("" when nothing was done).
    QString ExportDatasetToExcel(ClientDataSet* DataSet, const QString& FileName);
    void ShowChronicClinicMessage(const QString& HN);
    void AgentSpeak(const QString& Text, const QString& Animation, bool StopFirst);
    // Whole seconds since the last keyboard or mouse input.
    qint64 GetIdleSeconds() const;
    // The animation the assistant plays for a key or an animation name ("" for an unknown one).
    static QString AgentAnimation(const QString& key);

    // ---- commands
    // Runs a command of the table by its handler name; errors are shown, not thrown.
    void ExecuteCommand(const QString& name);
    QAction* CommandAction(const QString& name) const { return m_commandActions.value(name); }
    // The embedded system-setting panel (none when not open).
    QWidget* SystemSettingPanel() const { return m_systemSetting; }

    // ---- handlers
    void FormCreate();
    void FormShow();
    void LoginTimerTimer();
    void Logout1Click();
    // Closes every window of the session (child windows, tool windows, the settings panel);
    // false when one refused to close.
    bool CloseSessionWindows();
    void Exit1Click();
    void CloseTimerTimer();
    void CheckMailTimerTimerTimer();
    void cxMemo1DblClick();
    void AppEvents1Message();
    void dxBarListItem2Click(const QString& ThemeName);
    void dxBarButton115Click();
    void dxBarButton149Click();
    void dxBarButton150Click();
    void dxBarButton151Click();

    // The skin in use ("" when skins are off).
    QString CurrentSkin() const { return m_skin; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRibbon();
    void buildStatusBar();
    void placeCommands();
    QAction* commandAction(const QString& name);
    void placeAssistant();
    AssistantBalloon::Obstacles assistantObstacles() const;
    bool ownedWindow(const QWidget* top) const;
    void connectSinks();

    std::unique_ptr<TKevraDM> m_dm;
    QHBoxLayout* m_workRow = nullptr;
    QPointer<QWidget> m_systemSetting;
    bool m_sessionBegun = false;  // a login sequence has run: the next one is a change of user
    QList<QLabel*> m_panels;
    QLabel* m_panel1Text = nullptr;
    QMap<QString, QAction*> m_commandActions;
    QMap<QString, RibbonGroup*> m_groups;  // "tab/group"
    QMap<QString, QMenu*> m_subMenus;      // "tab/group/sub"
    QStringList m_placed;
    bool m_shown = false;
    bool m_placePending = false;
    qint64 m_lastInputTick = 0;
    QString m_skin;
    QString m_remoteHost, m_remotePort;
};
