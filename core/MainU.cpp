#include "core/MainU.h"

#include "core/FormStorage.h"

#include "core/LoginSequence.h"

#include "core/CommandIcons.h"
#include "core/CommandTable.h"
#include "core/LoginU.h"
#include "core/DebugU.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "platform/data/DataSetModel.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/AssistantBalloon.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/StatusNotice.h"
#include "platform/ui/Ribbon.h"

#include "platform/office/XlsxExport.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QIcon>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kIniName = QStringLiteral("Kevmini-WIN32.ini");
const QString kNotConnected = QStringLiteral("Not Connect...Check internet Connection");

struct Animation {
    const char* key;
    const char* name;
};
const Animation kAnimations[] = {{"PROCESSING", "Pleased"}, {"THINKING", "Private"},      {"ALERT", "Suggest"},
                                 {"CONGRATULATE", "Greet"}, {"GETARTSY", "GetAttention"}, {"WAVE", "LookAround"},
                                 {"WRITING", "Explain"},    {"EMPTYTRASH", "Warn"},       {"SAVE", "Surprised"}};

QString groupKey(const QString& tab, const QString& group) { return tab + QLatin1Char('/') + group; }

// "excel.xls beside the program" is an .xlsx of the same base name in the data folder.
QString defaultExcelPath() { return AppPaths::dataDir() + QStringLiteral("/excel.xlsx"); }

// The main window restored from maximised: four fifths of the screen, at least 1024x640,
// centred.
QRect workingGeometry(const QRect& area)
{
    const QSize normal = (area.size() * 4 / 5).expandedTo(QSize(1024, 640)).boundedTo(area.size());
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, normal, area);
}

