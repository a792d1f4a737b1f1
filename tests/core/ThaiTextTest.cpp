// Baht text, Buddhist-era date texts, citizen numbers and age arithmetic: no database.
#include <gtest/gtest.h>

#include "core/KevraDMUHelpers.h"
#include "core/ThaiDate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each case pairs an amount with the text MoneyToThaiString is expected to give. บาท is always
// written, even for 0, and satang words come only when there is a fraction. Whole baht are read in
// groups of millions: 2000005000000 reads its two million-groups one after another, each ending in
// ล้าน.
TEST(MoneyToThaiString, ReadsEveryPlaceAndEveryDigitGroup)
{
    // 0.01, 0.11 and 5.21 are not exact in binary. 5.21 is stored a little below 5.21, so the
    // expected ยี่สิบเอ็ดสตางค์ only passes if satang are rounded, not cut off.
    const std::pair<double, const char*> cases[] = {
        // the system's own cases
        {1, "หนึ่งบาท"},
        {21, "ยี่สิบเอ็ดบาท"},
        {101, "หนึ่งร้อยหนึ่งบาท"},
        {1000000, "หนึ่งล้านบาท"},
        {11000000, "สิบเอ็ดล้านบาท"},
        {0.75, "บาทเจ็ดสิบห้าสตางค์"},
        {0, "บาท"},
        {23405060.75, "ยี่สิบสามล้านสี่แสนห้าพันหกสิบบาทเจ็ดสิบห้าสตางค์"},
        // tens and "เอ็ด"
        {10, "สิบบาท"},
        {11, "สิบเอ็ดบาท"},
        {20, "ยี่สิบบาท"},
        {111, "หนึ่งร้อยสิบเอ็ดบาท"},
        {1001, "หนึ่งพันหนึ่งบาท"},
        {999999, "เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้าบาท"},
        // satang
        {0.01, "บาทหนึ่งสตางค์"},
        {0.11, "บาทสิบเอ็ดสตางค์"},
        {0.5, "บาทห้าสิบสตางค์"},
        {5.21, "ห้าบาทยี่สิบเอ็ดสตางค์"},
        // millions with a zero millions digit, and beyond ten thousand million
        {10000000, "สิบล้านบาท"},
        {20500000, "ยี่สิบล้านห้าแสนบาท"},
        {100000000, "หนึ่งร้อยล้านบาท"},
        {1000000000, "หนึ่งพันล้านบาท"},
        {1000001, "หนึ่งล้านหนึ่งบาท"},
        {21000021, "ยี่สิบเอ็ดล้านยี่สิบเอ็ดบาท"},
        {12345678901.5, "หนึ่งหมื่นสองพันสามร้อยสี่สิบห้าล้านหกแสนเจ็ดหมื่นแปดพันเก้าร้อยหนึ่งบาทห้าสิบสตางค์"},
        {1e12, "หนึ่งล้านล้านบาท"},
        {2000005000000, "สองล้านห้าล้านบาท"},
        // the sign is not read
        {-21, "ยี่สิบเอ็ดบาท"},
    };
    // std::fixed prints a failing amount in full, so 12345678901.5 is shown as it is and not in
    // exponent form.
    for (const auto& [amount, words] : cases)
        EXPECT_EQ(MoneyToThaiString(amount), QString::fromUtf8(words)) << std::fixed << amount;
}

