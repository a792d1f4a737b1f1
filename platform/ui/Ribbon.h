#pragma once
// A ribbon of our own: an application button with its menu, a quick-access bar, tab
// headers and, under them, the current tab's groups of large and small buttons.
//
// Without a skin the ribbon has a light look of its own; a skin (an application style sheet)
// colours it instead through the object names below (RibbonAppButton, RibbonTabs,
// RibbonPages, RibbonGroupCaption) and the class names Ribbon, RibbonTab and RibbonGroup.
//
// The ribbon can start collapsed ("groups hidden"): then only the tab headers show, a click
// on a header drops its groups down, and choosing a command (or clicking the header again)
// folds them away; a double-click on a header, or the small fold button at the right end of
// the header row, folds the groups away or pins them open again.
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace RibbonIcon {
// The icon theme the program draws its commands from (Debian's adwaita-icon-theme, whose
// full-colour pictures read on light and dark skins alike).
inline constexpr const char* ThemeName = "Adwaita";
// Where a command without a picture of its own points: a generic program icon.
inline constexpr const char* GenericName = "application-x-executable";
// An icon by its freedesktop name: looked up in the icon theme, else in the pictures the
// program ships (share folder, "icons/<name>.svg" or ".png"), else the generic one. The
// result holds crisp 16, 24, 32 and 48 pixel pictures, drawn down from the largest the
// theme has, so large ribbon buttons do not show a small picture.
QIcon themed(const QString& name);
// Whether the name is found in the icon theme or among the shipped pictures.
bool available(const QString& name);
// The name an action's icon was made from ("" when it was set otherwise).
QString nameOf(const QAction* action);
// Gives the action the named icon and remembers the name.
void apply(QAction* action, const QString& name);
}  // namespace RibbonIcon

// A group of commands. It can be drawn at three sizes, so that a crowded tab still shows
// every command whole: as designed (large buttons, icon above a name of up to two lines,
// broken only where a word ends), medium (small icon with the name beside it, three to a
// column) and collapsed (one button named after the group that drops its commands down).
// The tab chooses the size; every button keeps the command's full name as its tool tip.
class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    enum class Size { Large, Medium, Collapsed };

    RibbonGroup(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }

    // A tall button: icon above the caption.
    QToolButton* addLargeAction(QAction* action);
    // A short button, icon beside the caption; up to three stack in one column.
    QToolButton* addSmallAction(QAction* action);
    // A tall button that drops a menu down (a sub-menu of the group); the icon is a theme
    // name ("" for the generic icon).
    QToolButton* addLargeMenu(const QString& caption, QMenu* menu, const QString& iconName = {});
    // A drop-down list of names (one checked at a time); `chosen` fires with the name.
    QToolButton* addListItem(const QString& caption, const QStringList& entries,
                             const std::function<void(const QString&)>& chosen, const QString& iconName = {});

    Size size() const { return m_size; }
    void setSize(Size size);
    // The width the group takes at a size (its buttons side by side, or its caption when
    // that is wider).
    int widthAt(Size size) const;

    // The buttons of the size shown now.
    QList<QToolButton*> buttons() const;
    // The group's commands: actions placed on buttons, and the menus of menu buttons.
    QList<QAction*> actions() const;
    QList<QMenu*> menus() const;

Q_SIGNALS:
    void commandChosen();
    void contentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QAction* action = nullptr;  // a command, or
        QMenu* menu = nullptr;      // a sub-menu with its caption and icon
        QString caption;
        QString iconName;
        bool large = true;
        QToolButton* designed = nullptr;
        QToolButton* medium = nullptr;
    };
    QToolButton* newButton(QWidget* stage, bool large);
    void addEntry(Entry entry);
    void addMedium(Entry& entry);
    void syncStates();

    QString m_caption;
    Size m_size = Size::Large;
    QList<Entry> m_entries;
    QWidget* m_stages[3] = {};
    QHBoxLayout* m_columns = nullptr;        // the designed size
    QVBoxLayout* m_smallColumn = nullptr;
    int m_smallInColumn = 0;
    QHBoxLayout* m_mediumColumns = nullptr;  // the medium size
    QVBoxLayout* m_mediumColumn = nullptr;
    int m_inMediumColumn = 0;
    QToolButton* m_collapsed = nullptr;      // the collapsed size
    QMenu* m_collapsedMenu = nullptr;
    QLabel* m_captionLabel = nullptr;
};

class RibbonTab : public QWidget {
    Q_OBJECT
public:
    RibbonTab(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }
    RibbonGroup* addGroup(const QString& caption);
    RibbonGroup* group(const QString& caption) const;
    QList<RibbonGroup*> groups() const { return m_groups; }
    // Any width: the groups take smaller sizes to fit the window.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void commandChosen();

protected:
    // A tab wider than the window turns its groups, from the right, to medium buttons, then
    // collapses them one by one into drop-down buttons, until it fits.
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    QString m_caption;
    QHBoxLayout* m_row = nullptr;
    QList<RibbonGroup*> m_groups;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    RibbonTab* addTab(const QString& caption);
    RibbonTab* tab(const QString& caption) const;
    QStringList tabCaptions() const;
    void setCurrentTab(const QString& caption);
    QString currentTab() const;

    // Application button (left of the tab headers) and its menu.
    QMenu* applicationMenu() const { return m_appMenu; }
    void setApplicationButtonText(const QString& text);
    // Small buttons above the tab headers.
    QToolBar* quickAccessBar() const { return m_quickBar; }
    void addQuickAccessAction(QAction* action);

    // Collapsed mode: only tab headers until one is clicked. Collapsed by the program (at
    // start), the first click on a header opens the groups for good; collapsed by the user
    // (a double-click on the headers), a click drops them down until a command is chosen.
    void setGroupsHidden(bool hidden);
    bool groupsHidden() const { return m_groupsHidden; }
    // Whether the current tab's groups are on screen now.
    bool groupsShown() const;
    // Folded by the user (double-click or the fold button) rather than by the program.
    bool foldedByUser() const { return m_groupsHidden && m_foldedByUser; }
    // The user's own fold, as it was left (kept in the settings by the window that owns the
    // ribbon): folded, or pinned open.
    void setFoldedByUser(bool folded);
    // Folds the groups away, or pins them open when they are folded.
    void toggleFold();

    // Every command reachable from the ribbon (groups, menus, quick-access bar).
    QList<QAction*> allActions() const;
    QAction* findAction(const QString& text) const;

Q_SIGNALS:
    void currentTabChanged(const QString& caption);
    // The user folded the groups away (true) or pinned them open (false).
    void userFoldChanged(bool folded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    void headerClicked(int index);
    void showGroups(bool on);
    void updateFoldButton();

    QToolButton* m_appButton = nullptr;
    QToolButton* m_foldButton = nullptr;
    QMenu* m_appMenu = nullptr;
    QToolBar* m_quickBar = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<RibbonTab*> m_tabs;
    bool m_groupsHidden = false;
    bool m_foldedByUser = false;
};