// The windows inside the main window work over its data module (their datasets, queries
// and logic hold on to it): they are freed before the module goes, never after.
void freeWorkWindows(QMdiArea* area, QPointer<QWidget>& settingPanel)
{
    for (QMdiSubWindow* sub : area->subWindowList()) delete sub;
    delete settingPanel.data();
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral(":: Ravelle ::"));
    // The program's own picture, also on the frames of the windows inside the work area.
    QApplication::setWindowIcon(QIcon(AppPaths::shareDir() + QStringLiteral("/icons/ravelle.svg")));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The main window fills the screen from the start, as the system's does; restored, it
    // keeps a size to work in, centred on the screen.
    if (const QScreen* s = screen()) setGeometry(workingGeometry(s->availableGeometry()));
    setWindowState(windowState() | Qt::WindowMaximized);

    dxRibbon1 = new Ribbon(this);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    setMenuWidget(dxRibbon1);
    connect(dxRibbon1, &Ribbon::userFoldChanged, this,
            [](bool folded) { FormStorage()->setValue(QStringLiteral("MainForm/RibbonFolded"), folded); });

    auto* central = new QWidget(this);
    // Selected by name: a rule without a selector would reach every window inside the
    // work area and paint them grey.
    central->setObjectName(QStringLiteral("MainClientArea"));
    central->setStyleSheet(QStringLiteral("QWidget#MainClientArea { background:#8c8c8c; }"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_workRow = new QHBoxLayout;
    m_workRow->setContentsMargins(0, 0, 0, 0);
    m_workRow->setSpacing(0);
    MdiClient = new MdiArea(central);
    m_workRow->addWidget(MdiClient, 1);
    column->addLayout(m_workRow, 1);
    cxMemo1 = new QPlainTextEdit(central);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setMaximumHeight(120);
    cxMemo1->viewport()->installEventFilter(this);
    cxMemo1->hide();
    column->addWidget(cxMemo1);
    TempICode = new QLineEdit(central);
    TempICode->setObjectName(QStringLiteral("TempICode"));
    TempICode->hide();
    setCentralWidget(central);
    FormRegistry::setMdiArea(MdiClient);

    buildStatusBar();
    buildRibbon();

    pirotagent = new AssistantBalloon(this);
    pirotagent->setObjectName(QStringLiteral("pirotagent"));
    pirotagent->setObstacles([this] { return assistantObstacles(); });
    pirotagent->setOverflow([this](const QString& text) { statusBar()->showMessage(text, 15000); });
    // Looked at once the window has its size: a window opening maximised is activated while
    // still at its normal size, and the balloon would stay over its buttons.
    // On a busy machine the size may come later still: looked at once more a moment after.
    connect(MdiClient, &QMdiArea::subWindowActivated, pirotagent, [this] {
        QTimer::singleShot(0, pirotagent, [this] { pirotagent->recheck(); });
        QTimer::singleShot(200, pirotagent, [this] { pirotagent->recheck(); });
    });

    // The login starts from the event loop 100 ms after the first show, not from inside the
    // show.
    LoginTimer = new QTimer(this);
    LoginTimer->setInterval(100);
    connect(LoginTimer, &QTimer::timeout, this, &TMainForm::LoginTimerTimer);
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(50);
    connect(CloseTimer, &QTimer::timeout, this, &TMainForm::CloseTimerTimer);
    CheckMailTimerTimer = new QTimer(this);
    CheckMailTimerTimer->setInterval(1000);
    connect(CheckMailTimerTimer, &QTimer::timeout, this, &TMainForm::CheckMailTimerTimerTimer);
    CheckMailTimerTimer->start();

    connect(KeyboardLayout::instance(), &KeyboardLayout::languageChanged, this, &TMainForm::AppEvents1Message);
    // A session that cannot switch layouts (not X11, or no Thai group) says so where the
    // language shows.
    connect(KeyboardLayout::instance(), &KeyboardLayout::switchRefused, this, [this](const QString& layout) {
        if (statusBar())
            statusBar()->showMessage(
                QStringLiteral("สลับแป้นพิมพ์เป็น %1 ไม่ได้: เครื่องนี้ไม่มีแป้นพิมพ์ภาษานั้น").arg(layout), 5000);
    });
    connect(&CommandRegistry::instance(), &CommandRegistry::changed, this, [this] {
        if (m_placePending) return;
        m_placePending = true;
        QTimer::singleShot(0, this, [this] {
            m_placePending = false;
            placeCommands();
        });
    });
    qApp->installEventFilter(this);
    m_lastInputTick = Clock::instance().msecsSinceStart();

    connectSinks();
    FormCreate();
    placeCommands();
    CheckMailTimerTimerTimer();
    AppEvents1Message();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    for (const char* name : {"dxBarButton149Click", "dxBarButton150Click", "dxBarButton151Click"})
        RegisterCommandAction(QString::fromLatin1(name), nullptr);
    if (FormRegistry::mdiArea() == MdiClient) FormRegistry::setMdiArea(nullptr);
    KevraDMSink = KevraDMSinkT{};
    GuardedApplication::setLogHook(nullptr);
    StatusNotice::setSink(nullptr);
    OnlineStateHook = nullptr;
    ExitProgramHook = nullptr;
    SetOnlineLoginNameHook = nullptr;
    LoginSink = LoginSinkT{};
    if (m_dm) {
        freeWorkWindows(MdiClient, m_systemSetting);
        if (KevraDM == m_dm.get()) KevraDM = nullptr;
        m_dm.reset();
    }
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::connectSinks()
{
    KevraDMSink.appendMessageLine = [this](const QString& line) {
        cxMemo1->appendPlainText(line);
        cxMemo1->show();
    };
    // A failure the program caught (the user saw it in Thai) keeps its technical line in the
    // memo, for the administrator; the memo is not put before the user for it.
    GuardedApplication::setLogHook([this](const QString& line) { cxMemo1->appendPlainText(line); });
    KevraDMSink.showDebugText = [this](const QString& text) { ShowDebugText(text); };
    KevraDMSink.setOnline = [this](bool on, const QString& caption) {
        Online = on;
        online_bar->setText(caption);
    };
    KevraDMSink.setStatusPanelText = [this](int panel, const QString& text) { SetStatusPanelText(panel, text); };
    StatusNotice::setSink([this](const QString& text) { statusBar()->showMessage(text, 15000); });
    KevraDMSink.setRemoteServer = [this](const QString& host, const QString& port) {
        m_remoteHost = host;
        m_remotePort = port;
    };
    OnlineStateHook = [this] { return Online; };
    ExitProgramHook = [this] { Exit1Click(); };
    SetOnlineLoginNameHook = [this](const QString& name) { OnlineLoginName = name; };
    LoginSink.agentSpeak = [this](const QString& text, const QString& anim, bool stop) {
        AgentSpeak(text, anim, stop);
    };
    LoginSink.setUserStatus = [this](const QString& name) { username_status->setText(name); };
    LoginSink.log = [this](const QString& line) { cxMemo1->appendPlainText(line); };
    LoginSink.setTitle = [this](const QString& title) { setWindowTitle(title); };
    LoginSink.loginCancelled = [this] { CloseTimer->start(); };
    LoginSink.exitForUpdate = [this] { Exit1->trigger(); };

    // The online commands are the main window's own.
    RegisterCommandAction(QStringLiteral("dxBarButton149Click"), [this] { dxBarButton149Click(); });
    RegisterCommandAction(QStringLiteral("dxBarButton150Click"), [this] { dxBarButton150Click(); });
    RegisterCommandAction(QStringLiteral("dxBarButton151Click"), [this] { dxBarButton151Click(); });
}

// ---------------------------------------------------------------------------------------
// Ribbon and status bar

void TMainForm::buildRibbon()
{
    Ribbon* r = dxRibbon1;
    r->setApplicationButtonText(QStringLiteral("Ravelle"));
    Exit1 = new QAction(QStringLiteral("Exit"), this);
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    RibbonIcon::apply(Exit1, QStringLiteral("application-exit"));
    Logout1 = new QAction(QStringLiteral("Logout"), this);
    Logout1->setObjectName(QStringLiteral("Logout1"));
    RibbonIcon::apply(Logout1, QStringLiteral("system-log-out"));
    connect(Logout1, &QAction::triggered, this, &TMainForm::Logout1Click);
    r->applicationMenu()->addAction(Logout1);
    r->applicationMenu()->addAction(Exit1);

    r->addQuickAccessAction(commandAction(QStringLiteral("dxBarButton97Click")));
    auto* changeUser = new QAction(QStringLiteral("เปลี่ยนผู้ใช้งาน"), this);
    changeUser->setObjectName(QStringLiteral("ChangeUser"));
    RibbonIcon::apply(changeUser, QStringLiteral("system-switch-user"));
    connect(changeUser, &QAction::triggered, this, &TMainForm::Logout1Click);
    r->addQuickAccessAction(changeUser);

    // Tab "System"
    RibbonTab* sys = r->addTab(QStringLiteral("System"));
    RibbonGroup* setting = sys->addGroup(QStringLiteral("ตั้งค่าระบบ"));
    m_groups.insert(groupKey(sys->caption(), setting->caption()), setting);
    setting->addLargeAction(commandAction(QStringLiteral("dxBarButton115Click")));
    setting->addListItem(
        QStringLiteral("เปลี่ยน Theme"), ThemeNames(), [this](const QString& name) { dxBarListItem2Click(name); },
        QStringLiteral("preferences-desktop-theme"));
    RibbonGroup* tools = sys->addGroup(QStringLiteral("เครื่องมือช่วย"));
    m_groups.insert(groupKey(sys->caption(), tools->caption()), tools);
    auto* toolMenu = new QMenu(this);
    for (const char* name : {"dxBarButton66Click", "dxBarButton76Click", "dxBarButton67Click", "dxBarButton112Click",
                             "dxBarButton113Click", "dxBarButton114Click"})
        toolMenu->addAction(commandAction(QString::fromLatin1(name)));
    tools->addLargeMenu(QStringLiteral("TOOL"), toolMenu, SubMenuIconName(QStringLiteral("TOOL")));
    m_subMenus.insert(groupKey(groupKey(sys->caption(), tools->caption()), QStringLiteral("TOOL")), toolMenu);
    tools->addLargeAction(commandAction(QStringLiteral("dxBarButton106Click")));

    // Tab "AppointMent", the active tab at start
    RibbonTab* app = r->addTab(QStringLiteral("AppointMent"));
    RibbonGroup* appt = app->addGroup(QStringLiteral("ระบบนัด"));
    m_groups.insert(groupKey(app->caption(), appt->caption()), appt);
    auto* apptMenu = new QMenu(this);
    apptMenu->addAction(commandAction(QStringLiteral("dxBarButton7Click")));
    appt->addLargeMenu(QStringLiteral("ระบบนัดแพทย์"), apptMenu, SubMenuIconName(QStringLiteral("ระบบนัดแพทย์")));
    m_subMenus.insert(groupKey(groupKey(app->caption(), appt->caption()), QStringLiteral("ระบบนัดแพทย์")), apptMenu);
    r->setCurrentTab(app->caption());

    for (const CommandInfo& c : CommandTable())
        if (c.shipped) m_placed << c.name;
}

QAction* TMainForm::commandAction(const QString& name)
{
    if (QAction* a = m_commandActions.value(name)) return a;
    const CommandInfo* c = FindCommand(name);
    auto* a = new QAction(c ? c->caption.trimmed() : name, this);
    a->setObjectName(name);
    if (const QString icon = CommandIconName(name); !icon.isEmpty()) RibbonIcon::apply(a, icon);
    connect(a, &QAction::triggered, this, [this, name] { ExecuteCommand(name); });
    m_commandActions.insert(name, a);
    return a;
}

// Shipped items are always on the ribbon; the other commands appear on their tabs once
// their window's factory is registered. Wherever a command's action is shown (ribbon,
// application menu, quick-access bar) it is enabled only while its window exists.
void TMainForm::placeCommands()
{
    const CommandRegistry& reg = CommandRegistry::instance();
    QSet<QString> forms;  // one ribbon item per window: twins of a placed command stay off
    for (const CommandInfo& c : CommandTable()) {
        if (QAction* a = m_commandActions.value(c.name)) a->setEnabled(reg.available(c));
        if (c.shipped) continue;
        if (c.tab.isEmpty() || m_placed.contains(c.name) || !reg.available(c)) continue;
        if (!c.formClass.isEmpty() && c.how != CommandOpen::Action && forms.contains(c.formClass)) continue;
        forms.insert(c.formClass);

        RibbonTab* tab = dxRibbon1->addTab(c.tab);
        const QString gk = groupKey(c.tab, c.group);
        RibbonGroup* group = m_groups.value(gk);
        if (!group) {
            group = tab->addGroup(c.group);
            m_groups.insert(gk, group);
        }
        QAction* a = commandAction(c.name);
        if (c.subMenu.isEmpty()) {
            group->addLargeAction(a);
        } else {
            const QString sk = groupKey(gk, c.subMenu);
            QMenu* menu = m_subMenus.value(sk);
            if (!menu) {
                menu = new QMenu(this);
                group->addLargeMenu(c.subMenu, menu, SubMenuIconName(c.subMenu));
                m_subMenus.insert(sk, menu);
            }
            menu->addAction(a);
        }
        m_placed << c.name;
    }
    // A sub-menu's button is greyed while none of its commands can run: it would only open
    // a list of greyed entries.
    for (QMenu* menu : std::as_const(m_subMenus)) {
        auto* button = qobject_cast<QToolButton*>(menu->parentWidget());
        if (!button) continue;
        const QList<QAction*> entries = menu->actions();
        button->setEnabled(std::any_of(entries.cbegin(), entries.cend(), [](QAction* a) { return a->isEnabled(); }));
    }
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    bar->setSizeGripEnabled(true);
    // Colours come from the skin (or the system without one); the panel of status items is
    // transparent so that its labels stand on the status bar's own background.
    bar->setStyleSheet(QStringLiteral("QStatusBar::item{border:none;} QWidget#StatusPanel1{background:transparent;}"
                                      "QSizeGrip{background:transparent;}"
                                      "QLabel[panel=\"true\"]{border-left:1px solid #8f99a6; padding:0 6px;}"));
    auto panelLabel = [this](int index, int minWidth) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(index));
        l->setProperty("panel", true);
        l->setMinimumWidth(minWidth);
        return l;
    };
    // Panel 0: keyboard state.
    QLabel* p0 = panelLabel(0, 60);
    // Panel 1: the status toolbar.
    auto* p1 = new QWidget(this);
    p1->setObjectName(QStringLiteral("StatusPanel1"));
    auto* row = new QHBoxLayout(p1);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    auto item = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, p1);
        l->setObjectName(QString::fromLatin1(name));
        row->addWidget(l);
        return l;
    };
    online_bar = item("online_bar", QStringLiteral("Offline"));
    username_status = item("username_status", QString());
    dxBarTime = item("dxBarTime", QString());
    dxBarIdle = item("dxBarIdle", QString());
    mpg = new QProgressBar(p1);
    mpg->setObjectName(QStringLiteral("mpg"));
    mpg->setFixedSize(110, 14);
    mpg->setTextVisible(false);
    mpg->setValue(0);
    row->addWidget(mpg);
    dxBarlang = item("dxBarlang", QString());
    m_panel1Text = dxBarlang;
    row->addStretch();
    QLabel* p2 = panelLabel(2, 250);
    QLabel* p3 = panelLabel(3, 40);
    QLabel* p4 = panelLabel(4, 70);
    QLabel* p5 = panelLabel(5, 70);
    p4->setToolTip(QStringLiteral("Bytes in"));
    p5->setToolTip(QStringLiteral("Bytes out"));
    bar->addWidget(p0);
    bar->addWidget(p1, 1);
    bar->addPermanentWidget(p2);
    bar->addPermanentWidget(p3);
    bar->addPermanentWidget(p4);
    bar->addPermanentWidget(p5);
    m_panels = {p0, nullptr, p2, p3, p4, p5};
    p4->setText(QStringLiteral("0"));
    p5->setText(QStringLiteral("0"));
}

