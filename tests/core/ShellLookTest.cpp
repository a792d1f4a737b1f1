// What a new user sees: every shipped skin read off rendered pixels (text against its
// background, WCAG contrast), the login dialog's controls, and the commands' pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cmath>

#include "core/CommandIcons.h"
#include "core/LoginU.h"
#include "core/Session.h"
#include "core/SplashU.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/Ribbon.h"
#include "tests/core/ShellWindowSession.h"

class TShellLookWindow : public QWidget {
    Q_OBJECT
};

namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What an area of a screenshot shows: its background (the commonest colour), the colour
// that stands out most from it (the text's, for an area holding text), their contrast,
// and how many pixels stand out at all (none: nothing was drawn there).
struct Reading {
    double ratio = 1;
    int ink = 0;
    QRgb background = 0, text = 0;
    std::string describe() const
    {
        return QStringLiteral("%1 on %2 = %3:1 (%4 px)")
            .arg(QColor(text).name(), QColor(background).name())
            .arg(ratio, 0, 'f', 2)
            .arg(ink)
            .toStdString();
    }
};

Reading read(const QImage& shot, QRect area, std::optional<QRgb> background = {})
{
    area &= shot.rect();
    Reading r;
    if (area.isEmpty()) return r;
    if (background) {
        r.background = *background;
    } else {
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000];
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) most = it.value(), r.background = it.key();
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = shot.pixel(x, y) | 0xff000000;
            const double c = contrast(p, r.background);
            if (c >= 1.5) ++r.ink;
            if (c > r.ratio) r.ratio = c, r.text = p;
        }
    return r;
}

QRect in(const QWidget* w, const QWidget* top, const QRect& local)
{
    return QRect(w->mapTo(top, local.topLeft()), local.size());
}

// Where a tool button writes its caption: beside the icon, or under it for large buttons.
QRect captionArea(const QToolButton* b)
{
    QRect r = b->rect().adjusted(3, 3, -3, -3);
    if (b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
        r.setTop(b->iconSize().height() + 8);
    else if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        r.setLeft(b->iconSize().width() + 8);
    return r;
}

// The skins a user can choose that the program ships, and the plain look.
QStringList shippedSkins()
{
    QStringList skins{QStringLiteral("NoSkin")};
    const QDir dir(AppPaths::shareDir() + QStringLiteral("/skins"));
    for (const QString& f : dir.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name)) {
        const QString name = f.chopped(4);
        EXPECT_TRUE(ThemeNames().contains(name)) << name.toStdString();  // reachable from the theme box
        skins << name;
    }
    return skins;
}

struct SkinApplied {
    explicit SkinApplied(const QString& skin) { EXPECT_TRUE(ApplyTheme(skin, false)) << skin.toStdString(); }
    ~SkinApplied() { ApplyTheme(QStringLiteral("NoSkin"), true); }
};

}  // namespace

