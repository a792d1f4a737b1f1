/*
 * Tests PacketFile's XML form and file loading. A packet with every field type, awkward text and
 * typed NULLs must come back unchanged from toXml and fromXml. Files that are not data packets
 * must fail with a DataError that names the file and the problem. A dataset's change log must
 * survive saveDataSet and loadDataSet and then apply through Resolver to the database. sample()
 * supplies the round-trip packet, and the change-log test uses the DataDbTest fixture's db and
 * conn.
 */
#include "platform/data/PacketFile.h"
#include "platform/data/Resolver.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds a two-row packet. Row 0 fills every column with a value chosen to stress escaping,
// precision or range. Row 1 is typed NULLs apart from the id, an empty string and a memo with
// control characters.
DataPacket sample()
{
    DataPacket p;
    // Appends a field and returns its index, so later lines can set extra attributes through a
    // fixed index or p.fields.last().
    auto add = [&](const char* name, FieldType t, int size = 0) {
        FieldDef f;
        f.name = QString::fromUtf8(name);
        f.type = t;
        f.size = size;
        p.fields.append(f);
        return int(p.fields.size()) - 1;
    };
    add("id", FieldType::Integer);
    p.fields[0].key = true;
    p.fields[0].required = true;
    p.fields[0].originTable = "t";
    p.fields[0].originColumn = "id";
    add("ชื่อ", FieldType::String, 40);
    add("count(*)", FieldType::LargeInt);
    add("note", FieldType::Memo);
    add("pic", FieldType::Blob);
    add("raw", FieldType::Bytes, 4);
    add("amount", FieldType::Decimal);
    p.fields.last().precision = 12;
    p.fields.last().scale = 2;
    add("ratio", FieldType::Float, 8);
    add("ok", FieldType::Boolean);
    add("born", FieldType::Date);
    add("at", FieldType::Time);
    add("seen", FieldType::DateTime);
    add("RowState", FieldType::SmallInt);
    p.params.insert("LCID", "1054");
    // Values in field order: XML-special and quote characters in Thai text, a 41-bit integer, CR
    // LF and tab, bytes with zeros, the inexact sum 0.1 + 0.2, a leap day, and times with
    // milliseconds.
    p.rows.append({1, QStringLiteral("ไทย 'q' \"dq\" <&> \\"), qlonglong(1) << 40, QStringLiteral("a\r\nb\tc"),
                   QByteArray("\x00\x01\xff", 3), QByteArray("\x00", 1), 12.34, 0.1 + 0.2, true, QDate(2024, 2, 29),
                   QTime(1, 2, 3, 456), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 7)), 4});
    Row nulls;
    // nullValue() gives a NULL carrying the field's type, so the round trip can check meta types
    // on NULL cells too.
    for (const FieldDef& f : p.fields) nulls.append(f.nullValue());
    nulls[0] = 2;
    nulls[1] = QString("");                                    // empty, not NULL
    nulls[3] = QStringLiteral("ctrl ") + QChar(1) + QChar(0);  // characters XML cannot hold
    p.rows.append(nulls);
    return p;
}

TEST(PacketFile, XmlRoundTripKeepsEveryValue)
{
    const DataPacket p = sample();
    const QByteArray xml = PacketFile::toXml(p);
    EXPECT_TRUE(xml.contains("<DATAPACKET Version=\"2.0\">"));
    EXPECT_TRUE(xml.contains("fieldtype=\"string\" WIDTH=\"40\""));
    // The key goes in PRIMARY_KEY, the origin in the field's ORIGIN parameter.
    EXPECT_TRUE(xml.contains("<PARAMS PRIMARY_KEY=\"1\" LCID=\"1054\"/>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<PARAM Name=\"ORIGIN\" Value=\"t.id\" Roundtrip=\"True\"/>"));
    const DataPacket back = PacketFile::fromXml(xml);
    // Key, required, origin, width, precision and scale must all compare equal after parsing.
    EXPECT_EQ(back.fields, p.fields);
    ASSERT_EQ(back.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < p.fieldCount(); ++c) {
            EXPECT_TRUE(sameValue(back.rows[r][c], p.rows[r][c])) << r << " " << p.fields[c].name.toStdString();
            // NULL cells must also come back with their field's meta type, not as untyped NULLs.
            EXPECT_EQ(back.rows[r][c].metaType(), fieldMetaType(p.fields[c].type));
        }
    EXPECT_EQ(back.params.value("LCID").toString(), "1054");
}

