/*
 * Converts floats and date-time numbers to text and parses date and time text back. Floats without
 * a pattern go through floatToStr; with a picture pattern, formatFloat picks a section and
 * formatSection renders it. A date-time is a day number whose fraction is the time of day,
 * formatted through DateFormat. The parsers try fixed shapes in turn and raise an EConvertError
 * when none fits.
 */
#include "platform/script/ScriptRuntime.h"

#include "platform/script/ScriptValue.h"
#include "platform/text/DateFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace script::runtime {

QString floatToStr(double v)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // 15 significant digits; the 'g' form drops trailing zeros and writes large or tiny values as
    // "1e+20" or "1.5e-05".
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        // The exponent loses its '+' and its leading zeros, so "1e+20" becomes "1E20" and
        // "1.5e-05" becomes "1.5E-5".
        if (exp.startsWith(QLatin1Char('+')) || neg) exp = exp.mid(1);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0'))) exp = exp.mid(1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    return s;
}

namespace {
// Splits at ';' outside quotes.
QStringList sections(const QString& p)
{
    QStringList out;
    QString cur;
    // Non-null inside a quoted run, where a ';' stays in the current section.
    QChar quote;
    for (QChar c : p) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
            continue;
        }
        if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is added even when empty, so "0.00;" gives two sections, the second one
    // empty.
    out << cur;
    return out;
}

QString formatSection(const QString& pat, double v)
{
    // Literal text before and after the digit pattern; quoted texts are copied.
    QString prefix, suffix, body;
    int stage = 0;  // 0 prefix, 1 body, 2 suffix
    bool exponent = false;
    QString expPat;
    for (qsizetype i = 0; i < pat.size(); ++i) {
        const QChar c = pat[i];
        // A quoted literal goes to the prefix before any digit and to the suffix after it, and it
        // ends the digit body; an unclosed quote runs to the end of the pattern.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype j = pat.indexOf(c, i + 1);
            const QString lit = pat.mid(i + 1, (j < 0 ? pat.size() : j) - i - 1);
            (stage == 0 ? prefix : suffix) += lit;
            if (stage == 1) stage = 2;
            i = j < 0 ? pat.size() : j;
            continue;
        }
        const bool digitish =
            c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
        // An E or e followed by + or - inside the body starts the exponent. Its zeros set the
        // minimum exponent width, and everything after it is suffix.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && stage == 1 && i + 1 < pat.size() &&
            (pat[i + 1] == QLatin1Char('+') || pat[i + 1] == QLatin1Char('-'))) {
            exponent = true;
            qsizetype j = i + 2;
            while (j < pat.size() && pat[j] == QLatin1Char('0')) ++j;
            expPat = pat.mid(i, j - i);
            i = j - 1;
            stage = 2;
            continue;
        }
        if (digitish && stage < 2) {
            stage = 1;
            body += c;
        } else {
            if (stage == 1) stage = 2;
            (stage == 0 ? prefix : suffix) += c;
        }
    }
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const QString intPat = dot < 0 ? body : body.left(dot);
    const QString fracPat = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPat.contains(QLatin1Char(','));
    // For "#,##0.00" and 1234.5: minInt 1, minFrac 2, maxFrac 2 and thousands on. The number text
    // "1234.50" is grouped into "1,234.50".
    const int minInt = int(intPat.count(QLatin1Char('0')));
    const int minFrac = int(fracPat.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPat.count(QLatin1Char('#')));
    double a = std::fabs(v);
    int exp10 = 0;
    if (exponent && a != 0) {
        // Scales so that minInt digits stand before the point: "0.00E+00" with 12345 gives exp10
        // 4, a 1.2345 and the result "1.23E+04".
        exp10 = int(std::floor(std::log10(a))) - (std::max(minInt, 1) - 1);
        a = a / std::pow(10.0, exp10);
    }
    QString num = QString::number(a, 'f', maxFrac);
    QString ip = num, fp;
    const qsizetype d = num.indexOf(QLatin1Char('.'));
    if (d >= 0) {
        ip = num.left(d);
        fp = num.mid(d + 1);
    }
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    // With no '0' before the point, a zero integer part vanishes: "#.##" gives ".5" for 0.5.
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        QString g;
        int k = 0;
        for (qsizetype i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            if (++k % 3 == 0 && i > 0) g.prepend(QLatin1Char(','));
        }
        ip = g;
    }
    QString out = ip;
    if (!fp.isEmpty()) out += QLatin1Char('.') + fp;
    if (exponent) {
        const int digits = int(expPat.size()) - 2;
        // The exponent is padded with zeros to the count of zeros after E+ or E-, and '+' is
        // written only when the pattern has it.
        QString es = QString::number(std::abs(exp10)).rightJustified(digits, QLatin1Char('0'));
        out += expPat.left(1) +
               (exp10 < 0 ? QStringLiteral("-") : (expPat[1] == QLatin1Char('+') ? QStringLiteral("+") : QString())) +
               es;
    }
    return prefix + out + suffix;
}
}  // namespace