TEST(ShellLook, EveryShippedSkinKeepsStatusBarAndRibbonTextReadable)
{
    const QStringList skins = shippedSkins();
    ASSERT_GE(skins.size(), 5);
    for (const QString& skin : skins) {
        SCOPED_TRACE(skin.toStdString());
        SkinApplied applied(skin);
        MainWindowSession s;
        // Two windows exist, so that enabled and greyed commands both show.
        RegisterFormClass("TfrmSystemSetting", TShellLookWindow::staticMetaObject,
                          [] { return static_cast<QWidget*>(new TShellLookWindow); });
        RegisterFormClass("TUpgradeStructureForm", TShellLookWindow::staticMetaObject,
                          [] { return static_cast<QWidget*>(new TShellLookWindow); });
        s.show();
        settle();
        TMainForm& f = *s.form;
        f.dxRibbon1->setGroupsHidden(false);
        f.username_status->setText(QStringLiteral("พยาบาล หนึ่ง"));
        f.online_bar->setText(QStringLiteral("Online"));
        f.SetStatusPanelText(2, QStringLiteral("โรงพยาบาลทดสอบ"));
        f.SetStatusPanelText(3, QStringLiteral("x"));
        f.CheckMailTimerTimerTimer();
        QCoreApplication::processEvents();

        auto expectReadable = [&](const QImage& shot, const QWidget* w, const QRect& local, const QString& what,
                                  double least = 4.5) {
            const Reading r = read(shot, in(w, &f, local));
            EXPECT_GE(r.ink, 3) << what.toStdString() << ": nothing drawn";
            EXPECT_GE(r.ratio, least) << what.toStdString() << ": " << r.describe();
        };

        // Status bar: every item that holds text.
        QImage shot = f.grab().toImage();
        saveShot(shot, QStringLiteral("main-") + skin);
        f.dxRibbon1->applicationMenu()->adjustSize();
        saveShot(f.dxRibbon1->applicationMenu()->grab().toImage(), QStringLiteral("menu-") + skin);
        for (QLabel* l : {f.online_bar, f.username_status, f.dxBarTime, f.dxBarIdle, f.dxBarlang})
            expectReadable(shot, l, l->contentsRect(), l->objectName());
        for (int panel : {0, 2, 3, 4, 5}) {
            auto* l = qobject_cast<QLabel*>(f.StatusPanel(panel));
            ASSERT_NE(l, nullptr);
            if (l->text().isEmpty()) continue;
            expectReadable(shot, l, l->contentsRect(), l->objectName());
        }

        // Ribbon: the application button, every tab caption (current or not) and, tab by
        // tab, the group captions and the command captions.
        auto* appButton = f.dxRibbon1->findChild<QToolButton*>(QStringLiteral("RibbonAppButton"));
        expectReadable(shot, appButton, appButton->rect(), QStringLiteral("application button"));
        auto* tabs = f.dxRibbon1->findChild<QTabBar*>(QStringLiteral("RibbonTabs"));
        ASSERT_NE(tabs, nullptr);
        for (const QString& caption : f.dxRibbon1->tabCaptions()) {
            f.dxRibbon1->setCurrentTab(caption);
            QCoreApplication::processEvents();
            shot = f.grab().toImage();
            saveShot(shot, QStringLiteral("main-%1-tab%2").arg(skin).arg(tabs->currentIndex()));
            for (int i = 0; i < tabs->count(); ++i)
                expectReadable(shot, tabs, tabs->tabRect(i).adjusted(2, 2, -2, -1),
                               QStringLiteral("tab ") + tabs->tabText(i) + QStringLiteral(" with ") + caption +
                                   QStringLiteral(" current"));
            RibbonTab* tab = f.dxRibbon1->tab(caption);
            for (RibbonGroup* g : tab->groups()) {
                auto* label = g->findChild<QLabel*>(QStringLiteral("RibbonGroupCaption"));
                expectReadable(shot, label, label->contentsRect(), QStringLiteral("group ") + g->caption());
                for (QToolButton* b : g->buttons()) {
                    if (!b->isVisible()) continue;
                    // Greyed commands are told apart from the others, yet still legible.
                    expectReadable(shot, b, captionArea(b), QStringLiteral("command ") + b->text(),
                                   b->isEnabled() ? 4.5 : 3.0);
                }
            }
        }
    }
}

TEST(ShellLook, LoginDialogControlsShowInEverySkin)
{
    MainWindowSession s;
    for (const QString& skin : shippedSkins()) {
        SCOPED_TRACE(skin.toStdString());
        TLoginForm login;
        // The theme box applies its choice when the dialog shows.
        login.ThemeCombobox->setCurrentText(skin);
        login.show();
        QCoreApplication::processEvents();
        const QImage shot = login.grab().toImage();
        saveShot(shot, QStringLiteral("login-") + skin);

        for (QLabel* l : login.findChildren<QLabel*>()) {
            if (l->text().trimmed().isEmpty() || !l->isVisible()) continue;
            const Reading r = read(shot, in(l, &login, l->contentsRect()));
            EXPECT_GE(r.ratio, 4.5) << l->text().toStdString() << ": " << r.describe();
        }
        for (QPushButton* b : login.findChildren<QPushButton*>()) {
            const Reading r = read(shot, in(b, &login, b->rect().adjusted(4, 4, -4, -4)));
            EXPECT_GE(r.ratio, 4.5) << b->text().toStdString() << ": " << r.describe();
        }
        // The theme box's arrow and the "No skin" box stand out from what is around them
        // (3:1, as for any control). Without a skin they are the system style's own.
        if (skin == QLatin1String("NoSkin")) {
            login.close();
            continue;
        }
        QStyleOptionComboBox combo;
        combo.initFrom(login.ThemeCombobox);
        combo.editable = false;
        const QRect arrow = login.ThemeCombobox->style()->subControlRect(QStyle::CC_ComboBox, &combo,
                                                                         QStyle::SC_ComboBoxArrow, login.ThemeCombobox);
        const Reading a = read(shot, in(login.ThemeCombobox, &login, arrow));
        EXPECT_GE(a.ink, 4) << "theme box arrow: nothing drawn";
        EXPECT_GE(a.ratio, 3.0) << "theme box arrow: " << a.describe();

        QStyleOptionButton box;
        box.initFrom(login.NoSkinCheck);
        const QRect indicator =
            login.NoSkinCheck->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, login.NoSkinCheck);
        const QRgb around = read(shot, in(login.NoSkinCheck, &login, login.NoSkinCheck->rect())).background;
        const Reading c = read(shot, in(login.NoSkinCheck, &login, indicator), around);
        EXPECT_GE(c.ink, 8) << "no-skin box: nothing drawn";
        EXPECT_GE(c.ratio, 3.0) << "no-skin box: " << c.describe();
        login.close();
    }
    ApplyTheme(QStringLiteral("NoSkin"), true);
}

