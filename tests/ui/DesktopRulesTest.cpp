// The rules every window follows: the wheel turned as a mouse turns it, through the window
// system, over a form that scrolls; dialogs placed on the 1366x768 screen.
#include "platform/ui/DesktopRules.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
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

// While the window manager frames a dialog, the window system may first report the size its
// window was made with (a widget's default 640x480), then its own: the dialog is centred on its
// owner for its own size, not for the size passing by.
TEST(DesktopRules, ADialogKeepsItsSizeAndCentreWhateverTheWindowSystemReportsOnTheWay)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("รายการ"));
    owner.setGeometry(120, 90, 1000, 560);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    // Right after the dialog's own show, a report of the size its window was made with.
    struct StaleReport : QObject {
        bool sent = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* w = static_cast<QWidget*>(o);
            if (e->type() == QEvent::Show && !sent && w->windowHandle()) {
                sent = true;
                // Then, as the window system does, the report of where it really is.
                QTimer::singleShot(0, w, [w] {
                    const QRect real = w->geometry();
                    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
                        w->windowHandle(), QRect(real.topLeft(), QSize(640, 480)));
                    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
                        w->windowHandle(), real);
                });
            }
            return false;
        }
    };
    QMessageBox question(QMessageBox::Question, QStringLiteral("ยืนยัน"), QStringLiteral("ต้องการลบข้อมูลนี้หรือไม่"),
                         QMessageBox::Yes | QMessageBox::No, &owner);
    QDialog find(&owner);
    find.setWindowTitle(QStringLiteral("ค้นหา"));
    find.resize(420, 260);
    for (QDialog* d : {static_cast<QDialog*>(&question), &find}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        StaleReport stale;
        d->installEventFilter(&stale);
        QRect at;
        QSize inner;
        QTimer::singleShot(300, d, [&] {
            at = d->frameGeometry();
            inner = d->size();
            d->done(QDialog::Rejected);
        });
        d->exec();
        ASSERT_TRUE(stale.sent);
        // A message box's size is fixed by its text once shown.
        EXPECT_EQ(inner, d == &find ? QSize(420, 260) : d->maximumSize());
        EXPECT_LE((at.center() - owner.frameGeometry().center()).manhattanLength(), 4)
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        d->removeEventFilter(&stale);
    }
}

// A dialog with a date typed wrong, the kinds of button it may hold, and a window beside it.
struct WrongDateDialog {
    QDialog dialog;
    EraDateEdit* date = new EraDateEdit(QDate(2026, 11, 16));
    QLineEdit* note = new QLineEdit;
    QDialogButtonBox* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* cancelReferral = new QPushButton(QStringLiteral("ยกเลิกการส่งตัว"));
    QPushButton* close = new QPushButton(QStringLiteral("ปิด"));
    QPushButton* closeByName = new QPushButton(QStringLiteral("Quit"));
    QToolButton* find = new QToolButton;
    QCheckBox* tick = new QCheckBox(QStringLiteral("ทั้งหมด"));
    QWidget other;
    QPushButton* otherSearch = new QPushButton(QStringLiteral("ค้นหา"), &other);
    QStringList ran;

    WrongDateDialog()
    {
        auto* v = new QVBoxLayout(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{date, note, cancelReferral, close, closeByName, find, tick, box})
            v->addWidget(w);
        closeByName->setObjectName(QStringLiteral("CloseButton"));
        find->setText(QStringLiteral("&Find"));
        box->button(QDialogButtonBox::Ok)->setDefault(true);
        QObject::connect(box, &QDialogButtonBox::accepted, [this] { ran << "OK"; });
        QObject::connect(box, &QDialogButtonBox::rejected, [this] { ran << "Cancel"; });
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cancelReferral, close, closeByName, find, tick, otherSearch})
            QObject::connect(b, &QAbstractButton::clicked, [this, b] { ran << b->text(); });
        other.show();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        date->setFocus(Qt::TabFocusReason);
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, "31/11/2569");
        EXPECT_EQ(EraDates::firstWrongDate(&dialog), date);
    }
};

