// The demo as a new user meets it: the demo database set up as tools/demo does, the program's
// main window, the administrator logging in through the login window, and every command of
// the ribbon whose window or action exists, run with scripted dialogs.
#include "app/DemoSetup.h"
#include "app/ProgramModules.h"
#include "core/CommandTable.h"
#include "core/KevraDMU.h"
#include "core/LoginSequence.h"
#include "core/LoginU.h"
#include "core/MainU.h"
#include "platform/data/Connection.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/app/DemoTestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <iostream>
#include <memory>
#include <utility>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

std::string lines(const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); }

QString className(const QObject* o) { return QString::fromLatin1(o->metaObject()->className()); }

// Handles the modal windows that open while it lives, as the person at the keyboard would:
// `handle` gets each one once it shows, again while it stays open.
class ModalWindowWatch {
public:
    explicit ModalWindowWatch(std::function<void(QWidget*)> handle) : m_handle(std::move(handle))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible()) m_handle(w);
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_timer;
};

// With RAVELLE_DEMO_SHOT_DIR set, every window a command opens is saved as a picture
// "<command>-<window class>.png" before it is closed, to look at the windows on demo rows.
QString currentCommand;
// A window inside the main window is taken with the main window around it.
void saveShot(QWidget* w, QWidget* around = nullptr)
{
    const QString dir = qEnvironmentVariable("RAVELLE_DEMO_SHOT_DIR");
    if (dir.isEmpty() || !w) return;
    const QString file = dir + '/' + currentCommand + '-' + className(w) + ".png";
    // Under a window manager the screen as the user sees it, frames and places included.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    else
        (around ? around : w)->grab().save(file);
}

// Closes a modal window: a dialog is cancelled; any other window is closed, and freed when
// it refuses (its modal loop ends when it goes).
void closeModal(QWidget* w, QStringList& closed)
{
    saveShot(w);
    closed << className(w);
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->reject();
        return;
    }
    if (!w->close()) w->deleteLater();
}

// The visible top-level windows besides the main window and the windows it owns.
QList<QWidget*> strayWindows(const TMainForm& form)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == &form) continue;
        bool owned = false;
        for (QWidget* p = w->parentWidget(); p && !owned; p = p->parentWidget()) owned = p == &form;
        if (!owned) out << w;
    }
    return out;
}

// Columns of the window's lists cut short (drawn with "...") while the list has room left
// over: a short text (a receipt number, a date) gets the width it needs.
QStringList cutColumns(QWidget* w)
{
    QStringList out;
    for (QTableView* t : w->findChildren<QTableView*>()) {
        QAbstractItemModel* m = t->model();
        if (!t->isVisible() || !m || m->rowCount() == 0) continue;
        // The last column stretches over the room left: it counts with the width it needs.
        int used = 0, last = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!t->isColumnHidden(c)) {
                used += t->columnWidth(c);
                last = c;
            }
        if (last < 0) continue;
        used += static_cast<QAbstractItemView*>(t)->sizeHintForColumn(last) - t->columnWidth(last);
        for (int c = 0; c < last; ++c) {
            if (t->isColumnHidden(c)) continue;
            const int need = static_cast<QAbstractItemView*>(t)->sizeHintForColumn(c);
            if (need <= 320 && t->columnWidth(c) < need && used + need - t->columnWidth(c) <= t->viewport()->width())
                out << QStringLiteral("%1 column \"%2\": %3 of %4 px")
                           .arg(t->objectName(), m->headerData(c, Qt::Horizontal).toString())
                           .arg(t->columnWidth(c))
                           .arg(need);
        }
    }
    return out;
}

struct GlobalsScope {
    TKevraDM* dm = KevraDM;
    QString login = CurrentLoginName, user = CurrentUserName;
    GlobalsScope() { KevraDM = nullptr; }
    ~GlobalsScope()
    {
        LoginSequenceHook = nullptr;
        CommandRegistry::instance().unregisterAll();
        KeyboardLayout::setInstance(nullptr);
        KevraDM = dm;
        CurrentLoginName = login;
        CurrentUserName = user;
    }
};

// Every statement that fails while it lives, with its error.
class FailedStatements {
public:
    FailedStatements()
        : m_id(Connection::addMonitor([this](const TraceEvent& e) {
            if (!e.ok) m_failed << e.error + QStringLiteral(" :: ") + e.sql.left(200);
        }))
    {}
    ~FailedStatements() { Connection::removeMonitor(m_id); }
    QStringList take() { return std::exchange(m_failed, {}); }

private:
    int m_id;
    QStringList m_failed;
};

// The demo's day with the time running: the demo's visits and appointments lie around that
// day, so the date-driven lists show them on whatever day the test runs.
class DemoDayClock : public Clock {
public:
    explicit DemoDayClock(QDate day) : m_day(day)
    {
        m_timer.start();
        Clock::setInstance(this);
    }
    ~DemoDayClock() override { Clock::setInstance(nullptr); }
    QDateTime now() const override { return QDateTime(m_day, QTime::currentTime()); }
    qint64 msecsSinceStart() const override { return m_timer.elapsed(); }

private:
    QDate m_day;
    QElapsedTimer m_timer;
};

}  // namespace

