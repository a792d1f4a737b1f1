/*
 * Builds a ribbon: a quick-access bar, an application menu button, a tab bar with a fold button,
 * and stacked pages whose RibbonTab rows hold RibbonGroup frames. Each group builds every command
 * in three stages up front and shows one at a time: large as designed, medium as stacked small
 * buttons, or collapsed into one drop-down button. RibbonTab::fit picks each group's stage from
 * the width available. Icons come from a theme set up once and are cached per name, falling back
 * to shipped files and then to the generic icon. The Ribbon tracks whether the groups are hidden
 * and whether the user folded them, and these two flags decide what header clicks and chosen
 * commands do.
 */
#include "platform/ui/Ribbon.h"

#include "platform/text/AppPaths.h"
#include "platform/ui/CaptionWrap.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// This is the largest size rendered; sizes a theme lacks are scaled down from it.
constexpr int kLargestIcon = 48;
constexpr int kGroupHeight = 104;  // a picture, two label lines with Thai marks, the group caption
constexpr int kLabelWidth = 84;    // a large button's label wider than this takes two lines

// The ribbon's shape, whatever the skin.
const char* kShape = R"(
QToolBar#RibbonQuickAccess { border: none; spacing: 2px; }
QToolButton#RibbonAppButton {
    font-weight: bold; border: none;
    padding: 4px 14px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QToolButton#RibbonAppButton::menu-indicator { image: none; }
QTabBar#RibbonTabs::tab { border: 1px solid transparent; border-bottom: none; padding: 4px 14px; margin-right: 1px; }
QLabel#RibbonGroupCaption { font-size: 8pt; }
RibbonGroup QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px; }
)";

