#include <gtest/gtest.h>
#include <iconv.h>

#include <QRandomGenerator>
#include <iterator>

#include "platform/text/Cp874.h"

namespace {
// glibc's answer for one byte, or an empty string when it calls the byte undefined.
QString iconvDecode(unsigned char b)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP874");
    char in[1] = {char(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out), (sizeof out - ol) / 2);
}
}  // namespace

TEST(Cp874, EveryByteAgreesWithIconvAndRoundTrips)
{
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString mine = Cp874::decode(one);
        ASSERT_EQ(mine.size(), 1) << b;
        const QString ref = iconvDecode(static_cast<unsigned char>(b));
        if (ref.isEmpty())
            ++undefined;  // our reversible mapping for undefined bytes
        else
            EXPECT_EQ(mine, ref) << "byte " << b;
        qsizetype bad = -1;
        EXPECT_EQ(Cp874::encode(mine, &bad), one) << "byte " << b;
        EXPECT_EQ(bad, 0);
    }
    EXPECT_EQ(undefined, 31);  // the bytes above 0x7F that the code page leaves undefined
}

// Long texts are encoded a run of ASCII at a time: every character must come out as it does
// alone, wherever in the text it stands.
TEST(Cp874, LongTextsEncodeAsTheirCharactersDoAlone)
{
    const QString marks = QString::fromUtf8("กู€日") + QChar(0xD83D) + QChar(0xDE00);
    for (int shift = 0; shift < 20; ++shift)
        for (const QString& mark : {marks.mid(0, 1), marks.mid(1, 1), marks.mid(2, 1), marks.mid(3, 1), marks.mid(4, 2)}) {
            const QString text = QString(shift, u'a') + mark + QStringLiteral("select x from t where y=") + mark;
            QByteArray expected;
            qsizetype expectedBad = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qsizetype pair = QChar::isHighSurrogate(text[i].unicode()) ? 2 : 1;
                qsizetype bad = 0;
                expected += Cp874::encode(text.mid(i, pair), &bad);
                expectedBad += bad;
                i += pair - 1;
            }
            qsizetype bad = -1;
            EXPECT_EQ(Cp874::encode(text, &bad), expected) << shift;
            EXPECT_EQ(bad, expectedBad) << shift;
        }
}

// Thai and ASCII go eight characters at a time, anything else one by one: random texts of
// every length around those steps, with the characters at the Thai block's edges and just
// outside both ranges, against each character encoded alone.
TEST(Cp874, MixedTextsOfEveryLengthEncodeAsTheirCharactersDoAlone)
{
    const char16_t pool[] = {u'a', u'Z', u'\'', 0, 0x7F, 0x80, 0xA0, 0xFF, 0x0E00, 0x0E01, 0x0E2B, 0x0E5F,
                             0x0E60, 0x0E7F, 0x0DFF, 0x1E01, 0x8E01, 0xFE01, 0x20AC, 0x2014, 0xD83D, 0xDE00};
    QRandomGenerator rng(874);
    for (int length = 0; length <= 41; ++length)
        for (int round = 0; round < 200; ++round) {
            QString text;
            for (int i = 0; i < length; ++i) {
                const quint32 kind = rng.bounded(10);
                // Mostly runs that take the eight-at-a-time path, now and then a character that leaves it.
                text += kind < 4   ? QChar(char16_t(0x0E01 + rng.bounded(0x5F)))
                        : kind < 8 ? QChar(char16_t(rng.bounded(0x80)))
                                   : QChar(pool[rng.bounded(int(std::size(pool)))]);
            }
            QByteArray expected;
            qsizetype expectedBad = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const qsizetype pair =
                    QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                                                      : 1;
                qsizetype bad = 0;
                expected += Cp874::encode(QStringView(text).mid(i, pair), &bad);
                expectedBad += bad;
                i += pair - 1;
            }
            qsizetype bad = -1;
            ASSERT_EQ(Cp874::encode(text, &bad), expected) << length << " " << round;
            ASSERT_EQ(bad, expectedBad) << length << " " << round;
        }
}

TEST(Cp874, UnmappedCharactersBecomeQuestionMarksAndAreCounted)
{
    qsizetype bad = 0;
    const QString text = QString::fromUtf8("ก€日本") + QChar(0xD83D) + QChar(0xDE00) + "x";
    EXPECT_EQ(Cp874::encode(text, &bad), QByteArray("\xA1\x80??"
                                                    "?x"));
    EXPECT_EQ(bad, 3);
    EXPECT_EQ(Cp874::decode(QByteArray("\xBC\xD9\xE9\xBB\xE8\xC7\xC2")), QString::fromUtf8("ผู้ป่วย"));
}
