// The rules every window follows: the wheel turned as a mouse turns it, through the window
// system, over a form that scrolls; dialogs placed on the 1366x768 screen.
#include "platform/ui/DesktopRules.h"
#include "platform/ui/EraDateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

// One notch of the wheel, down, with the pointer at the middle of `over`.
void turnWheel(QWidget* over)
{
    QWidget* window = over->window();
    const QPoint at = over->mapTo(window, over->rect().center());
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(at), QPointF(window->mapToGlobal(at)),
                                             QPoint(), QPoint(0, -120));
    QWindowSystemInterface::flushWindowSystemEvents();
}

TEST(DesktopRules, TheWheelScrollsTheFormOverBoxesWithoutTheFocusAndTurnsTheFocusedOne)
{
    QScrollArea area;
    area.resize(500, 300);
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    auto* first = new QLineEdit;
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("ไม่ทราบ"), QStringLiteral("โรคติดเชื้อ"), QStringLiteral("อื่น ๆ")});
    combo->setCurrentIndex(1);
    auto* spin = new QSpinBox;
    spin->setValue(5);
    auto* date = new EraDateEdit(QDate(2026, 11, 16));
    auto* when = new EraDateTimeEdit(QDateTime(QDate(2026, 11, 16), QTime(8, 5)));
    v->addWidget(first);
    v->addSpacing(200);
    for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(date),
                       static_cast<QWidget*>(when)})
        v->addWidget(w);
    v->addSpacing(1500);
    area.setWidget(form);
    area.setWidgetResizable(true);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    first->setFocus();

    const auto valueOf = [&](QWidget* w) -> QString {
        if (w == combo) return combo->currentText();
        return static_cast<QAbstractSpinBox*>(w)->text();
    };
    QScrollBar* bar = area.verticalScrollBar();
    for (QWidget* box : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(date),
                         static_cast<QWidget*>(when)}) {
        SCOPED_TRACE(box->metaObject()->className());
        area.ensureWidgetVisible(box, 0, 100);
        const int scrolled = bar->value();
        const QString value = valueOf(box);
        EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
        turnWheel(box);
        EXPECT_EQ(valueOf(box), value) << "the value passed under the pointer";
        EXPECT_FALSE(box->hasFocus());
        EXPECT_GT(bar->value(), scrolled) << "the form did not scroll";

        // With the focus, the wheel is the box's own again.
        area.ensureWidgetVisible(box, 0, 100);
        box->setFocus(Qt::MouseFocusReason);
        const int still = bar->value();
        turnWheel(box);
        EXPECT_NE(valueOf(box), value);
        EXPECT_EQ(bar->value(), still);
        first->setFocus();
    }
}

// A dialog taller than the work area, or placed above it, opens whole on it.
TEST(DesktopRules, DialogsOpenWithinTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog tall;
    tall.setMinimumSize(200, 200);
    tall.setGeometry(100, -20, 900, area.height() + 100);
    tall.show();
    EXPECT_TRUE(area.contains(tall.frameGeometry())) << tall.frameGeometry().y() << " " << tall.frameGeometry().height();
    EXPECT_EQ(tall.width(), 900);

    QDialog off;
    off.setGeometry(area.right() - 50, area.bottom() - 50, 400, 300);
    off.show();
    EXPECT_TRUE(area.contains(off.frameGeometry()));
    EXPECT_EQ(off.size(), QSize(400, 300));
}

}  // namespace
