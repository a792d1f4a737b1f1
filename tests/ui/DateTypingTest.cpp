// Dates as staff type them: real key and mouse events on the era date boxes, the value read
// back; a text that is no date is kept, marked and refused, never swapped for the old value.
#include "platform/text/AppPaths.h"
#include "platform/ui/Clock.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/Skins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDateTime& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace {

// Where the user's typing starts.
enum class Start {
    SelectAll,   // Ctrl+A, then type over the whole text
    TabIn,       // Tab from the box before it (the day is selected)
    ClickDay,    // a click between the day's two digits
    ClickMonth,  // ... the month's
    ClickHour,   // ... the hour's
};

// A window with a line before the box, as forms have; the box is shown and active.
struct Form {
    QWidget window;
    QLineEdit* before;
    QDateTimeEdit* box;

    explicit Form(QDateTimeEdit* b) : before(new QLineEdit), box(b)
    {
        auto* v = new QVBoxLayout(&window);
        v->addWidget(before);
        v->addWidget(box);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit* line() const { return box->findChild<QLineEdit*>(); }

    void start(Start how)
    {
        switch (how) {
        case Start::SelectAll:
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            break;
        case Start::TabIn:
            before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(before, Qt::Key_Tab);
            break;
        case Start::ClickDay:
            clickAt(1);
            break;
        case Start::ClickMonth:
            clickAt(4);
            break;
        case Start::ClickHour:
            clickAt(12);
            break;
        }
        ASSERT_TRUE(box->hasFocus());
    }

    // A real click on the box's line between the characters at pos-1 and pos.
    void clickAt(int pos)
    {
        QLineEdit* l = line();
        // The first point from the left where a click puts the cursor there.
        for (int x = 0; x < l->width(); ++x) {
            before->setFocus(Qt::OtherFocusReason);
            QTest::mouseClick(l, Qt::LeftButton, Qt::NoModifier, QPoint(x, l->height() / 2));
            if (l->cursorPosition() == pos && !l->hasSelectedText()) return;
        }
        FAIL() << "no click puts the cursor at " << pos;
    }
};

struct Typed {
    const char* what;
    bool withTime;
    Start start;
    const char* keys;  // \t leaves the box, \r is Enter, \b Backspace
    const char* text;  // what the box then shows
    QDateTime value;   // and holds (when the text is no date: what it held before)
    bool date = true;  // the text is a date
};

const QDateTime kOld(QDate(2026, 11, 16), QTime(8, 5));

TEST(DateTyping, TypedDatesAreTakenInTheEraAndWrongOnesKept)
{
    const auto on = [](int y, int m, int d, int h = 0, int n = 0) { return QDateTime(QDate(y, m, d), QTime(h, n)); };
    const QDateTime oldDay(kOld.date(), QTime(0, 0));
    const Typed cases[] = {
        {"two digits into the clicked day", false, Start::ClickDay, "20", "20/11/2569", on(2026, 11, 20)},
        {"a whole date over the selection", false, Start::SelectAll, "31/12/2569", "31/12/2569", on(2026, 12, 31)},
        {"digits only", false, Start::SelectAll, "31122569", "31/12/2569", on(2026, 12, 31)},
        {"a two-digit year, then leaving", false, Start::SelectAll, "31/12/69\t", "31/12/2569", on(2026, 12, 31)},
        {"a two-digit year, then Enter", false, Start::TabIn, "1/2/70\r", "01/02/2570", on(2027, 2, 1)},
        {"one-digit day and month move on at once", false, Start::TabIn, "452570", "04/05/2570", on(2027, 5, 4)},
        {"one digit, then Enter", false, Start::ClickDay, "3\r", "03/11/2569", on(2026, 11, 3)},
        {"a month cleared and typed again", false, Start::ClickMonth, "\b7", "16/07/2569", on(2026, 7, 16)},
        {"letters are not taken", false, Start::SelectAll, "ab0101x2570", "01/01/2570", on(2027, 1, 1)},
        {"a day the month does not have", false, Start::SelectAll, "31/11/2569\t", "31/11/2569", oldDay, false},
        {"a year of three digits", false, Start::SelectAll, "1/2/256\t", "01/02/256", on(2026, 2, 1), false},
        {"a date and a time", true, Start::SelectAll, "31/12/2569 23:59", "31/12/2569 23:59", on(2026, 12, 31, 23, 59)},
        {"a date and a time in digits", true, Start::SelectAll, "311225690830", "31/12/2569 08:30",
         on(2026, 12, 31, 8, 30)},
        {"the clicked hour", true, Start::ClickHour, "945", "16/11/2569 09:45", on(2026, 11, 16, 9, 45)},
        // The date was taken as its sections made one; the hour is refused.
        {"an hour the day does not have", true, Start::SelectAll, "31/12/2569 24:00\t", "31/12/2569 24:00",
         on(2026, 12, 31, 8, 5), false},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.what);
        QDateTimeEdit* box = c.withTime ? static_cast<QDateTimeEdit*>(new EraDateTimeEdit(kOld))
                                        : static_cast<QDateTimeEdit*>(new EraDateEdit(kOld.date()));
        Form form(box);
        form.start(c.start);
        QTest::keyClicks(box, QString::fromLatin1(c.keys));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(box->dateTime(), c.value);
        const bool wrong = !c.date;
        EXPECT_EQ(box->hasAcceptableInput(), !wrong);
        EXPECT_EQ(box->property("wrongDate").toBool(), wrong) << "a text that is no date shows as wrong";
        if (wrong) {
            // Focus comes and goes (another window, a message): the text stays as typed.
            form.before->setFocus(Qt::OtherFocusReason);
            box->setFocus(Qt::OtherFocusReason);
            form.before->setFocus(Qt::OtherFocusReason);
            form.clickAt(1);  // and a click into another section
            EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
            form.before->setFocus(Qt::OtherFocusReason);
            if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty())
                form.window.grab().save(dir + QStringLiteral("/WrongDate-%1.png").arg(c.withTime));
            EXPECT_EQ(box->dateTime(), c.value);
            EXPECT_EQ(EraDates::firstWrongDate(&form.window), box);
        } else {
            EXPECT_EQ(EraDates::firstWrongDate(&form.window), nullptr);
        }
    }
}