QString formatFloat(const QString& pattern, double v)
{
    if (pattern.isEmpty()) return floatToStr(v);
    const QStringList secs = sections(pattern);
    // The second and third sections, when present and non-empty, take negatives and zero; these
    // get no minus sign, since formatSection works on the absolute value.
    if (v < 0 && secs.size() > 1 && !secs[1].isEmpty()) return formatSection(secs[1], v);
    if (v == 0 && secs.size() > 2 && !secs[2].isEmpty()) return formatSection(secs[2], v);
    QString s = formatSection(secs[0], v);
    if (v < 0) {
        // No minus sign when the value rounds to zero.
        bool nonzero = false;
        // For -0.004 with "0.00" every digit of "0.00" is zero, so no sign is added.
        for (QChar c : s)
            if (c.isDigit() && c != QLatin1Char('0')) nonzero = true;
        if (nonzero) s.prepend(QLatin1Char('-'));
    }
    return s;
}

QString formatDateTime(const QString& pattern, double v)
{
    if (pattern.isEmpty()) return dateTimeToStr(v);
    // "c" alone: the short date and, when there is one, the time.
    if (pattern == QLatin1String("c")) return dateTimeToStr(v);
    return DateFormat::format(pattern, doubleToDateTime(v));
}

QString dateToStr(double v) { return DateFormat::format(QStringLiteral("dd/mm/eeee"), doubleToDateTime(v)); }
QString timeToStr(double v) { return DateFormat::format(QStringLiteral("hh:nn:ss"), doubleToDateTime(v)); }
QString dateTimeToStr(double v)
{
    // The integer part is the date and the fraction the time: a whole number shows only the date,
    // and day 0 shows only the time.
    const double frac = v - std::floor(v);
    if (frac == 0) return dateToStr(v);
    if (std::floor(v) == 0) return timeToStr(v);
    return dateToStr(v) + QLatin1Char(' ') + timeToStr(v);
}

namespace {
[[noreturn]] void badDate(const QString& t, const char* what)
{
    Error e;
    e.message = QStringLiteral("'%1' is not a valid %2").arg(t, QLatin1String(what));
    e.className = QStringLiteral("EConvertError");
    throw e;
}

bool parseTime(const QString& t, double& out)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), n = m.captured(2).toInt(), s = m.captured(3).toInt();
    // Milliseconds are padded on the right, so "10:00:00.5" reads as 500 ms.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    if (h > 23 || n > 59 || s > 59) return false;
    // Gives the fraction of a day: "12:30" is 45000000 / 86400000, about 0.5208.
    out = (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0;
    return true;
}

bool parseDate(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (auto iso = DateFormat::parseIsoDate(t)) {
        out = dateToDouble(*iso);
        return true;
    }
    // Day, month and year in that order, separated by '/', '.' or '-', with a two- or four-digit
    // year.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return false;
    int y = m.captured(3).toInt();
    // A two-digit year yy becomes 2500 + yy and, like a four-digit year from 2400 up, is converted
    // by gregorianYear; smaller four-digit years are used as they are.
    if (m.captured(3).size() == 2)
        y = DateFormat::gregorianYear(2500 + y);
    else if (y >= 2400)
        y = DateFormat::gregorianYear(y);
    const QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
    // QDate rejects impossible days such as 31/02, and the parse then fails.
    if (!d.isValid()) return false;
    out = dateToDouble(d);
    return true;
}
}  // namespace

double strToDate(const QString& text)
{
    double d;
    if (!parseDate(text, d)) badDate(text, "date");
    return d;
}

double strToTime(const QString& text)
{
    double t;
    if (!parseTime(text, t)) badDate(text, "time");
    return t;
}

double strToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    double d, tm;
    // Tried in order: a plain date, a plain time, an ISO date-time, then a date and a time split
    // at the first space.
    if (parseDate(t, d)) return d;
    if (parseTime(t, tm)) return tm;
    if (auto iso = DateFormat::parseIsoDateTime(t)) return dateTimeToDouble(*iso);
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    if (sp > 0 && parseDate(t.left(sp), d) && parseTime(t.mid(sp + 1), tm)) return d + tm;
    badDate(text, "date and time");
}

}  // namespace script::runtime
