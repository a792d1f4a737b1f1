/*
 * Turns field values into the text a report prints. formatValue dispatches on the value's type:
 * dates and times go to the date formatter with default patterns, and numbers go either to
 * formatDays as day counts, when the pattern has date letters and no digit places, or to
 * formatFloat. formatFloat splits the pattern into ';' sections, picks one by the value's sign,
 * and formatSection lays out the digits. All three pattern scanners treat text between matching
 * single or double quotes as literal.
 */
#include "platform/report/DisplayFormat.h"

#include <cmath>

#include <QDate>
#include <QDateTime>

#include "platform/text/DateFormat.h"

namespace report {

namespace {

// Splits on semicolons outside quotes and keeps the quotes for formatSection to strip: "0;(0);-"
// gives three sections, "a';'b" gives one, and an empty pattern still gives one empty section.
QStringList sections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar ch : pattern) {
        if (!quote.isNull()) {
            cur += ch;
            if (ch == quote) quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
            cur += ch;
        } else if (ch == u';') {
            out.append(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.append(cur);
    return out;
}

// Only the first run of 0 # . , characters is the number; once literal text follows it, any later
// digit places go into the suffix as plain text.
QString formatSection(const QString& section, double value)
{
    // Split into prefix literal, number pattern, suffix literal.
    QString prefix, suffix, number;
    int state = 0;  // 0 prefix, 1 number, 2 suffix
    QChar quote;
    for (QChar ch : section) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                (state == 0 ? prefix : suffix) += ch;
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            // A quote right after the digits ends the number, so "0'x'0" with 5 prints "5x0".
            if (state == 1) state = 2;
            continue;
        }
        const bool numeric = ch == u'0' || ch == u'#' || ch == u'.' || ch == u',';
        if (numeric && state < 2) {
            state = 1;
            number += ch;
        } else {
            if (state == 1) state = 2;
            (state == 0 ? prefix : suffix) += ch;
        }
    }
    if (number.isEmpty()) return prefix + suffix;
    const int dot = number.indexOf(u'.');
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
    // Worked: "#,0.0#" gives maxDec 2, minDec 1, minInt 1 and thousands; 1234.5 becomes "1234.50",
    // the fraction trims to "5", the integer part becomes "1,234", and the result is "1,234.5".
    const int maxDec = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDec = int(fracPart.count(u'0'));
    const int minInt = int(intPart.count(u'0'));
    const bool thousands = intPart.contains(u',');

    // The sign is dropped here: formatFloat adds it back for the positive section, and a negative
    // section supplies its own text such as brackets.
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString ip = digits, fp;
    if (const int d = digits.indexOf(u'.'); d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    while (fp.size() > minDec && fp.endsWith(u'0')) fp.chop(1);
    // With no 0 before the point ("#.00"), 0.5 prints as ".50" rather than "0.50".
    if (ip == u"0" && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    if (thousands) {
        // Commas are inserted from the right every three digits: "1234567" becomes "1,234,567".
        for (int i = int(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, u',');
    }
    QString out = ip;
    if (!fp.isEmpty()) out += u'.' + fp;
    return prefix + out + suffix;
}

// A pattern of date and time letters and no digit places ("hh:nn", "dd/mm/eeee"): numbers
// under it are day counts, as date-times are in the report language.
bool isDateTimePattern(const QString& pattern)
{
    bool letters = false;
    QChar quote;
    for (QChar ch : pattern) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            continue;
        }
        // Any digit place makes it a number pattern, even beside date letters.
        if (ch == u'0' || ch == u'#') return false;
        if (QStringLiteral("dmyhnsezt").contains(ch.toLower())) letters = true;
    }
    return letters;
}

// Day count 0 is 30 December 1899; the fraction is the time of day, also before that day.
// Counts beyond the years 1-9999 are no date: the number prints as it is.
QString formatDays(const QString& pattern, double days)
{
    // Outside that range, or when not finite, the number prints with up to 15 significant digits.
    if (!std::isfinite(days) || std::fabs(days) > 2958465.0) return QString::number(days, 'g', 15);
    double whole = std::trunc(days);
    // The fraction is taken as a magnitude, so -1.25 is one day back from day 0 at 06:00.
    qint64 ms = qRound64(std::fabs(days - whole) * 86400000.0);
    // For example 0.99999999999 rounds to 86400000 ms; that becomes 00:00 of the next day instead
    // of a time past midnight.
    if (ms >= 86400000) {  // rounds up to the next midnight
        ms = 0;
        whole += days < 0 ? -1 : 1;
    }
    return DateFormat::format(pattern, QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)),
                                                 QTime::fromMSecsSinceStartOfDay(int(ms))));
}

}  // namespace

QString formatFloat(const QString& pattern, double value)
{
    const QStringList parts = sections(pattern);
    // The zero section is used only when a third section exists and is not empty; an empty zero or
    // negative section falls back to the positive one.
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty()) return formatSection(parts[2], value);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty()) return formatSection(parts[1], value);
    QString s = formatSection(parts[0], value);
    // A negative value printed by the positive section keeps its sign, unless it
    // rounds to nothing.
    if (value < 0) {
        bool allZero = true;
        for (QChar ch : s)
            if (ch.isDigit() && ch != u'0') allZero = false;
        // Worked: under "0", -0.4 prints "0" with no sign, while -1.6 prints "-2".
        if (!allZero) s.prepend(u'-');
    }
    return s;
}

QString formatValue(const QVariant& v, const QString& fmt)
{
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DateFormat::format(fmt.isEmpty() ? QStringLiteral("dd/mm/eeee") : fmt, v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Without a pattern, a date-time at midnight prints as a date only.
        if (fmt.isEmpty())
            return DateFormat::format(
                dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/eeee") : QStringLiteral("dd/mm/eeee hh:nn:ss"), dt);
        return DateFormat::format(fmt, dt);
    }
    case QMetaType::QTime:
        // A bare time is put on day 0 so the formatter gets a full date-time.
        return DateFormat::format(fmt.isEmpty() ? QStringLiteral("hh:nn:ss") : fmt,
                                  QDateTime(QDate(1899, 12, 30), v.toTime()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (fmt.isEmpty()) return v.toString();
        if (isDateTimePattern(fmt)) return formatDays(fmt, v.toDouble());
        return formatFloat(fmt, v.toDouble());
    case QMetaType::Double:
    case QMetaType::Float:
        // Unformatted doubles print with up to 15 significant digits, so 0.1 shows as "0.1".
        if (fmt.isEmpty()) return QString::number(v.toDouble(), 'g', 15);
        if (isDateTimePattern(fmt)) return formatDays(fmt, v.toDouble());
        return formatFloat(fmt, v.toDouble());
    case QMetaType::QByteArray:
        // Bytes become text one byte per character.
        return QString::fromLatin1(v.toByteArray());
    default:
        break;
    }
    if (!fmt.isEmpty() && v.typeId() == QMetaType::QString) {
        // Decimal fields arrive as text; a number pattern still applies.
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        // Text gets number layout only when the pattern has a 0 or #; otherwise parsable text
        // under date letters is a day count, and anything else prints unchanged.
        if (ok && (fmt.contains(u'0') || fmt.contains(u'#'))) return formatFloat(fmt, d);
        if (ok && isDateTimePattern(fmt)) return formatDays(fmt, d);
    }
    return v.toString();
}

}  // namespace report