// After typing, the arrow keys step the section the typing stopped in, as they did before.
TEST(DateTyping, ArrowKeysStepTheSectionTheTypingReached)
{
    Form form(new EraDateEdit(kOld.date()));
    form.start(Start::ClickDay);
    QTest::keyClicks(form.box, "20");  // the month is selected now
    QTest::keyClick(form.box, Qt::Key_Up);
    EXPECT_EQ(form.box->date(), QDate(2026, 12, 20));
    QTest::keyClicks(form.box, "01");  // the year now
    QTest::keyClick(form.box, Qt::Key_Down);
    EXPECT_EQ(form.box->date(), QDate(2025, 1, 20));
    EXPECT_EQ(form.box->text(), "20/01/2568");
}

// A box bound to a field may be empty: emptied by the keys it writes NULL; a digit typed into
// the empty box starts from today's month and year.
TEST(DateTyping, BoundBoxEmptiedByKeysWritesNullAndTypingStartsFromToday)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    ClientDataSet ds;
    DataPacket p;
    FieldDef d;
    d.name = "found_date", d.type = FieldType::Date;
    p.fields = {d};
    p.rows = {{QDate(2026, 11, 16)}};
    ds.setData(p);
    auto* box = new EraDateEdit;
    Form form(box);
    auto* binding = new FieldBinding(box, &ds, "found_date");
    form.start(Start::SelectAll);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text().trimmed(), "");
    EXPECT_TRUE(box->hasAcceptableInput());
    ASSERT_TRUE(binding->write());
    EXPECT_TRUE(ds.value("found_date").isNull());

    QTest::keyClicks(box, "5\t");
    EXPECT_EQ(box->text(), "05/12/2569");
    ASSERT_TRUE(binding->write());
    EXPECT_EQ(ds.value("found_date").toDate(), QDate(2026, 12, 5));
}

}  // namespace

