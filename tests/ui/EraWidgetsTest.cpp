// The shared widgets every window builds on: the Buddhist-era date boxes, choice boxes through
// FieldBinding, grids sized to what they show, captions wrapped on two lines.
#include "platform/data/ClientDataSet.h"
#include "platform/text/AppPaths.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/CaptionWrap.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"
#include "tests/support/Skins.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two visit rows over six fields: the first fills every field; the second has a null date and
// date-time, a pttype in neither test list, an empty ward and a price large enough to need
// grouping.
DataPacket visitRows()
{
    DataPacket p;
    FieldDef hn, vstdate, vsttime, pttype, ward, price;
    hn.name = "hn", hn.type = FieldType::String, hn.size = 9;
    vstdate.name = "vstdate", vstdate.type = FieldType::Date;
    vsttime.name = "vsttime", vsttime.type = FieldType::DateTime;
    pttype.name = "pttype", pttype.type = FieldType::String, pttype.size = 20;
    // ward is the NOT NULL column, so an emptied choice bound to it writes "" rather than NULL.
    ward.name = "ward", ward.type = FieldType::String, ward.size = 20, ward.required = true;
    price.name = "price", price.type = FieldType::Decimal, price.scale = 4;
    p.fields = {hn, vstdate, vsttime, pttype, ward, price};
    p.rows = {{QStringLiteral("000000001"), QDate(2024, 12, 25), QDateTime(QDate(2024, 12, 25), QTime(8, 30)),
               QStringLiteral("บัตรทอง"), QStringLiteral("อายุรกรรม"), 48.23},
              {QStringLiteral("000000002"), QVariant(QMetaType::fromType<QDate>()),
               QVariant(QMetaType::fromType<QDateTime>()), QStringLiteral("ไม่มีในรายการ"), QString(), 123456.5}};
    return p;
}

// Typed over the whole text, then Enter.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    // Ctrl+A selects the whole text so the keys replace it rather than insert into it; Return then
    // commits what was typed.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The era year is the CE year plus 543: 25/12/2024 shows as 2567, and 2568 typed back reads as