// Its colours while the program runs without a skin; a skin colours the ribbon itself
// (these rules would win over the skin's, as a widget's own style sheet does).
const char* kPlainLook = R"(
Ribbon { background: #f3f3f3; }
QToolBar#RibbonQuickAccess { background: transparent; }
QToolButton#RibbonAppButton { background: #2b579a; color: white; }
QToolButton#RibbonAppButton:hover { background: #3c6bb0; }
QTabBar#RibbonTabs::tab { background: transparent; color: #333333; }
QTabBar#RibbonTabs::tab:selected { background: #ffffff; border-color: #d5d5d5; color: #2b579a; }
QTabBar#RibbonTabs::tab:hover:!selected { background: #e8eef7; }
QStackedWidget#RibbonPages { background: #ffffff; border: 1px solid #d5d5d5; }
RibbonTab { background: #ffffff; }
RibbonGroup { background: #ffffff; border: none; border-right: 1px solid #e1e1e1; }
QLabel#RibbonGroupCaption { color: #5f5f5f; }
RibbonGroup QToolButton { background: transparent; color: #1f1f1f; }
RibbonGroup QToolButton:hover { background: #dde8f5; border-color: #b9cde5; }
RibbonGroup QToolButton:pressed { background: #c5d7ee; }
RibbonGroup QToolButton:disabled { color: #767676; }
)";

// This dynamic property holds the icon name a command or button was given, so nameOf can pass it
// on to the medium and collapsed buttons.
const char* kIconProperty = "ribbonIconName";

// The program's icon theme, set once for the whole program: the commands' pictures are
// chosen from it, and dialogs that ask the theme for a picture get the same look.
void useIconTheme()
{
    // Runs once per process; later calls return at once, so available() and themed() can both call
    // it on every use.
    static bool done = false;
    if (done) return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    const QString system = QStringLiteral("/usr/share/icons");
    // The system icon folder is appended only when missing, so existing search paths keep their
    // priority ahead of it.
    if (!paths.contains(system)) paths << system;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(RibbonIcon::ThemeName));
}

QString shippedFile(const QString& name)
{
    // Looks in the shared icons folder and prefers an .svg over a .png of the same name; returns
    // empty when neither exists.
    const QString base = AppPaths::shareDir() + QStringLiteral("/icons/") + name;
    for (const char* ext : {".svg", ".png"})
        if (QFileInfo::exists(base + QLatin1String(ext))) return base + QLatin1String(ext);
    return {};
}

}  // namespace

bool RibbonIcon::available(const QString& name)
{
    useIconTheme();
    // An empty name counts as unavailable before any theme or file look-up.
    return !name.isEmpty() && (QIcon::hasThemeIcon(name) || !shippedFile(name).isEmpty());
}

QIcon RibbonIcon::themed(const QString& name)
{
    static QHash<QString, QIcon> cache;
    // Results are cached by name, so each name pays for the theme look-up and pixmap rendering
    // only once.
    if (auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    useIconTheme();
    // One look-up in the theme: an icon the theme has carries the name asked for.
    QIcon source = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
    // A theme miss gives an icon whose name differs from the one asked for. A shipped file is then
    // tried, else the generic icon is used. If the generic name itself is found nowhere, the
    // result is an empty icon.
    if (name.isEmpty() || source.name() != name) {
        if (const QString file = name.isEmpty() ? QString() : shippedFile(name); !file.isEmpty()) {
            source = QIcon(file);
        } else if (name != QLatin1String(GenericName)) {
            // A name found nowhere is not looked for again.
            const QIcon generic = themed(QString::fromLatin1(GenericName));
            cache.insert(name, generic);
            return generic;
        } else {
            return {};
        }
    }
    // A theme keeps its pictures in a few fixed sizes and gives the nearest smaller one
    // for a size in between; draw the missing sizes down from the largest instead.
    QIcon out;
    const QPixmap largest = source.pixmap(QSize(kLargestIcon, kLargestIcon));
    for (int size : {kSmallIcon, 24, kLargeIcon, kLargestIcon}) {
        const QPixmap exact = source.pixmap(QSize(size, size));
        // Example: for a theme with 16 and 48 pixel pictures, the pixmaps at 16 and 48 come back
        // exact. At 24 and 32 the pixmaps come back smaller than asked, so they are replaced by
        // the 48 pixel picture scaled down.
        if (exact.width() == size || largest.isNull())
            out.addPixmap(exact);
        else
            out.addPixmap(largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    cache.insert(name, out);
    return out;
}

QString RibbonIcon::nameOf(const QAction* action)
{
    // A null action, or one never passed through apply(), gives an empty name.
    return action ? action->property(kIconProperty).toString() : QString();
}

void RibbonIcon::apply(QAction* action, const QString& name)
{
    action->setIcon(themed(name));
    // The stored name is what addEntry later copies to the group's medium and collapsed buttons.
    action->setProperty(kIconProperty, name);
}

namespace {
// Commands placed without a picture of their own get the generic one, never a blank.
void ensureIcon(QAction* action)
{
    // Only commands with no icon at all get one; an icon already set is kept.
    if (action->icon().isNull()) RibbonIcon::apply(action, QString::fromLatin1(RibbonIcon::GenericName));
}
}  // namespace

// ---------------------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent) : QFrame(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("RibbonGroup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 3, 4, 1);
    outer->setSpacing(1);
    // The three stages share one vertical layout, each with stretch 1. Only the stage of the
    // current size is visible, so the hidden ones take no room.
    for (QWidget*& stage : m_stages) {
        stage = new QWidget(this);
        stage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        outer->addWidget(stage, 1);
    }
    // The large and medium stages each get their own row of columns; the collapsed stage holds
    // only the group button.
    m_columns = new QHBoxLayout(m_stages[int(Size::Large)]);
    m_mediumColumns = new QHBoxLayout(m_stages[int(Size::Medium)]);
    for (QHBoxLayout* l : {m_columns, m_mediumColumns}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
    }
    auto* collapsedRow = new QHBoxLayout(m_stages[int(Size::Collapsed)]);
    collapsedRow->setContentsMargins(0, 0, 0, 0);
    m_collapsed = newButton(m_stages[int(Size::Collapsed)], true);
    m_collapsed->setObjectName(QStringLiteral("RibbonGroupButton"));
    // The caption is wrapped over two lines at kLabelWidth, like the large buttons' labels.
    m_collapsed->setText(CaptionWrap::twoLines(caption.trimmed(), fontMetrics(), kLabelWidth, true));
    m_collapsed->setToolTip(caption.trimmed());
    m_collapsedMenu = new QMenu(this);
    m_collapsed->setMenu(m_collapsedMenu);
    m_collapsed->setPopupMode(QToolButton::InstantPopup);
    // Picking from the collapsed menu counts as a chosen command, which can fold a ribbon the user
    // has folded.
    connect(m_collapsedMenu, &QMenu::triggered, this, [this] { Q_EMIT commandChosen(); });
    collapsedRow->addWidget(m_collapsed);
    m_captionLabel = new QLabel(caption.trimmed(), this);
    m_captionLabel->setObjectName(QStringLiteral("RibbonGroupCaption"));
    m_captionLabel->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_captionLabel);
    setFixedHeight(kGroupHeight);
    // Never squeezed below its buttons' names: the tab chooses a smaller size instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the large stage starts visible.
    m_stages[int(Size::Medium)]->hide();
    m_stages[int(Size::Collapsed)]->hide();
}

QToolButton* RibbonGroup::newButton(QWidget* stage, bool large)
{
    auto* b = new QToolButton(stage);
    b->setAutoRaise(true);
    // Never narrower than its name: the tab gives the group a smaller size instead.
    if (large) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(kLargeIcon, kLargeIcon));
        // Large buttons are at least 52 pixels wide and stretch to fill the stage's height.
        b->setMinimumWidth(52);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(kSmallIcon, kSmallIcon));
        b->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    }
    connect(b, &QToolButton::triggered, this, [this] { Q_EMIT commandChosen(); });
    // A button with a menu reports only through triggered, when one of its entries is picked; its
    // own click just opens the menu.
    connect(b, &QToolButton::clicked, this, [this, b] {
        if (!b->menu()) Q_EMIT commandChosen();
    });
    return b;
}

namespace {
// A column of up to three short buttons, stacked from the top.
QVBoxLayout* addToColumn(QHBoxLayout* columns, QVBoxLayout*& column, int& inColumn, QToolButton* b)
{
    // A new column starts with the first button, or once three are stacked. The stretch added
    // first keeps the buttons packed at the top.
    if (!column || inColumn == 3) {
        column = new QVBoxLayout;
        column->setSpacing(0);
        column->addStretch();
        columns->addLayout(column);
        inColumn = 0;
    }
    // Inserting before the last item keeps the stretch at the bottom of the column.
    column->insertWidget(column->count() - 1, b);
    ++inColumn;
    return column;
}

// A command's name on one line, without its mnemonic marker.
QString oneLine(const QString& text)
{
    QString t = text;
    // Example: "Save && &Close" becomes "Save & Close". Doubled ampersands are parked as U+0001
    // while single markers are removed, then restored as one literal &.
    t.replace(QLatin1String("&&"), QString(QChar(0x1)));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(0x1), QLatin1Char('&'));
    return t.trimmed();
}

int columnsWidth(const QList<QList<QToolButton*>>& columns, int spacing)
{
    int width = 0;
    for (const auto& column : columns) {
        int w = 0;
        for (QToolButton* b : column) w = std::max(w, b->sizeHint().width());
        width += w;
    }
    // Sums the widest button hint of each column and adds spacing between columns; zero or one
    // column adds no spacing.
    return width + spacing * std::max(0, int(columns.size()) - 1);
}
}  // namespace

void RibbonGroup::addEntry(Entry entry)
{
    if (entry.action) {
        // A command without an icon gets the generic one, and its icon name is read back so the
        // medium and collapsed buttons use the same picture.
        ensureIcon(entry.action);
        entry.iconName = RibbonIcon::nameOf(entry.action);
        // Every change to the command re-syncs its medium and collapsed copies.
        connect(entry.action, &QAction::changed, this, &RibbonGroup::syncStates);
    }
    QWidget* designedStage = m_stages[int(Size::Large)];
    QToolButton* b = newButton(designedStage, entry.large);
    if (entry.large) {
        // A large button ends the current small column, so small buttons after it start a fresh
        // column to its right.
        m_smallColumn = nullptr;
        m_columns->addWidget(b);
    } else {
        addToColumn(m_columns, m_smallColumn, m_smallInColumn, b);
    }
    // Icon text is rewrapped only while it still equals the plain name, so icon text the caller
    // set stays as it is.
    if (entry.action) {
        // The large button shows the icon text; the command keeps its one-line name.
        if (entry.large && entry.action->iconText() == oneLine(entry.action->text()))
            entry.action->setIconText(CaptionWrap::twoLines(oneLine(entry.action->text()), fontMetrics(), kLabelWidth, true));
        b->setDefaultAction(entry.action);
        m_collapsedMenu->addAction(entry.action);
    } else {
        b->setText(CaptionWrap::twoLines(entry.caption, fontMetrics(), kLabelWidth, true));
        // The tooltip keeps the unwrapped caption.
        b->setToolTip(entry.caption);
        b->setIcon(RibbonIcon::themed(entry.iconName));
        b->setProperty(kIconProperty, entry.iconName);
        b->setMenu(entry.menu);
        b->setPopupMode(QToolButton::InstantPopup);
        // The menu is reparented to the button with its own window flags kept, so it stays a
        // popup. It is also reached through the collapsed menu under the entry's caption.
        entry.menu->setParent(b, entry.menu->windowFlags());
        entry.menu->setTitle(entry.caption);
        entry.menu->setIcon(b->icon());
        m_collapsedMenu->addMenu(entry.menu);
        // A menu button has no action to signal changes, so an enabled-state change on the button
        // itself reaches syncStates through eventFilter.
        b->installEventFilter(this);
    }
    entry.designed = b;
    addMedium(entry);
    // The collapsed button takes the picture of the first entry added; later entries leave it
    // alone.
    if (m_collapsed->property(kIconProperty).toString().isEmpty()) {
        m_collapsed->setIcon(RibbonIcon::themed(entry.iconName));
        m_collapsed->setProperty(kIconProperty, entry.iconName);
    }
    m_entries.append(entry);
    // contentChanged makes the owning tab refit to the group's new width.
    syncStates();
    Q_EMIT contentChanged();
}

void RibbonGroup::addMedium(Entry& entry)
{
    QToolButton* b = newButton(m_stages[int(Size::Medium)], false);
    addToColumn(m_mediumColumns, m_mediumColumn, m_inMediumColumn, b);
    if (entry.action) {
        QAction* a = entry.action;
        b->setText(oneLine(a->text()));
        b->setIcon(a->icon());
        b->setProperty(kIconProperty, entry.iconName);
        b->setProperty("ribbonCommand", QVariant::fromValue(static_cast<QObject*>(a)));
        // Having no default action, the medium button does not follow the command by itself.
        // syncStates copies the command's text, icon, tooltip, visibility and enabled state to it.
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
    } else {
        b->setText(entry.caption);
        b->setIcon(RibbonIcon::themed(entry.iconName));
        b->setProperty(kIconProperty, entry.iconName);
        b->setMenu(entry.menu);
        b->setPopupMode(QToolButton::InstantPopup);
    }
    entry.medium = b;
}

// The medium and collapsed buttons follow the commands: a name, picture or enabled state
// changed, and a menu button is greyed with its designed twin.
void RibbonGroup::syncStates()
{
    bool any = false;
    for (Entry& e : m_entries) {
        bool enabled = true;
        if (e.action) {
            enabled = e.action->isEnabled();
            e.medium->setText(oneLine(e.action->text()));
            e.medium->setToolTip(e.action->toolTip());
            e.medium->setIcon(e.action->icon());
            // A hidden command hides its medium copy, and widthAt skips it as well.
            e.medium->setVisible(e.action->isVisible());
        } else {
            // A menu entry follows its designed button's enabled state, which callers set on the
            // button returned to them.
            enabled = e.designed->isEnabled();
            e.menu->menuAction()->setEnabled(enabled);
            e.medium->setToolTip(e.caption);
        }
        e.medium->setEnabled(enabled);
        any = any || enabled;
    }
    // The collapsed button is disabled only when every entry is disabled, which includes a group
    // with no entries.
    m_collapsed->setEnabled(any);
}

bool RibbonGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Only tool buttons are watched for EnabledChange, and the event still goes on to QFrame.
    if (event->type() == QEvent::EnabledChange && qobject_cast<QToolButton*>(watched)) syncStates();
    return QFrame::eventFilter(watched, event);
}