QString TMainForm::StatusPanelText(int panel) const
{
    if (panel == 1) return m_panel1Text->text();
    if (panel < 0 || panel >= m_panels.size() || !m_panels[panel]) return {};
    return m_panels[panel]->text();
}

void TMainForm::SetStatusPanelText(int panel, const QString& text)
{
    if (panel == 1) {
        m_panel1Text->setText(text);
        return;
    }
    if (panel < 0 || panel >= m_panels.size() || !m_panels[panel]) return;
    m_panels[panel]->setText(text);
}

QWidget* TMainForm::StatusPanel(int panel) const
{
    if (panel == 1) return findChild<QWidget*>(QStringLiteral("StatusPanel1"));
    if (panel < 0 || panel >= m_panels.size()) return nullptr;
    return m_panels[panel];
}

QString TMainForm::ComputerName() const { return GetComputerName(); }

// ---------------------------------------------------------------------------------------
// Window events

void TMainForm::FormCreate()
{
    OnlineLoginName.clear();
    // This computer's address: its host name resolved, first address (IPv4 preferred).
    LocalIP.clear();
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            LocalIP = a.toString();
            break;
        }
    }
    if (LocalIP.isEmpty() && !info.addresses().isEmpty()) LocalIP = info.addresses().first().toString();

    // Left-overs of earlier runs in the private temporary folder.
    QDir temp(AppPaths::tempDir());
    for (const QString& f : temp.entryList({QStringLiteral("*.swf")}, QDir::Files)) temp.remove(f);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    // On a display without a window manager nobody acts on the maximised state: the window
    // would stay at its working size in the middle of the screen. Unframed once it is up, it
    // takes the screen's work area itself.
    QTimer::singleShot(1000, this, [this] {
        if (!(windowState() & Qt::WindowMaximized) || frameGeometry() != geometry()) return;
        if (const QScreen* s = screen(); s && geometry() != s->availableGeometry()) setGeometry(s->availableGeometry());
    });
    FormShow();
}

