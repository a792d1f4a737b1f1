// A packet column's texts and bytes live in one arena per column, read back through offsets
// (bytesAt, wideAt); a value that fits no plain array turns the column into QVariants. Both
// against the plain reference: the values as QVariants, one per row. And the binary packet
// file, whose texts carry a length of one, two or four bytes, against the packet it was
// written from.
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"
#include "platform/text/Cp874.h"
#include "tests/support/EdgeText.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QtEndian>

namespace {

using Storage = PacketColumn::Storage;

void expectColumnIs(const PacketColumn& col, const std::vector<QVariant>& want, const char* what)
{
    ASSERT_EQ(col.size(), qsizetype(want.size())) << what;
    for (size_t r = 0; r < want.size(); ++r) {
        const QVariant v = col.value(qsizetype(r));
        ASSERT_EQ(v.isNull(), want[r].isNull()) << what << " row " << r;
        ASSERT_TRUE(v == want[r]) << what << " row " << r << ": " << v.toString().size() << " units, want "
                                  << want[r].toString().size();
        ASSERT_EQ(col.isNull(qsizetype(r)), want[r].isNull()) << what << " row " << r;
        if (want[r].metaType() == QMetaType::fromType<QString>())
            ASSERT_EQ(col.text(qsizetype(r)), want[r].toString()) << what << " row " << r;
        if (!want[r].isNull() && col.storage() == Storage::Text)
            ASSERT_EQ(col.bytesAt(qsizetype(r)).toByteArray(), Cp874::encode(want[r].toString())) << what << " row " << r;
        if (!want[r].isNull() && col.storage() == Storage::Bytes)
            ASSERT_EQ(col.bytesAt(qsizetype(r)).toByteArray(), want[r].toByteArray()) << what << " row " << r;
    }
}

// Columns of random cells, made the ways drivers and edits make them: code page 874 bytes
// as the server sends them, texts with any characters (the column widens to UTF-16 at the
// first one the code page lacks), bytes, NULLs; row counts around the 64 rows of a null
// word. Each read back cell by cell, and copied cell by cell into another column.
TEST(PacketEdges, RandomTextAndByteColumnsReadBackAsTheirValues)
{
    edgetext::Generator g(20261216, {16, 64});
    int cells = 0;
    for (int round = 0; round < 400; ++round) {
        const int kind = round % 4;  // 0 bytes from the server, 1 texts, 2 raw bytes, 3 texts from code page 874 only
        PacketColumn col;
        if (kind == 0) col.setStorage(Storage::Text);
        if (kind == 2) col.setStorage(Storage::Bytes);
        const qsizetype rows = g.edges()[size_t(g.below(int(g.edges().size())))] + (round % 7 == 0 ? 64 : 0);
        std::vector<QVariant> want;
        for (qsizetype r = 0; r < rows; ++r, ++cells) {
            const bool null = g.chance(20);
            const qsizetype n = g.chance(90) ? g.length() % 70 : g.length();
            switch (kind) {
            case 0: {
                const QString t = g.text(n, edgetext::Generator::Mix::Cp874);
                if (null) {
                    col.appendNull();
                    want.emplace_back(QMetaType::fromType<QString>());
                } else {
                    const QByteArray b = Cp874::encode(t);
                    col.appendRaw(b.constData(), b.size());
                    want.emplace_back(Cp874::decode(b));
                }
                break;
            }
            case 1:
            case 3: {
                const QVariant v = null ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(g.text(n, kind == 1 && g.chance(10) ? edgetext::Generator::Mix::Any
                                                                                      : edgetext::Generator::Mix::Cp874));
                col.append(v);
                want.push_back(v);
                break;
            }
            case 2: {
                const QByteArray b = g.bytes(n);
                if (null) {
                    col.appendNull();
                    want.emplace_back(QMetaType::fromType<QByteArray>());
                } else {
                    col.appendRaw(b.constData(), b.size());
                    want.emplace_back(b);
                }
                break;
            }
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", kind " << kind << ", " << rows << " rows");
        expectColumnIs(col, want, "column");
        PacketColumn copy;
        for (qsizetype r = 0; r < col.size(); ++r) copy.appendFrom(col, r);
        expectColumnIs(copy, want, "copy");
        col.squeeze();
        expectColumnIs(col, want, "squeezed");
    }
    EXPECT_GT(cells, 5000);
}

// A value beyond the plain arrays (a day past the 32-bit range, bytes after the column
// already holds QVariants) turns the column into QVariants; every cell appended after it,
// through any typed append, is one more QVariant in its own row.
TEST(PacketEdges, CellsAfterOneBeyondThePlainArraysStayInTheirRows)
{
    PacketColumn dates;
    dates.setStorage(Storage::Date);
    const qint64 far = qint64(std::numeric_limits<qint32>::max()) + 10;
    dates.appendDate(2460000);
    dates.appendDate(far);
    dates.appendDate(2460001);
    dates.appendNull();
    dates.appendDate(2460002);
    expectColumnIs(dates,
                   {QDate::fromJulianDay(2460000), QDate::fromJulianDay(far), QDate::fromJulianDay(2460001),
                    QVariant(QMetaType::fromType<QDate>()), QDate::fromJulianDay(2460002)},
                   "dates");

    PacketColumn stamps;
    stamps.setStorage(Storage::DateTime);
    stamps.appendDateTime(200000000000LL, 0);
    stamps.appendDateTime(2460000, 1000);
    stamps.appendNull();
    expectColumnIs(stamps,
                   {QDateTime(QDate::fromJulianDay(200000000000LL), QTime(0, 0)),
                    QDateTime(QDate::fromJulianDay(2460000), QTime(0, 0, 1)), QVariant(QMetaType::fromType<QDateTime>())},
                   "date-times");

    for (Storage s : {Storage::Text, Storage::Bytes}) {
        PacketColumn col;
        col.setStorage(s);
        col.appendRaw("\xA1", 1);
        col.append(QVariant(7));  // another type: the column holds QVariants from here
        col.appendRaw("\xA2\0z", 3);
        col.appendNull();
        const bool text = s == Storage::Text;
        expectColumnIs(col,
                       {text ? QVariant(QStringLiteral("ก")) : QVariant(QByteArray("\xA1")), QVariant(7),
                        text ? QVariant(QString(QStringLiteral("ข") + QChar(0) + QChar(u'z'))) : QVariant(QByteArray("\xA2\0z", 3)),
                        text ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<QByteArray>())},
                       text ? "texts" : "bytes");
    }
}

// The same through a binary packet file: a date field whose first value is a day no 32-bit
// number holds, the rows after it read back as written.
TEST(PacketEdges, AFileDateBeyondTheRangeLeavesTheRowsAfterItWhole)
{
    DataPacket p;
    FieldDef id, day;
    id.name = "id";
    id.type = FieldType::Integer;
    day.name = "day";
    day.type = FieldType::Date;
    p.fields << id << day;
    const QDate first(2020, 1, 2);
    for (int i = 0; i < 70; ++i) p.rows.append({i, first.addDays(i)});
    QByteArray file = BinaryPacketFile::toBinary(p);
    // The file counts days from 1 January of the year 1; the first row's day made the largest.
    char key[4];
    qToLittleEndian<qint32>(qint32(first.toJulianDay() - 1721425), key);
    const qsizetype at = file.indexOf(QByteArrayView(key, 4));
    ASSERT_GE(at, 0);
    qToLittleEndian<qint32>(std::numeric_limits<qint32>::max(), file.data() + at);
    const DataPacket back = BinaryPacketFile::fromBinary(file, "far.cds");
    ASSERT_EQ(back.rowCount(), 70);
    EXPECT_EQ(back.value(0, 1).toDate(), QDate::fromJulianDay(qint64(std::numeric_limits<qint32>::max()) + 1721425));
    for (int i = 1; i < 70; ++i) {
        EXPECT_EQ(back.value(i, 0).toInt(), i);
        EXPECT_EQ(back.value(i, 1).toDate(), first.addDays(i)) << i;
    }
}

// Random packets of text, memo and byte fields whose values straddle the 255 and 65 535
// bytes a one- and a two-byte length can say, Thai and other characters among them, written
// as binary files and read back: the rows come back as they were, or the writer refuses the
// packet (a DataError) where a value is longer than its field's form holds or a text of a
// code page 874 field has a character the code page lacks.
TEST(PacketEdges, BinaryFilesOfTextsAroundTheirLengthPrefixesReadBackAsWritten)
{
    edgetext::Generator g(65535, {255, 256});
    int written = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        DataPacket p;
        const int columns = 1 + g.below(4);
        for (int c = 0; c < columns; ++c) {
            FieldDef f;
            f.name = QStringLiteral("f%1").arg(c);
            const int kind = g.below(5);
            f.type = kind < 2 ? FieldType::String : kind == 2 ? FieldType::Memo : kind == 3 ? FieldType::Bytes : FieldType::Blob;
            if (kind == 1) f.fileType = QStringLiteral("string.uni");
            if (f.type == FieldType::String) f.size = g.chance(50) ? 254 : g.chance(50) ? 255 : 1 + g.below(400);
            p.fields << f;
        }
        bool mayRefuse = false;
        const int rows = g.below(40);
        for (int r = 0; r < rows; ++r) {
            Row row;
            for (const FieldDef& f : p.fields) {
                if (g.chance(10)) {
                    row << f.nullValue();
                    continue;
                }
                // Now and then a value around the two-byte limit.
                const qsizetype n = g.chance(3) ? 65534 + g.below(4) : g.length();
                const bool wide = !f.fileType.isEmpty();
                if (f.type == FieldType::Bytes || f.type == FieldType::Blob) {
                    row << g.bytes(n);
                    mayRefuse = mayRefuse || (f.type == FieldType::Bytes && n > 65535);
                } else {
                    // A file's texts are whole UTF-16 (a surrogate half alone is no character), and
                    // a code page text ends at its NUL.
                    QString t = QString::fromUtf8(
                        g.text(n, g.chance(90) ? edgetext::Generator::Mix::Cp874 : edgetext::Generator::Mix::Any).toUtf8());
                    if (f.type == FieldType::String && !wide) t.replace(QChar(0), u' ');
                    row << t;
                    qsizetype unmapped = 0;
                    Cp874::encode(t, &unmapped);
                    mayRefuse = mayRefuse || (!wide && unmapped > 0) ||
                                (f.type == FieldType::String && (wide ? 2 * n : n + 1) > 65535);
                }
            }
            p.rows << row;
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        QByteArray file;
        try {
            file = BinaryPacketFile::toBinary(p);
        } catch (const DataError& e) {
            ASSERT_TRUE(mayRefuse) << e.message().toStdString();
            ++refused;
            continue;
        }
        ++written;
        const DataPacket back = BinaryPacketFile::fromBinary(file, "edges.cds");
        ASSERT_EQ(back.rowCount(), rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QVariant want = p.value(r, c), got = back.value(r, c);
                ASSERT_EQ(got.isNull(), want.isNull()) << "row " << r << ", field " << c;
                if (p.fields[c].type == FieldType::Bytes || p.fields[c].type == FieldType::Blob)
                    ASSERT_EQ(got.toByteArray(), want.toByteArray()) << "row " << r << ", field " << c;
                else
                    ASSERT_EQ(got.toString(), want.toString()) << "row " << r << ", field " << c;
            }
    }
    EXPECT_GT(written, 50);
    EXPECT_GT(refused, 0);
}

}  // namespace
