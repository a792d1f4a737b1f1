#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QMouseEvent>
#include <QToolButton>

#include "platform/ui/AssistantBalloon.h"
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
    EXPECT_FALSE(setting->icon().isNull());  // gets a glyph when it has no picture

    QString chosen;
    g->addListItem(QStringLiteral("เปลี่ยน Theme"), {"Blue", "NoSkin"}, [&](const QString& n) { chosen = n; });
    auto* tools = new QMenu;
    tools->addAction(QStringLiteral("SQL Trace"));
    app->addGroup(QStringLiteral("ระบบนัด"))->addLargeMenu(QStringLiteral("TOOL"), tools);
    ribbon.applicationMenu()->addAction(QStringLiteral("Exit"));
    ribbon.addQuickAccessAction(new QAction(QStringLiteral("เปลี่ยนผู้ใช้งาน"), &ribbon));

    for (const char* name : {"&System Setting", "Blue", "NoSkin", "SQL Trace", "Exit", "เปลี่ยนผู้ใช้งาน"})
        EXPECT_NE(ribbon.findAction(QString::fromUtf8(name)), nullptr) << name;

    big->click();
    EXPECT_EQ(fired, 1);
    ribbon.findAction(QStringLiteral("NoSkin"))->trigger();
    EXPECT_EQ(chosen, QStringLiteral("NoSkin"));

    ribbon.setCurrentTab(QStringLiteral("AppointMent"));
    EXPECT_EQ(ribbon.currentTab(), QStringLiteral("AppointMent"));
}

TEST(ShellRibbon, CollapsedGroupsDropDownOnClickAndFoldAfterCommand)
{
    Ribbon ribbon;
    auto* act = new QAction(QStringLiteral("Run"), &ribbon);
    QToolButton* run = ribbon.addTab(QStringLiteral("System"))->addGroup(QStringLiteral("G"))->addSmallAction(act);
    ribbon.addTab(QStringLiteral("AppointMent"));
    ribbon.resize(600, 160);
    ribbon.show();
    ribbon.setGroupsHidden(true);
    EXPECT_FALSE(ribbon.groupsShown());
    const int collapsedHeight = ribbon.sizeHint().height();

    auto* bar = ribbon.findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
    ASSERT_NE(bar, nullptr);
    const QPointF at = bar->tabRect(0).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    EXPECT_TRUE(ribbon.groupsShown());
    EXPECT_GT(ribbon.sizeHint().height(), collapsedHeight);
    run->click();
    EXPECT_FALSE(ribbon.groupsShown());  // a chosen command folds the groups away

    ribbon.setGroupsHidden(false);
    EXPECT_TRUE(ribbon.groupsShown());
}

TEST(ShellAssistant, SpeaksOnlyWhenCharacterLoadedAndKeepsAnimationState)
{
    QWidget host;
    host.resize(500, 300);
    host.show();
    AssistantBalloon balloon(&host);
    QStringList spoken;
    QObject::connect(&balloon, &AssistantBalloon::spoken, [&](const QString& t) { spoken << t; });
    balloon.speak(QStringLiteral("ignored"));
    balloon.play(QStringLiteral("Greet"));
    EXPECT_EQ(spoken.count(), 0);
    EXPECT_TRUE(balloon.state().isEmpty());

    balloon.loadCharacter(QStringLiteral("leo"));
    balloon.setAnchor(QPoint(480, 280));
    balloon.play(QStringLiteral("GetAttention"));
    balloon.speak(QStringLiteral("สวัสดีตอนเช้า  ผู้ใช้"));
    EXPECT_EQ(balloon.state(), QStringLiteral("GetAttention"));
    EXPECT_EQ(balloon.lastText(), QStringLiteral("สวัสดีตอนเช้า  ผู้ใช้"));
    EXPECT_TRUE(balloon.balloonShown());
    EXPECT_TRUE(host.rect().contains(balloon.geometry()));
    balloon.stopAll();
    EXPECT_FALSE(balloon.balloonShown());
}

TEST(ShellKeyboardLayout, ScriptedLayerReportsSwitches)
{
    ScriptedKeyboardLayout layer;
    KeyboardLayout::setInstance(&layer);
    int changed = 0;
    QObject::connect(&layer, &KeyboardLayout::languageChanged, [&] { ++changed; });
    EXPECT_TRUE(KeyboardLayout::instance()->switchTo(QStringLiteral("THAI")));
    EXPECT_EQ(KeyboardLayout::instance()->languageName(), QStringLiteral("Thai"));
    EXPECT_FALSE(KeyboardLayout::instance()->switchTo(QStringLiteral("KLINGON")));
    EXPECT_EQ(layer.requests, (QStringList{"THAI", "KLINGON"}));
    EXPECT_EQ(changed, 1);
    KeyboardLayout::setInstance(nullptr);
    // The real layer cannot switch the system's layout and says so.
    EXPECT_FALSE(KeyboardLayout::instance()->switchTo(QStringLiteral("THAI")));
    EXPECT_EQ(KeyboardLayout::instance()->requestedLayout(), QStringLiteral("THAI"));
}