void TMainForm::FormShow()
{
    dxRibbon1->setGroupsHidden(true);
    // A fold the user chose (folded away or pinned open) stays as it was left.
    if (const QVariant kept = FormStorage()->value(QStringLiteral("MainForm/RibbonFolded")); kept.isValid())
        dxRibbon1->setFoldedByUser(kept.toBool());
    KeyboardLayout::instance()->switchTo(QStringLiteral("ENGLISH"));

    if (!KevraDM) {
        m_dm = std::make_unique<TKevraDM>();
        KevraDM = m_dm.get();
    }
    KevraDM->IniFileName = AppPaths::dataDir() + QLatin1Char('/') + kIniName;
    if (!QFile::exists(KevraDM->IniFileName)) {
        IniFile ini(KevraDM->IniFileName);
        // Owner-only from the start: the database password is stored here later.
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ini.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_SERVER"), QStringLiteral("localhost"));
        ini.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_NAME"), QStringLiteral("kev"));
        ini.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_PORT"), QStringLiteral("3306"));
    }

    FieldList fields;
    for (const char* name : {"Name", "Value"}) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = FieldType::String;
        f.size = 200;
        fields << f;
    }
    GlobalDataset.createDataSet(fields);
    GlobalDataset.setIndexFieldNames(QStringLiteral("Name"));
    PrinterNames = PrinterList::instance().choices();
    HNDigit = 8;
    AppVersion.clear();

    pirotagent->loadCharacter(QStringLiteral("leo"));
    placeAssistant();

    LoginTimer->start();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The data module goes with the window: nothing finds it any more. It is freed with the
    // window, after the windows inside that work over it (one of them may be closing the
    // main window from its own handler, so they cannot be freed here).
    if (m_dm && KevraDM == m_dm.get()) KevraDM = nullptr;
    QMainWindow::closeEvent(event);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // A window maximised before it was first shown has no size of its own to go back to: the
    // window system would restore it to a small default. Restored, it takes its working size.
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates now = windowState();
    if ((change->oldState() & Qt::WindowMaximized) && !(now & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            if (width() < area.width() / 2 || height() < area.height() / 2) setGeometry(workingGeometry(area));
        }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeAssistant();
}

