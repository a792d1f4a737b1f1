// The main window's ribbon with every command of the command table placed, on the screens
// hospitals have: at 1366 and 1600 px every command shows whole or sits in its group's
// drop-down button, and nothing lies beyond the window's edge.
#include "tests/core/ShellWindowSession.h"
#include "tests/support/WindowTest.h"

#include <QDir>
#include <QMenu>
#include <QToolButton>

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
