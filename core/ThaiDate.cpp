/*
 * Converts Buddhist-era date texts to QDate and amounts of money to Thai words. ThaiStrToDate
 * picks the era rule from the text's length, checks every numeric part and falls back to 1 January
 * 1990 with *ok left false. MoneyToThaiString formats the amount with two decimals and reads the
 * baht digits through readNumber, which splits them into six-digit groups for readGroup.
 */
#include "core/ThaiDate.h"

#include <cmath>

namespace {

QDate defaultDate() { return QDate(1990, 1, 1); }

bool allDigits(QStringView s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

}  // namespace

QDate ThaiStrToDate(const QString& S, bool* ok)
{
    if (ok) *ok = false;
    // Any blank fails at once, so a padded text such as " 5/03/67" gives the fallback.
    if (S.contains(u' ')) return defaultDate();
    int christianYear = 0;
    if (S.size() == 8) {
        // dd/mm/yy: 2500 + yy - 543
        const QStringView year = QStringView(S).mid(6, 2);
        if (!allDigits(year)) return defaultDate();
        // For "15/03/67": 67 + 1957 gives 2024.
        christianYear = year.toInt() + 1957;
    } else if (S.size() == 10 && S.at(6) == u'2') {
        // dd/mm/2yyy: 2000 + yyy - 543
        const QStringView year = QStringView(S).mid(7, 3);
        if (!allDigits(year)) return defaultDate();
        // For "15/03/2567": the digits after the leading 2 are 567, and 567 + 1457 gives 2024.
        christianYear = year.toInt() + 1457;
    } else {
        return defaultDate();
    }
    // The text is read day first with "/" as the separator, whatever stands at
    // characters 3 and 6.
    const QStringView day = QStringView(S).mid(0, 2);
    const QStringView month = QStringView(S).mid(3, 2);
    if (!allDigits(day) || !allDigits(month)) return defaultDate();
    const QDate date(christianYear, month.toInt(), day.toInt());
    // A day or month out of range, such as "31/02/67", makes an invalid QDate and gives the
    // fallback.
    if (!date.isValid()) return defaultDate();
    if (ok) *ok = true;
    return date;
}

QDate ThaiStrToDate(const QString& S) { return ThaiStrToDate(S, nullptr); }

namespace {

const char16_t* const kDigit[] = {u"", u"หนึ่ง", u"สอง", u"สาม", u"สี่", u"ห้า", u"หก", u"เจ็ด", u"แปด", u"เก้า"};
// Place names of the units to hundred-thousands places of a group of six digits.
const char16_t* const kPlace[] = {u"", u"สิบ", u"ร้อย", u"พัน", u"หมื่น", u"แสน"};

// Words for a number of at most six digits (`digits` without leading blanks).
QString readGroup(QStringView digits)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        const int d = digits.at(i).unicode() - u'0';
        const int place = n - 1 - i;
        // Zero digits add no words; any character that is not a digit is skipped by the same
        // check.
        if (d <= 0 || d > 9) continue;
        if (place == 1) {
            out += d == 1   ? QStringLiteral("สิบ")
                   : d == 2 ? QStringLiteral("ยี่สิบ")
                            : QString::fromUtf16(kDigit[d]) + QStringLiteral("สิบ");
        } else if (place == 0 && d == 1) {
            // A one in the units place reads "เอ็ด" only after a nonzero tens digit: "21" gives
            // "ยี่สิบเอ็ด", while "01" and "101" end in "หนึ่ง".
            const bool tensSet = n >= 2 && digits.at(n - 2) != u'0';
            out += tensSet ? QStringLiteral("เอ็ด") : QStringLiteral("หนึ่ง");
        } else {
            out += QString::fromUtf16(kDigit[d]) + QString::fromUtf16(kPlace[place]);
        }
    }
    return out;
}

// Words for a whole number of any length: groups of six digits joined by "ล้าน".
QString readNumber(QStringView digits)
{
    while (digits.size() > 1 && digits.at(0) == u'0') digits = digits.mid(1);
    // One digit is always kept, so "0" reaches readGroup and gives an empty text; that is why 0.75
    // has no baht words.
    if (digits.size() <= 6) return readGroup(digits);
    const QStringView high = digits.left(digits.size() - 6);
    const QString highWords = readNumber(high);
    // For "10000000" the high part "10" gives "สิบ", so the result is "สิบล้าน" and the all-zero
    // low group adds nothing.
    const QString millions = highWords.isEmpty() ? QString() : highWords + QStringLiteral("ล้าน");
    return millions + readGroup(digits.right(6));
}

}  // namespace

QString MoneyToThaiString(double Amount)
{
    // NaN and infinities have no digits to read and give the unit word alone.
    if (!std::isfinite(Amount)) return QStringLiteral("บาท");
    const QString text = QString::number(std::fabs(Amount), 'f', 2);
    const qsizetype point = text.indexOf(u'.');
    const QStringView baht = QStringView(text).left(point);
    // The two-decimal format always holds a point, so satang is exactly two digits, e.g. 5.10
    // gives "10" and "สิบสตางค์".
    const QStringView satang = QStringView(text).mid(point + 1, 2);
    QString out = readNumber(baht) + QStringLiteral("บาท");
    const QString satangWords = readGroup(satang);
    if (!satangWords.isEmpty()) out += satangWords + QStringLiteral("สตางค์");
    return out;
}