bool TMainForm::ownedWindow(const QWidget* top) const
{
    // A window of this program's session: one of the main window's, or one of the form list.
    for (const QWidget* w = top; w; w = w->parentWidget())
        if (w == this) return true;
    const std::vector<QWidget*> forms = FormRegistry::openForms();
    return std::find(forms.begin(), forms.end(), top) != forms.end();
}

AssistantBalloon::Obstacles TMainForm::assistantObstacles() const
{
    AssistantBalloon::Obstacles o;
    auto inMain = [this](const QWidget* w) {
        const QRect g = w->frameGeometry();
        const QPoint at = w->isWindow() ? mapFromGlobal(g.topLeft()) : w->parentWidget()->mapTo(this, g.topLeft());
        return QRect(at, g.size());
    };
    for (QMdiSubWindow* sub : MdiClient->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) o.windows << inMain(sub);
    if (m_systemSetting && m_systemSetting->isVisible()) o.windows << inMain(m_systemSetting);
    if (cxMemo1->isVisible()) o.windows << inMain(cxMemo1);
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == this || !top->isVisible() || top == modal || top->windowType() == Qt::ToolTip ||
            top->windowType() == Qt::Popup || !ownedWindow(top))
            continue;
        o.windows << inMain(top);
    }
    if (modal && modal != this) o.dialog = inMain(modal);
    return o;
}