QToolButton* RibbonGroup::addLargeAction(QAction* action)
{
    Entry e;
    e.action = action;
    addEntry(e);
    // Returns the designed button, the one shown at large size, which addEntry stored last.
    return m_entries.last().designed;
}

QToolButton* RibbonGroup::addSmallAction(QAction* action)
{
    Entry e;
    e.action = action;
    e.large = false;
    addEntry(e);
    return m_entries.last().designed;
}

QToolButton* RibbonGroup::addLargeMenu(const QString& caption, QMenu* menu, const QString& iconName)
{
    Entry e;
    e.menu = menu;
    e.caption = caption.trimmed();
    e.iconName = iconName.isEmpty() ? QString::fromLatin1(RibbonIcon::GenericName) : iconName;
    addEntry(e);
    return m_entries.last().designed;
}

QToolButton* RibbonGroup::addListItem(const QString& caption, const QStringList& entries,
                                      const std::function<void(const QString&)>& chosen, const QString& iconName)
{
    // Entries are checkable and exclusive, so the one last picked shows as checked. The callback
    // gets that entry's text, and a null callback is ignored.
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QString& name : entries) {
        QAction* a = menu->addAction(name);
        a->setCheckable(true);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, menu, [chosen, name] {
            if (chosen) chosen(name);
        });
    }
    return addLargeMenu(caption, menu, iconName);
}