namespace {

// Tab and Backtab leave a box whose text is no date at once, whatever section the cursor is
// in; the text and its mark stay. Real key events, as a nurse moves through a form.
TEST(DateTyping, TabLeavesABoxHoldingNoDateAndTheMarkStays)
{
    struct Case {
        const char* what;
        std::function<QDateTimeEdit*()> make;
        const char* keys;
        const char* text;
    };
    const Case cases[] = {
        {"a date", [] { return static_cast<QDateTimeEdit*>(new EraDateEdit(kOld.date())); }, "31022569", "31/02/2569"},
        {"a date typed short", [] { return static_cast<QDateTimeEdit*>(new EraDateEdit(kOld.date())); }, "31/4",
         "31/04/2569"},
        {"a date and a time", [] { return static_cast<QDateTimeEdit*>(new EraDateTimeEdit(kOld)); }, "311125690830",
         "31/11/2569 08:30"},
        {"a time", [] { return static_cast<QDateTimeEdit*>(new EraTimeEdit(QTime(8, 5))); }, "2530", "25:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* before = new QLineEdit;
        QDateTimeEdit* box = c.make();
        auto* after = new QLineEdit;
        auto* v = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
            v->addWidget(w);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.keys));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << "Tab stayed in the box";
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(box->property("wrongDate").toBool());
        EXPECT_EQ(EraDates::firstWrongDate(&window), box);

        // Back into it (the text selected to be typed over) and out again the other way.
        QTest::keyClick(after, Qt::Key_Backtab);
        ASSERT_TRUE(box->hasFocus());
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), before) << "Backtab stayed in the box";
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(box->property("wrongDate").toBool());
    }
}

// A time box reads a time as staff type it and, bound to a time field, writes it to the
// minute; midnight is a time, not an empty box.
TEST(DateTyping, TimesAreTypedAsTheDatesAreAndMidnightIsATime)
{
    struct Case {
        const char* keys;
        const char* text;
        QTime stored;  // null: the text is no time and nothing is written
    };
    const Case cases[] = {
        {"0830", "08:30", QTime(8, 30)},   {"8:30", "08:30", QTime(8, 30)}, {"8.5\t", "08:05", QTime(8, 5)},
        {"2359", "23:59", QTime(23, 59)},  {"0000", "00:00", QTime(0, 0)},  {"2400\t", "24:00", QTime()},
        {"2530\t", "25:30", QTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ClientDataSet ds;
        DataPacket p;
        FieldDef f;
        f.name = "found_time", f.type = FieldType::Time;
        p.fields = {f};
        p.rows = {{QTime(10, 15)}};
        ds.setData(p);
        ScriptedDialogService dialogs;
        auto* box = new EraTimeEdit;
        Form form(box);
        auto* binding = new FieldBinding(box, &ds, "found_time");
        EXPECT_EQ(box->text(), "10:15");
        form.start(Start::SelectAll);
        QTest::keyClicks(box, QString::fromLatin1(c.keys));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        if (c.stored.isNull()) {
            EXPECT_TRUE(dialogs.calls().isEmpty()) << "leaving the box is not stopped by a message";
            EXPECT_FALSE(binding->write());
            EXPECT_EQ(dialogs.texts(ScriptedDialogService::Warning),
                      QStringList{QStringLiteral("\"%1\" ไม่ใช่เวลา: พิมพ์เป็น ชั่วโมง:นาที เช่น 08:30").arg(c.text)});
            EXPECT_EQ(ds.value("found_time").toTime(), QTime(10, 15));
        } else {
            ASSERT_TRUE(binding->write());
            EXPECT_EQ(ds.value("found_time").toTime(), c.stored);
            ds.setValue("found_time", c.stored);  // shown again from the field
            EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
        }
    }
}

// An empty time box (the field NULL) takes a time typed into it.
TEST(DateTyping, AnEmptyTimeBoxTakesATypedTime)
{
    ScriptedDialogService dialogs;
    ClientDataSet ds;
    DataPacket p;
    FieldDef f;
    f.name = "found_time", f.type = FieldType::Time;
    p.fields = {f};
    p.rows = {{QVariant()}};
    ds.setData(p);
    auto* box = new EraTimeEdit;
    Form form(box);
    auto* binding = new FieldBinding(box, &ds, "found_time");
    EXPECT_EQ(box->text().trimmed(), "");
    form.start(Start::SelectAll);
    QTest::keyClicks(box, "0830");
    EXPECT_EQ(box->text(), "08:30");
    EXPECT_EQ(box->time(), QTime(8, 30));
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(binding->write());
    EXPECT_EQ(ds.value("found_time").toTime(), QTime(8, 30));
}

// A plain box bound to a date or time field (a script form's data edit) reads an era date as
// the date box does, and says in Thai what it cannot read.
TEST(DateTyping, PlainBoxesBoundToDatesReadTheEra)
{
    ClientDataSet ds;
    DataPacket p;
    FieldDef d, t, w;
    d.name = "d", d.type = FieldType::Date;
    t.name = "t", t.type = FieldType::Time;
    w.name = "w", w.type = FieldType::DateTime;
    p.fields = {d, t, w};
    p.rows = {{QVariant(), QVariant(), QVariant()}};
    ds.setData(p);
    QLineEdit date, time, when;
    auto* bd = new FieldBinding(&date, &ds, "d");
    auto* bt = new FieldBinding(&time, &ds, "t");
    auto* bw = new FieldBinding(&when, &ds, "w");
    date.setText("01122569");
    time.setText("0830");
    when.setText("1/12/69 8:30");
    EXPECT_TRUE(bd->write());
    EXPECT_TRUE(bt->write());
    EXPECT_TRUE(bw->write());
    EXPECT_EQ(ds.value("d").toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(ds.value("t").toTime(), QTime(8, 30));
    EXPECT_EQ(ds.value("w").toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 30)));

    ScriptedDialogService dialogs;
    date.setText("31022569");
    EXPECT_FALSE(bd->write());
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error),
              QStringList{"\"31022569\" ไม่ใช่วันที่: พิมพ์เป็น วัน/เดือน/ปี พ.ศ. เช่น 31/12/2569"});
    EXPECT_EQ(ds.value("d").toDate(), QDate(2026, 12, 1));
}