void TMainForm::placeAssistant()
{
    if (!pirotagent || !statusBar()) return;
    const QRect sb = statusBar()->geometry();
    pirotagent->setAnchor(QPoint(sb.right() - 140, sb.top() - 2));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_lastInputTick = Clock::instance().msecsSinceStart();
        break;
    case QEvent::MouseButtonDblClick:
        m_lastInputTick = Clock::instance().msecsSinceStart();
        if (watched == cxMemo1->viewport()) {
            cxMemo1DblClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Handlers

void TMainForm::LoginTimerTimer()
{
    LoginTimer->stop();
    Logout1Click();
}

void TMainForm::Logout1Click()
{
    // A change of user: what the previous user left open (patient lists, a script centre
    // opened under rights the next user may not have) closes first. A window that will not
    // close (it asked about unsaved changes and the user kept it) keeps the old user logged in.
    // A session may have no login name: the first login of a new installation, with no users
    // yet, is let in without one, and the administrator sets up the users from there.
    if ((m_sessionBegun || !CurrentLoginName.isEmpty()) && !CloseSessionWindows()) {
        DialogService::instance().showMessage(
            QStringLiteral("ยังมีหน้าต่างที่ยังไม่ได้ปิด กรุณาปิดหน้าต่างก่อนเปลี่ยนผู้ใช้งาน\r\nผู้ใช้งาน %1 ยังคงอยู่ในระบบ")
                .arg(CurrentLoginName));
        return;
    }
    m_sessionBegun = true;
    // The memo's lines are the last session's: the next user starts without them.
    cxMemo1->clear();
    cxMemo1->hide();
    if (LoginSequenceHook) {
        LoginSequenceHook(*this);
        return;
    }
    RunLoginSequence(this);
}

bool TMainForm::CloseSessionWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QMdiSubWindow* sub : MdiClient->subWindowList()) windows << sub;
    for (QWidget* form : FormRegistry::openForms())
        if (!FormRegistry::subWindowOf(form)) windows << form;
    if (m_systemSetting) windows << m_systemSetting.data();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible() && top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
            windows << top;
    FormRegistry::setSessionClosing(true);
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible()) w->close();
    FormRegistry::setSessionClosing(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible()) return false;
    return true;
}