TEST(DemoCommands, TheAdministratorRunsEveryCommandWithoutAnError)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    const DemoSetupOptions o = demoServerOptions();
    DemoDropAtEnd drop{o};
    DemoSetup::run(o);

    GlobalsScope globals;
    DemoDayClock demoDay{o.today};
    ScriptedDialogService dialogs;
    FixedPrinterList printers{{"PDF"}, "PDF"};
    ScriptedKeyboardLayout keyboard;
    KeyboardLayout::setInstance(&keyboard);
    RecordingProcessLauncher launcher;
    RecordingDesktopOpener opener;

    // The program's start as main() makes it: the folders' windows, then the main window,
    // whose first show starts the login sequence.
    int loginsDone = 0;
    LoginSequenceHook = [&](TMainForm& f) {
        RunLoginSequence(&f);
        ++loginsDone;
    };
    QStringList loginTries;
    RegisterProgramModules();
    TMainForm form;
    {
        // The login window gets the demo administrator once; should it stay open, it is
        // cancelled rather than tried again.
        ModalWindowWatch login([&](QWidget* w) {
            auto* dialog = qobject_cast<TLoginForm*>(w);
            if (!dialog || !loginTries.isEmpty()) {
                closeModal(w, loginTries);
                return;
            }
            loginTries << QStringLiteral("admin");
            dialog->UserNameEdit->setText(QStringLiteral("admin"));
            dialog->PasswordEdit->setText(QStringLiteral("admin"));
            dialog->OKButtonClick();
        });
        // The screen hospitals have.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1366, 768);
        form.show();
        ASSERT_TRUE(waitFor([&] { return loginsDone > 0; }, 30000)) << "the login sequence did not end";
    }
    ASSERT_EQ(loginTries, QStringList{"admin"});
    ASSERT_EQ(CurrentLoginName, "admin");
    EXPECT_EQ(form.username_status->text(), QStringLiteral("ผู้ดูแลระบบ สาธิต"));
    EXPECT_EQ(HospitalCode, "10999");
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(form.cxMemo1->toPlainText().isEmpty()) << form.cxMemo1->toPlainText().toStdString();

    form.dxRibbon1->setGroupsHidden(false);
    settle();
    if (!qEnvironmentVariableIsEmpty("RAVELLE_DEMO_SHOT")) form.grab().save(qEnvironmentVariable("RAVELLE_DEMO_SHOT"));

    FailedStatements failed;
    QStringList ran, opened;
    for (const CommandInfo& c : CommandTable()) {
        if (!CommandRegistry::instance().available(c)) continue;
        SCOPED_TRACE((c.name + " \"" + c.caption + "\"").toStdString());
        ran << c.name;
        currentCommand = c.name;
        dialogs.clear();
        // "Run script" and the one-file population import ask for a file first: the user changes
        // their mind.
        if (c.name == QLatin1String("dxBarButton67Click") || c.name == QLatin1String("dxBarButton117Click"))
            dialogs.answerCancel();
        QStringList windows;  // what the command opened, closed again below
        {
            ModalWindowWatch closer([&](QWidget* w) { closeModal(w, windows); });
            form.ExecuteCommand(c.name);
            settle();
        }
        for (QWidget* w : FormRegistry::openForms()) {
            EXPECT_TRUE(cutColumns(w).isEmpty()) << className(w).toStdString() << ": " << lines(cutColumns(w));
            saveShot(w, w->window() == w ? nullptr : &form);
            windows << className(w);
            w->close();
        }
        if (QWidget* panel = form.SystemSettingPanel()) {
            windows << className(panel);
            panel->close();
        }
        for (QWidget* w : strayWindows(form)) {
            saveShot(w);
            windows << className(w);
            w->close();
        }
        settle();
        opened << windows;

        const bool opensWindow =
            c.how != CommandOpen::Action && c.how != CommandOpen::CheckOnly && c.how != CommandOpen::Nothing;
        // The demo has a DW server of its own: online commands open their windows too.
        EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).isEmpty())
            << lines(dialogs.texts(ScriptedDialogService::Error));
        if (opensWindow) {
            EXPECT_TRUE(windows.contains(
                QString::fromLatin1(CommandRegistry::instance().formClass(c.formClass)->meta->className())))
                << lines(windows);
        }
        EXPECT_TRUE(dialogs.problems().isEmpty()) << lines(dialogs.problems());
        const QStringList failures = failed.take();
        EXPECT_TRUE(failures.isEmpty()) << lines(failures);
        EXPECT_TRUE(FormRegistry::openForms().empty());
    }
    EXPECT_FALSE(ran.isEmpty());
    std::cout << "commands run: " << ran.join(' ').toStdString()
              << "\nwindows closed: " << opened.join(' ').toStdString() << "\n";

    // Nothing is left open, nothing went to the message memo.
    EXPECT_TRUE(FormRegistry::openForms().empty());
    EXPECT_EQ(form.SystemSettingPanel(), nullptr);
    EXPECT_TRUE(strayWindows(form).isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.cxMemo1->toPlainText().isEmpty()) << form.cxMemo1->toPlainText().toStdString();
    EXPECT_TRUE(launcher.launches.isEmpty());

    // The rights the commands asked for are registered for the user manager.
    Connection check(DemoSetup::adminParams(o, o.database));
    EXPECT_EQ(check.query("select accessname from accessoperation where rightname = 'ADMIN'").value(0, 0).toString(),
              "Access_ADMIN");
    form.close();
    settle();
}
