#include <gtest/gtest.h>

#include <QThread>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <QAction>
#include <QCloseEvent>
#include <QPointer>
#include "platform/data/DataError.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/AssistantBalloon.h"
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <QTemporaryDir>

#include "core/CommandTable.h"
#include "core/CoreModule.h"
#include "core/DebugU.h"
#include "core/KevraDMUAccess.h"
#include "core/LoginU.h"
#include "core/MainU.h"
#include "platform/data/DataSetModel.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/FormBase.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/MdiArea.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/core/ShellWindowSession.h"
#include "tests/support/DataModuleSession.h"

class TShellICNPListForm : public FormBase {
    Q_OBJECT
public:
    TShellICNPListForm() { ++created; }
    static inline int created = 0;
};

class TShellSettingPanel : public QWidget {
    Q_OBJECT
};

// A window with unsaved changes: closing asks, and No keeps it open.
class TShellUnsavedForm : public FormBase {
    Q_OBJECT
protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!DialogService::instance().askYesNo("ทิ้งการแก้ไข ?")) {
            event->ignore();
            return;
        }
        FormBase::closeEvent(event);
    }
};

namespace {

struct LoginAs {
    QString previous = CurrentLoginName;
    explicit LoginAs(const QString& login) { CurrentLoginName = login; }
    ~LoginAs() { CurrentLoginName = previous; }
};

}  // namespace

TEST(ShellMainForm, FirstShowWritesSettingsAndPreparesSession)
{
    MainWindowSession s;
    TKevraDM* before = KevraDM;
    KevraDM = nullptr;
    s.show();
    ASSERT_NE(KevraDM, nullptr);
    const QString ini = s.dataDir.path() + "/Kevmini-WIN32.ini";
    EXPECT_EQ(KevraDM->IniFileName, ini);
    IniFile f(ini);
    EXPECT_EQ(f.readString("SECURITY", "DB_SERVER", "?"), "localhost");
    EXPECT_EQ(f.readString("SECURITY", "DB_NAME", "?"), "kev");
    EXPECT_EQ(f.readString("SECURITY", "DB_PORT", "?"), "3306");
    EXPECT_FALSE(f.valueExists("SECURITY", "USERNAME"));
    EXPECT_FALSE(f.valueExists("SECURITY", "PASSWORD"));
    EXPECT_EQ(int(QFile::permissions(ini) & 0x0077), 0) << "the password goes into this file later";
    EXPECT_EQ(s.form->PrinterNames, (QStringList{"Lexmark E120", "PDF", "Ravelle PDF"}));
    EXPECT_EQ(HNDigit, 8);
    EXPECT_TRUE(s.form->GlobalDataset.active());
    EXPECT_EQ(s.keyboard.requests, QStringList{"ENGLISH"});
    EXPECT_EQ(s.logins, 1);  // the login follows the first show (off its timer)
    EXPECT_FALSE(s.form->dxRibbon1->groupsShown());  // only tab headers at start
    EXPECT_EQ(s.form->dxRibbon1->currentTab(), "AppointMent");
    EXPECT_FALSE(s.form->ComputerName().isEmpty());
    s.form->close();
    EXPECT_EQ(KevraDM, nullptr);  // the data module goes with the window
    KevraDM = before;
    HNDigit = 7;
}