void TMainForm::Exit1Click() { close(); }

void TMainForm::CloseTimerTimer()
{
    CloseTimer->stop();
    close();
}

void TMainForm::cxMemo1DblClick() { cxMemo1->hide(); }

qint64 TMainForm::GetIdleSeconds() const { return (Clock::instance().msecsSinceStart() - m_lastInputTick) / 1000; }

void TMainForm::CheckMailTimerTimerTimer()
{
    const Clock& clock = Clock::instance();
    dxBarTime->setText(clock.now().time().toString(QStringLiteral("hh:mm")));
    const qint64 sinceQuery = (clock.msecsSinceStart() - SQLStartTick) / 1000;
    dxBarIdle->setText(QStringLiteral("IDLE %1:%2").arg(GetIdleSeconds()).arg(sinceQuery));
}

void TMainForm::AppEvents1Message()
{
    KeyboardLayoutName = KeyboardLayout::instance()->languageName();
    if (KeyboardLayoutName == QLatin1String("Thai")) {
        SetStatusPanelText(1, QStringLiteral("ไทย"));
        dxBarlangImageIndex = 372;
    } else {
        SetStatusPanelText(1, KeyboardLayoutName);
        dxBarlangImageIndex = 373;
    }
}

void TMainForm::dxBarListItem2Click(const QString& ThemeName)
{
    // Skins are the style sheets the program ships ("skins/<name>.qss" in the share folder).
    if (ThemeName == QLatin1String("NoSkin")) {
        ApplyTheme(ThemeName, true);
        m_skin.clear();
    } else {
        if (!ApplyTheme(ThemeName, false)) {
            DialogService::instance().showMessage(QStringLiteral("Skin not found ") + AppPaths::shareDir() +
                                                  QStringLiteral("/skins/") + ThemeName + QStringLiteral(".qss"));
            return;
        }
        m_skin = ThemeName;
    }
    dxRibbon1->setProperty("colorScheme", m_skin);
}