TEST(PacketFile, ForeignFilesAreRefusedClearly)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;
        const char* expect;
    };
    // Each case pairs file content with a phrase the error must contain; the loop also expects the
    // file name in every message.
    const Case cases[] = {
        {"binary.cds", QByteArray("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8), "broken binary data packet at byte"},
        {"empty.cds", QByteArray(), "empty"},
        {"text.cds", QByteArray("hello"), "not a data packet"},
        {"other.cds", QByteArray("<?xml version=\"1.0\"?><html/>"), "root element <html>"},
        {"broken.cds",
         QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"i4\"/>"),
         "broken data packet"},
        {"badvalue.cds",
         QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                    "<ROWDATA><ROW a=\"x1\"/></ROWDATA></DATAPACKET>"),
         "bad i4 value"},
        {"badtype.cds",
         QByteArray(
             "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"zz\"/></FIELDS></METADATA></DATAPACKET>"),
         "unknown field type"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        try {
            PacketFile::load(path);
            // Reaching here means a foreign file loaded without an error, which counts as a
            // failure.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(c.expect)) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.name)) << e.message().toStdString();
        }
    }
    // A path that does not exist must also raise DataError rather than give an empty packet.
    EXPECT_THROW(PacketFile::load(dir.filePath("missing.cds")), DataError);
}

// Database -> packet -> dataset edits -> file with change log -> new dataset -> delta -> database.
TEST_F(DataDbTest, ChangeLogSurvivesTheFileAndApplies)
{
    const QString text = QStringLiteral("ข้อความ 'a' \\ \"b\"");
    const QByteArray blob("\x00\\'\x00", 4);
    db->exec("insert into alltypes (name, pic, must) values ('one', x'00', 'm'), ('two', NULL, 'm')");
    ClientDataSet ds;
    ds.setData(conn->query("select id, name, pic, must from alltypes order by id"));
    ds.edit();
    ds.setValue("name", text);
    ds.setValue("pic", blob);
    ds.post();
    ds.next();
    // Together with the append below, this makes three changes: one modification, one deletion and
    // one insertion.
    ds.remove();
    ds.append();
    // The last database check expects this name stored as an empty string, not NULL: isnull gives
    // 0 and length gives 0.
    ds.setValue("name", QString());
    ds.setValue("must", QStringLiteral("ใหม่"));
    ds.post();

    QTemporaryDir dir;
    const QString path = dir.filePath("changes.cds");
    PacketFile::saveDataSet(ds, path);
    ClientDataSet loaded;
    PacketFile::loadDataSet(loaded, path);
    EXPECT_EQ(loaded.changeCount(), 3);
    // The reloaded change log must yield the same delta as the dataset that wrote it.
    EXPECT_EQ(loaded.delta(), ds.delta());

    Resolver r(*conn);
    r.setApplySql("select * from alltypes limit 0");
    EXPECT_EQ(r.apply(loaded.delta()), 0);
    // The database keeps the name in code page 874, so the expected hex comes from Cp874Hex rather
    // than UTF-8.
    EXPECT_EQ(db->scalar("select hex(name) from alltypes where id=1"), Cp874Hex(text));
    EXPECT_EQ(db->scalar("select hex(pic) from alltypes where id=1"), blob.toHex().toUpper());
    EXPECT_EQ(db->scalar("select count(*) from alltypes where id=2"), "0");
    EXPECT_EQ(db->scalar("select concat(isnull(name), length(name)) from alltypes where id=3"), "00");

    // After merging, the file holds plain rows.
    loaded.mergeChangeLog();
    PacketFile::saveDataSet(loaded, path);
    const DataPacket plain = PacketFile::load(path);
    EXPECT_EQ(plain.rowCount(), 2);
    // With the log merged, no row carries a state, so no RowState attribute is written.
    EXPECT_FALSE(PacketFile::toXml(loaded).contains("RowState"));
}

}  // namespace