void RibbonGroup::setSize(Size size)
{
    // Setting the same size does nothing, which saves a relayout when fit() sets sizes again and
    // again.
    if (size == m_size) return;
    m_size = size;
    // Exactly one of the three stages is visible: the one at the size's index.
    for (int i = 0; i < 3; ++i) m_stages[i]->setVisible(i == int(size));
    // A collapsed group is its button, named after the group.
    m_captionLabel->setVisible(size != Size::Collapsed);
    // Invalidating the layout and calling updateGeometry let the tab's row see the new size hint
    // at once, which fit's width test depends on.
    layout()->invalidate();
    updateGeometry();
}

int RibbonGroup::widthAt(Size size) const
{
    const QMargins m = layout()->contentsMargins();
    if (size == Size::Collapsed) return m_collapsed->sizeHint().width() + m.left() + m.right();
    QList<QList<QToolButton*>> columns;
    // inColumn starts at 3, so the first button always opens a column.
    int inColumn = 3;
    for (const Entry& e : m_entries) {
        const bool stacked = size == Size::Medium || !e.large;
        QToolButton* b = size == Size::Medium ? e.medium : e.designed;
        // At medium size hidden commands are skipped; at other sizes every entry is counted.
        if (size == Size::Medium && e.action && !e.action->isVisible()) continue;
        // This replays addToColumn's layout: a large button takes a column alone and closes it,
        // and small ones stack three to a column. Example: large, small, small, small, small gives
        // the columns [L], [s,s,s], [s].
        if (!stacked || inColumn == 3 || columns.isEmpty()) {
            columns.append(QList<QToolButton*>());
            inColumn = 0;
        }
        columns.last().append(b);
        inColumn = stacked ? inColumn + 1 : 3;
    }
    const int spacing = (size == Size::Medium ? m_mediumColumns : m_columns)->spacing();
    // A group is never measured narrower than its caption.
    return std::max(columnsWidth(columns, spacing), m_captionLabel->sizeHint().width()) + m.left() + m.right();
}

