#include "platform/text/Cp874.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    // Reverse map for U+0080..U+00FF and U+0E00..U+0E7F and the few punctuation marks.
    std::array<short, 256> fromLatin{};
    std::array<short, 128> fromThai{};

    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            char16_t u;
            if (b < 0x80)
                u = char16_t(b);
            else if (b < 0xA0)
                u = char16_t(b);  // C1 range, replaced below for the defined extras
            else if (b == 0xA0)
                u = 0x00A0;
            else
                u = char16_t(0x0E00 + (b - 0xA0));  // 0xA1 -> U+0E01 ... 0xFF -> U+0E5F
            toUnicode[b] = u;
        }
        toUnicode[0x80] = 0x20AC;
        toUnicode[0x85] = 0x2026;
        const char16_t quotes[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
        for (int i = 0; i < 7; ++i) toUnicode[0x91 + i] = quotes[i];

        fromLatin.fill(-1);
        fromThai.fill(-1);
        for (int b = 0; b < 256; ++b) {
            const char16_t u = toUnicode[b];
            if (u < 0x100)
                fromLatin[u] = short(b);
            else if (u >= 0x0E00 && u < 0x0E80)
                fromThai[u - 0x0E00] = short(b);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

char16_t Cp874::charFor(unsigned char byte) { return tables().toUnicode[byte]; }

int Cp874::byteFor(char16_t ch)
{
    const Tables& t = tables();
    if (ch < 0x100) return t.fromLatin[ch];
    if (ch >= 0x0E00 && ch < 0x0E80) return t.fromThai[ch - 0x0E00];
    switch (ch) {
    case 0x20AC:
        return 0x80;
    case 0x2026:
        return 0x85;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    default:
        return -1;
    }
}

QString Cp874::decode(QByteArrayView bytes)
{
    const Tables& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) dst[i] = t.toUnicode[src[i]];
    return out;
}

QByteArray Cp874::encode(QStringView text, qsizetype* unmapped)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // Written through a pointer: every statement sent passes here whole.
    char* o = out.data();
    qsizetype bad = 0, j = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
#ifdef __SSE2__
        // Eight characters at a time while each is ASCII or a Thai letter, digit or mark
        // (U+0E01..U+0E5F, bytes 0xA1..0xFF in order): the usual statement and its values.
        if (n - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.utf16() + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
            // v - 0x0E01 is at most 0x5E (unsigned) for the Thai block alone.
            const __m128i fromThai = _mm_sub_epi16(v, _mm_set1_epi16(0x0E01));
            const __m128i thai = _mm_cmpeq_epi16(_mm_subs_epu16(fromThai, _mm_set1_epi16(0x5E)), _mm_setzero_si128());
            if (_mm_movemask_epi8(_mm_or_si128(ascii, thai)) == 0xFFFF) {
                // Thai: 0x0E01 + k becomes 0xA1 + k; ASCII stays.
                const __m128i bytes = _mm_or_si128(_mm_and_si128(ascii, v),
                                                   _mm_and_si128(thai, _mm_add_epi16(fromThai, _mm_set1_epi16(0xA1))));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(bytes, bytes));
                j += 8;
                i += 7;
                continue;
            }
        }
#endif
        const char16_t ch = text[i].unicode();
        int b = ch < 0x80 ? int(ch) : byteFor(ch);
        if (b < 0) {
            // A surrogate pair is one character: one "?" for both halves.
            if (QChar::isHighSurrogate(ch) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
            b = '?';
            ++bad;
        }
        o[j++] = char(b);
    }
    out.truncate(j);
    if (unmapped) *unmapped = bad;
    return out;
}
