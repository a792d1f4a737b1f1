// The dBase table writes its records and memos into buffers of their own sizes (a field's
// width, a memo's blocks of 512 bytes, the end mark of a dBase III memo). Random tables
// against the plain reference: the values as they were set, each cut and trimmed the way its
// field keeps it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/office/DbfTable.h"
#include "platform/text/Cp874.h"
#include "tests/support/EdgeText.h"

namespace {

// What a character field gives back of a text set into it: its code page 874 bytes cut to
// the width, without the blanks and NULs that pad it.
QString characterValue(const QString& text, int width)
{
    QByteArray b = Cp874::encode(text).left(width);
    while (!b.isEmpty() && (b.back() == ' ' || b.back() == '\0')) b.chop(1);
    return Cp874::decode(b);
}

TEST(DbfEdges, RandomRecordsAndMemosAroundTheirWidthsAndBlocksReadBackAsSet)
{
    edgetext::Generator g(512, {254, 512});
    QTemporaryDir dir;
    int values = 0;
    for (int round = 0; round < 24; ++round) {
        const bool dBase4 = round % 2;
        const int width = round % 3 == 0 ? 254 : round % 3 == 1 ? 1 : 1 + g.below(254);
        const QList<DbfField> fields = {{"TEXT", 'C', width, 0}, {"NOTE", 'M', 10, 0}, {"AMOUNT", 'N', 12, 2}};
        const QString path = dir.filePath(QStringLiteral("t%1.dbf").arg(round));
        DbfTable::create(path, fields, dBase4 ? DbfTable::Version::DBase4 : DbfTable::Version::DBase3);
        struct Want {
            QString text, note;
            double amount;
        };
        QList<Want> want;
        {
            DbfTable t;
            t.open(path);
            const int records = 1 + g.below(20);
            for (int r = 0; r < records; ++r) {
                // Texts of any character around the field's width; memos around the block
                // (the dBase III end mark cannot stand inside a memo's text).
                const QString text = g.text(g.chance(50) ? width - 1 + g.below(3) : g.length(),
                                            edgetext::Generator::Mix::Any);
                QString note = g.text(g.chance(50) ? 510 + g.below(5) : g.length(), edgetext::Generator::Mix::Any);
                note.replace(QChar(0x1A), u' ');
                const double amount = double(g.below(2000000) - 1000000) / 100;
                t.append();
                t.setValue("TEXT", text);
                t.setValue("NOTE", note);
                t.setValue("AMOUNT", amount);
                t.post();
                want.append({characterValue(text, width), Cp874::decode(Cp874::encode(note)), amount});
            }
        }
        DbfTable t;
        t.open(path, true);
        ASSERT_EQ(t.recordCount(), want.size());
        int r = 0;
        for (t.first(); !t.eof(); t.next(), ++r, values += 3) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", record " << r << ", width " << width);
            ASSERT_EQ(t.value("TEXT").toString(), want[r].text);
            // An empty memo is a NULL one.
            ASSERT_EQ(t.value("NOTE").toString(), want[r].note);
            ASSERT_DOUBLE_EQ(t.value("AMOUNT").toDouble(), want[r].amount);
        }
    }
    EXPECT_GT(values, 300);
}

}  // namespace
