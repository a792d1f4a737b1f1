/*
 * Tests the ribbon shell: tabs, groups and their buttons, finding actions, icon fallback, the
 * stylesheet giving way to an application skin, folding the groups and shrinking crowded tabs,
 * plus the assistant balloon and the keyboard-layout layer. Where behaviour depends on input, real
 * mouse events are sent to the tab bar. Layout checks resize the ribbon and process events before
 * measuring.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QMouseEvent>
#include <QSet>
#include <QToolButton>

#include "platform/ui/AssistantBalloon.h"
#include "platform/ui/CaptionWrap.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/Ribbon.h"

TEST(ShellRibbon, TabsGroupsAndCommands)
{
    Ribbon ribbon;
    RibbonTab* sys = ribbon.addTab(QStringLiteral("System"));
    RibbonTab* app = ribbon.addTab(QStringLiteral("AppointMent"));
    EXPECT_EQ(ribbon.addTab(QStringLiteral("System")), sys);  // one tab per caption
    EXPECT_EQ(ribbon.tabCaptions(), (QStringList{"System", "AppointMent"}));

    RibbonGroup* g = sys->addGroup(QStringLiteral("ตั้งค่าระบบ"));
    int fired = 0;
    auto* setting = new QAction(QStringLiteral("&System Setting"), &ribbon);
    QObject::connect(setting, &QAction::triggered, [&] { ++fired; });
    QToolButton* big = g->addLargeAction(setting);
    EXPECT_EQ(big->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(setting->icon().isNull());  // a picture even when it came without one
    // The generic icon given to an action that came without one is also recorded as its name.
    EXPECT_EQ(RibbonIcon::nameOf(setting), QString::fromLatin1(RibbonIcon::GenericName));

    QString chosen;
    // A list item makes one action per choice, which findAction can reach below; triggering it
    // passes that choice's name to the callback.
    g->addListItem(QStringLiteral("เปลี่ยน Theme"), {"Blue", "NoSkin"}, [&](const QString& n) { chosen = n; });
    auto* tools = new QMenu;
    tools->addAction(QStringLiteral("SQL Trace"));
    app->addGroup(QStringLiteral("ระบบนัด"))->addLargeMenu(QStringLiteral("TOOL"), tools);
    ribbon.applicationMenu()->addAction(QStringLiteral("Exit"));
    ribbon.addQuickAccessAction(new QAction(QStringLiteral("เปลี่ยนผู้ใช้งาน"), &ribbon));

    // findAction reaches actions on group buttons, list items, menu entries, the application menu
    // and the quick-access bar.
    for (const char* name : {"&System Setting", "Blue", "NoSkin", "SQL Trace", "Exit", "เปลี่ยนผู้ใช้งาน"})
        EXPECT_NE(ribbon.findAction(QString::fromUtf8(name)), nullptr) << name;

    big->click();
    EXPECT_EQ(fired, 1);
    ribbon.findAction(QStringLiteral("NoSkin"))->trigger();
    EXPECT_EQ(chosen, QStringLiteral("NoSkin"));

    ribbon.setCurrentTab(QStringLiteral("AppointMent"));
    EXPECT_EQ(ribbon.currentTab(), QStringLiteral("AppointMent"));
}

TEST(ShellRibbon, IconsComeFromTheThemeThenTheShippedPictures)
{
    // From the icon theme, at every size a button asks for (also between the theme's own).
    ASSERT_TRUE(RibbonIcon::available("x-office-calendar"));
    const QIcon calendar = RibbonIcon::themed("x-office-calendar");
    for (int size : {16, 24, 32, 48}) EXPECT_EQ(calendar.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
    // After a themed lookup the application's icon theme is the ribbon's own theme.
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(RibbonIcon::ThemeName));
    // A name the theme lacks comes from the program's own pictures.
    EXPECT_FALSE(QIcon::hasThemeIcon("server-database"));
    EXPECT_TRUE(RibbonIcon::available("server-database"));
    const QImage db = RibbonIcon::themed("server-database").pixmap(QSize(32, 32)).toImage();
    EXPECT_GT(qAlpha(db.pixel(16, 16)), 0);  // drawn, not blank
    // An unknown name gets the generic picture, never nothing.
    EXPECT_FALSE(RibbonIcon::available("no-such-icon-anywhere"));
    EXPECT_FALSE(RibbonIcon::themed("no-such-icon-anywhere").isNull());

    QAction a("Run");
    // apply records the icon name on the action, which nameOf reads back.
    RibbonIcon::apply(&a, "system-run");
    EXPECT_EQ(RibbonIcon::nameOf(&a), "system-run");
    EXPECT_FALSE(a.icon().isNull());
}

TEST(ShellRibbon, PlainLookGivesWayToASkin)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Ribbon ribbon;
    ribbon.show();
    // The ribbon's own stylesheet is recognised by the colour string it contains.
    EXPECT_TRUE(ribbon.styleSheet().contains("#2b579a"));  // its own colours without a skin
    // An application stylesheet counts as a skin; once events are processed the ribbon drops its
    // own colours.
    app->setStyleSheet("QWidget { background: #202020; color: #eeeeee; }");
    QCoreApplication::processEvents();
    EXPECT_FALSE(ribbon.styleSheet().contains("#2b579a"));  // the skin colours it
    Ribbon later;                                           // made while a skin is on
    EXPECT_FALSE(later.styleSheet().contains("#2b579a"));
    app->setStyleSheet(QString());
    QCoreApplication::processEvents();
    // Clearing the skin brings the ribbon's own stylesheet back.
    EXPECT_TRUE(ribbon.styleSheet().contains("#2b579a"));
}

TEST(ShellRibbon, StartFoldedOpensForGoodOnClickAndFoldsAfterCommandsOnlyWhenTheUserFoldedIt)
{
    Ribbon ribbon;
    auto* act = new QAction(QStringLiteral("Run"), &ribbon);
    QToolButton* run = ribbon.addTab(QStringLiteral("System"))->addGroup(QStringLiteral("G"))->addSmallAction(act);
    ribbon.addTab(QStringLiteral("AppointMent"));
    ribbon.resize(600, 160);
    ribbon.show();
    // Folded by a setting, not by the user, which decides what a click and a command do below.
    ribbon.setGroupsHidden(true);
    EXPECT_FALSE(ribbon.groupsShown());
    const int collapsedHeight = ribbon.sizeHint().height();

    auto* bar = ribbon.findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
    ASSERT_NE(bar, nullptr);
    const QPointF at = bar->tabRect(0).center();
    // A press and release at the first tab's centre, sent straight to the tab bar as a click would
    // be.
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    // When the fold came from setGroupsHidden, a click opens the groups and they stay open.
    EXPECT_TRUE(ribbon.groupsShown());
    EXPECT_GT(ribbon.sizeHint().height(), collapsedHeight);
    run->click();
    EXPECT_TRUE(ribbon.groupsShown()) << "one click per command once the groups are open";

    // The user folds the ribbon: a header click drops the groups down, a command folds them.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    // A double-click on a tab is the user's own fold.
    QApplication::sendEvent(bar, &dbl);
    EXPECT_FALSE(ribbon.groupsShown());
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    EXPECT_TRUE(ribbon.groupsShown());
    run->click();
    // Because the user folded the ribbon, the command folds the groups again.
    EXPECT_FALSE(ribbon.groupsShown());

    ribbon.setGroupsHidden(false);
    // setGroupsHidden(false) shows the groups even after the user's fold.
    EXPECT_TRUE(ribbon.groupsShown());
}

// A tab too wide for the window turns its groups to medium buttons from the right, then
// collapses them from the right into drop-down buttons: at any width every command is whole
// (never a button narrower than its name, a two-line name broken only between words, the
// full name as tool tip) and one click or one drop-down away.
TEST(ShellRibbon, CrowdedTabTurnsGroupsMediumThenCollapsesThemFromTheRight)
{
    using Size = RibbonGroup::Size;
    Ribbon ribbon;
    RibbonTab* tab = ribbon.addTab(QStringLiteral("ระบบงาน"));
    // Eight groups, each with seven commands and one menu button, are too wide for every width
    // tried except 5000.
    const QStringList names{"ค้นหาผู้ป่วย",    "ค้นหารหัส ICD10", "ค้นหาแพทย์", "ค้นหาหอผู้ป่วย",
                            "ค้นหาสถานพยาบาล", "บันทึก CPR",      "ปรับปรุงน้ำหนักส่วนสูง"};
    int fired = 0;
    for (int g = 0; g < 8; ++g) {
        RibbonGroup* group = tab->addGroup(QStringLiteral("งานคลีนิคพิเศษ %1").arg(g));
        for (const QString& n : names) {
            auto* a = new QAction(n, &ribbon);
            QObject::connect(a, &QAction::triggered, [&] { ++fired; });
            group->addLargeAction(a);
        }
        auto* sub = new QMenu;
        sub->addAction(QStringLiteral("ระบบ Refer Online"));
        group->addLargeMenu(QStringLiteral("ส่งต่อผู้ป่วย"), sub);
    }
    ribbon.show();
    // At 5000 all groups stay large; at 1366 the first group is not collapsed but the last one is;
    // 1600 and 700 are held only to the general rules.
    for (int width : {5000, 1600, 1366, 700}) {
        SCOPED_TRACE(width);
        ribbon.resize(width, 200);
        QCoreApplication::processEvents();
        QList<Size> sizes;
        for (RibbonGroup* g : tab->groups()) {
            sizes << g->size();
            // Each group's right edge must lie within the ribbon's width.
            EXPECT_LE(g->mapTo(&ribbon, QPoint(g->width(), 0)).x(), width) << g->caption().toStdString();
            QSet<QAction*> reached;
            for (QToolButton* b : g->buttons()) {
                // No button is narrower than its size hint, so no name is cut.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                const QStringList lines = b->text().split('\n');
                // The second line's position in the full name, kept as the tool tip, must be a
                // break that CaptionWrap allows; without breaks and spaces both texts must match.
                if (lines.size() == 2)
                    EXPECT_TRUE(CaptionWrap::isLineBreak(b->toolTip(), int(b->toolTip().indexOf(lines[1]))))
                        << b->text().toStdString();
                EXPECT_EQ(QString(b->text()).remove('\n').remove(' '), QString(b->toolTip()).remove(' '));
                if (b->defaultAction()) reached << b->defaultAction();
                // A button may hold its command in the ribbonCommand property rather than as its
                // default action, so both are collected.
                if (auto* a = qobject_cast<QAction*>(b->property("ribbonCommand").value<QObject*>())) reached << a;
                if (b->menu())
                    for (QAction* a : b->menu()->actions()) reached << a;
            }
            // Every action of the group must be reachable through some button, directly or from a
            // drop-down.
            for (QAction* a : g->actions()) EXPECT_TRUE(reached.contains(a)) << a->text().toStdString();
        }
        // Reduced from the right: a group is never larger than one to its left.
        for (qsizetype i = 1; i < sizes.size(); ++i) EXPECT_GE(int(sizes[i]), int(sizes[i - 1])) << i;
        if (width == 5000) EXPECT_EQ(sizes.first(), Size::Large);
        if (width == 1366) {
            EXPECT_NE(sizes.first(), Size::Collapsed);
            EXPECT_EQ(sizes.last(), Size::Collapsed);
        }
    }
    // Long Thai names take two lines, broken between words (checked above).
    ribbon.resize(5000, 200);
    QCoreApplication::processEvents();
    RibbonGroup* first = tab->groups().first();
    ASSERT_EQ(first->size(), Size::Large);
    int twoLines = 0;
    for (QToolButton* b : first->buttons()) twoLines += b->text().count('\n');
    // At least three line breaks among the first group's buttons show that the long names were
    // wrapped.
    EXPECT_GE(twoLines, 3);
    // A medium button and a collapsed group's drop-down run the command.
    first->setSize(Size::Medium);
    first->buttons().first()->click();
    EXPECT_EQ(fired, 1);
    first->setSize(Size::Collapsed);
    // A collapsed group is a single drop-down button.
    ASSERT_EQ(first->buttons().size(), 1);
    QMenu* dropDown = first->buttons().first()->menu();
    ASSERT_NE(dropDown, nullptr);
    // The drop-down holds the seven commands plus one entry for the group's menu.
    EXPECT_EQ(dropDown->actions().size(), names.size() + 1);
    dropDown->actions().first()->trigger();
    EXPECT_EQ(fired, 2);
}

TEST(ShellAssistant, SpeaksOnlyWhenCharacterLoadedAndKeepsAnimationState)
{
    QWidget host;
    host.resize(500, 300);
    host.show();
    AssistantBalloon balloon(&host);
    QStringList spoken;
    QObject::connect(&balloon, &AssistantBalloon::spoken, [&](const QString& t) { spoken << t; });
    // Before a character is loaded, speak and play do nothing: no signal is sent and the state
    // stays empty.
    balloon.speak(QStringLiteral("ignored"));
    balloon.play(QStringLiteral("Greet"));
    EXPECT_EQ(spoken.count(), 0);
    EXPECT_TRUE(balloon.state().isEmpty());

    balloon.loadCharacter(QStringLiteral("leo"));
    balloon.setAnchor(QPoint(480, 280));
    balloon.play(QStringLiteral("GetAttention"));
    // The double space is kept as given, as lastText shows below.
    balloon.speak(QStringLiteral("สวัสดีตอนเช้า  ผู้ใช้"));
    EXPECT_EQ(balloon.state(), QStringLiteral("GetAttention"));
    // The animation name is state only; no label shows it.
    for (QLabel* l : balloon.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("GetAttention"));
    EXPECT_EQ(balloon.lastText(), QStringLiteral("สวัสดีตอนเช้า  ผู้ใช้"));
    EXPECT_TRUE(balloon.balloonShown());
    // The balloon is placed near the anchor so that it fits inside the host.
    EXPECT_TRUE(host.rect().contains(balloon.geometry()));
    balloon.stopAll();
    EXPECT_FALSE(balloon.balloonShown());
}

TEST(ShellKeyboardLayout, ScriptedLayerReportsSwitches)
{
    ScriptedKeyboardLayout layer;
    // The scripted layer is the instance until setInstance(nullptr) brings back the real one.
    KeyboardLayout::setInstance(&layer);
    int changed = 0;
    QObject::connect(&layer, &KeyboardLayout::languageChanged, [&] { ++changed; });
    // Only a layout that the layer knows switches; languageChanged fires once, for the one switch
    // that succeeds, and both requests are recorded.
    EXPECT_TRUE(KeyboardLayout::instance()->switchTo(QStringLiteral("THAI")));
    EXPECT_EQ(KeyboardLayout::instance()->languageName(), QStringLiteral("Thai"));
    EXPECT_FALSE(KeyboardLayout::instance()->switchTo(QStringLiteral("KLINGON")));
    EXPECT_EQ(layer.requests, (QStringList{"THAI", "KLINGON"}));
    EXPECT_EQ(changed, 1);
    KeyboardLayout::setInstance(nullptr);
    // The real layer cannot switch the system's layout and says so.
    EXPECT_FALSE(KeyboardLayout::instance()->switchTo(QStringLiteral("THAI")));
    // The real layer records the request even though the switch fails.
    EXPECT_EQ(KeyboardLayout::instance()->requestedLayout(), QStringLiteral("THAI"));
}