QList<QToolButton*> RibbonGroup::buttons() const
{
    // Returns only the buttons of the stage currently shown.
    return m_stages[int(m_size)]->findChildren<QToolButton*>();
}

QList<QAction*> RibbonGroup::actions() const
{
    QList<QAction*> out;
    for (const Entry& e : m_entries)
        if (e.action) out << e.action;
    return out;
}

QList<QMenu*> RibbonGroup::menus() const
{
    QList<QMenu*> out;
    for (const Entry& e : m_entries)
        if (e.menu) out << e.menu;
    return out;
}

// ---------------------------------------------------------------------------------------

RibbonTab::RibbonTab(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setAttribute(Qt::WA_StyledBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(2);
    // The trailing stretch keeps the groups packed to the left; addGroup inserts before it so
    // their order is kept.
    m_row->addStretch();
}

// A zero minimum width lets the window make the tab narrower than its groups; fit() then shrinks
// the groups instead.
QSize RibbonTab::minimumSizeHint() const { return QSize(0, kGroupHeight); }

void RibbonTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fitting after every resize makes the group sizes track the window width.
    fit();
}

void RibbonTab::fit()
{
    using Size = RibbonGroup::Size;
    const auto tooWide = [this] {
        // The row is invalidated before each test because its cached size hint would still show
        // the sizes before the last setSize.
        m_row->invalidate();
        return m_row->sizeHint().width() > width();
    };
    // Every fit starts with all groups large, so the result depends only on the current width. A
    // group then shrinks one step only while the row is still too wide, and only if that step is
    // really narrower.
    for (RibbonGroup* g : m_groups) g->setSize(Size::Large);
    // From the right: first medium buttons, then whole groups into their drop-down buttons.
    for (Size step : {Size::Medium, Size::Collapsed})
        for (qsizetype i = m_groups.size() - 1; i >= 0 && tooWide(); --i)
            if (m_groups[i]->widthAt(step) < m_groups[i]->widthAt(m_groups[i]->size())) m_groups[i]->setSize(step);
    // Room left over goes back to the groups from the left: collapsed ones to medium, then
    // medium ones to large, each pass up to the first group it is not enough for.
    for (Size from : {Size::Collapsed, Size::Medium}) {
        // Example: groups A, B and C are all collapsed, with room for A and B at medium. A and B
        // go to medium, C fails and stays collapsed, and the next pass tries A at large first.
        const Size to = from == Size::Collapsed ? Size::Medium : Size::Large;
        for (RibbonGroup* g : std::as_const(m_groups)) {
            if (g->size() != from) continue;
            g->setSize(to);
            if (tooWide()) {
                g->setSize(from);
                // Stopping at the first failure keeps the leftmost groups the largest.
                break;
            }
        }
    }
    m_row->invalidate();
}