TEST(ShellLook, CommandsShowThemePicturesChosenForThem)
{
    // Every command the ribbon can place, and every sub-menu, has a picture of its own in
    // the icon theme or among the shipped ones.
    for (const CommandInfo& c : CommandTable()) {
        if (c.tab.isEmpty() && c.name != QLatin1String("dxBarButton97Click")) continue;
        const QString icon = CommandIconName(c.name);
        EXPECT_FALSE(icon.isEmpty()) << c.name.toStdString();
        EXPECT_TRUE(RibbonIcon::available(icon)) << c.name.toStdString() << " " << icon.toStdString();
        if (!c.subMenu.isEmpty()) {
            EXPECT_TRUE(RibbonIcon::available(SubMenuIconName(c.subMenu))) << c.subMenu.toStdString();
        }
    }
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(RibbonIcon::ThemeName));
    EXPECT_TRUE(QIcon::hasThemeIcon(QStringLiteral("x-office-calendar")));  // the theme is installed

    MainWindowSession s;
    s.show();
    Ribbon* r = s.form->dxRibbon1;
    // The ribbon, the application menu and the quick-access bar: a picture from the theme
    // or the shipped ones, never the generic stand-in, drawn at the size the button asks.
    QList<QAction*> actions = r->allActions();
    ASSERT_GE(actions.size(), 10);
    for (QAction* a : actions) {
        if (a->isCheckable()) continue;  // the theme list's names
        const QString icon = RibbonIcon::nameOf(a);
        EXPECT_TRUE(RibbonIcon::available(icon)) << a->text().toStdString() << " " << icon.toStdString();
        EXPECT_NE(icon, QString::fromLatin1(RibbonIcon::GenericName)) << a->text().toStdString();
        EXPECT_EQ(a->icon().pixmap(QSize(32, 32)).width(), 32) << a->text().toStdString();
    }
    for (QAction* a : r->quickAccessBar()->actions()) EXPECT_FALSE(RibbonIcon::nameOf(a).isEmpty());
    for (QAction* a : r->applicationMenu()->actions()) EXPECT_FALSE(RibbonIcon::nameOf(a).isEmpty());
    for (RibbonTab* t : r->findChildren<RibbonTab*>())
        for (RibbonGroup* g : t->groups())
            for (QToolButton* b : g->buttons()) {
                const QString icon = b->defaultAction() ? RibbonIcon::nameOf(b->defaultAction())
                                                        : b->property("ribbonIconName").toString();
                EXPECT_TRUE(RibbonIcon::available(icon)) << b->text().toStdString();
                EXPECT_NE(icon, QString::fromLatin1(RibbonIcon::GenericName)) << b->text().toStdString();
            }
}

TEST(ShellLook, SplashShowsVersionWebAddressAndPictures)
{
    TSplashForm splash;
    splash.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(splash.VersionLabel->text(), QStringLiteral("File Version : ") + ProgramFileVersion());
    EXPECT_TRUE(splash.WebAddressLabel->isVisible());
    EXPECT_TRUE(splash.WebAddressLabel->text().startsWith("www.")) << splash.WebAddressLabel->text().toStdString();
    const QImage shot = splash.grab().toImage();
    saveShot(shot, QStringLiteral("splash"));
    for (const char* name : {"ravellePicture", "kevraPicture"}) {
        auto* picture = splash.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_TRUE(picture->isVisible()) << name;
        // Drawn: a good part of it stands out from the splash's background.
        const Reading r = read(shot, in(picture, &splash, picture->rect()), shot.pixel(2, 2));
        EXPECT_GT(r.ink, picture->width() * picture->height() / 10) << name << ": " << r.describe();
    }
    for (QLabel* l : splash.findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        const Reading r = read(shot, in(l, &splash, l->contentsRect()));
        EXPECT_GE(r.ratio, 4.5) << l->text().toStdString() << ": " << r.describe();
    }
}