TEST(ShellMainForm, LogSinkIdleTextKeyboardAndAssistant)
{
    MainWindowSession s;
    s.show();
    s.form->LoginTimer->stop();  // the start-up login is not under test here
    // The data module's memo line shows the memo; a double-click hides it again.
    ASSERT_TRUE(KevraDMSink.appendMessageLine);
    KevraDMSink.appendMessageLine("10:00:00 Update error boom SQL=select 1");
    EXPECT_TRUE(s.form->cxMemo1->isVisible());
    EXPECT_EQ(s.form->cxMemo1->toPlainText(), "10:00:00 Update error boom SQL=select 1");
    s.form->cxMemo1DblClick();
    EXPECT_FALSE(s.form->cxMemo1->isVisible());
    KevraDMSink.setStatusPanelText(4, "1,234");
    EXPECT_EQ(s.form->StatusPanelText(4), "1,234");
    KevraDMSink.setOnline(true, "Online");
    EXPECT_TRUE(s.form->Online);
    EXPECT_EQ(s.form->online_bar->text(), "Online");

    // No input for 75 s, last query 10 s ago.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(s.form->TempICode, &key);
    s.clock.advance(65000);
    SQLStartTick = s.clock.msecsSinceStart();
    s.clock.advance(10000);
    s.clock.set(QDateTime(QDate(2024, 12, 25), QTime(14, 5, 59)));
    s.form->CheckMailTimerTimerTimer();
    EXPECT_EQ(s.form->dxBarIdle->text(), "IDLE 75:10");
    EXPECT_EQ(s.form->dxBarTime->text(), "14:05");

    s.keyboard.setLanguage("Thai");
    EXPECT_EQ(s.form->StatusPanelText(1), "ไทย");
    EXPECT_EQ(s.form->dxBarlangImageIndex, 372);
    s.keyboard.setLanguage("English");
    EXPECT_EQ(s.form->StatusPanelText(1), "English");
    EXPECT_EQ(s.form->dxBarlangImageIndex, 373);

    s.form->AgentSpeak("สวัสดีตอนเช้า  สมชาย", "getartsy", true);
    saveShot(s.form->grab().toImage(), QStringLiteral("assistant"));
    EXPECT_EQ(s.form->pirotagent->state(), "GetAttention");
    EXPECT_EQ(s.form->pirotagent->lastText(), "สวัสดีตอนเช้า  สมชาย");
    s.form->AgentSpeak("", "nonsense", false);
    EXPECT_EQ(s.form->pirotagent->state(), "GetAttention");  // unknown key plays nothing
    // The failed login names the animation itself.
    s.form->AgentSpeak("ลองดูใหม่ซิ", "Suggest", false);
    EXPECT_EQ(s.form->pirotagent->state(), "Suggest");
    // The state is the character's; the balloon shows only what is said.
    for (QLabel* l : s.form->pirotagent->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains("Suggest") || l->text().contains("GetAttention")) << l->text().toStdString();

    s.form->ShowDebugText("first");
    s.form->ShowDebugText("second");
    auto* debug = FindOpenForm<TDebugForm>();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->Lines(), (QStringList{"first", "second"}));
    debug->close();  // closing only minimises it
    settle();
    EXPECT_EQ(FindOpenForm<TDebugForm>(), debug);
}

