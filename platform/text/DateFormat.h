#pragma once
// Date and time texts the way the hospital's users read them: Buddhist-era years and Thai
// day and month names, independent of the machine's locale.
//
// Format letters (case-insensitive), as the classic Pascal FormatDateTime reads them:
//   d dd       day without / with leading zero      ddd dddd  short / full Thai day name
//   m mm       month without / with leading zero    mmm mmmm  short / full Thai month name
//   yy yyyy    Gregorian year, two / four digits (a single y is two digits)
//   e ee       Buddhist-era year (year + 543), two digits
//   eee eeee   Buddhist-era year, four digits
//   h hh       hour, n nn minute, s ss second (without / with leading zero)
//   z zzz      milliseconds without / with leading zeros
//   am/pm a/p  12-hour clock, copying the letters' case ("AM/PM" gives "AM" or "PM");
//   ampm       12-hour clock with the settings' AM and PM texts
//   /  :       the settings' date and time separators
//   '...' "..." literal text
// An m or mm that follows an h or hh (with only non-letters between) means minutes.
// Every other character is copied as it stands.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

struct DateFormatSettings {
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");
    // Index 0 is Sunday for days, January for months.
    QStringList shortDayNames, longDayNames, shortMonthNames, longMonthNames;

    // The Thai names with the default separators.
    static const DateFormatSettings& thai();
};

namespace DateFormat {

constexpr int kEraOffset = 543;
inline int eraYear(int gregorianYear) { return gregorianYear + kEraOffset; }
inline int gregorianYear(int eraYear) { return eraYear - kEraOffset; }

QString format(const QString& pattern, const QDateTime& value,
               const DateFormatSettings& settings = DateFormatSettings::thai());
QString format(const QString& pattern, const QDate& value,
               const DateFormatSettings& settings = DateFormatSettings::thai());

// Thai names; dayOfWeek as QDate::dayOfWeek (1 = Monday ... 7 = Sunday), month 1-12.
QString longDayName(int dayOfWeek);
QString shortDayName(int dayOfWeek);
QString longMonthName(int month);
QString shortMonthName(int month);

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss", "yyyy-mm" (Gregorian years, as SQL wants them).
QString isoDate(const QDate& d);
QString isoDateTime(const QDateTime& dt);
QString isoMonth(const QDate& d);

// Reads "yyyy-mm-dd"; nullopt when the text is not a valid date.
std::optional<QDate> parseIsoDate(QStringView text);
// Reads "yyyy-mm-dd hh:nn:ss" (also with "T", without seconds, with ".zzz", or a bare
// ISO date, which gives midnight); nullopt otherwise.
std::optional<QDateTime> parseIsoDateTime(QStringView text);

enum class YearIn { Era, Gregorian };
// Reads day, month and year joined by `separator` ("25/12/2567", "5/1/67"), surrounding
// blanks ignored. With YearIn::Era the year is a Buddhist-era year and a two-digit year
// means 25xx; with YearIn::Gregorian a two-digit year means 20xx. nullopt when invalid.
std::optional<QDate> parseDayMonthYear(QStringView text, YearIn yearIn = YearIn::Era, QChar separator = u'/');

// The Pascal date-time number: days since 30 December 1899, the time as the fraction.
double toDateTimeNumber(const QDateTime& dt);
QDateTime fromDateTimeNumber(double value);

}  // namespace DateFormat