// Two-digit years are taken in the Buddhist era: 67 means 2567, and 2567 - 543 = 2024. Each
// rejected text gives 1 January 1990 with ok false. 01/01/2533 gives the same date with ok true,
// so only ok tells the two apart.
TEST(ThaiStrToDate, ReadsEraDatesAndFlagsEverythingElse)
{
    struct Case {
        const char* text;
        QDate date;  // invalid: not a date, the fallback 1 January 1990 with ok false
    } cases[] = {
        {"25/12/67", QDate(2024, 12, 25)},
        {"25/12/2567", QDate(2024, 12, 25)},
        {"01/01/2533", QDate(1990, 1, 1)},  // a real 1 January 1990
        {"29/02/2567", QDate(2024, 2, 29)},
        {"25-12-67", QDate(2024, 12, 25)},  // read day first, whatever the separators
        {"25/12/1967", {}},                 // 7th character not "2"
        {"5/1/2567", {}},                   // 9 characters
        {"25/12/25 7", {}},                 // a blank
        {"", {}},
        {"31/02/2567", {}},
        {"aa/bb/2567", {}},
        {"25/12/6x", {}},
        {"25/13/67", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ok starts true, so a passing case proves the function sets it to false itself rather
        // than leaving it unchanged.
        bool ok = true;
        const QDate got = ThaiStrToDate(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.date.isValid());
        EXPECT_EQ(got, c.date.isValid() ? c.date : QDate(1990, 1, 1));
        // The overload without ok must give the same date, fallback included.
        EXPECT_EQ(ThaiStrToDate(QString::fromUtf8(c.text)), got);
    }
}

// In the case comments, the last character is 11 minus the weighted sum mod 11. When that result
// is 10 or 11, its last digit is written, so 0000000000001 (sum 0, result 11) passes. Dashes and
// blanks are ignored before the check.
TEST(CitizenNumber, CheckAndFormats)
{
    const std::pair<const char*, bool> checks[] = {
        {"1101700230732", true},   {"1-1017-00230-73-2", true}, {"1 1017 00230 73 2", true},
        {"1101700230731", false},  {"110170023073", false},  // 12 digits
        {"11017002307322", false}, {"110170023073a", false},    {"", false},
        {"3100600123450", true},                             // 11 - (sum mod 11) = 10: its last character "0"
        {"3100600123451", false},  {"0000000000001", true},  // sum 0: 11, last character "1"
        {"0000000000000", false},
    };
    // Every text here is ASCII, so fromLatin1 is enough.
    for (const auto& [text, valid] : checks) EXPECT_EQ(CheckCID(QString::fromLatin1(text)), valid) << text;

    // FormatCID groups the digits 1-4-5-2-1 and FormatCIDAlt groups them 2-4-6-1.
    EXPECT_EQ(FormatCID(QStringLiteral("1101700230732")), QStringLiteral("1-1017-00230-73-2"));
    EXPECT_EQ(FormatCIDAlt(QStringLiteral("1101700230732")), QStringLiteral("11-0170-023073-2"));
    // A text that is already formatted comes back unchanged.
    EXPECT_EQ(FormatCID(QStringLiteral("1-1017-00230-73-2")), QStringLiteral("1-1017-00230-73-2"));
    // Any input that does not come to exactly 13 digits gives an empty string from both
    // formatters, and the empty input does too.
    for (const char* other : {"110170023073", "11017002307311", ""}) {
        EXPECT_EQ(FormatCID(QString::fromLatin1(other)), QString()) << other;
        EXPECT_EQ(FormatCIDAlt(QString::fromLatin1(other)), QString()) << other;
    }
    EXPECT_EQ(UnformatCID(QStringLiteral("1-1017-00230-73-2")), QStringLiteral("1101700230732"));
    EXPECT_EQ(UnformatCID(QStringLiteral("1101700230732")), QStringLiteral("1101700230732"));
    // A partial number unformats to an empty string rather than to its 10 digits.
    EXPECT_EQ(UnformatCID(QStringLiteral("1-1017-0023")), QString());
}

// CalendarDifference counts whole years, then months, then days. From 2022-12-25 to 2023-02-10:
// one month reaches 2023-01-25, then 16 days. From 2024-01-31 to 2024-02-28 there is no whole
// month, so it is 28 days. From 2020-02-29 to 2021-02-28 is not yet a year.
TEST(Ages, CalendarDifferenceAndTexts)
{
    struct Case {
        QDate from, to;
        int y, m, d;
    } spans[] = {
        {{2022, 12, 25}, {2024, 12, 25}, 2, 0, 0}, {{2022, 12, 25}, {2023, 2, 10}, 0, 1, 16},
        {{2024, 1, 31}, {2024, 2, 28}, 0, 0, 28},  {{2023, 12, 31}, {2024, 1, 1}, 0, 0, 1},
        {{2020, 2, 29}, {2021, 2, 28}, 0, 11, 28}, {{2024, 12, 25}, {2022, 12, 25}, 2, 0, 0},  // either order
    };
    for (const Case& c : spans) {
        const CalendarSpan s = CalendarDifference(c.from, c.to);
        EXPECT_EQ((std::tuple{s.years, s.months, s.days}), (std::tuple{c.y, c.m, c.d}))
            << c.from.toString(Qt::ISODate).toStdString() << " " << c.to.toString(Qt::ISODate).toStdString();
    }
    // AgeText keeps zero parts and ends with a blank. AgeTextAt drops zero parts and gives แรกเกิด
    // on the birth date itself.
    EXPECT_EQ(AgeText({2022, 12, 25}, {2024, 12, 25}), QStringLiteral("2 ปี 0 เดือน 0 วัน "));
    EXPECT_EQ(AgeTextAt({2022, 12, 25}, {2022, 12, 25}), QStringLiteral("แรกเกิด"));
    EXPECT_EQ(AgeTextAt({2022, 12, 25}, {2023, 2, 10}), QStringLiteral("1 เดือน 16 วัน "));
    EXPECT_EQ(AgeTextAt({2022, 12, 25}, {2024, 12, 26}), QStringLiteral("2 ปี 1 วัน "));
}

// The count is in days, not months. From 2024-01-31, 28 days later gives "1" and 29 days later
// gives "0". A readmission on the discharge day (0 days) gives "1".
TEST(Readmit28, CountsDays)
{
    struct Case {
        QDate discharge, admit;
        const char* result;
    } cases[] = {
        {{2024, 1, 31}, {2024, 2, 28}, "1"},  // 28 days
        {{2024, 1, 31}, {2024, 2, 29}, "0"},  // 29 days
        {{2023, 2, 28}, {2023, 3, 28}, "1"},  // 28 days though a whole month apart
        {{2023, 2, 1}, {2024, 2, 5}, "0"},   {{2024, 12, 20}, {2025, 1, 10}, "1"},  // over a year's end
        {{2024, 3, 1}, {2024, 3, 1}, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Readmit28(c.discharge, c.admit), QLatin1String(c.result))
            << c.discharge.toString(Qt::ISODate).toStdString() << " " << c.admit.toString(Qt::ISODate).toStdString();
}

// FileSizeOf gives -1 both for a folder and for a missing path. DeleteFiles removes only files
// matching the mask, and gives false when nothing matched.
TEST(FileHelpers, SizeAndMaskedDelete)
{
    QTemporaryDir dir;
    // An ASSERT inside the lambda returns only from the lambda, so a failed open still lets the
    // test go on.
    const auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    make("a.tmp", "12345");
    make("b.tmp", "");
    make("keep.txt", "x");
    // The folder's name matches *.tmp, which shows that the mask skips folders.
    QDir(dir.path()).mkdir("c.tmp");
    EXPECT_EQ(FileSizeOf(dir.filePath("a.tmp")), 5);
    EXPECT_EQ(FileSizeOf(dir.filePath("b.tmp")), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath("c.tmp")), -1);
    EXPECT_EQ(FileSizeOf(dir.filePath("none")), -1);

    EXPECT_TRUE(DeleteFiles(dir.filePath("*.tmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.tmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.tmp")));
    EXPECT_TRUE(QDir(dir.filePath("c.tmp")).exists());
    EXPECT_TRUE(QFile::exists(dir.filePath("keep.txt")));
    EXPECT_FALSE(DeleteFiles(dir.filePath("*.tmp")));  // nothing matches any more
    EXPECT_EQ(MinInt(3, -2), -2);
}

}  // namespace