// A theme is applied only when it changes: applying a style sheet styles every widget of the
// program anew. The program starts in the login dialog's first theme, so the dialog's own
// apply as it shows styles nothing again; a change (another skin, none) still takes effect.
TEST(ShellLook, ThemeIsAppliedOnlyWhenItChanges)
{
    struct StyleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StyleChange) ++count;
            return false;
        }
    };
    TShellLookWindow window;
    auto* label = new QLabel(QStringLiteral("ทดสอบ"), &window);
    window.show();
    QCoreApplication::processEvents();
    StyleChanges changes;
    label->installEventFilter(&changes);
    const QString none = qApp->styleSheet();
    ASSERT_TRUE(none.isEmpty());

    SkinApplied start(StartThemeName());
    EXPECT_GT(changes.count, 0);
    const QString startSheet = qApp->styleSheet();
    EXPECT_FALSE(startSheet.isEmpty());
    changes.count = 0;
    EXPECT_TRUE(ApplyTheme(StartThemeName(), false));
    {
        TLoginForm login;
        login.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(login.ThemeCombobox->currentText(), StartThemeName());
        EXPECT_FALSE(login.NoSkinCheck->isChecked());
    }
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(qApp->styleSheet(), startSheet);

    const QString other = StartThemeName() == QLatin1String("Black") ? QStringLiteral("Silver") : QStringLiteral("Black");
    EXPECT_TRUE(ApplyTheme(other, false));
    EXPECT_GT(changes.count, 0);
    EXPECT_NE(qApp->styleSheet(), startSheet);
    changes.count = 0;
    EXPECT_TRUE(ApplyTheme(QStringLiteral("NoSkin"), true));
    EXPECT_GT(changes.count, 0);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    changes.count = 0;
    EXPECT_TRUE(ApplyTheme(other, true));  // "No skin" ticked: the plain style, already in place
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(ApplyTheme(QStringLiteral("Blue"), false));  // not shipped: nothing changes
    EXPECT_EQ(changes.count, 0);
}

// The program puts its first theme in place while the splash is up: the splash looks the
// same under every skin as without one.
TEST(ShellLook, SplashLooksTheSameUnderEverySkin)
{
    QImage plain;
    {
        TSplashForm splash;
        splash.show();
        QCoreApplication::processEvents();
        plain = splash.grab().toImage();
        saveShot(plain, QStringLiteral("splash-plain"));
    }
    for (const QString& skin : shippedSkins()) {
        SCOPED_TRACE(skin.toStdString());
        SkinApplied applied(skin);
        TSplashForm splash;
        splash.show();
        QCoreApplication::processEvents();
        const QImage shot = splash.grab().toImage();
        saveShot(shot, QStringLiteral("splash-") + skin);
        EXPECT_TRUE(shot == plain);
    }
}

// The start-up work behind the splash runs once, while the splash is on the screen, and the
// splash still stays its minimum time and closes after it.
TEST(ShellLook, WorkBehindTheSplashRunsWhileItIsShown)
{
    FixedClock clock;
    const auto splashUp = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<TSplashForm*>(w))
                return splash->isVisible() && splash->windowHandle() && splash->windowHandle()->isExposed();
        return false;
    };
    int runs = 0;
    bool upDuringWork = false, upAfterWork = false;
    RunSplash(clock.msecsSinceStart(), 3000, [&] {
        ++runs;
        upDuringWork = splashUp();
        clock.advance(2000);  // the work took two of the three seconds
        QTimer::singleShot(0, [&] {
            upAfterWork = splashUp();
            clock.advance(1001);
        });
    });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(upDuringWork);
    EXPECT_TRUE(upAfterWork) << "the splash did not stay its minimum time";
    EXPECT_EQ(clock.msecsSinceStart(), 3001);
    EXPECT_FALSE(splashUp());
}

#include "ShellLookTest.moc"