TEST(ShellMainForm, CommandsAppearOnceTheirWindowIsRegistered)
{
    MainWindowSession s;
    s.show();
    // The core's own online login/logout and look-ups already have their windows.
    EXPECT_EQ(s.form->dxRibbon1->tabCaptions(), (QStringList{"System", "AppointMent", "ระบบงาน", "Online"}));
    EXPECT_NE(s.form->CommandAction("FindOPDPatientClick"), nullptr);
    EXPECT_NE(s.form->CommandAction("dxBarButton150Click"), nullptr);
    EXPECT_EQ(s.form->CommandAction("dxBarButton153Click"), nullptr);  // refer window not registered
    // Shipped items are there, greyed while their window does not exist.
    ASSERT_NE(s.form->CommandAction("dxBarButton106Click"), nullptr);
    EXPECT_FALSE(s.form->CommandAction("dxBarButton106Click")->isEnabled());
    EXPECT_TRUE(s.form->CommandAction("dxBarButton112Click")->isEnabled());  // check only
    EXPECT_EQ(s.form->CommandAction("dxBarButton108Click"), nullptr);

    RegisterFormClass("TICNPListForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    settle();
    ASSERT_NE(s.form->CommandAction("dxBarButton108Click"), nullptr);
    EXPECT_TRUE(s.form->dxRibbon1->tabCaptions().contains("ระบบงาน"));
    EXPECT_NE(s.form->dxRibbon1->findAction("ICNP"), nullptr);
}

TEST(ShellMainForm, OpensMaximisedWithCommandsWithoutWindowDisabledEverywhere)
{
    MainWindowSession s;
    s.form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.form->isMaximized());
    EXPECT_TRUE(s.form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(s.form->frameGeometry(), s.form->screen()->availableGeometry());
    saveShot(s.form->grab().toImage(), QStringLiteral("main-maximised"));

    // Every command of the table, wherever its action shows (ribbon groups and sub-menus,
    // application menu, quick-access bar), is enabled exactly when it can do its work.
    auto check = [&](const char* when) {
        int commands = 0;
        Ribbon* r = s.form->dxRibbon1;
        QList<QAction*> shown = r->allActions();
        for (QAction* a : shown) {
            const CommandInfo* c = FindCommand(a->objectName());
            if (!c) continue;
            ++commands;
            EXPECT_EQ(a->isEnabled(), CommandRegistry::instance().available(*c))
                << when << " " << c->name.toStdString() << " " << c->caption.toStdString();
        }
        EXPECT_GE(commands, 10) << when;
        // A button that opens a list is greyed exactly when every entry of the list is.
        for (RibbonTab* t : r->findChildren<RibbonTab*>())
            for (RibbonGroup* g : t->groups())
                for (QToolButton* b : g->buttons()) {
                    if (!b->menu()) continue;
                    const QList<QAction*> entries = b->menu()->actions();
                    EXPECT_EQ(b->isEnabled(),
                              std::any_of(entries.cbegin(), entries.cend(), [](QAction* a) { return a->isEnabled(); }))
                        << when << " " << b->text().toStdString();
                }
        return shown;
    };
    const QList<QAction*> before = check("at start");
    // The quick-access bar's report command has no window yet: greyed, not a dead button.
    QAction* reports = s.form->CommandAction("dxBarButton97Click");
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(s.form->dxRibbon1->quickAccessBar()->actions().contains(reports));
    EXPECT_FALSE(reports->isEnabled());
    for (const char* name : {"dxBarButton115Click", "dxBarButton66Click", "dxBarButton76Click", "dxBarButton106Click",
                             "dxBarButton7Click", "dxBarButton113Click"}) {
        const CommandInfo* c = FindCommand(name);
        if (!CommandRegistry::instance().available(*c)) {
            EXPECT_FALSE(s.form->CommandAction(name)->isEnabled()) << name;
        }
    }
    // The application menu and the change of user always work.
    EXPECT_TRUE(s.form->Logout1->isEnabled());
    EXPECT_TRUE(s.form->Exit1->isEnabled());

    // The appointment list is the only entry of its button: nothing to open yet.
    QToolButton* appointments = nullptr;
    for (QToolButton* b : s.form->dxRibbon1->findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("ระบบนัดแพทย์")) appointments = b;
    ASSERT_NE(appointments, nullptr);
    EXPECT_FALSE(appointments->isEnabled());

    RegisterFormClass("TReportMainForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    RegisterFormClass("TWebAppointmentRequestForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    settle();
    EXPECT_TRUE(reports->isEnabled());
    EXPECT_TRUE(appointments->isEnabled());
    check("after a window arrived");

    // Restored from maximised, it keeps a size to work in, whole on the screen.
    s.form->showNormal();
    QCoreApplication::processEvents();
    const QRect area = s.form->screen()->availableGeometry();
    EXPECT_GE(s.form->width(), area.width() / 2);
    EXPECT_GE(s.form->height(), area.height() / 2);
    EXPECT_TRUE(area.contains(s.form->frameGeometry())) << s.form->frameGeometry().width() << "x"
                                                        << s.form->frameGeometry().height();
}

// A window asked for from the ribbon while the database server is out of reach: the user
// reads it in Thai, with the client library's text as the detail.
TEST(ShellMainForm, AnOutageIsToldInThaiWhenAWindowIsAskedFor)
{
    REQUIRE_TEST_SERVER();
    ShellModule m(true);
    MainWindowSession s;
    s.show();
    RegisterFormClass("TICNPListForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    settle();
    ConnectionParams down = shellParams(m.db.name());
    down.socket.clear();
    down.host = QStringLiteral("127.0.0.1");
    down.port = 1;  // nothing listens there
    m.dm->GetMainConnection().close();
    m.dm->GetMainConnection().setParams(down);
    s.dialogs.clear();
    s.form->ExecuteCommand("dxBarButton108Click");
    ASSERT_EQ(s.dialogs.count(ScriptedDialogService::Error), 1) << s.dialogs.lastText().toStdString();
    const auto& told = s.dialogs.calls().back();
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("ไม่สามารถติดต่อเซิร์ฟเวอร์ฐานข้อมูลได้"))) << told.text.toStdString();
    EXPECT_TRUE(told.detail.contains(QStringLiteral("127.0.0.1"))) << told.detail.toStdString();

    // The client library's line is kept for the administrator in the memo, which is not put
    // before the user for it; nor for a failure the program caught in a handler.
    EXPECT_TRUE(s.form->cxMemo1->toPlainText().contains(QStringLiteral("127.0.0.1")));
    const DatabaseError lost(QStringLiteral("Can't connect to server on '127.0.0.1' (115)"), 2003);
    GuardedApplication::report(&lost, QStringLiteral("ค้นหา"));
    settle();
    EXPECT_FALSE(s.form->cxMemo1->isVisible()) << "the log panel came up before the user";

    // A change of user: the next user starts without the last one's lines, the panel a writer
    // showed is gone too.
    KevraDMSink.appendMessageLine(QStringLiteral("10:00:00 Update error boom SQL=select 1"));
    EXPECT_TRUE(s.form->cxMemo1->isVisible());
    const int logins = s.logins;
    s.form->Logout1Click();
    settle();
    EXPECT_EQ(s.logins, logins + 1);
    EXPECT_FALSE(s.form->cxMemo1->isVisible());
    EXPECT_EQ(s.form->cxMemo1->toPlainText(), QString());
}

TEST(ShellMainForm, DispatchChecksRightsAndOpensOnce)
{
    REQUIRE_TEST_SERVER();
    ShellModule m(true);
    MainWindowSession s;
    s.show();
    TShellICNPListForm::created = 0;
    RegisterFormClass("TICNPListForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    RegisterFormClass("TfrmSystemSetting", TShellSettingPanel::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellSettingPanel); });
    RegisterFormClass("TDwReferListForm", TShellICNPListForm::staticMetaObject,
                      [] { return static_cast<QWidget*>(new TShellICNPListForm); });
    settle();

    {
        LoginAs as("pabx");  // PABX_ADMIN grants neither ICNP nor ADMIN
        s.form->ExecuteCommand("dxBarButton108Click");
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Error), QStringList{"Access denied\rICNP"});
        EXPECT_EQ(TShellICNPListForm::created, 0);
        EXPECT_TRUE(s.form->MdiClient->subWindowList().isEmpty());
        s.form->ExecuteCommand("dxBarButton115Click");
        EXPECT_EQ(s.form->SystemSettingPanel(), nullptr);
    }
    s.dialogs.clear();
    {
        LoginAs as("old1");  // "ICNP, stock  BOOK"
        s.form->ExecuteCommand("dxBarButton108Click");
        s.form->ExecuteCommand("dxBarButton108Click");
        EXPECT_EQ(TShellICNPListForm::created, 1);
        EXPECT_EQ(s.form->MdiClient->subWindowList().size(), 1);
        EXPECT_TRUE(s.dialogs.calls().isEmpty());
        // Brought to the front the second time.
        auto* other = ShowForm<TDebugForm>();
        EXPECT_EQ(s.form->MdiClient->activeSubWindow()->widget(), other);
        s.form->ExecuteCommand("dxBarButton108Click");
        EXPECT_TRUE(qobject_cast<TShellICNPListForm*>(s.form->MdiClient->activeSubWindow()->widget()));
        EXPECT_EQ(TShellICNPListForm::created, 1);
    }
    {
        LoginAs as("boss");  // admin: the embedded settings panel, never two of them
        s.form->ExecuteCommand("dxBarButton115Click");
        QPointer<QWidget> first = s.form->SystemSettingPanel();
        ASSERT_TRUE(first);
        s.form->ExecuteCommand("dxBarButton115Click");
        settle();
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(s.form->findChildren<TShellSettingPanel*>().size(), 1);
        EXPECT_TRUE(s.form->SystemSettingPanel()->isVisible());
        EXPECT_EQ(s.form->SystemSettingPanel()->parentWidget(), s.form->centralWidget());
    }
    s.dialogs.clear();
    {
        // An online command while offline: the online check's own message, nothing opens.
        LoginAs as("nurse1");
        s.form->Online = false;
        const int before = TShellICNPListForm::created;
        s.form->ExecuteCommand("dxBarButton153Click");
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Message),
                  QStringList{"Cannot Connect Online Server \r Check Your Internet Connecttion "});
        EXPECT_EQ(s.dialogs.count(ScriptedDialogService::Error), 1);  // the online access-denied box
        EXPECT_EQ(TShellICNPListForm::created, before);
        s.dialogs.clear();
        s.form->ExecuteCommand("dxBarButton150Click");
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Message),
                  QStringList{"Not Connect...Check internet Connection"});
        // Online, the DW server's rights decide.
        s.form->Online = true;
        s.form->ExecuteCommand("dxBarButton153Click");
        EXPECT_EQ(TShellICNPListForm::created, before);  // the ICNP window of that class is open: brought up
        s.form->OnlineLoginName = "someone";
        s.dialogs.clear();
        s.form->ExecuteCommand("dxBarButton150Click");
        EXPECT_TRUE(s.dialogs.calls().isEmpty());  // already logged in online: nothing
        s.form->ExecuteCommand("dxBarButton151Click");
        EXPECT_TRUE(s.form->OnlineLoginName.isEmpty());
        EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::Message), QStringList{" User Logout "});
    }
    {
        // The administrator's settings panel goes with the rest of the session's windows.
        LoginAs as("boss");
        QPointer<QWidget> panel = s.form->SystemSettingPanel();
        ASSERT_TRUE(panel);
        s.form->LoginTimer->stop();
        s.dialogs.clear();
        s.dialogs.answerYes();
        s.form->findChild<QAction*>("ChangeUser")->trigger();
        settle();
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        EXPECT_EQ(s.form->SystemSettingPanel(), nullptr);
    }
}

