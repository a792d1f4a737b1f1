// The main window's ribbon with every command of the command table placed, on the screens
// hospitals have: at 1366 and 1600 px every command shows whole or sits in its group's
// drop-down button, and nothing lies beyond the window's edge.
#include "tests/core/ShellWindowSession.h"
#include "tests/support/WindowTest.h"

#include <QDir>
#include <QMenu>
#include <QToolButton>

#include "platform/ui/FormBase.h"
#include "platform/ui/FormRegistry.h"

TEST(MainRibbonWalk, EveryCommandWholeAndReachableOnHospitalScreens)
{
    MainWindowSession s;
    // Every window and action of the table present (placeholders: only the ribbon matters).
    CommandRegistry& reg = CommandRegistry::instance();
    for (const CommandInfo& c : CommandTable()) {
        if (!c.formClass.isEmpty() && !reg.formClass(c.formClass))
            reg.registerFormClass(c.formClass, QWidget::staticMetaObject, [] { return new QWidget; });
        if (c.how == CommandOpen::Action && !reg.action(c.name)) reg.registerAction(c.name, [] {});
    }
    settle();
    Ribbon* ribbon = s.form->dxRibbon1;
    s.form->setWindowState(Qt::WindowNoState);
    for (int width : {1366, 1600}) {
        SCOPED_TRACE(width);
        s.form->resize(width, 768);
        s.form->show();
        ribbon->setGroupsHidden(false);
        // Under a window manager the restore from the maximised start may land after the new
        // size: the size is asked for again until it holds.
        WindowTest::shownByWindowManager(s.form.get());
        WindowTest::waitUntil([&] {
            if (s.form->width() != width) s.form->resize(width, 768);
            return ribbon->width() == width;
        });
        settle();
        ASSERT_EQ(ribbon->width(), width);
        const QStringList faults = WindowTest::ribbonFaults(ribbon);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

        // The groups after the special clinics' (weight correction among them) are on screen.
        RibbonTab* clinical = ribbon->tab(QStringLiteral("ระบบงาน"));
        ASSERT_NE(clinical, nullptr);
        ribbon->setCurrentTab(clinical->caption());
        settle();
        RibbonGroup* utility = clinical->group(QStringLiteral("Utility                   "));
        ASSERT_NE(utility, nullptr);
        EXPECT_TRUE(utility->isVisible());
        EXPECT_LE(utility->mapTo(ribbon, QPoint(utility->width(), 0)).x(), ribbon->width());
        QAction* weight = s.form->CommandAction(QStringLiteral("dxBarButton170Click"));
        ASSERT_NE(weight, nullptr);
        bool shown = false;
        for (QToolButton* b : utility->buttons())
            shown = shown || b->defaultAction() == weight || b->property("ribbonCommand").value<QObject*>() == weight ||
                    (b->menu() && b->menu()->actions().contains(weight));
        EXPECT_TRUE(shown);

        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            for (const QString& tab : ribbon->tabCaptions()) {
                ribbon->setCurrentTab(tab);
                settle();
                s.form->grab().save(QDir(dir).filePath(QStringLiteral("ribbon-%1-%2.png").arg(width).arg(tab)));
            }
        }
    }
    s.form->hide();
}

// The work area under the open ribbon of a maximised window on a 1366x768 screen is where
// the window walk opens every window; the fold button (and the double-click) fold the ribbon
// for good, the work area grows, a window that fills it follows, and the fold is there again
// at the next start.
TEST(MainRibbonWalk, WorkAreaAtHospitalScreenAndTheFoldButton)
{
    MainWindowSession s;
    settle();
    s.form->setWindowState(Qt::WindowNoState);
    s.form->setGeometry(0, 0, WindowTest::ScreenWidth, WindowTest::ScreenHeight);
    s.form->show();
    Ribbon* ribbon = s.form->dxRibbon1;
    ribbon->setGroupsHidden(false);
    settle();
    QWidget* area = s.form->MdiClient->viewport();
    EXPECT_GE(area->width(), WindowTest::WorkAreaWidth);
    EXPECT_GE(area->height(), WindowTest::WorkAreaHeight);

    QWidget* list = ShowForm(FormBase::staticMetaObject, [] {
        auto* f = new FormBase;
        f->setFillsWorkArea(true);
        f->setWindowTitle(QStringLiteral("รายการ"));
        return static_cast<QWidget*>(f);
    });
    settle();
    QWidget* frame = FormRegistry::subWindowOf(list);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), area->rect());

    auto* fold = ribbon->findChild<QToolButton*>(QStringLiteral("RibbonFoldButton"));
    ASSERT_NE(fold, nullptr);
    EXPECT_TRUE(fold->isVisible());
    EXPECT_TRUE(QRect(QPoint(0, 0), ribbon->size()).contains(QRect(fold->mapTo(ribbon, QPoint()), fold->size())));
    const int openHeight = area->height();
    fold->click();
    settle();
    EXPECT_TRUE(ribbon->foldedByUser());
    EXPECT_GT(area->height(), openHeight);
    EXPECT_EQ(frame->geometry(), area->rect()) << "the list follows the work area";
    if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        s.form->grab().save(QDir(dir).filePath(QStringLiteral("MainRibbonFolded.png")));
    }
    list->close();
    settle();

    // The next start finds the ribbon folded as it was left, and pinned open likewise.
    for (bool folded : {true, false}) {
        s.form = std::make_unique<TMainForm>();
        s.show();
        EXPECT_EQ(s.form->dxRibbon1->foldedByUser(), folded);
        EXPECT_EQ(s.form->dxRibbon1->groupsShown(), !folded);
        if (folded) s.form->dxRibbon1->findChild<QToolButton*>(QStringLiteral("RibbonFoldButton"))->click();
    }
    s.form->hide();
}
