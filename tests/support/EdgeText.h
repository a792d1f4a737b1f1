#pragma once
// Seeded random texts for comparing a hand-written byte path with a plain reference: lengths
// that straddle the sizes the code under test works in (0, 1, size - 1, size, size + 1 and
// many times the size, for each size given), made of the characters that need care: brackets,
// backslash, quotes, CR, LF, NUL, Thai with its marks, characters code page 874 lacks,
// surrogate pairs (whole, and halves alone).
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

namespace edgetext {

class Generator {
public:
    // `sizes`: the buffer and block sizes of the code under test.
    Generator(quint32 seed, std::initializer_list<qsizetype> sizes) : m_rng(seed)
    {
        m_lengths = {0, 1, 2, 3};
        for (qsizetype s : sizes)
            for (qsizetype l : {s - 1, s, s + 1, 2 * s - 1, 2 * s + 1, 5 * s + 3})
                if (l >= 0) m_lengths.push_back(l);
        std::sort(m_lengths.begin(), m_lengths.end());
        m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
    }

    std::mt19937& rng() { return m_rng; }
    int below(int n) { return int(m_rng() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // A length: one of the edges (mostly), or any length up to the largest edge.
    qsizetype length()
    {
        if (chance(75)) return m_lengths[size_t(below(int(m_lengths.size())))];
        return qsizetype(m_rng() % quint32(m_lengths.back() + 1));
    }
    const std::vector<qsizetype>& edges() const { return m_lengths; }

    // `units` UTF-16 units (a surrogate pair may be cut at the end: a half alone is an input
    // too). `mix`: Plain (ASCII letters only), Cp874 (characters code page 874 has) or Any.
    enum class Mix { Plain, Cp874, Any };
    QString text(qsizetype units, Mix mix = Mix::Any)
    {
        QString s;
        s.reserve(units);
        while (s.size() < units) {
            const int k = mix == Mix::Plain ? 0 : below(mix == Mix::Cp874 ? 6 : 9);
            switch (k) {
            case 0:
                s.append(QChar(u'a' + below(26)));
                break;
            case 1: {
                static const char16_t special[] = {u'(', u')', u'[', u']', u'{', u'}', u'<', u'>', u'\\', u'\'', u'"',
                                                   u'`', u'\r', u'\n', u'\0', u'\t', u',', u';', u' ', u'%', u'_'};
                s.append(QChar(special[below(int(std::size(special)))]));
                break;
            }
            case 2:
            case 3: {
                // Thai: consonants, vowels and the marks above and below (U+0E01..U+0E5B).
                s.append(QChar(char16_t(0x0E01 + below(0x5B))));
                break;
            }
            case 4:  // stacked marks on one consonant
                s.append(QChar(u'ป')).append(QChar(u'ู')).append(QChar(u'้'));
                break;
            case 5:  // Latin-1 bytes the code page has as other characters
                s.append(QChar(char16_t(0x20 + below(0x5F))));
                break;
            case 6: {  // characters code page 874 has no byte for
                static const char16_t beyond[] = {u'Ω', u'é', u'☃', u'中', 0x00A1, 0x2028, 0xFFFD, 0x0100};
                s.append(QChar(beyond[below(int(std::size(beyond)))]));
                break;
            }
            case 7:  // a surrogate pair
                s.append(QChar(char16_t(0xD83D))).append(QChar(char16_t(0xDE00 + below(0x50))));
                break;
            default:  // a lone surrogate half
                s.append(QChar(char16_t(chance(50) ? 0xD800 + below(0x400) : 0xDC00 + below(0x400))));
                break;
            }
        }
        s.truncate(units);
        return s;
    }

    // `n` bytes of any value, with the ones that need escaping often.
    QByteArray bytes(qsizetype n)
    {
        QByteArray b(n, Qt::Uninitialized);
        static const char special[] = {'\'', '"', '\\', '\0', '\r', '\n', '\x1a', '(', ')', ','};
        for (qsizetype i = 0; i < n; ++i)
            b[i] = chance(30) ? special[below(int(sizeof special))] : char(m_rng() & 0xFF);
        return b;
    }

private:
    std::mt19937 m_rng;
    std::vector<qsizetype> m_lengths;
};

}  // namespace edgetext