TEST(ShellMainForm, ChangeOfUserClosesThePreviousSessionsWindows)
{
    MainWindowSession s;
    s.show();
    // The start-up login fires 100 ms after the show, wherever events next run: on a slow
    // machine that was inside the change of user below, asking about the window twice.
    s.form->LoginTimer->stop();
    LoginAs as("admin");
    QPointer<QWidget> list = ShowForm<TShellICNPListForm>();
    s.form->ShowDebugText("select * from patient where hn='0000001'");  // the trace only minimises on close
    QPointer<QWidget> trace = FindOpenForm<TDebugForm>();
    QPointer<QWidget> unsaved = ShowForm<TShellUnsavedForm>();
    ASSERT_TRUE(list && trace && unsaved);
    QAction* changeUser = s.form->findChild<QAction*>("ChangeUser");
    ASSERT_TRUE(changeUser);
    const int logins = s.logins;

    // The user keeps the window with unsaved changes: the old user stays logged in.
    s.dialogs.answerNo();
    changeUser->trigger();
    settle();
    EXPECT_EQ(s.logins, logins);
    EXPECT_TRUE(unsaved && unsaved->isVisible());
    EXPECT_EQ(s.dialogs.texts(ScriptedDialogService::YesNo), QStringList{"ทิ้งการแก้ไข ?"});
    EXPECT_TRUE(s.dialogs.texts(ScriptedDialogService::Message).value(0).contains("admin"));

    // Given up: every window of the session is gone before the next user logs in.
    s.dialogs.clear();
    s.dialogs.answerYes();
    changeUser->trigger();
    settle();
    EXPECT_EQ(s.logins, logins + 1);
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(trace.isNull());
    EXPECT_TRUE(unsaved.isNull());
    EXPECT_TRUE(s.form->MdiClient->subWindowList().isEmpty());
    EXPECT_TRUE(s.dialogs.problems().isEmpty()) << s.dialogs.problems().join('\n').toStdString();
}