void TMainForm::dxBarButton115Click() { ExecuteCommand(QStringLiteral("dxBarButton115Click")); }

void TMainForm::dxBarButton149Click()
{
    if (!Online) {
        DialogService::instance().showMessage(kNotConnected);
        return;
    }
    if (const FormClassEntry* e = CommandRegistry::instance().formClass(QStringLiteral("TOnlineSystemSettingForm")))
        ShowForm(*e->meta, e->make);
}

void TMainForm::dxBarButton150Click()
{
    if (!Online) {
        DialogService::instance().showMessage(kNotConnected);
        return;
    }
    if (!OnlineLoginName.isEmpty()) return;
    if (const FormClassEntry* e = CommandRegistry::instance().formClass(QStringLiteral("TOnlineLoginForm")))
        ShowForm(*e->meta, e->make);
}

void TMainForm::dxBarButton151Click()
{
    OnlineLoginName.clear();
    DialogService::instance().showMessage(QStringLiteral(" User Logout "));
}

void TMainForm::ExecuteCommand(const QString& name)
{
    try {
        RunCommand(name, nullptr, [this](QWidget* panel) {
            // At most one settings panel: a new one replaces the old.
            if (m_systemSetting) delete m_systemSetting.data();
            panel->setParent(centralWidget());
            panel->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
            panel->setAttribute(Qt::WA_DeleteOnClose);
            m_workRow->insertWidget(0, panel);
            panel->show();
            m_systemSetting = panel;
        });
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// ---------------------------------------------------------------------------------------
// Shared services

void TMainForm::ShowDebugText(const QString& Text)
{
    auto* form = ShowForm<TDebugForm>();
    form->AppendLine(Text);
}

void TMainForm::CreateGridColumns(QTableView* Grid)
{
    auto* model = Grid ? qobject_cast<DataSetModel*>(Grid->model()) : nullptr;
    if (!model || !model->dataSet() || !model->dataSet()->active()) return;
    QList<ColumnSpec> columns;
    for (const FieldDef& f : model->dataSet()->fields()) {
        ColumnSpec c;
        c.field = f.name;
        c.caption = f.name;
        // Dates are shown, not typed over, in these generated grids.
        c.readOnly = f.type == FieldType::Date || f.type == FieldType::DateTime;
        columns << c;
    }
    model->setColumns(columns);
}

QString TMainForm::ExportDatasetToExcel(ClientDataSet* DataSet, const QString& FileName)
{
    if (!DataSet || !DataSet->active()) return {};
    QString path = FileName.isEmpty() ? defaultExcelPath() : FileName;
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) path += QLatin1Char('x');
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The columns a grid bound to the dataset would show: every field, in order.
        QList<XlsxColumn> columns;
        for (const FieldDef& f : DataSet->fields()) columns << XlsxColumn{f.name, f.name};
        XlsxExport::write(path, *DataSet, columns);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    DesktopOpener::instance().open(path);
    return path;
}

void TMainForm::ShowChronicClinicMessage(const QString& HN)
{
    const QString text = ChronicClinicMessageText(HN);
    if (!text.isEmpty()) DialogService::instance().showMessage(text);
}

QString TMainForm::AgentAnimation(const QString& key)
{
    // Callers name either a key ("getartsy") or the animation itself ("Suggest").
    for (const Animation& a : kAnimations)
        if (key.compare(QLatin1String(a.key), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(a.name);
    return {};
}

void TMainForm::AgentSpeak(const QString& Text, const QString& Animation, bool StopFirst)
{
    if (!pirotagent || !pirotagent->connected()) return;
    try {
        if (StopFirst) pirotagent->stopAll();
        const QString anim = AgentAnimation(Animation);
        if (!anim.isEmpty()) pirotagent->play(anim);
        if (!Text.isEmpty()) pirotagent->speak(Text);
    } catch (...) {}
}