// 2025.
TEST(EraWidgets, DateBoxesShowAndTakeTheEraYear)
{
    EraDateEdit date(QDate(2024, 12, 25));
    EXPECT_EQ(date.text(), "25/12/2567");
    typeInto(&date, "05/01/2568");
    EXPECT_EQ(date.date(), QDate(2025, 1, 5)) << "2568 is the era year, not 2568 CE";

    EraDateTimeEdit when(QDateTime(QDate(2026, 12, 15), QTime(8, 5)));
    EXPECT_EQ(when.text(), "15/12/2569 08:05");
    typeInto(&when, "01/02/2569 17:45");
    EXPECT_EQ(when.dateTime(), QDateTime(QDate(2026, 2, 1), QTime(17, 45)));

    // The calendar pages by the era year too.
    auto* calendar = qobject_cast<EraCalendarWidget*>(date.calendarWidget());
    ASSERT_NE(calendar, nullptr);
    auto* year = calendar->findChild<QSpinBox*>(QStringLiteral("YearSpin"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->text(), "2568");
    // From January the next month is February, index 1 of the zero-based month combo.
    calendar->showNextMonth();
    EXPECT_EQ(calendar->findChild<QComboBox*>(QStringLiteral("MonthCombo"))->currentIndex(), 1);
    // The spin's value is a CE year and only its text is in the era, so era 2570 passes through
    // gregorianYear and the calendar pages to 2027.
    year->setValue(DateFormat::gregorianYear(2570));
    EXPECT_EQ(calendar->yearShown(), 2027);
}

// The pop-up as a click on the box's arrow opens it: month and era year whole in its bar, all
// six week rows under it, so the last days of December can be picked; without a skin and under
// every skin the program ships.
TEST(EraWidgets, CalendarPopUpShowsItsWholeHeaderAndSixWeekRows)
{
    // The sheet in force is kept and put back after the loop, so later tests do not run under the
    // last skin tried.
    const QString before = qApp->styleSheet();
    for (const auto& [skin, sheet] : shippedSkinSheets()) {
        SCOPED_TRACE(skin.toStdString());
        qApp->setStyleSheet(sheet);
        EraDateEdit date(QDate(2026, 12, 31));
        date.resize(date.sizeHint());
        date.show();
        QCoreApplication::processEvents();
        // Six pixels in from the right edge at mid-height lands on the drop-down arrow; the press
        // is sent straight to the box as a real click would arrive.
        const QPoint arrow(date.width() - 6, date.height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, date.mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&date, &press);
        QCoreApplication::processEvents();
        auto* calendar = qobject_cast<EraCalendarWidget*>(date.calendarWidget());
        ASSERT_NE(calendar, nullptr);
        ASSERT_TRUE(calendar->isVisible()) << "the arrow did not open the calendar";
        // Screenshots are saved only when the variable names a folder; spaces are taken out of the
        // skin's name to make the file name.
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            calendar->window()->grab().save(dir + QStringLiteral("/EraCalendarPopup-%1.png").arg(QString(skin).remove(u' ')));

        auto* month = calendar->findChild<QComboBox*>(QStringLiteral("MonthCombo"));
        auto* year = calendar->findChild<QSpinBox*>(QStringLiteral("YearSpin"));
        ASSERT_TRUE(month && year);
        EXPECT_EQ(month->currentText(), QStringLiteral("ธันวาคม"));
        EXPECT_EQ(year->text(), "2569");
        // A part narrower than its size hint would cut the month name or the year.
        for (QWidget* part : {static_cast<QWidget*>(month), static_cast<QWidget*>(year)})
            EXPECT_GE(part->width(), part->sizeHint().width()) << part->objectName().toStdString();

        auto* days = calendar->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        const QAbstractItemModel* m = days->model();
        // Row 0 holds the day names; rows 1 to 6 are the six week rows a month may span.
        ASSERT_EQ(m->rowCount(), 7);  // the day names and six weeks
        const int lineHeight = QFontMetrics(days->font()).height();
        for (int r = 0; r < m->rowCount(); ++r) {
            EXPECT_GE(days->rowHeight(r), lineHeight) << "row " << r;
            // Each row's bottom edge must fall inside the viewport, or the last week is clipped.
            EXPECT_LE(days->rowViewportPosition(r) + days->rowHeight(r), days->viewport()->height()) << "row " << r;
        }
        // The 27th to the 31st of December, in the last rows, on screen.
        int seen = 0;
        // Counting from row 4 skips any days of the previous month shown in the first week row, so
        // only December's 27th to 31st are counted.
        for (int r = 4; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const int day = m->index(r, c).data().toInt();
                if (day >= 27 && day <= 31 && days->viewport()->rect().contains(days->visualRect(m->index(r, c)))) ++seen;
            }
        EXPECT_EQ(seen, 5);
        calendar->window()->hide();
    }
    qApp->setStyleSheet(before);
}

// Each binding shows the current record as soon as it is made; moving to the second row, whose
// dates are null, empties both boxes.
TEST(EraWidgets, BoundDateBoxesFollowTheRecordAndWriteNullWhenEmpty)
{
    ClientDataSet ds;
    ds.setData(visitRows());
    EraDateEdit date;
    EraDateTimeEdit when;
    auto* dateBinding = new FieldBinding(&date, &ds, "vstdate");
    auto* timeBinding = new FieldBinding(&when, &ds, "vsttime");
    EXPECT_EQ(date.text(), "25/12/2567");
    EXPECT_EQ(when.text(), "25/12/2567 08:30");
    ds.next();
    EXPECT_EQ(date.text().trimmed(), "") << "no date shows an empty box";
    date.setDate(QDate(2025, 3, 1));
    EXPECT_TRUE(dateBinding->write());
    EXPECT_EQ(ds.value("vstdate").toDate(), QDate(2025, 3, 1));
    // The date-time box was left empty by the null record, so writing it stores NULL, not a date.
    EXPECT_TRUE(timeBinding->write());
    EXPECT_TRUE(ds.value("vsttime").isNull());
    ds.first();
    // A box set to its minimum date shows empty, and its binding writes NULL for it.
    date.setDate(date.minimumDate());  // emptied
    EXPECT_TRUE(dateBinding->write());
    EXPECT_TRUE(ds.value("vstdate").isNull());
}

TEST(EraWidgets, ChoiceBoxesShowNothingChosenForValuesOutsideTheirList)
{
    ClientDataSet ds;
    ds.setData(visitRows());
    QComboBox pttype, ward;
    pttype.addItems({QStringLiteral("บัตรทอง"), QStringLiteral("ข้าราชการ")});
    ward.addItems({QStringLiteral("อายุรกรรม"), QStringLiteral("ศัลยกรรม")});
    // The first record's pttype is in the list, so the box shows it chosen.
    auto* pttypeBinding = new FieldBinding(&pttype, &ds, "pttype");
    auto* wardBinding = new FieldBinding(&ward, &ds, "ward");
    EXPECT_EQ(pttype.currentText(), QStringLiteral("บัตรทอง"));
    ds.next();  // a value not in the list, and an empty one
    // An unknown value leaves index -1 and is not added as an entry.
    EXPECT_EQ(pttype.currentIndex(), -1);
    EXPECT_EQ(pttype.count(), 2) << "the unknown value is not added to the list";
    EXPECT_EQ(ward.currentIndex(), -1);
    // Touched and left empty: NULL where the column takes it, "" where it is NOT NULL.
    pttype.setCurrentIndex(1);
    pttype.setCurrentIndex(-1);
    ward.setCurrentIndex(0);
    ward.setCurrentIndex(-1);
    EXPECT_TRUE(pttypeBinding->write());
    EXPECT_TRUE(wardBinding->write());
    // pttype takes NULL; ward, required, gets the empty string.
    EXPECT_TRUE(ds.value("pttype").isNull());
    EXPECT_FALSE(ds.value("ward").isNull());
    EXPECT_EQ(ds.value("ward").toString(), "");

    QComboBox group;
    group.addItems({QString(), QStringLiteral("แพทย์")});
    // A value not in the list leaves nothing chosen; an empty value matches the empty first entry
    // and chooses it.
    ShowChoice(&group, QStringLiteral("พยาบาล"));
    EXPECT_EQ(group.currentIndex(), -1);
    ShowChoice(&group, QString());
    EXPECT_EQ(group.currentIndex(), 0) << "an empty entry of the list is a choice";
}

TEST(EraWidgets, GridColumnsFitTheirHeadersAndTextsAndShowHeadersWhileEmpty)
{
    // Columns are set before any data, so the model already has its three header columns while the
    // set is empty.
    DataGrid grid;
    grid.resize(900, 300);
    ClientDataSet ds;
    grid.setDataSet(&ds);
    grid.setColumns({{"hn", "HN", 3}, {"pttype", QStringLiteral("สิทธิการรักษาพยาบาลของผู้ป่วย"), 4}, {"price", "ราคา", 4}});
    EXPECT_EQ(grid.model()->columnCount(), 3) << "headers before any row";
    ds.setData(visitRows());
    const QFontMetrics fm = grid.fontMetrics();
    const QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        // Each column must be at least as wide as its header's hint and as each of its two cells'
        // text.
        EXPECT_GE(grid.columnWidth(c), header->sectionSizeHint(c)) << "header cut in column " << c;
        for (int r = 0; r < 2; ++r)
            EXPECT_GE(grid.columnWidth(c), fm.horizontalAdvance(grid.model()->index(r, c).data().toString()))
                << "text cut in column " << c;
    }
    EXPECT_TRUE(header->stretchLastSection());
    // The decimal is shown grouped with two places: 123456.5 becomes "123,456.50".
    EXPECT_EQ(grid.model()->index(1, 2).data().toString(), "123,456.50");
    // The grid asks for at least ten rows of height even with only two rows of data.
    EXPECT_GE(grid.sizeHint().height(), 10 * grid.verticalHeader()->defaultSectionSize());
}