TEST(ShellMainForm, AssistantStandsBesideTheLoginAndNeverOverAWindow)
{
    MainWindowSession s;
    s.show();
    AssistantBalloon* balloon = s.form->pirotagent;
    auto inMain = [&](const QWidget* w) {
        return QRect(s.form->mapFromGlobal(w->frameGeometry().topLeft()), w->frameGeometry().size());
    };

    // A failed login: beside the dialog, not in a far corner, covering none of it.
    QDialog login(s.form.get());
    login.resize(360, 220);
    login.setModal(true);
    login.show();
    login.move(s.form->geometry().center() - login.rect().center());
    QCoreApplication::processEvents();
    s.form->AgentSpeak("ลองดูใหม่ซิ", "Suggest", false);
    ASSERT_TRUE(balloon->isVisible());
    const QRect dialog = inMain(&login);
    EXPECT_FALSE(balloon->geometry().intersects(dialog));
    const int gap = qMin(qAbs(balloon->geometry().left() - dialog.right()), qAbs(dialog.left() - balloon->geometry().right()));
    EXPECT_LE(gap, 20) << balloon->geometry().left() << " " << dialog.right();
    login.close();
    balloon->stopAll();

    // The greeting over the work area; a window opened over it hides it.
    s.form->AgentSpeak("สวัสดีตอนเช้า", "getartsy", true);
    ASSERT_TRUE(balloon->isVisible());
    auto* window = ShowForm<TShellICNPListForm>();
    FormRegistry::subWindowOf(window)->showMaximized();
    // The window takes its full size in the window system's own time (later on a busy
    // machine); the balloon looks again once it has.
    QElapsedTimer waited;
    waited.start();
    do {
        settle();
        QThread::msleep(10);
    } while (balloon->isVisible() && waited.elapsed() < 3000);
    EXPECT_FALSE(balloon->isVisible());
    // Said while the window fills the work area: the status bar says it instead.
    s.form->AgentSpeak("มีนัดวันนี้ 12 ราย", "getartsy", true);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(s.form->statusBar()->currentMessage(), "มีนัดวันนี้ 12 ราย");
    window->close();
    settle();
}

