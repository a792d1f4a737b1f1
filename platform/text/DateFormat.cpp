/*
 * Formats and parses the program's date and time texts. format hands its pattern to formatImpl,
 * which walks the pattern token by token. It counts runs of a letter with a local lambda and fills
 * in values, Thai names and separators from a DateFormatSettings, while twelveHourAfter looks
 * ahead from each hour run for an am/pm marker. The ISO and day/month/year readers check each
 * field with digits and let QDate and QTime reject impossible values. The last pair converts to
 * and from a day count whose fraction is the time of day.
 */
#include "platform/text/DateFormat.h"

#include <cmath>

namespace {

QStringList fromUtf8List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
}

DateFormatSettings makeThai()
{
    DateFormatSettings s;
    s.shortDayNames = fromUtf8List({"อา.", "จ.", "อ.", "พ.", "พฤ.", "ศ.", "ส."});
    s.longDayNames = fromUtf8List({"อาทิตย์", "จันทร์", "อังคาร", "พุธ", "พฤหัสบดี", "ศุกร์", "เสาร์"});
    s.shortMonthNames =
        fromUtf8List({"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.", "ก.ค.", "ส.ค.", "ก.ย.", "ต.ค.", "พ.ย.", "ธ.ค."});
    s.longMonthNames = fromUtf8List({"มกราคม", "กุมภาพันธ์", "มีนาคม", "เมษายน", "พฤษภาคม", "มิถุนายน", "กรกฎาคม", "สิงหาคม",
                                     "กันยายน", "ตุลาคม", "พฤศจิกายน", "ธันวาคม"});
    return s;
}

