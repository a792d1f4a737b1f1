// The login as a user meets it: the connection settings reached from the login dialog, and
// the main window's title over several logins.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/ConnectionSettingU.h"
#include "core/KevraDMUText.h"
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

// The administrator opens the system settings and hands the workstation over: after the change
// of user the settings panel (and what was opened from it) is gone for the next user. Also on
// a new installation, where the first login is let in by the empty user table and the
// administrator adds the users from the panel before handing over.
TEST(ShellLogin, ChangeOfUserTakesTheAdministratorsSettingsPanelAway)
{
    REQUIRE_TEST_SERVER();
    for (const bool newInstallation : {false, true}) {
        SCOPED_TRACE(newInstallation ? "new installation" : "users in place");
        ShellModule m;
        MainWindowSession s;
        {
            IniFile ini(s.dataDir.path() + "/Kevmini-WIN32.ini");
            ini.writeString("SECURITY", "DB_SERVER", TestServer::host());
            ini.writeString("SECURITY", "DB_NAME", m.db.name());
            ini.writeString("SECURITY", "USERNAME", TestServer::user());
            ini.writeString("SECURITY", "PASSWORD", "");
            ini.writeInteger("SECURITY", "DB_PORT", TestServer::port());
        }
        SiteSettings::setValue("CIPHER_PASSPHRASE", "ward seven night shift");
        m.db.exec("UPDATE opduser SET password = '" + KevraDMU::EncryptString("1234") + "'");
        const QString users = m.scalar("SELECT group_concat(concat_ws(',', quote(loginname), quote(password), "
                                       "quote(name), quote(accessright)) SEPARATOR '),(') FROM opduser");
        if (newInstallation) m.db.exec("DELETE FROM opduser");
        CurrentLoginName.clear();
        LoginSequenceHook = nullptr;  // the real sequence
        s.show();
        s.form->LoginTimer->stop();
        const auto logIn = [&s](const QString& user) {
            whenModal<TLoginForm>([&s, user](TLoginForm& d) {
                d.UserNameEdit->setText(user);
                d.PasswordEdit->setText("1234");
                d.OKButton->click();
                if (d.isVisible()) {
                    ADD_FAILURE() << "login refused for " << user.toStdString() << ": "
                                  << s.dialogs.lastText().toStdString();
                    d.reject();
                }
            });
        };
        logIn("boss");
        s.form->Logout1Click();
        ASSERT_FALSE(s.form->CloseTimer->isActive());
        EXPECT_EQ(CurrentLoginName, newInstallation ? QString() : QString("boss"));

        s.form->ExecuteCommand("dxBarButton115Click");
        QPointer<QWidget> panel = s.form->SystemSettingPanel();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(QString(panel->metaObject()->className()), "TfrmSystemSetting");
        if (newInstallation) m.db.exec("INSERT INTO opduser (loginname, password, name, accessright) VALUES (" + users + ")");

        logIn("nurse1");
        s.form->findChild<QAction*>("ChangeUser")->trigger();
        settle();
        EXPECT_EQ(CurrentLoginName, "nurse1");
        EXPECT_TRUE(panel.isNull() || !panel->isVisible());
        EXPECT_EQ(s.form->SystemSettingPanel(), nullptr);
        EXPECT_TRUE(s.dialogs.calls().isEmpty()) << s.dialogs.lastText().toStdString();
        s.form->close();
        settle();
        CurrentLoginName.clear();
    }
}
