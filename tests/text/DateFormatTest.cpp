/*
 * Checks the date helpers against fixed values: pattern formatting, with and without separator
 * settings, ISO text in both directions, day/month/year parsing with era or Gregorian years, and
 * day numbers. The era year is the Gregorian year plus 543 throughout (2024 is 2567, 2001 is
 * 2544).
 */
#include <gtest/gtest.h>

#include "platform/text/DateFormat.h"

namespace {
// The patterns and expected texts hold Thai in UTF-8 literals, so they are read with fromUtf8; the
// ASCII-only bad inputs below use fromLatin1.
QString u8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(DateFormat, FormatsLettersTable)
{
    // Wednesday 25 December 2024 (era 2567), 14:05:09.007 ; and a morning on 3 January 2001.
    const QDateTime pm(QDate(2024, 12, 25), QTime(14, 5, 9, 7));
    // Hour 0 shows how the 12-hour markers render midnight as 12 AM, and 450 ms checks that zzz
    // pads to three digits.
    const QDateTime am(QDate(2001, 1, 3), QTime(0, 7, 2, 450));
    // One row per pattern: the same two instants run through many patterns, so a failure points at
    // the letters rather than the date.
    struct Case {
        const char* pattern;
        QDateTime value;
        const char* expected;
    } cases[] = {
        {"d/m/yy", pm, "25/12/24"},
        {"dd/mm/yyyy", am, "03/01/2001"},
        {"d/m/y", am, "3/1/01"},
        {"dd/mm/eeee", pm, "25/12/2567"},
        {"dd/mm/eee", am, "03/01/2544"},
        {"eemmdd", pm, "671225"},
        {"e", am, "44"},
        {"eeee", pm, "2567"},
        {"eemm", am, "4401"},
        {"yyyymmddhhnnss", pm, "20241225140509"},
        {"dd hh:nn:ss", am, "03 00:07:02"},
        {"hh:nn:ss.zzz", pm, "14:05:09.007"},
        {"h:n:s.z", pm, "14:5:9.7"},
        {"eemmdd hh:nn:ss.zzz", am, "440103 00:07:02.450"},
        // m after an hour means minutes, even across separators; not after a day.
        {"hh:mm", pm, "14:05"},
        {"h:m dd/mm", pm, "14:5 25/12"},
        {"hh 'at' mm", pm, "14 at 05"},
        // 12-hour clock markers copy the letters' case.
        {"h:nn am/pm", pm, "2:05 pm"},
        {"hh:nn AM/PM", am, "12:07 AM"},
        {"h A/P", pm, "2 P"},
        {"h ampm", am, "12 AM"},
        // Literals, quotes of both kinds, and unknown characters.
        {"'d' dd \"m\" mm", pm, "d 25 m 12"},
        {"dd-mm-ee", pm, "25-12-67"},
        {"[dd]", am, "[03]"},
        // Thai names.
        {"ddd dddd", pm, "พ. พุธ"},
        {"mmm mmmm", am, "ม.ค. มกราคม"},
        {"d mmmm eeee", pm, "25 ธันวาคม 2567"},
        {"dd mmm eee", am, "03 ม.ค. 2544"},
        {"d mmmm eeee hh:nn:ss", am, "3 มกราคม 2544 00:07:02"},
        {"dddd", QDateTime(QDate(2024, 12, 29), QTime(0, 0)), "อาทิตย์"},
        {"dddd", QDateTime(QDate(2024, 12, 28), QTime(0, 0)), "เสาร์"},
        {"mmmm eeee", QDateTime(QDate(2023, 2, 1), QTime(0, 0)), "กุมภาพันธ์ 2566"},
    };
    // Streaming the pattern names the failing row, since every row shares this one assertion.
    for (const Case& c : cases) EXPECT_EQ(DateFormat::format(u8(c.pattern), c.value), u8(c.expected)) << c.pattern;
}

TEST(DateFormat, SeparatorsComeFromSettings)
{
    // Starts from the Thai defaults and changes only separators and the morning text, so the rest
    // of the output still follows the defaults.
    DateFormatSettings s = DateFormatSettings::thai();
    s.dateSeparator = "-";
    s.timeSeparator = ".";
    s.amText = u8("ก่อนเที่ยง");
    const QDateTime v(QDate(2024, 2, 9), QTime(9, 30));
    // The / and : in the pattern become the settings' separators, and ampm becomes amText because
    // 09:30 is before noon.
    EXPECT_EQ(DateFormat::format("dd/mm/eeee hh:nn ampm", v, s), u8("09-02-2567 09.30 ก่อนเที่ยง"));
    // Without settings the default keeps the slash, and a plain QDate formats as that day.
    EXPECT_EQ(DateFormat::format("dd/mm/eeee", QDate(2024, 2, 9)), "09/02/2567");
}

TEST(DateFormat, IsoTextsAndParsing)
{
    const QDateTime v(QDate(2024, 3, 7), QTime(8, 4, 5));
    EXPECT_EQ(DateFormat::isoDate(v.date()), "2024-03-07");
    EXPECT_EQ(DateFormat::isoDateTime(v), "2024-03-07 08:04:05");
    EXPECT_EQ(DateFormat::isoMonth(v.date()), "2024-03");

    EXPECT_EQ(DateFormat::parseIsoDate(u"2024-02-29"), QDate(2024, 2, 29));
    // Rejects a non-leap 29 February, unpadded fields, two-digit years, other separators and empty
    // or non-numeric text.
    for (const char* bad : {"2023-02-29", "2024-2-29", "24-02-29", "2024/02/29", "", "abcd-ef-gh"})
        EXPECT_FALSE(DateFormat::parseIsoDate(QString::fromLatin1(bad))) << bad;

    EXPECT_EQ(DateFormat::parseIsoDateTime(u"2024-03-07 08:04:05"), v);
    EXPECT_EQ(DateFormat::parseIsoDateTime(u"2024-03-07T08:04"), QDateTime(v.date(), QTime(8, 4)));
    // The fraction .25 is a quarter second, so 250 ms are added.
    EXPECT_EQ(DateFormat::parseIsoDateTime(u"2024-03-07 08:04:05.25"), v.addMSecs(250));
    // A date alone parses as that day at midnight.
    EXPECT_EQ(DateFormat::parseIsoDateTime(u"2024-03-07"), QDateTime(v.date(), QTime(0, 0)));
    for (const char* bad : {"2024-03-07 25:00:00", "2024-03-07 08:04:5", "2024-03-07x08:04:05"})
        EXPECT_FALSE(DateFormat::parseIsoDateTime(QString::fromLatin1(bad))) << bad;
}

TEST(DateFormat, DayMonthYearWithEraYears)
{
    using DateFormat::YearIn;
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"25/12/2567"), QDate(2024, 12, 25));
    // The two-digit year 67 is read as era 2567, which is 2024.
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"25/12/67"), QDate(2024, 12, 25));
    EXPECT_EQ(DateFormat::parseDayMonthYear(u" 5/1/2544 "), QDate(2001, 1, 5));
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"29/02/2567"), QDate(2024, 2, 29));
    EXPECT_FALSE(DateFormat::parseDayMonthYear(u"29/02/2566"));  // 2023 has no 29 February
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"25/12/2024", YearIn::Gregorian), QDate(2024, 12, 25));
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"25/12/24", YearIn::Gregorian), QDate(2024, 12, 25));
    EXPECT_EQ(DateFormat::parseDayMonthYear(u"25-12-2567", YearIn::Era, u'-'), QDate(2024, 12, 25));
    // Two fields, a three-digit year, letters, day 32, month 13 and an extra field all fail.
    for (const char* bad : {"25/12", "25/12/567", "a/12/2567", "32/12/2567", "1/13/2567", "25/12/2567/1", ""})
        EXPECT_FALSE(DateFormat::parseDayMonthYear(QString::fromLatin1(bad))) << bad;
}

TEST(DateFormat, DateTimeNumbers)
{
    // Day 0 is 30 December 1899 at midnight, and the fraction is the part of the day: 18:00 is
    // 0.75.
    EXPECT_DOUBLE_EQ(DateFormat::toDateTimeNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(DateFormat::toDateTimeNumber(QDateTime(QDate(2000, 1, 1), QTime(18, 0))), 36526.75);
    // Before day 0 the whole part counts days back and the time adds to its size: 29 December
    // 06:00 is -1 and 0.25, giving -1.25.
    EXPECT_DOUBLE_EQ(DateFormat::toDateTimeNumber(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(DateFormat::fromDateTimeNumber(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    EXPECT_EQ(DateFormat::fromDateTimeNumber(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}
