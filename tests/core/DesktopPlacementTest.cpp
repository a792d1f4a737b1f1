// Where the main window and the dialogs stand on the screen: the main window maximised as it
// starts, every dialog and message box centred on it and whole on the screen. Run offscreen
// and, by tests/tools/desktop_session.sh, under a real window manager that frames and places
// windows itself and keeps a task bar's strip.
#include "tests/core/ShellWindowSession.h"
#include "tests/support/WindowTest.h"

#include "platform/ui/DialogService.h"
#include "platform/ui/FormBase.h"
#include "platform/ui/FormRegistry.h"

#include <QDialog>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {
QString text(const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The main window as the program shows it: maximised from its constructor, the login run.
void showAsTheProgramDoes(MainWindowSession& s)
{
    s.form->show();
    const QRect room = WindowTest::screenRoom();
    EXPECT_TRUE(WindowTest::waitUntil([&] { return s.form->isMaximized() && s.form->frameGeometry() == room; }))
        << "main window at " << text(s.form->frameGeometry()).toStdString() << ", screen's work area "
        << text(room).toStdString() << (s.form->isMaximized() ? "" : ", not maximised");
    WindowTest::waitUntil([&] { return !s.form->LoginTimer->isActive(); });
    settle();
}
}  // namespace

TEST(MainWindowOnTheDesktop, StartsMaximisedAndDialogsOpenCentredOnIt)
{
    MainWindowSession s;
    showAsTheProgramDoes(s);
    WidgetDialogService real;
    const QRect room = WindowTest::screenRoom();

    // A working window in the work area, the owner of some of the dialogs below.
    auto* list = ShowForm(FormBase::staticMetaObject, [] {
        auto* f = new FormBase;
        f->setWindowTitle(QStringLiteral("รายการ"));
        return static_cast<QWidget*>(f);
    });
    settle();

    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const std::vector<Case> cases{
        {"a message", [&] { real.showMessage(QStringLiteral("บันทึกข้อมูลเรียบร้อยแล้ว")); }},
        {"a question", [&] { real.askYesNo(QStringLiteral("ต้องการลบข้อมูลนี้หรือไม่")); }},
        {"a dialog without an owner",
         [] {
             QDialog d;
             d.setWindowTitle(QStringLiteral("ค้นหา"));
             d.resize(420, 260);
             d.exec();
         }},
        {"a dialog of a window in the work area",
         [&] {
             QDialog d(list);
             d.setWindowTitle(QStringLiteral("แก้ไข"));
             d.resize(640, 420);
             d.exec();
         }},
        {"a dialog taller than the screen",
         [&] {
             QDialog d(list);
             d.setWindowTitle(QStringLiteral("บันทึกการเสียชีวิต"));
             auto* v = new QVBoxLayout(&d);
             v->addWidget(new QWidget);
             d.resize(700, 900);
             d.exec();
         }},
    };
    const QRect main = s.form->frameGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QRect at;
        bool seen = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            closer.stop();
            WindowTest::shownByWindowManager(modal);
            at = WindowTest::framed(modal);
            seen = true;
            saveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                     QStringLiteral("DialogPlacement-") + QString::fromLatin1(c.what).replace(' ', '-'));
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->done(QMessageBox::No);
            else
                modal->close();
        });
        closer.start(10);
        c.open();
        closer.stop();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(room.contains(at)) << text(at).toStdString() << " outside " << text(room).toStdString();
        // Centred on the main window, but for what keeps it on the screen.
        if (at.height() < room.height()) {
            EXPECT_LE(std::abs(at.center().x() - main.center().x()), 12) << text(at).toStdString();
            EXPECT_LE(std::abs(at.center().y() - main.center().y()), 24) << text(at).toStdString();
        } else {
            EXPECT_EQ(at.top(), room.top());
        }
    }
    list->close();
    settle();
    s.form->hide();
}
