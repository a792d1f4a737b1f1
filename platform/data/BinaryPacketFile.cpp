#include "platform/data/BinaryPacketFile.h"

#include "platform/data/DataError.h"
#include "platform/text/Cp874.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace BinaryPacketFile;

namespace {

// Milliseconds in a day; time stamps are stored as a millisecond count from day 0, so this splits
// them into a day number and a time of day.
constexpr qint64 kMsecsPerDay = 86400000;
// Julian day of day 0 of the packet's day numbers (day 1 is 0001-01-01).
constexpr qint64 kDayZero = 1721425;
constexpr int kBcdBytes = 18;  // a BCD value in a row, whatever its precision
constexpr int kMaxDepth = 64;  // nested tables and ADTs inside each other
// Cap on the entries of one level's expanded list; expandOne fails past it, which bounds how far
// nested arrays can multiply the field count.
constexpr int kMaxExpanded = 1 << 16;
// Top bit of a 4-byte blob length or a nested table's row count; the reader treats a value with it
// set as zero bytes or zero rows.
constexpr quint32 kNotFetched = 0x80000000u;

// Bits of a row's state byte; toBinary(ClientDataSet) writes them and the same numbers go into the
// change log triples.
enum RowStateBit { kOriginal = 1, kDeleted = 2, kInserted = 4, kModified = 8 };

template <typename T>
T le(const char* p)
{
    // The caller must make sure sizeof(T) bytes are readable at p; Reader checks this through
    // need() before each read.
    return qFromLittleEndian<T>(p);
}

template <typename T>
void put(QByteArray& out, T v)
{
    // Appends v in little-endian order whatever the host order is.
    char b[sizeof(T)];
    qToLittleEndian<T>(v, b);
    out.append(b, sizeof(T));
}

// ADT and array descriptors are pseudo fields: their row cells hold no bytes and convert turns
// them into no field of ours.
bool isPseudo(const Field& f) { return f.code() == Adt || f.code() == Array; }

bool isMemoSubtype(const QString& subtype)
{
    // Subtypes whose variable-length Bytes fields hold text rather than binary data; compared
    // case-insensitively.
    for (const char* memo : {"Text", "WideText", "Formatted", "HMemo"})
        if (subtype.compare(QLatin1String(memo), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---- text in a code page

struct Codec {
    // Code page 874 goes through Cp874; any other page is looked up as the Qt codec "windows-N",
    // and decode falls back to Latin-1 when Qt has no such codec.
    int codePage = 874;
    QString decode(QByteArrayView bytes) const
    {
        if (codePage == 874) return Cp874::decode(bytes);
        QStringDecoder dec(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
        if (!dec.isValid()) return QString::fromLatin1(bytes);
        return dec(bytes);
    }
    // Throws when a character has no byte in the code page.
    QByteArray encode(QStringView text, const QString& what) const
    {
        // With Cp874 any unmapped character, and with another page an unknown codec or an encoding
        // error, falls through to the throw; the message quotes at most 40 characters of the text.
        if (codePage == 874) {
            qsizetype unmapped = 0;
            QByteArray b = Cp874::encode(text, &unmapped);
            if (unmapped == 0) return b;
        } else {
            QStringEncoder enc(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
            if (enc.isValid()) {
                QByteArray b = enc(text);
                if (!enc.hasError()) return b;
            }
        }
        throw DataError(QStringLiteral("%1 cannot be written in code page %2: \"%3\"")
                            .arg(what)
                            .arg(codePage)
                            .arg(text.left(40).toString()));
    }
};

QString fromUtf16(QByteArrayView bytes)
{
    // The byte count is rounded down to even, so a value cut in the middle of a code unit still
    // decodes its whole units.
    QStringDecoder dec(QStringDecoder::Utf16LE);
    return dec(bytes.first(bytes.size() & ~qsizetype(1)));
}

QByteArray toUtf16(const QString& s)
{
    // Each UTF-16 code unit becomes two little-endian bytes; no byte order mark and no terminator
    // are added, so the size is exactly twice the string length.
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) qToLittleEndian<quint16>(s[i].unicode(), out.data() + 2 * i);
    return out;
}

QByteArrayView untilNul(QByteArrayView b)
{
    // Text stops at the first NUL; without one the whole view is the text.
    const qsizetype nul = b.indexOf('\0');
    return nul < 0 ? b : b.first(nul);
}

// ---- value bytes

// Bytes a value's length prefix or count takes before its data.
int prefixBytes(quint16 type, quint16 size)
{
    // An array value starts with a 4-byte element count; a varying value's prefix is as long as
    // its size word (1, 2 or 4 bytes); a fixed value has none. E.g. AnsiString|Varying with size
    // word 2 gives 2.
    if (type & ArrayValue) return 4;
    if (type & Varying) return size;
    return 0;
}

// The data of a stored value without its prefix.
QByteArrayView payload(quint16 type, quint16 size, QByteArrayView raw)
{
    // A stored value shorter than its prefix yields an empty view rather than a read past its end.
    const int p = prefixBytes(type, size);
    return raw.size() >= p ? raw.sliced(p) : QByteArrayView();
}

// Byte 0 is the digit count, byte 1 holds the sign in bit 0x80 and the decimal places in its low 6
// bits, then two digits per byte, high nibble first. E.g. 05 02 12 34 50 gives digits "12345", 2
// places, "123.45". Leading whole zeros and trailing fraction zeros are dropped, a nibble above 9
// reads as 9, and a negative zero prints as "0".
QString bcdText(QByteArrayView b)
{
    if (b.size() < 2) return {};
    const int precision = quint8(b[0]);
    const bool negative = quint8(b[1]) & 0x80;
    const int places = quint8(b[1]) & 0x3F;
    QString digits;
    for (int i = 0; i < precision && 2 + i / 2 < b.size(); ++i) {
        const int nibble = (quint8(b[2 + i / 2]) >> (i % 2 ? 0 : 4)) & 0xF;
        digits += QChar(u'0' + std::min(nibble, 9));
    }
    while (digits.size() < places) digits.prepend(QLatin1Char('0'));
    QString whole = digits.left(digits.size() - places), frac = digits.right(places);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    QString out = frac.isEmpty() ? whole : whole + QLatin1Char('.') + frac;
    if (negative && out != QLatin1String("0")) out.prepend(QLatin1Char('-'));
    return out;
}

// Returns a double only when the shortest decimal rendering of that double gives back the very
// text, e.g. "123.45"; otherwise the text is kept so digits a double cannot carry survive.
QVariant decimalValue(const QString& text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok && QString::number(d, 'f', QLocale::FloatingPointShortest) == text) return d;
    return text;
}

// The inverse of bcdText: the fraction is cut (not rounded) or padded with zeros to scale, leading
// whole zeros are dropped, and digits are packed high nibble first into kBcdBytes bytes. E.g.
// "-12.3" with scale 2 gives digits "1230", byte 0 = 4, byte 1 = 0x82, then 0x12 0x30. Throws on
// any non-digit and on more than 64 digits or a scale above 63.
QByteArray bcdBytes(const QString& text, int scale, const QString& what)
{
    QString s = text.trimmed();
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative || s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    QString whole = s.section(QLatin1Char('.'), 0, 0), frac = s.section(QLatin1Char('.'), 1);
    while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    frac = frac.left(scale).leftJustified(scale, QLatin1Char('0'));
    const QString digits = (whole.isEmpty() && frac.isEmpty()) ? QStringLiteral("0") : whole + frac;
    for (const QChar c : digits)
        if (!c.isDigit()) throw DataError(QStringLiteral("%1: \"%2\" is not a number").arg(what, text));
    if (digits.size() > 64 || scale > 63) throw DataError(QStringLiteral("%1: %2 has too many digits").arg(what, text));
    QByteArray out(kBcdBytes, '\0');
    out[0] = char(digits.size());
    out[1] = char((negative ? 0x80 : 0) | scale);
    for (int i = 0; i < digits.size() && 2 + i / 2 < kBcdBytes; ++i)
        out[2 + i / 2] = char(quint8(out[2 + i / 2]) | (digits[i].digitValue() << (i % 2 ? 0 : 4)));
    return out;
}

// 80-bit extended to double.
double extendedValue(const char* p)
{
    // The 80-bit form keeps an explicit integer bit, so the value is mantissa × 2^(exponent −
    // 16383 − 63); e.g. mantissa 0x8000000000000000 with exponent 16383 gives 2^63 × 2^−63 = 1.0.
    // Bit 15 of the last word is the sign.
    const quint64 mantissa = le<quint64>(p);
    const quint16 se = le<quint16>(p + 8);
    const int exponent = se & 0x7FFF;
    if (exponent == 0 && mantissa == 0) return (se & 0x8000) ? -0.0 : 0.0;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (se & 0x8000) ? -v : v;
}

// Rounds to whole milliseconds and floors the day, so a negative count lands on an earlier day
// with a positive time: ms = −1 gives day −1 and time 86399999, 23:59:59.999. A non-finite count
// or one beyond 1e18 gives an invalid QDateTime.
QDateTime timestampValue(double ms)
{
    if (!std::isfinite(ms) || std::fabs(ms) > 1e18) return {};
    const qint64 total = qint64(std::llround(ms));
    const qint64 day = total >= 0 ? total / kMsecsPerDay : -((-total + kMsecsPerDay - 1) / kMsecsPerDay);
    return QDateTime(QDate::fromJulianDay(kDayZero + day), QTime::fromMSecsSinceStartOfDay(int(total - day * kMsecsPerDay)));
}

// A date or time stamp that names no day (an invalid one) has no place on the format's day
// count: it is written as a null.
bool namesNoDay(const QVariant& v)
{
    // A valid-looking value of another type is never treated as naming no day.
    if (v.metaType() == QMetaType::fromType<QDate>()) return !v.toDate().isValid();
    if (v.metaType() == QMetaType::fromType<QDateTime>()) return !v.toDateTime().isValid();
    return false;
}
bool namesNoDay(const PacketColumn& col, qsizetype row)
{
    // The columns keep an invalid date or time stamp as the lowest number of their storage.
    using S = PacketColumn::Storage;
    // Typed Date and DateTime columns are checked by their stored number; only Variant storage
    // looks at the QVariant itself.
    if (col.storage() == S::Date) return col.int32At(row) == std::numeric_limits<qint32>::min();
    if (col.storage() == S::DateTime) return col.int64At(row) == std::numeric_limits<qint64>::min();
    return col.storage() == S::Variant && namesNoDay(col.value(row));
}

double timestampMs(const QDateTime& dt)
{
    // The inverse of timestampValue: days since day 0 times kMsecsPerDay plus the time of day;
    // e.g. 0001-01-01 12:00 is day 1, giving 86400000 + 43200000 = 129600000.
    return double((dt.date().toJulianDay() - kDayZero) * kMsecsPerDay + dt.time().msecsSinceStartOfDay());
}

QDateTime sqlTimestampValue(const char* p)
{
    // The 16 bytes are a signed 16-bit year, 16-bit month, day, hour, minute and second, then a
    // 32-bit fraction of which only the value modulo 1000 is kept as milliseconds; an invalid date
    // or time gives an invalid QDateTime.
    const QDate d(le<qint16>(p), le<quint16>(p + 2), le<quint16>(p + 4));
    const QTime t(le<quint16>(p + 6), le<quint16>(p + 8), le<quint16>(p + 10), int(le<quint32>(p + 12) % 1000));
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

// A cell's value from its stored bytes.
QVariant decodeCell(const Field& f, QByteArrayView raw, const Codec& codec)
{
    // Strips the prefix, then decodes by type code; a size that fits no case returns a null
    // QVariant. 1-, 2- and 4-byte signed integers and 1- and 2-byte unsigned ones become int,
    // while 4-byte unsigned and all 8-byte integers become qlonglong so a 4-byte unsigned value
    // keeps its range.
    const QByteArrayView b = payload(f.type, f.size, raw);
    const char* p = b.data();
    const qsizetype n = b.size();
    // Looked up lazily: only a variable-length Bytes field with a 4-byte prefix needs its subtype.
    auto subtype = [&] {
        const Param* s = f.param("SUBTYPE");
        return s ? s->decoded().toString() : QString();
    };
    switch (f.code()) {
    case Int:
        if (n == 1) return int(qint8(p[0]));
        if (n == 2) return int(le<qint16>(p));
        if (n == 4) return int(le<qint32>(p));
        if (n == 8) return qlonglong(le<qint64>(p));
        break;
    case UInt:
        if (n == 1) return int(quint8(p[0]));
        if (n == 2) return int(le<quint16>(p));
        if (n == 4) return qlonglong(le<quint32>(p));
        if (n == 8) return qlonglong(le<quint64>(p));
        break;
    case Bool:
        // Any nonzero byte makes the value true, whatever the width.
        for (qsizetype i = 0; i < n; ++i)
            if (p[i]) return true;
        return false;
    case Float:
    case Single:
        if (n == 8) return le<double>(p);
        if (n == 4) return double(le<float>(p));
        if (n == 10) return extendedValue(p);
        break;
    case Bcd:
    case FmtBcd:
        return decimalValue(bcdText(b));
    case Date:
        if (n == 4) return QDate::fromJulianDay(kDayZero + le<qint32>(p));
        break;
    case Time:
        // A stored time of a full day or more decodes as null instead of wrapping.
        if (n == 4 && le<quint32>(p) < quint32(kMsecsPerDay)) return QTime::fromMSecsSinceStartOfDay(int(le<quint32>(p)));
        break;
    case TimeStamp:
        if (n == 8) return timestampValue(le<double>(p));
        break;
    case SqlTimeStamp:
    case TimeStampOffset:
        // A TimeStampOffset value is read by the same 16-byte layout; the bytes after the first 16
        // are not read.
        if (n >= 16) return sqlTimestampValue(p);
        break;
    case AnsiString:
        return codec.decode(untilNul(b));
    case WideString:
        return fromUtf16(b);
    case Bytes:
        // Only a 4-byte-prefixed Bytes field with a text subtype decodes as text: WideText as
        // UTF-16, the other memo subtypes through the code page.
        if ((f.type & Varying) && f.size == 4) {
            const QString s = subtype();
            if (s.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0) return fromUtf16(b);
            if (isMemoSubtype(s)) return codec.decode(b);
        }
        return b.toByteArray();
    case BigDecimal:
        return b.toByteArray();
    default:
        break;
    }
    return {};
}

// ---- reading

class Reader {
public:
    // Walks the input with a cursor; every read goes through need(), which throws a DataError
    // naming the source and offset, so broken input fails instead of reading past the view. The
    // views it returns point into the input bytes, which must outlive them.
    Reader(QByteArrayView bytes, const QString& source) : m_b(bytes), m_source(source) {}

    // The reported offset is the cursor unless an earlier offset such as a descriptor's start is
    // passed.
    [[noreturn]] void fail(const QString& what, qsizetype at = -1) const
    {
        throw DataError(QStringLiteral("%1: broken binary data packet at byte %2: %3")
                            .arg(m_source)
                            .arg(at < 0 ? m_pos : at)
                            .arg(what));
    }
    // A negative n fails too, so a bad length cannot move the cursor backwards.
    void need(qint64 n, const QString& what) const
    {
        if (n < 0 || n > left())
            fail(QStringLiteral("%1 runs past the end of the file (%2 bytes, %3 left)").arg(what).arg(n).arg(left()));
    }
    qint64 left() const { return m_b.size() - m_pos; }
    qsizetype pos() const { return m_pos; }
    void seek(qsizetype p) { m_pos = p; }
    quint8 u8(const QString& what)
    {
        need(1, what);
        return quint8(m_b[m_pos++]);
    }
    quint16 u16(const QString& what)
    {
        need(2, what);
        const quint16 v = le<quint16>(m_b.data() + m_pos);
        m_pos += 2;
        return v;
    }
    quint32 u32(const QString& what)
    {
        need(4, what);
        const quint32 v = le<quint32>(m_b.data() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArrayView take(qint64 n, const QString& what)
    {
        need(n, what);
        const QByteArrayView v = m_b.sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return v;
    }
    // One length byte, then that many name bytes; a zero length gives an empty name.
    QByteArray name(const QString& what)
    {
        const quint8 n = u8(what);
        return take(n, what).toByteArray();
    }

    // A value's bytes, prefix included; `fixed` is the size of a fixed-size value.
    QByteArrayView value(quint16 type, quint16 size, int fixed, const QString& what)
    {
        // Returns the value's bytes with its prefix, starting at the cursor. E.g. a varying value
        // with size word 2 and prefix 05 00 returns 7 bytes and moves the cursor by 7.
        const qsizetype start = m_pos;
        if (type & ArrayValue) {
            const quint32 count = u32(what);
            if (size == 0 && count > 0) fail(QStringLiteral("%1 is an array of elements without size").arg(what), start);
            // The product is taken in 64 bits, so a large count cannot wrap before need() checks
            // it.
            need(qint64(count) * size, what);
            m_pos += qsizetype(qint64(count) * size);
        } else if (type & Varying) {
            quint32 len = 0;
            if (size == 1)
                len = u8(what);
            else if (size == 2)
                len = u16(what);
            else if (size == 4)
                len = u32(what);
            else
                fail(QStringLiteral("%1 has a length prefix of %2 bytes").arg(what).arg(size), start);
            if (size == 4 && (len & kNotFetched)) len = 0;  // a blob not fetched: nothing follows
            need(len, what);
            m_pos += qsizetype(len);
        } else {
            need(fixed, what);
            m_pos += fixed;
        }
        return m_b.sliced(start, m_pos - start);
    }

    // The size word doubles as the fixed size of a parameter that is neither varying nor an array.
    Param param(const QString& owner)
    {
        Param p;
        const QString what = QStringLiteral("a parameter of %1").arg(owner);
        p.name = name(what);
        p.size = u16(what);
        p.type = u16(what);
        p.value = value(p.type, p.size, p.size, QStringLiteral("parameter %1 of %2")
                                                    .arg(QString::fromLatin1(p.name), owner))
                      .toByteArray();
        return p;
    }

    // The 5-byte minimum (name length byte, size word, type word) lets a huge count fail before
    // reserve allocates for it.
    QList<Param> params(const QString& owner)
    {
        const quint16 count = u16(QStringLiteral("the parameter count of %1").arg(owner));
        // Every parameter takes at least 5 bytes.
        need(qint64(count) * 5, QStringLiteral("%1 parameters of %2").arg(count).arg(owner));
        QList<Param> out;
        out.reserve(count);
        for (int i = 0; i < count; ++i) out.append(param(owner));
        return out;
    }

    // Descriptors of a level until `quota` descriptors (nested ones included) are read.
    void level(Level& lv, int quota, int depth, const QString& owner)
    {
        // Reads descriptors until quota is used up, nested ones included: a nested table uses one
        // for itself plus its size word for its children, and its own parameters follow its
        // children. E.g. quota 4 over A, N (size 2), B, C gives this level A and N, and N's level
        // B and C.
        if (depth > kMaxDepth) fail(QStringLiteral("nested tables more than %1 deep").arg(kMaxDepth));
        int read = 0;
        while (read < quota) {
            const qsizetype at = m_pos;
            Field f;
            f.name = name(QStringLiteral("a field name"));
            const QString fname = QString::fromLatin1(f.name);
            const QString what = QStringLiteral("the descriptor of field %1").arg(fname);
            f.size = u16(what);
            f.type = u16(what);
            f.attrs = u16(what);
            checkType(f, at);
            f.params = params(QStringLiteral("field %1").arg(fname));
            ++read;
            if (f.code() == NestedTable) {
                // Keeps a nested table from claiming descriptors beyond its parent's quota, so the
                // recursion stays within the header's descriptor count.
                if (read + int(f.size) > quota)
                    fail(QStringLiteral("nested table %1 counts %2 fields, more than %3 holds")
                             .arg(fname)
                             .arg(f.size)
                             .arg(owner),
                         at);
                f.nested = std::make_shared<Level>();
                level(*f.nested, f.size, depth + 1, QStringLiteral("nested table %1").arg(fname));
                f.nested->params = params(QStringLiteral("nested table %1").arg(fname));
                read += f.size;
            }
            lv.fields.append(std::move(f));
        }
    }

    void checkType(const Field& f, qsizetype at) const
    {
        // Rejects sizes the decoders cannot handle: decodeColumn reads fixed-size cells such as a
        // 4-byte Date without checking their length, relying on this check and on value() reading
        // exactly the size word.
        const QString fname = QString::fromLatin1(f.name);
        auto bad = [&](const QString& why) { fail(QStringLiteral("field %1: %2").arg(fname, why), at); };
        const int code = f.code();
        const bool varying = f.type & Varying;
        auto sizeIn = [&](std::initializer_list<int> ok) {
            if (varying || std::find(ok.begin(), ok.end(), int(f.size)) == ok.end())
                bad(QStringLiteral("size %1 does not fit type code %2").arg(f.size).arg(code));
        };
        switch (code) {
        case Int:
        case UInt:
            return sizeIn({1, 2, 4, 8});
        case Bool:
            return sizeIn({1, 2, 4});
        case Float:
            return sizeIn({4, 8, 10});
        case Single:
            return sizeIn({4, 8});
        case Date:
        case Time:
            return sizeIn({4});
        case TimeStamp:
            return sizeIn({8});
        case SqlTimeStamp:
            return sizeIn({16});
        case TimeStampOffset:
            return sizeIn({20});
        case Bcd:
        case FmtBcd:
            // BCD accepts a size word from 2 to kBcdBytes and no length prefix; its row values are
            // read as kBcdBytes whatever the size word.
            if (varying || f.size < 2 || f.size > kBcdBytes) bad(QStringLiteral("BCD of size %1").arg(f.size));
            return;
        case AnsiString:
        case WideString:
        case BigDecimal:
            if (!varying || (f.size != 1 && f.size != 2 && f.size != 4))
                bad(QStringLiteral("a text without a length prefix of 1, 2 or 4 bytes"));
            return;
        case Bytes:
            // Bytes without Varying are fixed blocks of the size word and any size is accepted;
            // with Varying the prefix must be 1, 2 or 4 bytes.
            if (varying && f.size != 1 && f.size != 2 && f.size != 4)
                bad(QStringLiteral("a length prefix of %1 bytes").arg(f.size));
            return;
        case Adt:
        case Array:
        case NestedTable:
            return;
        default:
            bad(QStringLiteral("unknown type code %1 (type word 0x%2)").arg(code).arg(f.type, 4, 16, QLatin1Char('0')));
        }
    }

    // The expanded fields of a level: ADT and array pseudo fields kept, array elements
    // repeated, nested children in their own level.
    void expand(Level& lv)
    {
        // Each call returns the index after a whole descriptor subtree, so children of ADTs and
        // arrays are handled by their parent and not listed again at the top.
        int i = 0;
        while (i < lv.fields.size()) i = expandOne(lv, i, {}, 0, true);
    }

    // `name` replaces the descriptor's own name (array elements are "Arr[2]").
    int expandOne(Level& lv, int i, const QString& name, int depth, bool keep)
    {
        // Returns the index after the subtree at i. An ADT lists itself and then its size-word
        // count of children named "Parent.Child"; an array walks its element once with keep false
        // only to find where it ends, then walks it again once per element with names "Arr[0]",
        // "Arr[1]". E.g. an array of size 2 over one Int at i gives expanded entries i, i+1, i+1
        // and returns i+2.
        if (i >= lv.fields.size()) fail(QStringLiteral("an ADT or array names more children than follow it"));
        if (depth > kMaxDepth) fail(QStringLiteral("ADTs or arrays more than %1 deep").arg(kMaxDepth));
        const Field& f = lv.fields[i];
        const QString own = name.isEmpty() ? QString::fromLatin1(f.name) : name;
        if (keep) {
            if (lv.expanded.size() >= kMaxExpanded)
                fail(QStringLiteral("more than %1 fields once arrays are expanded").arg(kMaxExpanded));
            lv.expanded.append(i);
            lv.names.append(own);
        }
        if (f.code() == Adt) {
            int j = i + 1;
            for (int c = 0; c < f.size; ++c) {
                // When an ADT claims more children than remain, the empty name is never used: the
                // next expandOne call fails on the index.
                const QString child = j < lv.fields.size() ? own + QLatin1Char('.') + QString::fromLatin1(lv.fields[j].name)
                                                           : QString();
                j = expandOne(lv, j, child, depth + 1, keep);
            }
            return j;
        }
        if (f.code() == Array) {
            // Descriptors of an unkept array element are still walked for their extent but add no
            // entries, so an array inside an array is repeated only through its outer kept walk.
            int end = expandOne(lv, i + 1, own, depth + 1, false);  // the element's extent
            for (int k = 0; keep && k < f.size; ++k)
                end = expandOne(lv, i + 1, own + QStringLiteral("[%1]").arg(k), depth + 1, true);
            return end;
        }
        return i + 1;
    }

    // Each row is a state byte, blankBytes() bytes of 2-bit marks (four fields a byte, lowest bits
    // first), then the bytes of every expanded field whose mark is 0. Cells keep the stored bytes
    // with their prefix; a pseudo field gets an empty cell, and a nested table's cell holds its
    // 4-byte count and all its child row bytes, while the parsed child rows go into out.nested
    // keyed by row and field.
    void rows(Rows& out, const Level& lv, qint64 count, int depth)
    {
        out.fieldCount = int(lv.expanded.size());
        const int k = out.blankBytes();
        // Every row takes at least its state and blank bytes, so an impossible row count fails
        // here before the reserves allocate.
        need(count * (1 + k), QStringLiteral("%1 rows").arg(count));
        out.states.reserve(size_t(count));
        out.blanks.reserve(size_t(count) * size_t(k));
        out.cells.resize(size_t(out.fieldCount));
        for (PacketColumn& c : out.cells) c.setStorage(PacketColumn::Storage::Bytes);
        for (qint64 r = 0; r < count; ++r) {
            out.states.push_back(u8(QStringLiteral("the state of row %1").arg(r + 1)));
            const QByteArrayView blank = take(k, QStringLiteral("the blank bits of row %1").arg(r + 1));
            out.blanks.insert(out.blanks.end(), blank.begin(), blank.end());
            for (int j = 0; j < out.fieldCount; ++j) {
                // Any nonzero mark means no bytes follow for that field. E.g. field 5 uses bits 2
                // and 3 of blank byte 1.
                if ((quint8(blank[j / 4]) >> (2 * (j % 4))) & 3) {
                    out.cells[size_t(j)].appendNull();
                    continue;
                }
                const Field& f = lv.fields[lv.expanded[j]];
                const qsizetype start = m_pos;
                if (isPseudo(f)) {
                    out.cells[size_t(j)].appendRaw(nullptr, 0);
                } else if (f.code() == NestedTable) {
                    quint32 n = u32(QStringLiteral("the row count of nested table %1").arg(QString::fromLatin1(f.name)));
                    if (n & kNotFetched) n = 0;
                    Rows child;
                    if (depth >= kMaxDepth) fail(QStringLiteral("nested rows more than %1 deep").arg(kMaxDepth));
                    rows(child, *f.nested, n, depth + 1);
                    out.nested.emplace(std::make_pair(qsizetype(r), j), std::move(child));
                    out.cells[size_t(j)].appendRaw(m_b.data() + start, m_pos - start);
                } else {
                    // BCD cells take kBcdBytes, the size bcdBytes writes, not the descriptor's
                    // size word.
                    const int fixed = (f.code() == Bcd || f.code() == FmtBcd) ? kBcdBytes : f.size;
                    const QByteArrayView v = value(f.type, f.size, fixed,
                                                   QStringLiteral("field %1 of row %2")
                                                       .arg(QString::fromLatin1(f.name))
                                                       .arg(r + 1));
                    out.cells[size_t(j)].appendRaw(v.data(), v.size());
                }
            }
        }
        // Frees the spare capacity of the growing columns once the row count is final.
        for (PacketColumn& c : out.cells) c.squeeze();
    }

private:
    QByteArrayView m_b;
    QString m_source;
    qsizetype m_pos = 0;
};

void expandLevels(Reader& r, Level& lv)
{
    // Each nested level is expanded on its own; this must run before rows(), which indexes cells
    // by the expanded list.
    r.expand(lv);
    for (Field& f : lv.fields)
        if (f.nested) expandLevels(r, *f.nested);
}

int descriptorCount(const Level& lv)
{
    // Counts every descriptor of the tree, nested ones included, which is what level() consumes as
    // the header's descriptor count.
    int n = 0;
    for (const Field& f : lv.fields) n += 1 + (f.nested ? descriptorCount(*f.nested) : 0);
    return n;
}

bool usesVersion2(const Level& lv)
{
    // A type code above 11 anywhere in the tree, nested levels included, makes the writers put
    // major version 2 in the header.
    for (const Field& f : lv.fields)
        if (f.code() > 11 || (f.nested && usesVersion2(*f.nested))) return true;
    return false;
}

// ---- writing

void putName(QByteArray& out, const QByteArray& name, const char* what)
{
    // Names are written with a one-byte length, hence the 255-byte limit.
    if (name.size() > 255)
        throw DataError(QStringLiteral("The %1 name %2... is longer than 255 bytes").arg(QLatin1String(what),
                                                                                        QString::fromLatin1(name.left(40))));
    out.append(char(name.size()));
    out.append(name);
}

// Parameter values are written as stored, prefix included, so decoded parameters round-trip
// unchanged.
void putParams(QByteArray& out, const QList<Param>& params)
{
    put<quint16>(out, quint16(params.size()));
    for (const Param& p : params) {
        putName(out, p.name, "parameter");
        put<quint16>(out, p.size);
        put<quint16>(out, p.type);
        out.append(p.value);
    }
}

// Writes descriptors in the order level() reads them: each descriptor and its parameters, and for
// a nested table its children and then that table's parameters.
void putLevel(QByteArray& out, const Level& lv)
{
    for (const Field& f : lv.fields) {
        putName(out, f.name, "field");
        put<quint16>(out, f.size);
        put<quint16>(out, f.type);
        put<quint16>(out, f.attrs);
        putParams(out, f.params);
        if (f.nested) {
            putLevel(out, *f.nested);
            putParams(out, f.nested->params);
        }
    }
}

// Header and metadata; `rows` the top level's row count.
QByteArray head(const Packet& p, quint32 rows)
{
    // Writes the mark at 0, major and minor at 4 and 6, a header size of 24 at 8, the descriptor
    // count at 12, the row count at 14, the properties at 18 and a rows offset at 22, written 0
    // first. When the metadata outgrows the 16-bit offset or bit 2 is not set, the properties word
    // is rewritten with bit 2 cleared, so parse does not check the offset.
    QByteArray out;
    out.append(kMagic, 4);
    put<quint16>(out, p.major);
    put<quint16>(out, p.minor);
    put<quint32>(out, 24);
    put<quint16>(out, quint16(descriptorCount(p.top)));
    put<quint32>(out, rows);
    put<quint32>(out, p.properties);
    put<quint16>(out, 0);
    putLevel(out, p.top);
    putParams(out, p.top.params);
    // The rows' offset goes in only while it fits the header's word.
    if (out.size() <= 0xFFFF && (p.properties & 2))
        qToLittleEndian<quint16>(quint16(out.size()), out.data() + 22);
    else
        qToLittleEndian<quint32>(p.properties & ~2u, out.data() + 18);
    return out;
}

void putRows(QByteArray& out, const Rows& rows)
{
    // Writes the kept states and blank bytes as they are and appends only the cells that are not
    // null; blanks must hold blankBytes() bytes for every row.
    const int k = rows.blankBytes();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out.append(char(rows.states[size_t(r)]));
        out.append(reinterpret_cast<const char*>(rows.blanks.data()) + r * k, k);
        for (int j = 0; j < rows.fieldCount; ++j) {
            const PacketColumn& c = rows.cells[size_t(j)];
            if (!c.isNull(r)) out.append(c.bytesAt(r));
        }
    }
}

Param intParam(const char* name, qint32 v)
{
    // A 4-byte signed integer parameter.
    Param p{QByteArray(name), 4, Int, {}};
    put<qint32>(p.value, v);
    return p;
}

Param uintParam(const char* name, quint16 v)
{
    // A 2-byte unsigned integer parameter; callers clamp values to 16 bits first.
    Param p{QByteArray(name), 2, UInt, {}};
    put<quint16>(p.value, v);
    return p;
}

Param textParam(const QByteArray& name, const QByteArray& text, quint16 flags = 0)
{
    // A text with a 2-byte length that counts the trailing NUL: "Binary" is stored as 07 00, the
    // six letters and 00. Flags are ORed into the type word.
    Param p{name, 2, quint16(AnsiString | Varying | flags), {}};
    if (text.size() + 1 > 0xFFFF) throw DataError(QStringLiteral("The parameter %1 is too long").arg(QString::fromLatin1(name)));
    put<quint16>(p.value, quint16(text.size() + 1));
    p.value.append(text);
    p.value.append('\0');
    return p;
}

Param arrayParam(const QByteArray& name, const QList<qint64>& values, quint16 size)
{
    // A 4-byte count, then each value cut to size bytes: 4 bytes when size is 4, otherwise 2
    // bytes.
    Param p{name, size, quint16(UInt | ArrayValue), {}};
    put<quint32>(p.value, quint32(values.size()));
    for (qint64 v : values) {
        if (size == 4)
            put<quint32>(p.value, quint32(v));
        else
            put<quint16>(p.value, quint16(v));
    }
    return p;
}

QList<qint64> numbersOf(const QVariant& v)
{
    // Takes a variant list as it is, or else splits the text on spaces; a word that is not a
    // number becomes 0.
    QList<qint64> out;
    if (v.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& x : v.toList()) out.append(x.toLongLong());
        return out;
    }
    for (const QString& s : v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.append(s.toLongLong());
    return out;
}

// How a field of ours is stored.
struct Kind {
    // type is what is written for the field; code and size are the descriptor's type code and size
    // word, with texts and decimals sized later in RowWriter::level.
    FieldType type = FieldType::String;
    int code = AnsiString;
    int size = 0;       // size word
    bool wide = false;  // UTF-16 text
};

Kind kindFor(const FieldDef& f, const PacketFile::detail::Spelling& s)
{
    // The spelling refines the FieldType: a SmallInt spelled "ui1" becomes a 1-byte UInt, a
    // LargeInt spelled "ui4" a 4-byte UInt and "ui8" an 8-byte UInt, else an 8-byte Int. Spellings
    // are compared in lower case, and an Unknown field is written as ANSI text.
    const QString t = s.type.toLower();
    Kind k;
    k.type = f.type;
    auto is = [&](const char* x) { return t == QLatin1String(x); };
    switch (f.type) {
    case FieldType::String:
        k.code = is("string.uni") ? WideString : AnsiString;
        k.wide = k.code == WideString;
        break;
    case FieldType::Memo:
        k.code = Bytes;
        k.size = 4;
        k.wide = s.subtype.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0;
        break;
    case FieldType::Blob:
        k.code = Bytes;
        k.size = 4;
        break;
    case FieldType::Bytes:
        k.code = Bytes;
        k.size = 2;
        break;
    case FieldType::SmallInt:
        k.code = (is("ui1") || is("ui2")) ? UInt : Int;
        k.size = (is("i1") || is("ui1")) ? 1 : 2;
        break;
    case FieldType::Integer:
        k.code = Int;
        k.size = 4;
        break;
    case FieldType::LargeInt:
        k.code = is("ui4") ? UInt : Int;
        k.size = is("ui4") ? 4 : 8;
        if (is("ui8")) k.code = UInt;
        break;
    case FieldType::Float:
        // Always a double: the single and extended forms are not sure to be read elsewhere.
        k.code = Float;
        k.size = 8;
        break;
    case FieldType::Decimal:
        k.code = is("fixedfmt") ? FmtBcd : Bcd;
        break;
    case FieldType::Boolean:
        k.code = Bool;
        k.size = 2;
        break;
    case FieldType::Date:
        k.code = Date;
        k.size = 4;
        break;
    case FieldType::Time:
        k.code = Time;
        k.size = 4;
        break;
    case FieldType::DateTime:
        k.code = is("sqldatetime") ? SqlTimeStamp : TimeStamp;
        k.size = k.code == SqlTimeStamp ? 16 : 8;
        break;
    case FieldType::Unknown:
        k.type = FieldType::String;
        k.code = AnsiString;
        break;
    }
    return k;
}

QVariant cellOf(const PacketColumn* col, qsizetype row, const Row* values, int c)
{
    // Reads from the column when one is given, otherwise from the row's values at index c.
    return col ? col->value(row) : values->value(c);
}

// Writes rows of one shape: the caller gives each row's state, marks and values.
class RowWriter {
public:
    // Keeps a reference to the field list, which must outlive the writer. The order of use is:
    // construct, measure each text field, call level(), then value() for each stored cell.
    RowWriter(const FieldList& fields, const Codec& codec) : m_fields(fields), m_codec(codec)
    {
        for (const FieldDef& f : fields) {
            const auto spelling = PacketFile::detail::spellingOf(f);
            // A nested dataset kept as XML has no binary shape here, so construction fails before
            // anything is written.
            if (f.fileType.compare(QLatin1String("nested"), Qt::CaseInsensitive) == 0)
                throw DataError(QStringLiteral("Field %1 holds a nested dataset kept as XML; it cannot be written in "
                                               "the binary form")
                                    .arg(f.name));
            m_kinds.append(kindFor(f, spelling));
            m_subtypes.append(spelling.subtype);
        }
    }

    // Size words of texts: 1-byte prefixes while every value and the width fit.
    void measure(int c, qsizetype longestBytes) { m_longest[c] = std::max(m_longest.value(c), longestBytes); }

    // Builds the descriptor level for the fields and dataset parameters; key fields go to
    // PRIMARY_KEY as 1-based numbers. measure() keeps the largest byte length seen per column,
    // which decides the text prefixes here.
    Level level(const QMap<QString, QVariant>& params, const QList<int>& changeLog) const
    {
        Level lv;
        QList<qint64> keys;
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldDef& d = m_fields[i];
            const Kind& k = m_kinds[i];
            if (d.key) keys.append(i + 1);
            Field f;
            f.name = m_codec.encode(d.name, QStringLiteral("The field name"));
            f.attrs = quint16((d.readOnly ? ReadOnly : 0) | (d.required ? Required : 0));
            const QString subtype = m_subtypes[i];
            if (!subtype.isEmpty()) f.params.append(textParam("SUBTYPE", subtype.toLatin1()));
            switch (k.code) {
            case AnsiString:
            case WideString: {
                const int width = k.wide ? d.size * 2 : d.size;
                // A 1-byte prefix only while the longest measured value (NUL included) and the
                // declared width stay below 256 and 255 bytes; e.g. size 100 with a longest of 50
                // gives 1, size 300 gives 2. Wide widths count 2 bytes per character.
                f.size = (m_longest.value(i) > 255 || width >= 255) ? 2 : 1;
                f.type = quint16(k.code | Varying);
                f.params.append(uintParam("WIDTH", quint16(std::clamp(width, 1, 0xFFFF))));
                break;
            }
            case Bytes:
                f.size = quint16(k.size);
                f.type = Bytes | Varying;
                // Fixed Bytes always get a WIDTH; blobs and memos get one only when their declared
                // size is positive.
                if (k.size == 2 || d.size > 0) f.params.append(uintParam("WIDTH", quint16(std::clamp(d.size, 1, 0xFFFF))));
                break;
            case Bcd:
            case FmtBcd: {
                // Precision defaults to 32 and is capped there; the size word is 2 plus half the
                // digits rounded up, e.g. precision 10 gives 7. DECIMALS is clamped to 0..63, the
                // range of the places bits.
                const int precision = d.precision > 0 ? std::min(d.precision, 32) : 32;
                f.size = quint16(2 + (precision + 1) / 2);
                f.type = quint16(k.code);
                f.params.append(uintParam("DECIMALS", quint16(std::clamp(d.scale, 0, 63))));
                f.params.append(uintParam("WIDTH", quint16(precision)));
                break;
            }
            default:
                f.size = quint16(k.size);
                f.type = quint16(k.code);
            }
            // The origin is written as database.table.column, leaving out any part that is empty.
            if (!d.originColumn.isEmpty()) {
                QString origin = d.originColumn;
                if (!d.originTable.isEmpty()) origin = d.originTable + QLatin1Char('.') + origin;
                if (!d.originDatabase.isEmpty()) origin = d.originDatabase + QLatin1Char('.') + origin;
                f.params.append(textParam("ORIGIN", m_codec.encode(origin, QStringLiteral("The origin")), RoundTrip));
            }
            lv.fields.append(std::move(f));
        }
        // Dataset parameters in the order the platform writes them.
        if (!changeLog.isEmpty()) {
            // The change log is written first, then AUTOINCVALUE, DEFAULT_ORDER, PRIMARY_KEY, the
            // remaining parameters in key order, and LCID last.
            QList<qint64> log(changeLog.begin(), changeLog.end());
            lv.params.append(arrayParam("CHANGE_LOG", log, 4));
        }
        auto has = [&](const char* n) { return params.contains(QLatin1String(n)); };
        if (has("AUTOINCVALUE")) lv.params.append(intParam("AUTOINCVALUE", params.value("AUTOINCVALUE").toInt()));
        if (has("DEFAULT_ORDER")) lv.params.append(arrayParam("DEFAULT_ORDER", numbersOf(params.value("DEFAULT_ORDER")), 2));
        if (!keys.isEmpty()) lv.params.append(arrayParam("PRIMARY_KEY", keys, 2));
        for (auto it = params.begin(); it != params.end(); ++it) {
            const QString& n = it.key();
            // Names handled before or after the loop are skipped; a PRIMARY_KEY parameter is
            // ignored because keys come from the fields' key flags.
            static const QStringList done = {"CHANGE_LOG", "AUTOINCVALUE", "DEFAULT_ORDER", "PRIMARY_KEY", "LCID"};
            if (done.contains(n)) continue;
            const QByteArray name = m_codec.encode(n, QStringLiteral("The parameter name"));
            const QVariant& v = it.value();
            // These two are written as arrays of 2-byte numbers whether they arrive as lists or as
            // space-separated text.
            if (n == QLatin1String("UNIQUE_KEY") || n == QLatin1String("MD_FIELDLINKS")) {
                lv.params.append(arrayParam(name, numbersOf(v), 2));
                continue;
            }
            // Integer parameters become 4- or 8-byte Int, bool a 2-byte Bool, double an 8-byte
            // Float; anything else becomes code-page text.
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort: {
                Param p{name, 4, Int, {}};
                put<qint32>(p.value, v.toInt());
                lv.params.append(p);
                break;
            }
            case QMetaType::LongLong:
            case QMetaType::ULongLong: {
                Param p{name, 8, Int, {}};
                put<qint64>(p.value, v.toLongLong());
                lv.params.append(p);
                break;
            }
            case QMetaType::Bool: {
                Param p{name, 2, Bool, {}};
                put<quint16>(p.value, v.toBool() ? 1 : 0);
                lv.params.append(p);
                break;
            }
            case QMetaType::Double: {
                Param p{name, 8, Float, {}};
                put<double>(p.value, v.toDouble());
                lv.params.append(p);
                break;
            }
            default:
                lv.params.append(textParam(name, m_codec.encode(v.toString(), QStringLiteral("Parameter %1").arg(n))));
            }
        }
        if (has("LCID")) lv.params.append(intParam("LCID", params.value("LCID").toInt()));
        return lv;
    }

    void text(QByteArray& out, int c, const QByteArray& bytes, int prefix, bool nul)
    {
        // The length counts the trailing NUL when one is written: "abc" with a 1-byte prefix and a
        // NUL becomes 04 61 62 63 00.
        const qsizetype n = bytes.size() + (nul ? 1 : 0);
        // A 4-byte prefix is kept below 0x80000000 so its top bit is never the not-fetched bit.
        const qsizetype max = prefix == 1 ? 0xFF : prefix == 2 ? 0xFFFF : 0x7FFFFFFF;
        if (n > max)
            throw DataError(QStringLiteral("A value of field %1 is too long for the binary form (%2 bytes)")
                                .arg(m_fields[c].name)
                                .arg(n));
        if (prefix == 1)
            out.append(char(n));
        else if (prefix == 2)
            put<quint16>(out, quint16(n));
        else
            put<quint32>(out, quint32(n));
        out.append(bytes);
        if (nul) out.append('\0');
    }

    // One stored value of field c: from a column (fast for the common storages) or a row.
    void value(QByteArray& out, int c, int prefix, const PacketColumn* col, qsizetype row, const Row* values)
    {
        // Writes one value of field c with its prefix. Integers are cut to the kind's size; a date
        // is its Julian day minus kDayZero; a time is milliseconds since midnight; BCD goes
        // through bcdBytes.
        const Kind& k = m_kinds[c];
        using S = PacketColumn::Storage;
        const S storage = col ? col->storage() : S::Variant;
        switch (k.code) {
        case Int:
        case UInt: {
            // Int32 and Int64 columns are read directly; other storages go through the QVariant.
            qint64 v = storage == S::Int32 ? col->int32At(row)
                       : storage == S::Int64 ? col->int64At(row)
                                             : cellOf(col, row, values, c).toLongLong();
            if (k.size == 1)
                out.append(char(v));
            else if (k.size == 2)
                put<quint16>(out, quint16(v));
            else if (k.size == 4)
                put<quint32>(out, quint32(v));
            else
                put<qint64>(out, v);
            return;
        }
        case Bool:
            put<quint16>(out, cellOf(col, row, values, c).toBool() ? 1 : 0);
            return;
        case Float:
            put<double>(out, storage == S::Double ? col->doubleAt(row) : cellOf(col, row, values, c).toDouble());
            return;
        case Date: {
            // A Date column keeps the Julian day, so only kDayZero is taken off.
            const qint64 jd = storage == S::Date ? col->int32At(row) : cellOf(col, row, values, c).toDate().toJulianDay();
            put<qint32>(out, qint32(jd - kDayZero));
            return;
        }
        case Time:
            put<quint32>(out, quint32(storage == S::Time ? col->int32At(row)
                                                         : cellOf(col, row, values, c).toTime().msecsSinceStartOfDay()));
            return;
        case TimeStamp:
            // The DateTime column's 64-bit count is moved from the Julian day origin to day 0 by
            // subtracting kDayZero days of milliseconds.
            if (storage == S::DateTime)
                put<double>(out, double(col->int64At(row) - kDayZero * kMsecsPerDay));
            else
                put<double>(out, timestampMs(cellOf(col, row, values, c).toDateTime()));
            return;
        case SqlTimeStamp: {
            const QDateTime dt = cellOf(col, row, values, c).toDateTime();
            put<qint16>(out, qint16(dt.date().year()));
            for (int part : {dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(), dt.time().second()})
                put<quint16>(out, quint16(part));
            put<quint32>(out, quint32(dt.time().msec()));
            return;
        }
        case Bcd:
        case FmtBcd: {
            const QVariant v = cellOf(col, row, values, c);
            const int scale = std::clamp(m_fields[c].scale, 0, 63);
            // A non-text value is formatted with the field's scale first, e.g. 2.5 with scale 2
            // becomes "2.50"; text goes to bcdBytes as it is.
            const QString t = v.metaType().id() == QMetaType::QString ? v.toString()
                                                                      : QString::number(v.toDouble(), 'f', scale);
            out.append(bcdBytes(t, scale, QStringLiteral("Field %1").arg(m_fields[c].name)));
            return;
        }
        case AnsiString:
        case WideString:
        case Bytes:
            break;
        }
        // Texts and bytes.
        const bool memo = k.type == FieldType::Memo;
        // Bytes and blobs are written as raw bytes without a terminator; a Bytes column's data is
        // wrapped with fromRawData, not copied.
        if (k.type == FieldType::Bytes || k.type == FieldType::Blob) {
            if (storage == S::Bytes) {
                const QByteArrayView b = col->bytesAt(row);
                text(out, c, QByteArray::fromRawData(b.data(), b.size()), prefix, false);
            } else {
                text(out, c, cellOf(col, row, values, c).toByteArray(), prefix, false);
            }
            return;
        }
        // Memo and wide text are written without a NUL; ANSI strings get one.
        QByteArray bytes;
        if (k.wide) {
            bytes = toUtf16(cellOf(col, row, values, c).toString());
        } else if (storage == S::Text && m_codec.codePage == 874) {
            // A Text column's bytes are written unchanged only for code page 874, the same
            // condition under which decodeColumn fills Text columns with stored bytes.
            const QByteArrayView b = col->bytesAt(row);
            bytes = QByteArray::fromRawData(b.data(), b.size());
        } else {
            bytes = m_codec.encode(cellOf(col, row, values, c).toString(), QStringLiteral("A value of field %1").arg(m_fields[c].name));
        }
        text(out, c, bytes, prefix, !memo && !k.wide);
    }

    const QList<Kind>& kinds() const { return m_kinds; }

private:
    const FieldList& m_fields;
    Codec m_codec;
    QList<Kind> m_kinds;
    QStringList m_subtypes;
    QMap<int, qsizetype> m_longest;
};

int codePageOf(const QMap<QString, QVariant>& params)
{
    // An LCID that codePageForLcid does not map, or no LCID at all, falls back to the platform's
    // ANSI code page.
    if (params.contains(QStringLiteral("LCID"))) {
        const int cp = codePageForLcid(params.value(QStringLiteral("LCID")).toInt());
        if (cp) return cp;
    }
    return PacketFile::ansiCodePage();
}

// Longest text of each text field, so prefixes and widths fit.
void measureTexts(RowWriter& w, const FieldList& fields, const std::function<QVariant(qsizetype, int)>& cell,
                  const std::function<const PacketColumn*(int)>& column, qsizetype rows)
{
    // Only text fields are measured. Exactly one of cell and column is given, and a column getter
    // may return null for a column it does not have, in which case cell is used.
    for (int c = 0; c < fields.size(); ++c) {
        const Kind& k = w.kinds()[c];
        if (k.code != AnsiString && k.code != WideString) continue;
        qsizetype longest = 0;
        const PacketColumn* col = column ? column(c) : nullptr;
        for (qsizetype r = 0; r < rows; ++r) {
            if (col && col->storage() == PacketColumn::Storage::Text) {
                // For Text storage the stored bytes plus one for the NUL are counted.
                if (!col->isNull(r)) longest = std::max(longest, col->bytesAt(r).size() + 1);
                continue;
            }
            const QVariant v = col ? col->value(r) : cell(r, c);
            // Other values are counted in characters: two bytes each for wide text with no NUL,
            // one each plus the NUL for ANSI text.
            if (!v.isNull()) longest = std::max(longest, v.toString().size() * (k.wide ? 2 : 1) + (k.wide ? 0 : 1));
        }
        w.measure(c, longest);
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DataError(QStringLiteral("Cannot write file %1: %2").arg(path, f.errorString()));
}

// ---- a file as records

struct Converted {
    // Our fields, with each one's expanded index in columns at the same position, plus dataset
    // parameters and the change log as read.
    FieldList fields;
    QList<int> columns;  // expanded field of each of our fields
    QMap<QString, QVariant> params;
    QList<int> changeLog;
};

FieldDef fieldDefFor(const Field& f, const QString& name, const Codec& codec)
{
    FieldDef d;
    d.name = name;
    auto num = [&](const char* p) {
        const Param* x = f.param(p);
        return x ? x->decoded().toInt() : 0;
    };
    const Param* sub = f.param("SUBTYPE");
    const QString subtype = sub ? sub->decoded().toString() : QString();
    QString spelling;
    const bool varying = f.type & Varying;
    switch (f.code()) {
    case Int:
        d.type = f.size == 8 ? FieldType::LargeInt : f.size == 4 ? FieldType::Integer : FieldType::SmallInt;
        spelling = f.size == 1 ? "i1" : f.size == 2 ? "i2" : f.size == 4 ? "i4" : "i8";
        break;
    case UInt:
        d.type = f.size <= 2 ? FieldType::SmallInt : FieldType::LargeInt;
        spelling = f.size == 1 ? "ui1" : f.size == 2 ? "ui2" : f.size == 4 ? "ui4" : "ui8";
        break;
    case Bool:
        d.type = FieldType::Boolean;
        spelling = "boolean";
        break;
    case Float:
    case Single:
        d.type = FieldType::Float;
        d.size = f.size == 4 ? 4 : 8;
        spelling = f.size == 4 ? "r4" : f.size == 10 ? "r10" : "r8";
        break;
    case Bcd:
    case FmtBcd:
        d.type = FieldType::Decimal;
        d.precision = num("WIDTH");
        d.scale = num("DECIMALS");
        spelling = f.code() == Bcd ? "fixed" : "fixedFMT";
        break;
    case Date:
        d.type = FieldType::Date;
        spelling = "date";
        break;
    case Time:
        d.type = FieldType::Time;
        spelling = "time";
        break;
    case TimeStamp:
        d.type = FieldType::DateTime;
        spelling = "dateTime";
        break;
    case SqlTimeStamp:
    case TimeStampOffset:
        d.type = FieldType::DateTime;
        spelling = f.code() == SqlTimeStamp ? "SQLdateTime" : "SQLdateTimeOffset";
        break;
    case AnsiString:
        d.type = FieldType::String;
        d.size = num("WIDTH");
        spelling = "string";
        break;
    case WideString:
        d.type = FieldType::String;
        // WIDTH of wide text is in bytes, two per character, hence the halving.
        d.size = num("WIDTH") / 2;
        spelling = "string.uni";
        break;
    case Bytes:
        spelling = "bin.hex";
        // Only a 4-byte-prefixed Bytes field is a memo or blob; other Bytes fields are fixed or
        // short byte strings sized by WIDTH or their size word.
        if (varying && f.size == 4) {
            d.type = isMemoSubtype(subtype) ? FieldType::Memo : FieldType::Blob;
            d.size = num("WIDTH");
        } else {
            d.type = FieldType::Bytes;
            d.size = varying ? num("WIDTH") : f.size;
        }
        break;
    default:
        d.type = FieldType::Bytes;
        spelling = "bin.hex";
        break;
    }
    d.readOnly = f.attrs & ReadOnly;
    d.required = f.attrs & Required;
    d.autoIncrement = subtype.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0;
    QString typeSpelling = spelling;
    QString subSpelling = subtype;
    // A blob without subtype reads as a blob, not as the fixed bytes the XML form means by it.
    if (d.type == FieldType::Blob && subtype.isEmpty()) subSpelling = QStringLiteral("Binary");
    PacketFile::detail::keepSpelling(d, typeSpelling, subSpelling);
    if (const Param* origin = f.param("ORIGIN")) {
        // The last dot-separated part is the column, the one before it the table, and the rest
        // joined again is the database: "a.b.t.c" gives c, t and "a.b".
        QStringList parts = codec.decode(origin->decoded().toByteArray()).split(QLatin1Char('.'));
        d.originColumn = parts.takeLast();
        if (!parts.isEmpty()) d.originTable = parts.takeLast();
        if (!parts.isEmpty()) d.originDatabase = parts.join(QLatin1Char('.'));
    }
    return d;
}

Converted convert(const Packet& p, const Codec& codec, PacketFile::ReadInfo* info)
{
    // Drops nested tables (with a note) and pseudo fields, so our fields are the plain expanded
    // fields in order; ours maps each kept expanded index to our index so key and order numbers
    // can be renumbered. E.g. expanded [ADT A, A.x, A.y, B] gives fields A.x, A.y, B, and file key
    // 4 marks B.
    Converted out;
    const Level& lv = p.top;
    QMap<int, int> ours;  // expanded field -> our field
    for (int j = 0; j < lv.expanded.size(); ++j) {
        const Field& f = lv.fields[lv.expanded[j]];
        if (f.code() == NestedTable) {
            if (info)
                info->notes.append(QStringLiteral("Field %1 holds a nested dataset; it is not opened").arg(lv.names[j]));
            continue;
        }
        if (isPseudo(f)) continue;
        ours.insert(j, int(out.fields.size()));
        out.fields.append(fieldDefFor(f, codec.decode(lv.names[j].toLatin1()), codec));
        out.columns.append(j);
    }
    // Names made unique as a packet needs them.
    for (int i = 0; i < out.fields.size(); ++i) {
        // Each name is made unique against the names before it only, so the first of equal names
        // keeps its own.
        FieldList before = out.fields.mid(0, i);
        out.fields[i].name = DataPacket::uniqueName(before, out.fields[i].name);
    }
    for (const Param& prm : lv.params) {
        const QString name = codec.decode(prm.name);
        const QVariant v = prm.decoded();
        if (name == QLatin1String("CHANGE_LOG")) {
            // Change log entries above INT_MAX are clamped.
            for (const QVariant& x : v.toList()) out.changeLog.append(int(std::min<qint64>(x.toLongLong(), INT_MAX)));
            continue;
        }
        if (name == QLatin1String("PRIMARY_KEY")) {
            for (const QVariant& x : v.toList()) {
                const int j = x.toInt() - 1;
                if (ours.contains(j)) out.fields[ours.value(j)].key = true;
            }
            continue;
        }
        if (name == QLatin1String("DEFAULT_ORDER")) {
            // Field numbers of the file's expanded fields, with the descending and
            // case-insensitive bits on top: renumbered for our plain fields as the keys are, so
            // the order still names the same fields once ADT pseudo fields are gone.
            QStringList parts;
            for (const QVariant& x : v.toList()) {
                const qint64 n = x.toLongLong();
                // The low 14 bits are the 1-based field number and the bits above are kept as they
                // are. E.g. 0x4004 names expanded field 3; if that is our field 2 the entry
                // becomes 0x4003.
                const int j = int(n & 0x3FFF) - 1;
                // Entries naming a field that was dropped are left out of the order.
                if (ours.contains(j)) parts.append(QString::number((n & ~qint64(0x3FFF)) | (ours.value(j) + 1)));
            }
            out.params.insert(name, parts.join(QLatin1Char(' ')));
            continue;
        }
        // Other lists are joined with spaces, the form numbersOf splits again when writing; byte
        // parameters are decoded as code-page text.
        if (v.metaType().id() == QMetaType::QVariantList) {
            QStringList parts;
            for (const QVariant& x : v.toList()) parts.append(x.toString());
            out.params.insert(name, parts.join(QLatin1Char(' ')));
        } else if (v.metaType().id() == QMetaType::QByteArray) {
            out.params.insert(name, codec.decode(v.toByteArray()));
        } else {
            out.params.insert(name, v);
        }
    }
    return out;
}

// One column of our values from the stored bytes of an expanded field.
void decodeColumn(PacketColumn& col, const Packet& p, int j, const FieldDef& def, const Codec& codec)
{
    // Turns one expanded field's stored cells into a typed column: integers as Int32 unless the
    // field is a LargeInt, 8-byte floats as Double, dates, times, stamps and bools in their own
    // storages, text as stored bytes when the code page is 874, bytes and blobs as raw bytes, the
    // rest as QVariants.
    const Field& f = p.top.fields[p.top.expanded[j]];
    const Rows& rows = p.rows;
    const PacketColumn& raw = rows.cells[size_t(j)];
    using S = PacketColumn::Storage;
    S storage = S::Variant;
    const int code = f.code();
    if ((code == Int || code == UInt) && def.type != FieldType::LargeInt) storage = S::Int32;
    else if (code == Int || code == UInt) storage = S::Int64;
    else if (code == Float && f.size == 8) storage = S::Double;
    else if (code == Date) storage = S::Date;
    else if (code == Time) storage = S::Time;
    else if (code == TimeStamp) storage = S::DateTime;
    else if (code == Bool) storage = S::Bool;
    else if ((code == AnsiString || def.type == FieldType::Memo) && codec.codePage == 874 && !(f.code() == Bytes && def.fileSubtype.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0)) storage = S::Text;
    else if (code == Bytes && (def.type == FieldType::Bytes || def.type == FieldType::Blob)) storage = S::Bytes;
    // The Text choice excludes WideText memos, whose bytes are UTF-16 and not code-page text.
    col.setStorage(storage);
    const qsizetype n = rows.size();
    for (qsizetype r = 0; r < n; ++r) {
        if (raw.isNull(r)) {
            // Only Variant storage takes the field's own null value; typed storages keep a null
            // mark.
            if (storage == S::Variant)
                col.append(def.nullValue());
            else
                col.appendNull();
            continue;
        }
        const QByteArrayView b = payload(f.type, f.size, raw.bytesAt(r));
        const char* d = b.data();
        switch (storage) {
        case S::Int32:
            col.appendInt32(f.size == 1 ? (code == Int ? qint8(d[0]) : quint8(d[0]))
                                        : f.size == 2 ? (code == Int ? le<qint16>(d) : le<quint16>(d)) : le<qint32>(d));
            break;
        case S::Int64:
            col.appendInt64(f.size == 4 ? qint64(code == Int ? le<qint32>(d) : le<quint32>(d)) : le<qint64>(d));
            break;
        case S::Double:
            col.appendDouble(le<double>(d));
            break;
        case S::Date:
            col.appendDate(kDayZero + le<qint32>(d));
            break;
        case S::Time:
            // As in decodeCell, a time of a full day or more becomes null.
            if (le<quint32>(d) < quint32(kMsecsPerDay))
                col.appendTime(int(le<quint32>(d)));
            else
                col.appendNull();
            break;
        case S::DateTime: {
            // A stamp too large or not finite becomes null rather than an invalid date.
            const QDateTime dt = timestampValue(le<double>(d));
            if (dt.isValid())
                col.appendDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
            else
                col.appendNull();
            break;
        }
        case S::Bool:
            // Bool goes through decodeCell so any nonzero byte of the 2- or 4-byte forms counts as
            // true.
            col.appendBool(decodeCell(f, raw.bytesAt(r), codec).toBool());
            break;
        case S::Text: {
            // ANSI text is cut at its NUL; memo bytes are kept whole.
            const QByteArrayView t = code == AnsiString ? untilNul(b) : b;
            col.appendRaw(t.data(), t.size());
            break;
        }
        case S::Bytes:
            col.appendRaw(d, b.size());
            break;
        default:
            col.append(decodeCell(f, raw.bytesAt(r), codec));
        }
    }
    col.squeeze();
}

// The file's rows as stored (every version), in our fields.
PacketRows allRows(const Packet& p, const Converted& c, const Codec& codec)
{
    // One row per stored row, so originals, deleted rows and new versions are all here until
    // recordsOf pairs them.
    PacketRows rows;
    rows.setColumnCount(int(c.fields.size()));
    for (int i = 0; i < c.fields.size(); ++i) decodeColumn(rows.mutableColumn(i), p, c.columns[i], c.fields[i], codec);
    for (qsizetype r = 0; r < p.rows.size(); ++r) rows.rowAppended();
    return rows;
}

QList<ClientDataSet::StoredRecord> recordsOf(const Packet& p, const Converted& c, const PacketRows& rows,
                                             const QString& source)
{
    QList<PacketFile::detail::VersionRow> versions;
    versions.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        PacketFile::detail::VersionRow v;
        v.state = p.rows.states[size_t(r)];
        v.values = rows.at(r);
        for (int i = 0; i < c.fields.size(); ++i) v.present.append(p.rows.mark(r, c.columns[i]) != NotChanged);
        versions.append(std::move(v));
    }
    const QList<qint64> log(c.changeLog.begin(), c.changeLog.end());
    return PacketFile::detail::recordsFromVersions(
        versions, log, !log.isEmpty(), int(c.fields.size()), [&](const QString& what) {
            throw DataError(QStringLiteral("%1: broken binary data packet: %2").arg(source, what));
        });
}

// The code page was already settled by parse, from LCID or the ANSI default.
Codec codecOf(const Packet& p) { return Codec{p.codePage}; }

}  // namespace

// ---- public

bool BinaryPacketFile::isBinaryPacket(QByteArrayView head) { return head.startsWith(QByteArrayView(kMagic, 4)); }

int BinaryPacketFile::codePageForLcid(int lcid)
{
    // Keyed on the low 10 bits of the LCID; only for 0x04 does the full LCID matter, where three
    // exact values give 950 and the rest 936. An unlisted value gives 0, which callers take as no
    // mapping.
    switch (lcid & 0x3FF) {
    case 0x1E:  // Thai
        return 874;
    case 0x11:
        return 932;
    case 0x04:
        return lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404 ? 950 : 936;
    case 0x12:
        return 949;
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x24:
        return 1250;
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x02:
        return 1251;
    case 0x08:
        return 1253;
    case 0x1F:
        return 1254;
    case 0x0D:
        return 1255;
    case 0x01:
        return 1256;
    case 0x25:
    case 0x26:
    case 0x27:
        return 1257;
    case 0x2A:
        return 1258;
    case 0x09:
    case 0x07:
    case 0x0C:
    case 0x0A:
    case 0x10:
    case 0x13:
    case 0x16:
    case 0x06:
    case 0x14:
    case 0x1D:
    case 0x0B:
    case 0x0F:
    case 0x03:
    case 0x2D:
    case 0x21:
    case 0x3E:
        return 1252;
    default:
        return 0;
    }
}

QVariant Param::decoded() const
{
    const QByteArrayView b(value);
    const int code = type & 0x3F;
    if (type & ArrayValue) {
        QVariantList out;
        if (b.size() < 4 || size == 0) return out;
        // The count is capped by the bytes present: a stored count of 10 with 12 bytes of 2-byte
        // elements yields (12 − 4) / 2 = 4 values.
        const quint32 count = std::min<quint32>(le<quint32>(b.data()), quint32((b.size() - 4) / size));
        for (quint32 i = 0; i < count; ++i) {
            const char* p = b.data() + 4 + qsizetype(i) * size;
            const bool sign = code == Int;
            qint64 v = 0;
            if (size == 1) v = sign ? qint8(p[0]) : quint8(p[0]);
            else if (size == 2) v = sign ? le<qint16>(p) : le<quint16>(p);
            else if (size == 4) v = sign ? qint64(le<qint32>(p)) : qint64(le<quint32>(p));
            else if (size == 8) v = le<qint64>(p);
            out.append(qlonglong(v));
        }
        return out;
    }
    Field f;
    f.type = type;
    f.size = size;
    if (code == AnsiString) return untilNul(payload(type, size, b)).toByteArray();
    if (code == Bool && !(type & Varying)) return decodeCell(f, b, Codec{}).toBool();
    const QVariant v = decodeCell(f, b, Codec{});
    if (v.metaType().id() == QMetaType::Int) return v.toInt();
    return v;
}

const Param* Field::param(const char* name) const
{
    for (const Param& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

const Param* Packet::param(const char* name) const
{
    for (const Param& p : top.params)
        if (p.name == name) return &p;
    return nullptr;
}

QVariant Packet::value(qsizetype row, int field) const
{
    const PacketColumn& c = rows.cells[size_t(field)];
    if (c.isNull(row)) return {};
    return decodeCell(top.fields[top.expanded[field]], c.bytesAt(row), codecOf(*this));
}

QList<int> Packet::changeLog() const
{
    QList<int> out;
    if (const Param* p = param("CHANGE_LOG"))
        for (const QVariant& v : p->decoded().toList()) out.append(v.toInt());
    return out;
}

Packet BinaryPacketFile::parse(QByteArrayView bytes, const QString& source)
{
    Reader r(bytes, source);
    if (bytes.isEmpty()) r.fail(QStringLiteral("the file is empty"));
    // The bytes named in the message are those isBinaryPacket compares with kMagic.
    if (!isBinaryPacket(bytes)) r.fail(QStringLiteral("it does not start with the binary packet's mark 96 19 E0 BD"), 0);
    r.need(24, QStringLiteral("the 24-byte header"));
    r.seek(4);
    Packet p;
    p.major = r.u16({});
    p.minor = r.u16({});
    // Versions above 3 are rejected; the minor version is not checked.
    if (p.major > 3) r.fail(QStringLiteral("version %1 is not known").arg(p.major), 4);
    const quint32 headerSize = r.u32({});
    const quint16 columns = r.u16({});
    const quint32 rowCount = r.u32({});
    p.properties = r.u32({});
    const quint16 dataOffset = r.u16({});
    // Bit 0x8000 marks an XML body and bit 1 a field list; both are checked before the descriptors
    // are read.
    if (p.properties & 0x8000) r.fail(QStringLiteral("its body is XML, not binary rows"), 18);
    if (!(p.properties & 1)) r.fail(QStringLiteral("it holds no field list"), 18);
    if (headerSize < 24 || headerSize > quint32(bytes.size()))
        r.fail(QStringLiteral("a header size of %1").arg(headerSize), 8);
    // Descriptors start at the header size, so a larger header skips any extra header bytes.
    r.seek(qsizetype(headerSize));
    r.level(p.top, columns, 0, QStringLiteral("the packet"));
    p.top.params = r.params(QStringLiteral("the dataset"));
    // The offset is only checked when bit 2 says it is present, matching how head writes it.
    if ((p.properties & 2) && dataOffset != r.pos())
        r.fail(QStringLiteral("the field list ends here, but the header puts the rows at byte %1").arg(dataOffset));
    expandLevels(r, p.top);
    // Zero marks no code page yet; an LCID that maps to none also falls back to the ANSI code
    // page.
    p.codePage = 0;
    if (const Param* lcid = p.param("LCID")) p.codePage = codePageForLcid(lcid->decoded().toInt());
    if (!p.codePage) p.codePage = PacketFile::ansiCodePage();
    r.rows(p.rows, p.top, rowCount, 0);
    if (r.left() > 0) r.fail(QStringLiteral("%1 bytes follow the last of %2 rows").arg(r.left()).arg(rowCount));
    return p;
}

QByteArray BinaryPacketFile::serialize(const Packet& packet)
{
    QByteArray out = head(packet, quint32(packet.rows.size()));
    putRows(out, packet.rows);
    return out;
}

DataPacket BinaryPacketFile::fromBinary(const QByteArray& bytes, const QString& source, PacketFile::ReadInfo* info)
{
    const Packet p = parse(bytes, source);
    if (info) info->form = PacketFile::Form::Binary;
    const Codec codec = codecOf(p);
    Converted c = convert(p, codec, info);
    DataPacket out;
    out.fields = c.fields;
    out.params = c.params;
    PacketRows rows = allRows(p, c, codec);
    const bool plain = c.changeLog.isEmpty() &&
                       std::all_of(p.rows.states.begin(), p.rows.states.end(), [](quint8 s) { return s == 0; });
    if (plain) {
        out.rows = std::move(rows);
        return out;
    }
    for (const auto& rec : recordsOf(p, c, rows, source))
        if (!rec.deleted) out.rows.append(rec.values);
    return out;
}

void BinaryPacketFile::loadDataSetBinary(ClientDataSet& ds, const QByteArray& bytes, const QString& source,
                                         PacketFile::ReadInfo* info)
{
    const Packet p = parse(bytes, source);
    if (info) info->form = PacketFile::Form::Binary;
    const Codec codec = codecOf(p);
    Converted c = convert(p, codec, info);
    const PacketRows rows = allRows(p, c, codec);
    ds.restoreRecords(c.fields, recordsOf(p, c, rows, source), c.params);
}

QByteArray BinaryPacketFile::toBinary(const DataPacket& packet)
{
    const Codec codec{codePageOf(packet.params)};
    RowWriter w(packet.fields, codec);
    const PacketRows& rows = packet.rows;
    const int nf = int(packet.fields.size());
    // measureTexts must run before level(), which reads the measured lengths to choose 1- or
    // 2-byte prefixes.
    measureTexts(
        w, packet.fields, {}, [&](int c) { return c < rows.columnCount() ? &rows.column(c) : nullptr; }, rows.size());
    Packet shape;
    shape.top = w.level(packet.params, {});
    // Major stays at the Packet default unless a type code calls for version 2.
    if (usesVersion2(shape.top)) shape.major = 2;
    QByteArray out = head(shape, quint32(rows.size()));
    // Two bits per field, four fields a byte: 5 fields need (5 + 3) / 4 = 2 bytes.
    const int k = (nf + 3) / 4;
    QList<int> prefixes;
    for (const Field& f : shape.top.fields) prefixes.append(prefixBytes(f.type, f.size));
    // A rough guess of 8 bytes per value, only to cut reallocations.
    out.reserve(out.size() + rows.size() * (1 + k + nf * 8));
    QByteArray blank(k, '\0');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        blank.fill('\0');
        for (int c = 0; c < nf; ++c)
            if (rows.isNull(r, c) || namesNoDay(rows.column(c), r))
                blank[c / 4] = char(quint8(blank[c / 4]) | (Null << (2 * (c % 4))));
        out.append(char(0));
        out.append(blank);
        for (int c = 0; c < nf; ++c)
            if (!rows.isNull(r, c) && !namesNoDay(rows.column(c), r)) w.value(out, c, prefixes[c], &rows.column(c), r, nullptr);
    }
    return out;
}

// Every record once, in its order, as it was loaded (an original, a deleted row) or as it is
// (unchanged, inserted); then the new versions of modified records in the order of the change
// log. A new version stores every field but the blobs that did not change, as the platform does.
QByteArray BinaryPacketFile::toBinary(const ClientDataSet& ds)
{
    using Status = ClientDataSet::RecordStatus;
    // Records come out in their stored order; the new versions of modified records are appended
    // after all of them in change log order.
    const QList<ClientDataSet::StoredRecord> records = ds.storedRecords();
    const FieldList& fields = ds.fields();
    const int nf = int(fields.size());
    // One output row: the values to write, its state byte, and for a new version the original it
    // was changed from.
    struct Out {
        const Row* values;
        int state;
        const Row* previous;  // a modified version's original
    };
    QList<Out> out;
    QList<int> byLog;
    for (int i = 0; i < records.size(); ++i) {
        const auto& rec = records[i];
        if (rec.deleted)
            out.append({&rec.original, kDeleted, nullptr});
        else if (rec.status == Status::Inserted)
            out.append({&rec.values, kInserted, nullptr});
        else if (rec.status == Status::Modified)
            out.append({&rec.original, kOriginal, nullptr});
        else
            out.append({&rec.values, 0, nullptr});
        // Only deleted and changed records enter the change log.
        if (rec.deleted || rec.status != Status::Unmodified) byLog.append(i);
    }
    // A stable sort keeps records with equal log positions in their stored order.
    std::stable_sort(byLog.begin(), byLog.end(),
                     [&](int a, int b) { return records[a].logPosition < records[b].logPosition; });
    QList<int> changeLog;
    for (int i : byLog) {
        const auto& rec = records[i];
        if (rec.deleted) {
            // Each entry is a triple: the row's 1-based number, the row of its original or 0, and
            // the state bit. E.g. record 3 modified with its new version as the 7th row is logged
            // as 7, 3, kModified.
            changeLog << i + 1 << 0 << kDeleted;
        } else if (rec.status == Status::Inserted) {
            changeLog << i + 1 << 0 << kInserted;
        } else {
            out.append({&rec.values, kModified, &rec.original});
            // The size after the append is the new version's 1-based row number.
            changeLog << int(out.size()) << i + 1 << kModified;
        }
    }
    // The code page comes from the dataset's LCID parameter, or the ANSI default when it has none.
    const Codec codec{codePageOf(ds.params())};
    RowWriter w(fields, codec);
    // Measures over every output row, new versions included, so each written text fits the chosen
    // prefix.
    measureTexts(
        w, fields, [&](qsizetype r, int c) { return out[r].values->value(c); }, {}, out.size());
    Packet shape;
    shape.top = w.level(ds.params(), changeLog);
    if (usesVersion2(shape.top)) shape.major = 2;
    QByteArray bytes = head(shape, quint32(out.size()));
    QList<int> prefixes;
    for (const Field& f : shape.top.fields) prefixes.append(prefixBytes(f.type, f.size));
    const int k = (nf + 3) / 4;
    QByteArray blank(k, '\0');
    for (const Out& o : out) {
        blank.fill('\0');
        // A blob in a new version that equals its original gets NotChanged and no bytes; otherwise
        // a null or a date naming no day gets Null, and every other value is stored.
        QList<int> marks(nf, Stored);
        for (int c = 0; c < nf; ++c) {
            const QVariant v = o.values->value(c);
            if (o.previous && isBlobType(fields[c].type) && sameValue(v, o.previous->value(c)))
                marks[c] = NotChanged;
            else if (v.isNull() || namesNoDay(v))
                marks[c] = Null;
            blank[c / 4] = char(quint8(blank[c / 4]) | (marks[c] << (2 * (c % 4))));
        }
        bytes.append(char(o.state));
        bytes.append(blank);
        for (int c = 0; c < nf; ++c)
            if (marks[c] == Stored) w.value(bytes, c, prefixes[c], nullptr, 0, o.values);
    }
    return bytes;
}

// Builds the whole file in memory, then writes it in one replace.
void BinaryPacketFile::save(const DataPacket& packet, const QString& path) { writeFile(path, toBinary(packet)); }

// Same as save, for a dataset with its change history.
void BinaryPacketFile::saveDataSet(const ClientDataSet& ds, const QString& path) { writeFile(path, toBinary(ds)); }
