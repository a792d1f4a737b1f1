/*
 * Converts floats between long double and the little-endian 80-bit extended layout, and writes and
 * reads their decimal text with '.' as the separator whatever the process locale is. formatExact
 * builds on format and parse. It first tries a fixed text with 18 decimals, then general texts of
 * growing precision. It keeps the first text that parse turns back into the same bits once
 * narrowed to the target kind.
 */
#include "platform/stream/StreamFloat.h"

#include "platform/stream/StreamObject.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace StreamFloat {

namespace {
// Built once on the first call and kept for the life of the process. strtold_l needs it so that
// parse reads '.' as the separator whatever LC_NUMERIC says.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}
}  // namespace

std::array<quint8, 10> toExtended(long double v)
{
    std::array<quint8, 10> r{};
    quint64 mant = 0;
    int exp = 0;
    const bool neg = std::signbit(v);
    // An exponent field of all ones marks NaN and infinity. NaN sets the top two mantissa bits;
    // infinity sets only the integer bit.
    if (std::isnan(v)) {
        exp = 0x7FFF;
        mant = 0xC000000000000000ULL;
    } else if (std::isinf(v)) {
        exp = 0x7FFF;
        mant = 0x8000000000000000ULL;
    } else if (v != 0) {
        int e = 0;
        const long double f = std::frexp(std::fabs(v), &e);  // |v| = f * 2^e, f in [0.5, 1)
        // The format stores 1.m times 2^(exp-16383), one power below frexp's fraction, which is
        // based on 0.5. For example, v = 1.0 gives f = 0.5, e = 1, exp = 16383 and mant = 2^63.
        exp = e - 1 + 16383;
        // A value too large for the exponent field is written as infinity, with its sign kept.
        if (exp >= 0x7FFF) {
            exp = 0x7FFF;
            mant = 0x8000000000000000ULL;
        } else if (exp <= 0) {  // denormal: exponent field 0 means 2^-16382 with no integer bit
            mant = quint64(std::ldexp(std::fabs(v), 16382 + 63));
            exp = 0;
        } else {
            // f lies in [0.5, 1), so f times 2^64 lands in [2^63, 2^64). Bit 63, the explicit
            // integer bit, is therefore set for every normal value.
            long double m = std::ldexp(f, 64);
            if (m >= 18446744073709551615.0L) m = 18446744073709551615.0L;  // rounding on wider types
            mant = quint64(m);
        }
    }
    // The mantissa fills bytes 0-7, then the sign bit and exponent fill bytes 8-9, each low byte
    // first.
    for (int i = 0; i < 8; ++i) r[i] = quint8(mant >> (8 * i));
    const quint16 se = quint16(exp) | (neg ? 0x8000 : 0);
    r[8] = quint8(se);
    r[9] = quint8(se >> 8);
    return r;
}

long double fromExtended(const std::array<quint8, 10>& raw)
{
    quint64 mant = 0;
    for (int i = 0; i < 8; ++i) mant |= quint64(raw[i]) << (8 * i);
    const quint16 se = quint16(raw[8] | (raw[9] << 8));
    const bool neg = se & 0x8000;
    const int exp = se & 0x7FFF;
    long double v;
    // Shifting out the integer bit leaves zero only for infinity's pattern; any other fraction
    // bits give NaN.
    if (exp == 0x7FFF)
        v = (mant << 1) == 0 ? INFINITY : NAN;
    else
        v = std::ldexp((long double)mant, (exp == 0 ? 1 : exp) - 16383 - 63);
    return neg ? -v : v;
}

QByteArray format(long double v, int precision)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0) return "0";
    char buf[96];
    // %Le with precision-1 decimals gives exactly `precision` significant digits. Only the digits
    // and the exponent are taken from it, so the locale's separator plays no part.
    std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, v);
    QByteArray digits;
    bool neg = false;
    int e10 = 0;
    for (const char* p = buf; *p; ++p) {
        if (*p == '-' && digits.isEmpty())
            neg = true;
        else if (*p >= '0' && *p <= '9')
            digits += *p;
        else if (*p == 'e' || *p == 'E') {
            e10 = std::atoi(p + 1);
            break;
        }
    }
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    // With precision 15: 0.5 gives digits "5", e10 = -1 and point 0, so "0.5". 1e20 gives point 21
    // > 15, so "1E20". 1.5e-7 gives point -6 < -3, so "1.5E-7".
    const int point = e10 + 1;  // digits before the decimal point
    QByteArray out = neg ? "-" : "";
    if (point > precision || point < -3) {
        out += digits.left(1);
        if (digits.size() > 1) out += '.' + digits.mid(1);
        out += 'E';
        if (e10 < 0) out += '-';
        out += QByteArray::number(std::abs(e10));
    } else if (point <= 0) {
        out += "0." + QByteArray(-point, '0') + digits;
    } else if (digits.size() <= point) {
        out += digits + QByteArray(point - digits.size(), '0');
    } else {
        out += digits.left(point) + '.' + digits.mid(point);
    }
    return out;
}

std::optional<long double> parse(QByteArrayView text)
{
    // Only digits, '.', 'e', 'E' and signs pass. Texts such as hexadecimal, "INF", "NAN" or
    // anything with blanks are refused before strtold_l sees them.
    if (text.isEmpty() || text.size() > 400) return std::nullopt;
    bool anyDigit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return std::nullopt;
    }
    if (!anyDigit) return std::nullopt;
    const QByteArray z = text.toByteArray();  // NUL-terminated
    char* end = nullptr;
    const long double v = strtold_l(z.constData(), &end, cLocale());
    // Text left unread means the input was not one whole number, for example "1.2.3".
    if (end != z.constData() + z.size()) return std::nullopt;
    return v;
}

namespace {
// Compares bit for bit after narrowing to the target width, so -0 and 0 differ while equal NaN
// patterns match.
bool sameBits(long double a, long double b, Kind kind)
{
    switch (kind) {
    case Kind::Single: {
        const float x = float(a), y = float(b);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Kind::Double: {
        const double x = double(a), y = double(b);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Kind::Extended:
        break;
    }
    return toExtended(a) == toExtended(b);
}

bool readsBack(const QByteArray& text, long double v, Kind kind)
{
    const std::optional<long double> r = parse(text);
    return r && sameBits(*r, v, kind);
}
}  // namespace

QByteArray formatExact(long double v, Kind kind)
{
    if (!std::isfinite(v)) return format(v);
    // Fixed notation is tried only for magnitudes below 1e15. For example, 0.5 reads back exactly
    // as "0.500000000000000000".
    if (std::fabs(v) < 1e15L) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.18Lf", v);
        QByteArray fixed(buf);
        for (char& c : fixed)  // the process locale may use another decimal separator
            if (c != '-' && (c < '0' || c > '9')) c = '.';
        if (readsBack(fixed, v, kind)) return fixed;
    }
    QByteArray general;
    // The first precision from 15 to 21 that reads back wins. If none does, the 21-digit text is
    // kept.
    for (int precision = 15; precision <= 21; ++precision) {
        general = format(v, precision);
        if (readsBack(general, v, kind)) break;
    }
    // format gives digits alone when every significant digit falls before the point. ".0" is added
    // to such a text so the reader takes it as a float, not an integer.
    if (!general.contains('.') && !general.contains('E')) general += ".0";
    return general;
}

}  // namespace StreamFloat

QByteArray ObjectStream::formatFloat(long double v) { return StreamFloat::format(v, 15); }