RibbonGroup* RibbonTab::addGroup(const QString& caption)
{
    auto* g = new RibbonGroup(caption, this);
    g->setAttribute(Qt::WA_StyledBackground);
    m_row->insertWidget(m_row->count() - 1, g);
    m_groups.append(g);
    connect(g, &RibbonGroup::commandChosen, this, &RibbonTab::commandChosen);
    // A group that gains a command may grow wider, so the tab refits.
    connect(g, &RibbonGroup::contentChanged, this, &RibbonTab::fit);
    fit();
    return g;
}

RibbonGroup* RibbonTab::group(const QString& caption) const
{
    // Captions are compared exactly, and the first match is returned.
    for (RibbonGroup* g : m_groups)
        if (g->caption() == caption) return g;
    return nullptr;
}

// ---------------------------------------------------------------------------------------

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // The look is set before the children are made; changeEvent applies it again when a skin
    // changes.
    applyLook();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_quickBar = new QToolBar(this);
    m_quickBar->setObjectName(QStringLiteral("RibbonQuickAccess"));
    m_quickBar->setIconSize(QSize(kSmallIcon, kSmallIcon));
    m_quickBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    outer->addWidget(m_quickBar);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(2, 0, 2, 0);
    header->setSpacing(4);
    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("RibbonAppButton"));
    m_appButton->setText(QStringLiteral("File"));
    m_appMenu = new QMenu(m_appButton);
    m_appButton->setMenu(m_appMenu);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    header->addWidget(m_appButton);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    // The filter catches double-clicks on the tab bar to fold or unfold.
    m_tabBar->installEventFilter(this);
    m_tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->addWidget(m_tabBar, 1, Qt::AlignBottom);
    m_foldButton = new QToolButton(this);
    m_foldButton->setObjectName(QStringLiteral("RibbonFoldButton"));
    m_foldButton->setAutoRaise(true);
    m_foldButton->setFocusPolicy(Qt::NoFocus);
    connect(m_foldButton, &QToolButton::clicked, this, &Ribbon::toggleFold);
    header->addWidget(m_foldButton, 0, Qt::AlignBottom);
    outer->addLayout(header);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("RibbonPages"));
    m_pages->setFixedHeight(kGroupHeight + 8);
    outer->addWidget(m_pages);

    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int i) {
        // Guards against the -1 index the bar reports when it has no tabs.
        if (i < 0 || i >= m_tabs.size()) return;
        m_pages->setCurrentIndex(i);
        Q_EMIT currentTabChanged(m_tabs[i]->caption());
    });
    connect(m_tabBar, &QTabBar::tabBarClicked, this, &Ribbon::headerClicked);
    // Sets the fold button's arrow and tip for the starting state.
    updateFoldButton();
}