TEST(ShellMainForm, ChronicClinicMessageAndThemes)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    MainWindowSession s;
    s.show();
    DBType = "MySQL";
    s.form->ShowChronicClinicMessage("000000001");
    ASSERT_EQ(s.dialogs.count(ScriptedDialogService::Message), 1);
    const QString text = s.dialogs.lastText();
    EXPECT_TRUE(text.startsWith("ผู้ป่วยโรคเรื้อรัง \r")) << text.toStdString();
    EXPECT_TRUE(text.contains("เบาหวาน")) << text.toStdString();
    EXPECT_TRUE(text.contains("ความดัน"));
    EXPECT_FALSE(text.section('\r', 1, 1).contains("หอบหืด"));  // discharged membership
    EXPECT_TRUE(text.contains("'เลขที่ในคลินิก เบาหวาน = DM-12'"));
    s.dialogs.clear();
    s.form->ShowChronicClinicMessage("000000002");  // only a clinic with disable_dialog "Y"
    s.form->ShowChronicClinicMessage("x\"' or 1=1 -- ");
    EXPECT_TRUE(s.dialogs.calls().isEmpty());

    EXPECT_EQ(ThemeNames().size(), 23);
    EXPECT_EQ(ThemeNames().last(), "NoSkin");
    s.form->dxBarListItem2Click("Blue");
    ASSERT_EQ(s.dialogs.count(ScriptedDialogService::Message), 1);
    EXPECT_TRUE(s.dialogs.lastText().startsWith("Skin not found "));
    EXPECT_TRUE(s.dialogs.lastText().endsWith("Blue.qss"));
    s.form->dxBarListItem2Click("NoSkin");
    EXPECT_TRUE(s.form->CurrentSkin().isEmpty());
}

TEST(ShellMainForm, ExportDatasetToExcelWritesAndOpensWorkbook)
{
    MainWindowSession s;
    RecordingDesktopOpener opener;
    ClientDataSet ds;
    EXPECT_TRUE(s.form->ExportDatasetToExcel(&ds, "").isEmpty());  // closed dataset: nothing
    EXPECT_TRUE(opener.opened.isEmpty());

    FieldList fields;
    FieldDef hn;
    hn.name = "hn";
    FieldDef name;
    name.name = "name";
    fields << hn << name;
    ds.createDataSet(fields);
    ds.appendRecord({"000000001", "สมชาย"});
    const QString path = s.form->ExportDatasetToExcel(&ds, "");
    EXPECT_EQ(path, s.dataDir.path() + "/excel.xlsx");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(opener.opened, QStringList{path});
    // A .xls name becomes the .xlsx of the same base name.
    const QString other = s.form->ExportDatasetToExcel(&ds, s.dataDir.path() + "/export.xls");
    EXPECT_EQ(other, s.dataDir.path() + "/export.xlsx");
    EXPECT_GT(QFileInfo(other).size(), 0);
}