TEST(EraWidgets, TwoLineCaptionsBreakBetweenWholeCharacters)
{
    const QFontMetrics fm(QApplication::font());
    // Thai without spaces: no line may start with a mark that belongs to the letter before.
    const QString caption = QStringLiteral("ส่งรายชื่อผู้ป่วยไม่มาตามนัดเพื่อให้บริการ");
    // Half the caption's width forces exactly one break.
    const QString wrapped = CaptionWrap::twoLines(caption, fm, fm.horizontalAdvance(caption) / 2);
    const QStringList lines = wrapped.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), caption);
    // A non-spacing mark sits over the letter before it; starting a line with one would split a
    // character.
    EXPECT_NE(lines[1].front().category(), QChar::Mark_NonSpacing) << lines[1].toStdString();
    // A caption that fits stays whole; one far too wide for 10 pixels still breaks only once, into
    // two lines.
    EXPECT_EQ(CaptionWrap::twoLines(QStringLiteral("ปิด"), fm, 200), QStringLiteral("ปิด"));
    EXPECT_EQ(CaptionWrap::twoLines(QStringLiteral("Patient Search List"), fm, 10).count('\n'), 1);
    // Room for the marks stacked above and below both lines.
    EXPECT_GE(CaptionWrap::inkHeight(QStringLiteral("ชื่อ\nเพื่อ"), fm), 2 * fm.lineSpacing());
}

}  // namespace
