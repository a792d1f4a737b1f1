/*
 * Builds the settings panel from SystemSettingItems, with one toolbox page per run of items
 * sharing a group, and sends each button's click back through RunItem by caption. A ClosePanel
 * item starts a timer that narrows the panel every 100 ms until it hides and deletes itself.
 * s_current points at the most recently built panel for Current(); because it is a QPointer, it
 * reads null once that panel is destroyed.
 */
#include "core/frmSystemSettingU.h"

#include "core/KevraDMUAccess.h"
#include "core/UserManagerU.h"
#include "core/frmSystemSettingLogic.h"
#include "platform/ui/FormRegistry.h"

#include <QPushButton>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

QPointer<TfrmSystemSetting> TfrmSystemSetting::s_current;

// The timer is a child of the panel, so it is destroyed with it.
TfrmSystemSetting::TfrmSystemSetting(QWidget* parent) : FormBase(parent), m_slide(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSystemSetting"));
    setCaption(QStringLiteral("System Setting"));
    setMdiChild(false);
    // The width stays fixed at 230 until SlideAway lifts the limits.
    setFixedWidth(230);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    NavBar = new QToolBox;
    NavBar->setObjectName(QStringLiteral("NavBar"));
    layout->addWidget(NavBar);
    QWidget* page = nullptr;
    QVBoxLayout* items = nullptr;
    QString group;
    for (const SystemSettingItem& item : SystemSettingItems()) {
        // A page starts whenever the group differs from the previous item's group. A group that
        // reappears after another group gets a second page with the same title; it does not rejoin
        // the first page.
        if (item.group != group || !page) {
            // The stretch pushes the finished page's buttons to its top.
            if (items) items->addStretch();
            group = item.group;
            page = new QWidget;
            items = new QVBoxLayout(page);
            NavBar->addItem(page, group);
        }
        auto* button = new QPushButton(item.caption);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 8px;"));
        // Items that do nothing here are shown but cannot be pressed.
        button->setEnabled(item.action != SystemSettingItem::Action::None);
        const QString caption = item.caption;
        // Only the caption is captured. The click looks the item up again through RunItem and
        // keeps no reference to the list entry.
        connect(button, &QPushButton::clicked, this, [this, caption] { RunItem(caption); });
        items->addWidget(button);
    }
    // Closes the last page the same way as the earlier ones.
    if (items) items->addStretch();
    m_slide->setInterval(100);
    connect(m_slide, &QTimer::timeout, this, &TfrmSystemSetting::slideTick);
    // Each new panel replaces the previous one as Current().
    s_current = this;
}

TfrmSystemSetting* TfrmSystemSetting::Current() { return s_current.data(); }

void TfrmSystemSetting::RunItem(const QString& caption)
{
    for (const SystemSettingItem& item : SystemSettingItems()) {
        // The first item with this caption is run, then the loop returns. An unknown caption does
        // nothing.
        if (item.caption != caption) continue;
        switch (item.action) {
        case SystemSettingItem::Action::OpenUserManager:
            // Either the UA right or the ADMIN right opens the user manager.
            if (CheckAccessRight(QStringLiteral("UA")) || CheckAccessRight(QStringLiteral("ADMIN")))
                ShowForm<TUserManagerForm>();
            else
                ShowAccessDenied();
            break;
        case SystemSettingItem::Action::ClosePanel:
            SlideAway();
            break;
        case SystemSettingItem::Action::CheckRight:
            // A CheckRight item only reports a denial; when the right is held, nothing further
            // happens here.
            if (!CheckAccessRight(item.right)) ShowAccessDenied();
            break;
        case SystemSettingItem::Action::None:
            break;
        }
        return;
    }
}

void TfrmSystemSetting::SlideAway()
{
    // A second close during the slide is ignored, so the tick count is not reset halfway through.
    if (m_slide->isActive()) return;
    m_tick = 0;
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    m_slide->start();
}

bool TfrmSystemSetting::Sliding() const { return m_slide->isActive(); }

void TfrmSystemSetting::slideTick()
{
    // The current width shrinks by 30, 60, 90, ... pixels per tick. From 230 the slide ends on the
    // fourth tick.
    const int width = SystemSettingSlideWidth(this->width(), ++m_tick);
    if (width <= kSystemSettingHiddenWidth) {
        m_slide->stop();
        hide();
        // The panel is freed once control returns to the event loop; s_current then reads null.
        deleteLater();
        return;
    }
    setFixedWidth(width);
}