TEST(ShellMainForm, GridColumnsForEveryFieldWithDatesReadOnly)
{
    MainWindowSession s;
    ClientDataSet ds;
    FieldList fields;
    for (auto [name, type] : {std::pair{"hn", FieldType::String},
                              {"vstdate", FieldType::Date},
                              {"vsttime", FieldType::Time},
                              {"entry", FieldType::DateTime},
                              {"qty", FieldType::Integer}}) {
        FieldDef f;
        f.name = name;
        f.type = type;
        f.size = 20;
        fields << f;
    }
    ds.createDataSet(fields);
    ds.appendRecord({"000000001", QDate(2024, 1, 2), QTime(9, 0), QDateTime(QDate(2024, 1, 2), QTime(9, 0)), 1});
    DataSetModel model(&ds);
    model.setEditable(true);
    QTableView grid;
    grid.setModel(&model);
    s.form->CreateGridColumns(&grid);
    ASSERT_EQ(model.columnCount(), 5);
    const QStringList readOnly{"vstdate", "entry"};
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString field = model.headerData(c, Qt::Horizontal).toString();
        const QModelIndex at = model.index(0, c);
        EXPECT_EQ(bool(model.flags(at) & Qt::ItemIsEditable), !readOnly.contains(field)) << field.toStdString();
        if (readOnly.contains(field)) {
            EXPECT_FALSE(model.setData(at, QDate(2030, 1, 1)));
        }
    }
    EXPECT_EQ(ds.value(QStringLiteral("vstdate")).toDate(), QDate(2024, 1, 2));
    EXPECT_TRUE(model.setData(model.index(0, 0), "000000002"));
    EXPECT_EQ(ds.value(QStringLiteral("hn")).toString(), "000000002");
}

TEST(ShellMainForm, ScreenshotShowsRibbonTabsAndStatusPanels)
{
    MainWindowSession s;
    s.show();
    s.form->dxRibbon1->setGroupsHidden(false);
    s.form->SetStatusPanelText(2, "โรงพยาบาลทดสอบ");
    QCoreApplication::processEvents();
    const QImage shot = s.form->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("RAVELLE_SHELL_SHOT")) shot.save(qEnvironmentVariable("RAVELLE_SHELL_SHOT"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), s.form->size());

    const QRect window(QPoint(0, 0), s.form->size());
    // Ribbon: both shipped tabs, on top, with their groups laid out.
    Ribbon* ribbon = s.form->dxRibbon1;
    EXPECT_EQ(ribbon->tabCaptions().mid(0, 2), (QStringList{"System", "AppointMent"}));
    EXPECT_LT(ribbon->geometry().bottom(), window.height() / 3);
    EXPECT_GT(ribbon->height(), 100);
    // Status bar at the bottom with all six panels visible and side by side.
    QStatusBar* bar = s.form->statusBar();
    EXPECT_GT(bar->geometry().top(), window.height() * 2 / 3);
    int lastRight = -1;
    for (int i = 0; i < TMainForm::StatusPanelCount; ++i) {
        QWidget* p = s.form->StatusPanel(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_TRUE(p->isVisible()) << i;
        const QRect r(p->mapTo(s.form.get(), QPoint(0, 0)), p->size());
        EXPECT_TRUE(window.contains(r)) << i;
        EXPECT_GT(r.left(), lastRight - 1) << i;
        lastRight = r.right();
    }
    EXPECT_TRUE(s.form->mpg->isVisible());
    EXPECT_EQ(s.form->mpg->width(), 110);
    for (QWidget* w : std::initializer_list<QWidget*>{s.form->dxBarIdle, s.form->dxBarTime, s.form->online_bar})
        EXPECT_TRUE(w->isVisible());

    // Not blank: the ribbon band and the status bar hold drawn detail (text, glyphs).
    auto distinctColours = [&](const QRect& area) {
        QSet<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2) colours.insert(shot.pixel(x, y));
        return colours.size();
    };
    EXPECT_GT(distinctColours(ribbon->geometry()), 20);
    EXPECT_GT(distinctColours(bar->geometry()), 8);
}

#include "ShellMainFormTest.moc"
