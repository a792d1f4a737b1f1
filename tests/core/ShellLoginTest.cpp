// The login as a user meets it: the connection settings reached from the login dialog, and
// the main window's title over several logins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/ConnectionSettingU.h"
#include "core/LoginSequence.h"
#include "core/LoginU.h"
#include "core/Session.h"
#include "platform/text/IniFile.h"
#include "tests/core/ShellWindowSession.h"
#include "tests/support/DataModuleSession.h"

namespace {

// Runs `step` on the first modal dialog of class T once it is up (exec() blocks the test).
template <class T>
void whenModal(std::function<void(T&)> step)
{
    QTimer::singleShot(0, [step] {
        for (int tries = 0; tries < 50; ++tries) {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                step(*d);
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
    });
}

}  // namespace

TEST(ShellLogin, ConnectionSettingsCancelKeepsTheFileAndGivesTheFocusBack)
{
    MainWindowSession s;
    TKevraDM dm;
    TKevraDM* previous = KevraDM;
    KevraDM = &dm;
    dm.IniFileName = s.dataDir.path() + "/Kevmini-WIN32.ini";
    {
        IniFile ini(dm.IniFileName);
        ini.writeString("SECURITY", "DB_SERVER", "db.hospital.local");
    }
    TLoginForm login;  // in the default skin, as a new user meets it
    login.show();
    QCoreApplication::processEvents();
    login.UserNameEdit->setText("nurse1");

    bool sawDialog = false;
    whenModal<TConnectionSettingForm>([&](TConnectionSettingForm& d) {
        sawDialog = true;
        saveShot(d.grab().toImage(), QStringLiteral("connection-settings"));
        EXPECT_EQ(d.focusWidget(), d.Edit2);  // typing starts at the host
        EXPECT_EQ(d.Edit2->text(), "db.hospital.local");
        ASSERT_NE(d.CancelButton, nullptr);
        EXPECT_TRUE(d.CancelButton->isVisible());
        d.Edit2->setText("somewhere.else");
        d.CancelButton->click();
    });
    login.Button1->click();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(IniFile(dm.IniFileName).readString("SECURITY", "DB_SERVER", "?"), "db.hospital.local");
    // Back at the login, on the field still to fill: not on the connection button, where
    // Tab and Return would go on to the buttons that end the program.
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_EQ(login.focusWidget(), login.PasswordEdit);

    // Escape leaves it as well.
    whenModal<TConnectionSettingForm>([](TConnectionSettingForm& d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.Edit2, &esc);
    });
    login.UserNameEdit->clear();
    login.Button1->click();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.focusWidget(), login.UserNameEdit);
    KevraDM = previous;
    ApplyTheme("NoSkin", true);
}

TEST(ShellLogin, TitleShowsTheVersionOnceAfterEveryLogin)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    MainWindowSession s;
    const QString previousVersion = QCoreApplication::applicationVersion();
    const QString previousDisplay = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationVersion("7.6.5.4");
    QGuiApplication::setApplicationDisplayName("Ravelle");
    LoginSequenceHook = nullptr;  // the real sequence
    s.show();
    s.form->LoginTimer->stop();

    for (int login = 1; login <= 2; ++login) {
        SCOPED_TRACE(login);
        whenModal<TLoginForm>([](TLoginForm& d) { d.accept(); });
        s.form->Logout1Click();
        EXPECT_FALSE(s.form->CloseTimer->isActive());
        EXPECT_EQ(s.form->windowTitle(), ":: Ravelle :: 7.6.5.4");
        // The window system adds the application's display name after the title.
        const QString display = QGuiApplication::applicationDisplayName();
        const QString shown = s.form->windowTitle() + QStringLiteral(" \u2014 ") + display;
        EXPECT_EQ(shown.count("7.6.5.4"), 1) << shown.toStdString();
    }
    QCoreApplication::setApplicationVersion(previousVersion);
    QGuiApplication::setApplicationDisplayName(previousDisplay);
}
