// The bytes the PDF writer puts into a page by hand (the text span, the pieces put between
// Qt's own bytes, the clip's numbers), against plain QByteArray code, at every size around
// the buffers they are written into.
#include "platform/report/TextLayerPdfWriter.h"
#include "tests/support/EdgeText.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace report::pdftext;

namespace {

// The span as plain code: UTF-16BE, then the bytes a literal string escapes.
QByteArray referenceSpan(const QString& text)
{
    QByteArray be;
    for (QChar c : text) be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    be.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)").replace('\r', "\\r").replace('\n', "\\n");
    return QByteArray("/Span <</ActualText (\xFE\xFF") + be + QByteArray(")>> BDC\n");
}

// Random texts whose spans fall around the 512 bytes the writer keeps on the stack (a
// character takes two to four bytes), and far past them, written into room of every size
// around their own: the exact room takes the span, one byte less takes nothing, and no byte
// outside the span is touched.
TEST(PdfTextLayerBytes, TheSpanIsThePlainEscapedTextInExactlyItsRoom)
{
    edgetext::Generator g(1200, {119, 120, 121, 128, 240, 256, 512});
    int texts = 0;
    for (int round = 0; round < 4000; ++round, ++texts) {
        const QString text = g.text(g.length(), edgetext::Generator::Mix::Any);
        const QByteArray want = referenceSpan(text);
        const qsizetype length = actualTextLength(text.constData(), int(text.size()));
        ASSERT_EQ(length, want.size()) << "round " << round;
        for (qsizetype room : {length - 1, length, length + 1, qsizetype(512), 4 * length + 64}) {
            if (room < 0) continue;
            // Guard bytes on both sides of the room.
            QByteArray buffer(room + 32, '\x5A');
            const qsizetype n = actualTextStart(text.constData(), int(text.size()), buffer.data() + 16, room);
            if (room < length) {
                ASSERT_EQ(n, -1) << "round " << round << ", room " << room;
                ASSERT_EQ(buffer, QByteArray(room + 32, '\x5A')) << "round " << round;
                continue;
            }
            ASSERT_EQ(n, length) << "round " << round << ", room " << room;
            ASSERT_EQ(buffer.mid(16, n), want) << "round " << round;
            ASSERT_EQ(buffer.left(16), QByteArray(16, '\x5A'));
            ASSERT_EQ(buffer.mid(16 + n), QByteArray(room - n + 16, '\x5A')) << "round " << round;
        }
    }
    EXPECT_EQ(texts, 4000);
    // Nothing at all, and a text of only the bytes that are escaped (each four bytes).
    EXPECT_EQ(actualTextLength(nullptr, 0), referenceSpan(QString()).size());
    const QString worst(200, QChar(u'\u285C'));  // "(" and "\" as its two bytes
    EXPECT_EQ(actualTextLength(worst.constData(), int(worst.size())), referenceSpan(worst).size());
    EXPECT_EQ(referenceSpan(worst).size(), 23 + 8 + 4 * 200);
}

// Pieces put into bytes at their places (in order, some at the same place, at the very start
// and end, empty ones), against QByteArray::insert from the last place to the first; bytes and
// pieces of sizes around the pieces' counts and the writer's buffers. Pieces out of order,
// past the end or of a negative size change nothing.
TEST(PdfTextLayerBytes, PiecesGoInAsInsertPutsThem)
{
    edgetext::Generator g(2024, {16, 512, 4096});
    for (int round = 0; round < 3000; ++round) {
        const QByteArray original = g.bytes(g.length());
        const int count = g.below(round % 10 == 0 ? 40 : 5);
        std::vector<qsizetype> places;
        for (int i = 0; i < count; ++i) {
            const int k = g.below(4);
            places.push_back(k == 0 ? 0 : k == 1 ? original.size() : qsizetype(g.rng()() % quint32(original.size() + 1)));
        }
        std::sort(places.begin(), places.end());
        std::vector<QByteArray> bytes;
        std::vector<Piece> pieces;
        for (int i = 0; i < count; ++i) bytes.push_back(g.bytes(g.chance(20) ? 0 : g.length() % 600));
        for (int i = 0; i < count; ++i) pieces.push_back({places[size_t(i)], bytes[size_t(i)].constData(), bytes[size_t(i)].size()});
        QByteArray want = original;
        for (int i = count - 1; i >= 0; --i) want.insert(places[size_t(i)], bytes[size_t(i)]);
        QByteArray data = original;
        ASSERT_TRUE(insertPieces(data, pieces.data(), count)) << "round " << round;
        ASSERT_EQ(data, want) << "round " << round << ", " << count << " pieces into " << original.size() << " bytes";

        if (count == 0) continue;
        // The faults of a caller: refused whole.
        std::vector<Piece> bad = pieces;
        const int which = g.below(count);
        switch (round % 3) {
        case 0:
            bad[size_t(which)].size = -1 - g.below(1000);
            break;
        case 1:
            bad[size_t(which)].at = original.size() + 1 + g.below(1000);
            break;
        default:
            if (count < 2 || bad[0].at == bad[size_t(count - 1)].at) continue;
            std::swap(bad[0], bad[size_t(count - 1)]);
        }
        QByteArray untouched = original;
        EXPECT_FALSE(insertPieces(untouched, bad.data(), count)) << "round " << round;
        EXPECT_EQ(untouched, original) << "round " << round;
    }
}

// A clip's numbers: three decimals of the rounded thousandths, as plain QByteArray code
// writes them, never more than kFixedMax bytes whatever the value.
TEST(PdfTextLayerBytes, NumbersHaveThreeDecimalsAndTheirBound)
{
    const auto reference = [](double v) {
        if (!std::isfinite(v)) v = 0;
        const qint64 m = qRound64(qBound(-1e12, v, 1e12) * 1000);
        const quint64 a = m < 0 ? quint64(-m) : quint64(m);
        return QByteArray(m < 0 ? "-" : "") + QByteArray::number(a / 1000) + '.' +
               QByteArray::number(a % 1000).rightJustified(3, '0');
    };
    edgetext::Generator g(7, {});
    std::vector<double> values = {0,     -0.0,   0.0004, -0.0004, 0.0005, -0.0005, 1,      -1,    999.9995, 1e12,
                                  -1e12, 1e12 + 1, -1e12 - 1, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(), 123456.789};
    for (int i = 0; i < 5000; ++i) {
        const double scale = std::pow(10.0, g.below(16) - 3);
        values.push_back((double(g.rng()()) / 4294967296.0 - 0.5) * 2 * scale);
    }
    for (double v : values) {
        char out[kFixedMax + 16];
        std::fill(std::begin(out), std::end(out), '\x5A');
        const char* end = putFixed(out, v);
        ASSERT_LE(end - out, kFixedMax) << v;
        ASSERT_EQ(QByteArray(out, end - out), reference(v)) << v;
        for (const char* p = end; p < std::end(out); ++p) ASSERT_EQ(*p, '\x5A') << v;
    }
    char out[kFixedMax];
    EXPECT_EQ(QByteArray(out, putFixed(out, -1e300) - out), "-1000000000000.000");
}

}  // namespace