// Pads with zeros to `width` but never cuts: number(5, 2) gives "05", number(2024, 2) gives
// "2024", and width 1 leaves the value bare.
QString number(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

QString nameAt(const QStringList& names, int index)
{
    // An index outside the list gives an empty string, so month 13 or a short settings list yields
    // no text.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

bool startsWithCi(QStringView text, qsizetype at, QStringView what)
{
    return text.mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Whether an h at `from` runs on a 12-hour clock: the first am/pm marker after it, before
// the next hour letter and outside quotes, decides.
bool twelveHourAfter(QStringView pattern, qsizetype from)
{
    bool quoted = false;
    QChar quote;
    for (qsizetype i = from; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (quoted) {
            if (c == quote) quoted = false;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quoted = true;
            quote = c;
        } else if (c == u'h' || c == u'H') {
            return false;
        } else if (c == u'a' || c == u'A') {
            return startsWithCi(pattern, i, u"am/pm") || startsWithCi(pattern, i, u"a/p") ||
                   startsWithCi(pattern, i, u"ampm");
        }
    }
    return false;
}

QString formatImpl(QStringView pattern, const QDate& date, const QTime& time, const DateFormatSettings& s)
{
    QString out;
    out.reserve(pattern.size() + 16);
    // An invalid date stands as 30 December 1899 (day 6, a Saturday, with 0 = Sunday) and an
    // invalid time as midnight, the zero point of toDateTimeNumber.
    const int year = date.isValid() ? date.year() : 1899;
    const int month = date.isValid() ? date.month() : 12;
    const int day = date.isValid() ? date.day() : 30;
    const int dow = date.isValid() ? date.dayOfWeek() % 7 : 6;  // 0 = Sunday
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const int second = time.isValid() ? time.second() : 0;
    const int msec = time.isValid() ? time.msec() : 0;
    QChar lastLetter;
    bool twelveHour = false;

    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar starter = pattern[i];
        QChar token = starter.toUpper();
        if (token >= u'A' && token <= u'Z') {
            // An M whose previous letter was an H becomes N, minutes. Non-letters do not reset
            // lastLetter, so in "hh:mm" the mm is minutes, while in "hh dd/mm" the d in between
            // makes mm the month.
            if (token == u'M' && lastLetter == u'H') token = u'N';
            lastLetter = token;
        }
        // Consumes the run of this letter in either case from i and returns its length, e.g. "dD"
        // is a run of 2.
        auto run = [&](QChar letter) {
            qsizetype n = 0;
            while (i < pattern.size() && pattern[i].toUpper() == letter) ++i, ++n;
            return int(n);
        };
        switch (token.unicode()) {
        case u'D': {
            const int n = run(u'D');
            if (n <= 2)
                out += number(day, n);
            else if (n == 3)
                out += nameAt(s.shortDayNames, dow);
            else
                out += nameAt(s.longDayNames, dow);
            break;
        }
        case u'M': {
            const int n = run(u'M');
            if (n <= 2)
                out += number(month, n);
            else if (n == 3)
                out += nameAt(s.shortMonthNames, month - 1);
            else
                out += nameAt(s.longMonthNames, month - 1);
            break;
        }
        case u'Y': {
            const int n = run(u'Y');
            // Two letters or fewer keep the last two digits, e.g. 2024 gives "24"; three or more
            // give four digits.
            out += n <= 2 ? number(year % 100, 2) : number(year, 4);
            break;
        }
        case u'E': {
            const int n = run(u'E');
            const int era = DateFormat::eraYear(year);
            out += n <= 2 ? number(era % 100, 2) : number(era, 4);
            break;
        }
        case u'H': {
            const qsizetype at = i;
            const int n = run(u'H');
            twelveHour = twelveHourAfter(pattern, at + n);
            int h = hour;
            // 12-hour mapping: 0 becomes 12, 13 becomes 1, 12 stays 12. Runs longer than 2 still
            // pad to 2.
            if (twelveHour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
            out += number(h, std::min(n, 2));
            break;
        }
        case u'N': {
            // Either n/nn or an m/mm that follows an hour.
            const int n = run(starter.toUpper());
            out += number(minute, std::min(n, 2));
            break;
        }
        case u'S': {
            const int n = run(u'S');
            out += number(second, std::min(n, 2));
            break;
        }
        case u'Z': {
            const int n = run(u'Z');
            // For 7 ms, z gives "7", zz gives "07", and zzz or longer gives "007".
            out += number(msec, std::min(n, 3));
            break;
        }
        case u'A': {
            if (startsWithCi(pattern, i, u"am/pm")) {
                // The marker's own letters are copied: for "AM/PM" the first two before noon, the
                // two after the slash (at i+3) from noon on.
                out += hour >= 12 ? pattern.mid(i + 3, 2) : pattern.mid(i, 2);
                i += 5;
            } else if (startsWithCi(pattern, i, u"a/p")) {
                out += hour >= 12 ? pattern.mid(i + 2, 1) : pattern.mid(i, 1);
                i += 3;
            } else if (startsWithCi(pattern, i, u"ampm")) {
                out += hour >= 12 ? s.pmText : s.amText;
                i += 4;
            } else {
                out += starter;
                ++i;
            }
            break;
        }
        case u'/':
            out += s.dateSeparator;
            ++i;
            break;
        case u':':
            out += s.timeSeparator;
            ++i;
            break;
        case u'\'':
        case u'"': {
            // An unclosed quote takes the rest of the pattern as literal text; two adjacent quotes
            // give nothing.
            const qsizetype close = pattern.indexOf(starter, i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = close < 0 ? pattern.size() : close + 1;
            break;
        }
        default:
            out += starter;
            ++i;
        }
    }
    return out;
}

// Digits only, at least 1 and at most `maxLen` of them.
std::optional<int> digits(QStringView text, int minLen, int maxLen)
{
    if (text.size() < minLen || text.size() > maxLen) return std::nullopt;
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

std::optional<QDate> makeDate(std::optional<int> y, std::optional<int> m, std::optional<int> d)
{
    if (!y || !m || !d) return std::nullopt;
    // QDate rejects impossible days, e.g. 2024-02-30, so the whole parse fails.
    const QDate date(*y, *m, *d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace

const DateFormatSettings& DateFormatSettings::thai()
{
    static const DateFormatSettings s = makeThai();
    return s;
}

namespace DateFormat {

QString format(const QString& pattern, const QDateTime& value, const DateFormatSettings& settings)
{
    return formatImpl(pattern, value.date(), value.time(), settings);
}

QString format(const QString& pattern, const QDate& value, const DateFormatSettings& settings)
{
    return formatImpl(pattern, value, QTime(0, 0), settings);
}

// dayOfWeek % 7 turns QDate's 7 (Sunday) into index 0; 1 to 6 stay as they are.
QString longDayName(int dayOfWeek) { return nameAt(DateFormatSettings::thai().longDayNames, dayOfWeek % 7); }
QString shortDayName(int dayOfWeek) { return nameAt(DateFormatSettings::thai().shortDayNames, dayOfWeek % 7); }
QString longMonthName(int month) { return nameAt(DateFormatSettings::thai().longMonthNames, month - 1); }
QString shortMonthName(int month) { return nameAt(DateFormatSettings::thai().shortMonthNames, month - 1); }

QString isoDate(const QDate& d)
{
    return number(d.year(), 4) + u'-' + number(d.month(), 2) + u'-' + number(d.day(), 2);
}

QString isoDateTime(const QDateTime& dt)
{
    const QTime t = dt.time();
    return isoDate(dt.date()) + u' ' + number(t.hour(), 2) + u':' + number(t.minute(), 2) + u':' +
           number(t.second(), 2);
}

QString isoMonth(const QDate& d) { return number(d.year(), 4) + u'-' + number(d.month(), 2); }

std::optional<QDate> parseIsoDate(QStringView text)
{
    text = text.trimmed();
    // Exactly ten characters after trimming, with dashes at 4 and 7; digits then requires 4, 2 and
    // 2 digits.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    return makeDate(digits(text.mid(0, 4), 4, 4), digits(text.mid(5, 2), 2, 2), digits(text.mid(8, 2), 2, 2));
}

std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    text = text.trimmed();
    const auto date = parseIsoDate(text.left(10));
    if (!date) return std::nullopt;
    if (text.size() == 10) return QDateTime(*date, QTime(0, 0));
    if (text[10] != u' ' && text[10] != u'T') return std::nullopt;
    QStringView rest = text.mid(11);
    int ms = 0;
    const qsizetype dot = rest.indexOf(u'.');
    if (dot >= 0) {
        const QStringView frac = rest.mid(dot + 1);
        const auto f = digits(frac, 1, 9);
        if (!f) return std::nullopt;
        // The fraction's first three digits are milliseconds, scaled up when shorter and cut, not
        // rounded, when longer: ".5" gives 500, ".123456" gives 123. The whole fraction must still
        // be digits.
        ms = digits(frac.left(3), 1, 3).value_or(0);
        for (qsizetype k = std::min<qsizetype>(frac.size(), 3); k < 3; ++k) ms *= 10;
        rest = rest.left(dot);
    }
    // What is left must be "hh:nn" (5 characters) or "hh:nn:ss" (8); seconds default to 0.
    if (rest.size() != 5 && rest.size() != 8) return std::nullopt;
    if (rest[2] != u':' || (rest.size() == 8 && rest[5] != u':')) return std::nullopt;
    const auto h = digits(rest.mid(0, 2), 2, 2);
    const auto n = digits(rest.mid(3, 2), 2, 2);
    const auto sec = rest.size() == 8 ? digits(rest.mid(6, 2), 2, 2) : std::optional<int>(0);
    if (!h || !n || !sec) return std::nullopt;
    const QTime t(*h, *n, *sec, ms);
    // QTime rejects out-of-range fields such as 24:00 or 12:60.
    if (!t.isValid()) return std::nullopt;
    return QDateTime(*date, t);
}

std::optional<QDate> parseDayMonthYear(QStringView text, YearIn yearIn, QChar separator)
{
    const auto parts = text.trimmed().split(separator);
    if (parts.size() != 3) return std::nullopt;
    const auto d = digits(parts[0], 1, 2);
    const auto m = digits(parts[1], 1, 2);
    auto y = digits(parts[2], 2, 4);
    // Three-digit years are refused; two or four digits are allowed.
    if (!y || parts[2].size() == 3) return std::nullopt;
    if (yearIn == YearIn::Era) {
        // E.g. Era "5/1/67": 67 becomes 2567, then 2024, giving 5 January 2024; with
        // YearIn::Gregorian the same text gives 2067.
        if (parts[2].size() == 2) *y += 2500;
        *y = gregorianYear(*y);
    } else if (parts[2].size() == 2) {
        *y += 2000;
    }
    return makeDate(y, m, d);
}

double toDateTimeNumber(const QDateTime& dt)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction is subtracted so the time still counts away from zero: 29
    // December 1899 06:00 gives -1.25, not -0.75.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromDateTimeNumber(double value)
{
    static const QDate epoch(1899, 12, 30);
    const double whole = std::trunc(value);
    // The fraction's magnitude is the time of day whatever the sign, undoing toDateTimeNumber:
    // -1.25 gives day -1 (29 December 1899) at 06:00.
    const qint64 ms = std::llround(std::fabs(value - whole) * 86400000.0);
    QDateTime dt(epoch.addDays(qint64(whole)), QTime(0, 0));
    // Rounding can reach a full day (86400000 ms); the clamp keeps the result on the same date.
    return dt.addMSecs(std::min<qint64>(ms, 86399999));
}

}  // namespace DateFormat