// The colour of the mark in a picture of the box: the share of its pixels that are the
// mark's pink (or the red of its text and frame).
double markedShare(QWidget* box)
{
    const QImage image = box->grab().toImage();
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool pink = c.red() > 0xE8 && c.green() > 0xC0 && c.green() < 0xE8 && c.blue() > 0xC0 &&
                              c.blue() < 0xE8 && c.red() - c.green() > 0x18;
            const bool red = c.red() > 0x90 && c.green() < 0x40 && c.blue() < 0x40;
            if (pink || red) ++marked;
        }
    return double(marked) / (image.width() * image.height());
}

// A date typed wrong is plainly marked under every skin the program ships, and without one:
// read from a picture of the box once the focus has left it; a good date is not.
TEST(DateTyping, AWrongDateIsMarkedUnderEverySkin)
{
    const QString before = qApp->styleSheet();
    for (const auto& [skin, sheet] : shippedSkinSheets()) {
        SCOPED_TRACE(skin.toStdString());
        qApp->setStyleSheet(sheet);
        QWidget window;
        auto* v = new QVBoxLayout(&window);
        auto* good = new EraDateEdit(kOld.date());
        auto* wrong = new EraDateEdit(kOld.date());
        auto* other = new QLineEdit;
        for (QWidget* w : {static_cast<QWidget*>(good), static_cast<QWidget*>(wrong), static_cast<QWidget*>(other)})
            v->addWidget(w);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        wrong->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(wrong, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(wrong, "31/02/2569");
        QTest::keyClick(wrong, Qt::Key_Tab);
        ASSERT_FALSE(wrong->hasFocus());
        QCoreApplication::processEvents();
        if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty())
            window.grab().save(dir + QStringLiteral("/WrongDateMark-%1.png").arg(QString(skin).remove(u' ')));
        EXPECT_GT(markedShare(wrong), 0.4) << "the wrong date is not marked";
        EXPECT_LT(markedShare(good), 0.02) << "a good date looks marked";

        // Corrected, the mark goes.
        wrong->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(wrong, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(wrong, "28022569\t");
        QCoreApplication::processEvents();
        EXPECT_LT(markedShare(wrong), 0.02);
    }
    qApp->setStyleSheet(before);
}

}  // namespace
