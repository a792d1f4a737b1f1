#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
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
    EXPECT_FALSE(setting->icon().isNull());  // a picture even when it came without one
    EXPECT_EQ(RibbonIcon::nameOf(setting), QString::fromLatin1(RibbonIcon::GenericName));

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

TEST(ShellRibbon, IconsComeFromTheThemeThenTheShippedPictures)
{
    // From the icon theme, at every size a button asks for (also between the theme's own).
    ASSERT_TRUE(RibbonIcon::available("x-office-calendar"));
    const QIcon calendar = RibbonIcon::themed("x-office-calendar");
    for (int size : {16, 24, 32, 48}) EXPECT_EQ(calendar.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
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
    RibbonIcon::apply(&a, "system-run");
    EXPECT_EQ(RibbonIcon::nameOf(&a), "system-run");
    EXPECT_FALSE(a.icon().isNull());
}

TEST(ShellRibbon, PlainLookGivesWayToASkin)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Ribbon ribbon;
    ribbon.show();
    EXPECT_TRUE(ribbon.styleSheet().contains("#2b579a"));  // its own colours without a skin
    app->setStyleSheet("QWidget { background: #202020; color: #eeeeee; }");
    QCoreApplication::processEvents();
    EXPECT_FALSE(ribbon.styleSheet().contains("#2b579a"));  // the skin colours it
    Ribbon later;                                           // made while a skin is on
    EXPECT_FALSE(later.styleSheet().contains("#2b579a"));
    app->setStyleSheet(QString());
    QCoreApplication::processEvents();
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
    EXPECT_TRUE(ribbon.groupsShown()) << "one click per command once the groups are open";

    // The user folds the ribbon: a header click drops the groups down, a command folds them.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &dbl);
    EXPECT_FALSE(ribbon.groupsShown());
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    EXPECT_TRUE(ribbon.groupsShown());
    run->click();
    EXPECT_FALSE(ribbon.groupsShown());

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
    for (QLabel* l : balloon.findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("GetAttention"));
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