// While a window shows a date typed wrong its commands do not run, however they are pressed;
// closing, cancelling, ticking and other windows go on as before.
TEST(DesktopRules, ButtonsDoNotRunWhileTheirWindowShowsADateTypedWrong)
{
    ScriptedDialogService dialogs;
    const QString warning = QStringLiteral("\"31/11/2569\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569");
    struct Case {
        const char* name;
        std::function<void(WrongDateDialog&)> press;
        QStringList ran;  // empty: held, with the warning
    };
    const auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    const std::vector<Case> cases{
        {"OK clicked", [&](WrongDateDialog& f) { click(f.box->button(QDialogButtonBox::Ok)); }, {}},
        {"Enter in a line", [](WrongDateDialog& f) {
             f.note->setFocus();
             QTest::keyClick(f.note, Qt::Key_Return);
         }, {}},
        {"Enter in the date box", [](WrongDateDialog& f) { QTest::keyClick(f.date, Qt::Key_Enter); }, {}},
        {"a command named cancel-something", [&](WrongDateDialog& f) { click(f.cancelReferral); }, {}},
        {"a tool button", [&](WrongDateDialog& f) { click(f.find); }, {}},
        {"Space on a tool button", [](WrongDateDialog& f) {
             f.find->setFocus();
             QTest::keyClick(f.find, Qt::Key_Space);
         }, {}},
        {"a shortcut", [](WrongDateDialog& f) {
             QTest::keyClick(&f.dialog, Qt::Key_F, Qt::AltModifier);
             QTest::qWait(250);  // a shortcut's click comes after the button has shown itself pressed
         }, {}},
        {"Cancel", [&](WrongDateDialog& f) { click(f.box->button(QDialogButtonBox::Cancel)); }, {"Cancel"}},
        {"ปิด", [&](WrongDateDialog& f) { click(f.close); }, {QStringLiteral("ปิด")}},
        {"a close button by its name", [&](WrongDateDialog& f) { click(f.closeByName); }, {"Quit"}},
        {"a tick box", [](WrongDateDialog& f) { QTest::mouseClick(f.tick, Qt::LeftButton, {}, QPoint(8, f.tick->height() / 2)); }, {QStringLiteral("ทั้งหมด")}},
        {"another window's button", [&](WrongDateDialog& f) {
             QApplication::setActiveWindow(&f.other);
             click(f.otherSearch);
         }, {QStringLiteral("ค้นหา")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrongDateDialog f;
        dialogs.clear();
        c.press(f);
        EXPECT_EQ(f.ran, c.ran);
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning), c.ran.isEmpty() ? QStringList{warning} : QStringList{});
        if (c.ran.isEmpty()) {
            EXPECT_TRUE(f.date->hasFocus());
            EXPECT_EQ(f.date->text(), "31/11/2569");
        }
    }

    // Corrected, the same presses run.
    WrongDateDialog f;
    QTest::keyClick(f.date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.date, "30/11/2569");
    dialogs.clear();
    click(f.find);
    QTest::keyClick(f.date, Qt::Key_Enter);
    EXPECT_EQ(f.ran, (QStringList{"&Find", "OK"}));
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// A date typed wrong on a tab page the user has left still holds the commands of the page
// shown: Print does not run on the date the box last took. The warning names the box by its
// label and the page comes forward with the box in focus; corrected, Print runs.
TEST(DesktopRules, AWrongDateOnAPageLeftHoldsPrintAndIsNamed)
{
    ScriptedDialogService dialogs;
    QDialog dialog;
    auto* tabs = new QTabWidget;
    auto* event = new QWidget;
    auto* row = new QHBoxLayout(event);
    row->addWidget(new QLabel(QStringLiteral("วันที่เกิดเหตุ:")));
    auto* date = new EraDateEdit(QDate(2026, 11, 16));
    row->addWidget(date);
    row->addWidget(new QLabel(QStringLiteral("(วัน/เดือน/ปี)")));  // a label to its right names nothing
    auto* printing = new QWidget;
    auto* print = new QPushButton(QStringLiteral("พิมพ์"), printing);
    (new QVBoxLayout(printing))->addWidget(print);
    tabs->addTab(event, QStringLiteral("เหตุการณ์"));
    tabs->addTab(printing, QStringLiteral("พิมพ์รายงาน"));
    (new QVBoxLayout(&dialog))->addWidget(tabs);
    int printed = 0;
    QObject::connect(print, &QPushButton::clicked, [&] { ++printed; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    date->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, "31022569");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_EQ(tabs->currentIndex(), 1);
    ASSERT_FALSE(date->isVisible());
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning),
              QStringList{QStringLiteral(
                  "วันที่เกิดเหตุ: \"31/02/2569\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569")});
    EXPECT_EQ(tabs->currentIndex(), 0) << "the page of the box comes forward";
    EXPECT_TRUE(date->hasFocus());

    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, "28022569");
    tabs->setCurrentIndex(1);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning).size(), 1);
}

}  // namespace
