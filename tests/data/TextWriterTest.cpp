// The statement writer writes through a pointer into room it makes in steps: texts of
// every size around its first room and each step after it, against the same pieces joined
// by QString.
#include "platform/data/TextWriter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <limits>

namespace {

TEST(TextWriter, PiecesAroundEveryRoomItMakesComeOutAsJoined)
{
    QRandomGenerator rng(2047);
    const qint64 numbers[] = {0, 7, -7, 1234567890123LL, std::numeric_limits<qint64>::min(),
                              std::numeric_limits<qint64>::max()};
    int cases = 0;
    for (const qsizetype expected : {qsizetype(0), qsizetype(1), qsizetype(15), qsizetype(16), qsizetype(17),
                                     qsizetype(64)}) {
        // Totals one short of, at, one past and far past the first room (16 at least) and
        // its doublings.
        const qsizetype first = qMax<qsizetype>(expected, 16);
        for (const qsizetype total : {first - 1, first, first + 1, 2 * first - 1, 2 * first, 2 * first + 1,
                                      4 * first + 1, 100 * first}) {
            for (int round = 0; round < 20; ++round) {
                QString out = QStringLiteral("stale text the writer replaces");
                QString reference;
                TextWriter w(out, expected);
                while (reference.size() < total) {
                    const qsizetype left = total - reference.size();
                    const quint32 kind = rng.bounded(4);
                    if (kind == 0 && left >= 20) {
                        const qint64 n = numbers[rng.bounded(int(std::size(numbers)))];
                        w.number(n);
                        reference += QString::number(n);
                    } else if (kind == 1) {
                        const char16_t c = char16_t(0x0E01 + rng.bounded(0x5A));
                        w.put(c);
                        reference += QChar(c);
                    } else if (kind == 2) {
                        // Written straight into room asked for, as escaping does.
                        const qsizetype n = qMin<qsizetype>(left, 1 + rng.bounded(40));
                        char16_t* at = w.room(2 * n);
                        for (qsizetype i = 0; i < n; ++i) {
                            at[i] = char16_t(u'a' + i % 26);
                            reference += QChar(char16_t(u'a' + i % 26));
                        }
                        w.wrote(at + n);
                    } else {
                        const QString piece(qMin<qsizetype>(left, 1 + rng.bounded(70)), QChar(u'x' + round % 3));
                        w.put(piece);
                        reference += piece;
                    }
                }
                w.done();
                ASSERT_EQ(out, reference) << expected << " " << total << " " << round;
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 6 * 8 * 20);
    // Nothing written: an empty string.
    QString empty = QStringLiteral("old");
    TextWriter(empty, 100).done();
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