RibbonTab* Ribbon::addTab(const QString& caption)
{
    // A caption already present returns the existing tab, so tabs are unique by caption.
    if (RibbonTab* t = tab(caption)) return t;
    auto* t = new RibbonTab(caption, m_pages);
    m_tabs.append(t);
    m_pages->addWidget(t);
    m_tabBar->addTab(caption);
    // Folded by the user, the groups fold away again once a command has been chosen.
    connect(t, &RibbonTab::commandChosen, this, [this] {
        // Only a fold the user made closes again after a command; a start-up fold set through
        // setGroupsHidden does not.
        if (m_groupsHidden && m_foldedByUser) showGroups(false);
    });
    return t;
}

RibbonTab* Ribbon::tab(const QString& caption) const
{
    for (RibbonTab* t : m_tabs)
        if (t->caption() == caption) return t;
    return nullptr;
}

QStringList Ribbon::tabCaptions() const
{
    QStringList out;
    for (RibbonTab* t : m_tabs) out << t->caption();
    return out;
}

void Ribbon::setCurrentTab(const QString& caption)
{
    // An unknown caption leaves the current tab as it is.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->caption() == caption) m_tabBar->setCurrentIndex(i);
}

QString Ribbon::currentTab() const
{
    const int i = m_tabBar->currentIndex();
    return (i >= 0 && i < m_tabs.size()) ? m_tabs[i]->caption() : QString();
}

void Ribbon::setApplicationButtonText(const QString& text) { m_appButton->setText(text); }

void Ribbon::addQuickAccessAction(QAction* action)
{
    // Quick-access commands also get the generic icon, since that bar shows icons only.
    ensureIcon(action);
    m_quickBar->addAction(action);
}

void Ribbon::setGroupsHidden(bool hidden)
{
    m_groupsHidden = hidden;
    showGroups(!hidden);
    updateFoldButton();
}

void Ribbon::setFoldedByUser(bool folded)
{
    m_foldedByUser = folded;
    // The flag is recorded before hiding because headerClicked and chosen commands check who did
    // the folding.
    setGroupsHidden(folded);
}

void Ribbon::toggleFold()
{
    // Open: fold for good; folded (its groups dropped down or not): pin open.
    m_foldedByUser = !m_groupsHidden;
    // Folding from open marks the fold as the user's, and unfolding clears it. The signal carries
    // the new hidden state, for example true after folding.
    setGroupsHidden(!m_groupsHidden);
    Q_EMIT userFoldChanged(m_groupsHidden);
}

void Ribbon::updateFoldButton()
{
    if (!m_foldButton) return;
    m_foldButton->setArrowType(m_groupsHidden ? Qt::DownArrow : Qt::UpArrow);
    const QString tip = m_groupsHidden ? QStringLiteral("แสดงแถบคำสั่งตลอด") : QStringLiteral("ย่อแถบคำสั่ง");
    m_foldButton->setToolTip(tip);
    m_foldButton->setAccessibleName(tip);
}

// Reads the pages' own hidden flag, so groups dropped down over a folded ribbon count as shown
// even though m_groupsHidden stays true.
bool Ribbon::groupsShown() const { return !m_pages->isHidden(); }

void Ribbon::showGroups(bool on)
{
    // Only the pages' visibility changes here; m_groupsHidden and the fold button stay as they
    // are.
    m_pages->setVisible(on);
    updateGeometry();
}

void Ribbon::headerClicked(int index)
{
    // Clicks do nothing while the ribbon is open, or on an empty part of the bar, where the index
    // is -1.
    if (!m_groupsHidden || index < 0) return;
    if (!m_foldedByUser) {
        setGroupsHidden(false);  // the program's start-up fold ends with the first click
        return;
    }
    // Folded by the user: a click drops the groups down, a second click on the same header
    // folds them.
    if (groupsShown() && index == m_tabBar->currentIndex())
        showGroups(false);
    else
        showGroups(true);
}

void Ribbon::applyLook()
{
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // A non-empty application style sheet counts as a skin, and then only the shape rules are set.
    const bool skinned = app && !app->styleSheet().isEmpty();
    const QString look = QString::fromLatin1(kShape) + (skinned ? QString() : QString::fromLatin1(kPlainLook));
    // Only a changed sheet is set, since setting one causes another style change that comes back
    // through changeEvent.
    if (styleSheet() != look) setStyleSheet(look);
}

void Ribbon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A skin chosen or dropped reaches every widget as a style change.
    if (event->type() == QEvent::StyleChange) applyLook();
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabBar && event->type() == QEvent::MouseButtonDblClick) {
        toggleFold();
        // The double-click is consumed so the tab bar does not also handle it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QList<QAction*> Ribbon::allActions() const
{
    QList<QAction*> out;
    // The lambda takes itself as a parameter so it can recurse into submenus. Separators are
    // skipped, and an action with a submenu is replaced by that submenu's entries.
    auto addMenu = [&out](auto&& self, QMenu* m) -> void {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu())
                self(self, a->menu());
            else
                out << a;
        }
    };
    // The order is the application menu, the quick-access bar, then each tab's groups, with plain
    // commands first and then the entries of their menus.
    addMenu(addMenu, m_appMenu);
    for (QAction* a : m_quickBar->actions()) out << a;
    for (RibbonTab* t : m_tabs)
        for (RibbonGroup* g : t->groups()) {
            out << g->actions();
            for (QMenu* m : g->menus()) addMenu(addMenu, m);
        }
    return out;
}

QAction* Ribbon::findAction(const QString& text) const
{
    // Returns the first action, in allActions order, whose text matches exactly; mnemonic markers
    // are part of the text compared.
    for (QAction* a : allActions())
        if (a->text() == text) return a;
    return nullptr;
}
