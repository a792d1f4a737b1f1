// Packet files written by hand from the rules of the XML data-packet form: each must read
// with its meaning, and a file read and written unchanged must come back byte for byte.
#include "platform/data/PacketFile.h"
#include "platform/text/Cp874.h"
#include "platform/text/SiteSettings.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

namespace {

// The ANSI prolog declares no encoding. Its two trailing spaces are part of every byte-for-byte
// comparison below.
const char kProlog[] = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";
const char kUtf8Prolog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ";

// Encodes the whole document, prolog included, in code page 874, which is how a file without an
// encoding declaration is read.
QByteArray ansi(const QString& body) { return Cp874::encode(QString::fromLatin1(kProlog) + body); }

// Assembles a full packet behind the ANSI prolog. The body is converted to UTF-8, which gives the
// same bytes as code page 874 only while fields, params and rows are ASCII, as they are in every
// call here.
QByteArray packet(const QString& fields, const QString& params, const QString& rows)
{
    return QByteArray(kProlog) +
           (QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") + fields +
            QStringLiteral("</FIELDS><PARAMS") + params + QStringLiteral("/></METADATA><ROWDATA>") + rows +
            QStringLiteral("</ROWDATA></DATAPACKET>"))
               .toUtf8();
}

// Two fields for the change-log tests: a required integer ID and a string NAME of width 20.
const QString kIdName = QStringLiteral(
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" "
    "WIDTH=\"20\"/>");

// Loads the file into ds and writes it back in the encoding it was read in, so equality with the
// input shows nothing was lost or reordered.
QByteArray dataSetRoundTrip(const QByteArray& file, ClientDataSet& ds)
{
    PacketFile::ReadInfo info;
    PacketFile::loadDataSetXml(ds, file, QStringLiteral("test.cds"), &info);
    return PacketFile::toXml(ds, info.encoding);
}

// Renders a delta as ins, del or mod followed by the row's values. Deletions show the old values
// and the others the new ones, with NULL written as the word null.
QString describe(const Delta& d)
{
    QStringList out;
    for (const DeltaRow& r : d.rows) {
        const Row& v = r.kind == UpdateKind::Delete ? r.oldValues : r.newValues;
        QString s = r.kind == UpdateKind::Insert ? "ins" : r.kind == UpdateKind::Delete ? "del" : "mod";
        for (const QVariant& x : v) s += ' ' + (x.isNull() ? QStringLiteral("null") : x.toString());
        out.append(s);
    }
    return out.join(" | ");
}

TEST(PacketFormat, AnsiFileInCodePage874ReadsAndWritesBack)
{
    const QString body = QStringLiteral(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"HN\" fieldtype=\"string\" required=\"true\" "
        "WIDTH=\"9\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"60\"/><FIELD attrname=\"NOTE\" "
        "fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/></FIELDS><PARAMS PRIMARY_KEY=\"1\" LCID=\"1054\"/>"
        "</METADATA><ROWDATA><ROW HN=\"0000001\" NAME=\"สมชาย ใจดี\" NOTE=\"แพ้ยา&#013;&#010;เพนิซิลลิน\"/>"
        "<ROW HN=\"0000002\" NAME=\"&quot;นิด&quot; &amp; น้อย &lt;&gt;&apos;\"/></ROWDATA></DATAPACKET>");
    // Encoded in code page 874 and without an encoding declaration, so it must be detected as
    // ANSI.
    const QByteArray file = ansi(body);
    ASSERT_TRUE(file.contains("\xCA\xC1\xAA\xD2\xC2"));  // the Thai text is in single bytes

    PacketFile::ReadInfo info;
    const DataPacket p = PacketFile::fromXml(file, QStringLiteral("ansi.cds"), &info);
    EXPECT_EQ(info.encoding, PacketFile::Encoding::Ansi);
    ASSERT_EQ(p.fieldCount(), 3);
    EXPECT_TRUE(p.fields[0].key);
    EXPECT_TRUE(p.fields[0].required);
    // bin.hex with SUBTYPE Text reads as a memo, and its WIDTH of 1 is kept as the size.
    EXPECT_EQ(p.fields[2].type, FieldType::Memo);
    EXPECT_EQ(p.fields[2].size, 1);
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.value(0, 1).toString(), QStringLiteral("สมชาย ใจดี"));
    // The character references &#013;&#010; inside the attribute become CR LF.
    EXPECT_EQ(p.value(0, 2).toString(), QStringLiteral("แพ้ยา\r\nเพนิซิลลิน"));
    EXPECT_EQ(p.value(1, 1).toString(), QStringLiteral("\"นิด\" & น้อย <>'"));
    // The second row has no NOTE attribute, which reads as NULL.
    EXPECT_TRUE(p.value(1, 2).isNull());
    EXPECT_EQ(p.params.value("LCID").toString(), "1054");

    // Writing in the ANSI form must reproduce the input exactly, including entity spellings and
    // attribute order.
    EXPECT_EQ(PacketFile::toXml(p, PacketFile::Encoding::Ansi), file);
    // The same packet in the UTF-8 form differs only in the prolog and the bytes of the text.
    const QByteArray utf8 = QByteArray(kUtf8Prolog) + body.toUtf8();
    EXPECT_EQ(PacketFile::toXml(p), utf8);
    PacketFile::ReadInfo utf8Info;
    EXPECT_EQ(PacketFile::fromXml(utf8, "utf8.cds", &utf8Info), p);
    EXPECT_EQ(utf8Info.encoding, PacketFile::Encoding::Utf8);

    // A character code page 874 lacks survives the ANSI form as a reference.
    DataPacket other = p;
    // These Greek letters are outside code page 874, so the writer must use numeric character
    // references such as &#937;, which decode back on reading.
    other.rows = PacketRows{{QStringLiteral("0000003"), QStringLiteral("Ωμέγα"), QVariant()}};
    const QByteArray written = PacketFile::toXml(other, PacketFile::Encoding::Ansi);
    EXPECT_TRUE(written.contains("&#937;"));
    EXPECT_EQ(PacketFile::fromXml(written).value(0, 1).toString(), QStringLiteral("Ωμέγα"));
}

TEST(PacketFormat, UndecodableFilesCannotBeRead)
{
    const QByteArray thai = Cp874::encode(QStringLiteral("ไทย"));
    const QByteArray declaredUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET><METADATA><FIELDS>"
                                    "<FIELD attrname=\"a\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS></METADATA>"
                                    "<ROWDATA><ROW a=\"" +
                                    thai + "\"/></ROWDATA></DATAPACKET>";
    QByteArray undeclared = declaredUtf8;
    undeclared.replace(" encoding=\"UTF-8\"", "");
    QByteArray unknownCharset = declaredUtf8;
    unknownCharset.replace("UTF-8", "x-no-such-charset");

    auto message = [](const QByteArray& bytes) {
        try {
            PacketFile::fromXml(bytes, QStringLiteral("f.cds"));
        } catch (const DataError& e) {
            return e.message();
        }
        return QString();
    };
    // The Thai bytes are not valid UTF-8, so a file declaring UTF-8 fails, and the message names
    // the file.
    EXPECT_TRUE(message(declaredUtf8).contains("f.cds cannot be read")) << message(declaredUtf8).toStdString();
    EXPECT_TRUE(message(unknownCharset).contains("cannot be read"));
    // Without a declaration the bytes are taken in the ANSI code page, by default 874, and decode
    // to Thai.
    EXPECT_EQ(PacketFile::fromXml(undeclared).value(0, 0).toString(), QStringLiteral("ไทย"));

    // The code page of undeclared files is the site's, unless the program sets one.
    SiteSettings::setValue("PACKET_CODE_PAGE", "99999");
    EXPECT_EQ(PacketFile::ansiCodePage(), 99999);
    EXPECT_TRUE(message(undeclared).contains("cannot be read"));
    // A code page set by the program takes precedence over the site setting, which is still 99999
    // here.
    PacketFile::setAnsiCodePage(874);
    EXPECT_EQ(PacketFile::fromXml(undeclared).value(0, 0).toString(), QStringLiteral("ไทย"));
    // Zero clears the program's choice and the empty site value clears the site's, returning to
    // 874. Both are reset so later tests see the default.
    PacketFile::setAnsiCodePage(0);
    SiteSettings::setValue("PACKET_CODE_PAGE", "");
    EXPECT_EQ(PacketFile::ansiCodePage(), 874);
}

// CHANGE_LOG is read in triples of row number, original row (0 for none) and state. 5 1 8 makes
// row 5 the modified version of row 1, 3 0 2 deletes row 3, and 4 0 4 inserts row 4. RowState 1
// marks an original that has a newer version.
TEST(PacketFormat, ChangeLogLinksAppendedVersionsToTheirOriginals)
{
    // Record 1 modified (its new version appended as row 5), 2 unchanged, 3 deleted, 4 inserted.
    const QByteArray file = packet(kIdName, QStringLiteral(" CHANGE_LOG=\"5 1 8 3 0 2 4 0 4\" PRIMARY_KEY=\"1\""),
                                   QStringLiteral("<ROW RowState=\"1\" ID=\"1\" NAME=\"one\"/><ROW ID=\"2\" "
                                                  "NAME=\"two\"/><ROW RowState=\"2\" ID=\"3\" NAME=\"three\"/>"
                                                  "<ROW RowState=\"4\" ID=\"4\" NAME=\"four\"/>"
                                                  "<ROW RowState=\"8\" NAME=\"uno\"/>"));
    ClientDataSet ds;
    // The round trip must write the same log and rows back.
    EXPECT_EQ(dataSetRoundTrip(file, ds), file);
    EXPECT_EQ(describe(ds.delta()), "mod 1 uno | del 3 three | ins 4 four");
    // The modification keeps the original row's values as its old values.
    ASSERT_EQ(ds.delta().rows[0].oldValues[1].toString(), "one");
    // Three records are visible: the deleted one is hidden and the modified one counts once.
    EXPECT_EQ(ds.recordCount(), 3);
    // Read as a plain packet, the log is applied: record 1 shows its new version and record 3 is
    // gone.
    EXPECT_EQ(PacketFile::fromXml(file).rows, (PacketRows{{1, "uno"}, {2, "two"}, {4, "four"}}));
    // Our earlier files had no CHANGE_LOG: there a modified version follows its original.
    const QByteArray earlier = packet(
        kIdName, {}, QStringLiteral("<ROW RowState=\"1\" ID=\"1\" NAME=\"one\"/><ROW RowState=\"8\" NAME=\"uno\"/>"));
    // Without a log, the loader pairs the RowState 8 row with the row just before it.
    ClientDataSet old;
    PacketFile::loadDataSetXml(old, earlier);
    EXPECT_EQ(describe(old.delta()), "mod 1 uno");

    // Edited after loading: the written log has the new changes appended and agrees with
    // the row states; a field changed to NULL says so.
    ASSERT_TRUE(ds.locate("ID", 2));
    ds.edit();
    ds.setValue("NAME", QVariant());
    ds.post();
    ASSERT_TRUE(ds.locate("ID", 4));
    ds.edit();
    ds.setValue("NAME", "cuatro");
    ds.post();
    const QByteArray again = PacketFile::toXml(ds, PacketFile::Encoding::Ansi);
    // The new triple 6 2 8 links the appended row 6 to record 2 at row 2.
    EXPECT_TRUE(again.contains("CHANGE_LOG=\"5 1 8 3 0 2 4 0 4 6 2 8\"")) << again.toStdString();
    // A version row omits unchanged fields, as ID is omitted here. A field changed to NULL is
    // therefore listed in RowNull rather than left out.
    EXPECT_TRUE(again.contains("<ROW RowState=\"8\" RowNull=\"NAME\"/>")) << again.toStdString();
    EXPECT_TRUE(again.contains("<ROW RowState=\"4\" ID=\"4\" NAME=\"cuatro\"/>"));
    ClientDataSet reread;
    EXPECT_EQ(dataSetRoundTrip(again, reread), again);
    EXPECT_EQ(reread.delta(), ds.delta());
    // The earlier changes come first in the delta and the new modification last.
    EXPECT_EQ(describe(reread.delta()), "mod 1 uno | del 3 three | ins 4 cuatro | mod 2 null");
}

// States combine. 5 is an insertion whose record was then modified, 12 is a modified version of an
// insertion, 6 is a deleted insertion, and 14 is a deleted modified version of an insertion. In
// triples, 4 2 12 makes row 4 record 2's version, 3 0 6 deletes row 3, and 6 5 12 followed by 6 0
// 14 edits and then deletes record 5.
TEST(PacketFormat, InsertsEditedOrDeletedLaterKeepTheirMeaning)
{
    // 2: inserted, then edited (5, and its version 12 at row 4); 3: inserted, then deleted
    // (6); 5: inserted, edited, and the edited record deleted (5, then 14 at row 6).
    const QByteArray file =
        packet(kIdName, QStringLiteral(" CHANGE_LOG=\"2 0 4 3 0 4 4 2 12 3 0 6 5 0 4 6 5 12 6 0 14\""),
               QStringLiteral("<ROW ID=\"1\" NAME=\"a\"/><ROW RowState=\"5\" ID=\"2\" NAME=\"b\"/>"
                              "<ROW RowState=\"6\" ID=\"3\" NAME=\"c\"/><ROW RowState=\"12\" NAME=\"b2\"/>"
                              "<ROW RowState=\"5\" ID=\"5\" NAME=\"e\"/><ROW RowState=\"14\" NAME=\"e2\"/>"));
    ClientDataSet ds;
    PacketFile::loadDataSetXml(ds, file);
    // Only record 2 remains as a change: an insertion with its final value. Records inserted and
    // then deleted leave no trace.
    EXPECT_EQ(describe(ds.delta()), "ins 2 b2");
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(PacketFile::fromXml(file).rows, (PacketRows{{1, "a"}, {2, "b2"}}));

    // Written back as the platform would write that state: one insert.
    const QByteArray written = PacketFile::toXml(ds, PacketFile::Encoding::Ansi);
    // The state collapses to a single insertion; intermediate versions and deleted insertions are
    // not written.
    EXPECT_EQ(written, packet(kIdName, QStringLiteral(" CHANGE_LOG=\"2 0 4\""),
                              QStringLiteral("<ROW ID=\"1\" NAME=\"a\"/><ROW RowState=\"4\" ID=\"2\" NAME=\"b2\"/>")));

    // Logs that do not hold together are refused, not guessed at.
    for (const char* log : {"2 0", "4 9 8", "4 4 8", "7 0 4"}) {
        const QByteArray bad = packet(kIdName, QStringLiteral(" CHANGE_LOG=\"%1\"").arg(log),
                                      QStringLiteral("<ROW ID=\"1\"/><ROW ID=\"2\"/><ROW ID=\"3\"/><ROW ID=\"4\"/>"));
        EXPECT_THROW(PacketFile::fromXml(bad), DataError) << log;
    }
}

TEST(PacketFormat, EveryFieldTypeAndSubtypeIsKept)
{
    const QString fields = QStringLiteral(
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"><PARAM Name=\"ORIGIN\" "
        "Value=\"visit.id\" Roundtrip=\"True\"/></FIELD>"
        "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"U\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1\"/>"
        "<FIELD attrname=\"W\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>"
        "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>"
        "<FIELD attrname=\"G\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>"
        "<FIELD attrname=\"TB\" fieldtype=\"bin.hex\" SUBTYPE=\"TypedBinary\"/>"
        "<FIELD attrname=\"BY\" fieldtype=\"bin.hex\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"I1\" fieldtype=\"i1\"/><FIELD attrname=\"UI1\" fieldtype=\"ui1\"/>"
        "<FIELD attrname=\"I2\" fieldtype=\"i2\"/><FIELD attrname=\"UI2\" fieldtype=\"ui2\"/>"
        "<FIELD attrname=\"UI4\" fieldtype=\"ui4\"/><FIELD attrname=\"I8\" fieldtype=\"i8\"/>"
        "<FIELD attrname=\"F\" fieldtype=\"r8\"/><FIELD attrname=\"MO\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"BCD\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"FMT\" fieldtype=\"fixedFMT\" DECIMALS=\"4\" WIDTH=\"32\"/>"
        "<FIELD attrname=\"BO\" fieldtype=\"boolean\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
        "<FIELD attrname=\"T\" fieldtype=\"time\"/><FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"TS\" fieldtype=\"SQLdateTime\"/>");
    const QByteArray file = packet(
        fields, QStringLiteral(" PRIMARY_KEY=\"1\""),
        QStringLiteral(
            "<ROW ID=\"7\" S=\"s\" U=\"u\" M=\"m\" W=\"w\" B=\"3q2+7w==\" G=\"R0lG\" TB=\"AQI=\" BY=\"AAH/fw==\" "
            "I1=\"-5\" UI1=\"200\" I2=\"-300\" UI2=\"60000\" UI4=\"4000000000\" I8=\"-9007199254740993\" "
            "F=\"0.1\" MO=\"1234.5\" BCD=\"12345678901234567.89\" FMT=\"-0.0005\" BO=\"TRUE\" "
            "D=\"20240229\" T=\"08:30:15250\" DT=\"20240229T23:59:59007\" TS=\"19991231T00:00:00000\"/>"
            "<ROW ID=\"8\" BCD=\"12.5\" BO=\"FALSE\"/>"));
    PacketFile::ReadInfo info;
    const DataPacket p = PacketFile::fromXml(file, QStringLiteral("types.cds"), &info);
    // Unlike the nested case below, these types raise no notes.
    EXPECT_TRUE(info.notes.isEmpty());
    // Both the plain packet and the dataset must write the file back byte for byte.
    EXPECT_EQ(PacketFile::toXml(p, info.encoding), file);
    ClientDataSet ds;
    EXPECT_EQ(dataSetRoundTrip(file, ds), file);

    const FieldDef& id = p.fields[0];
    EXPECT_TRUE(id.key && id.autoIncrement && id.readOnly);
    // The ORIGIN parameter's value is kept as table and column.
    EXPECT_EQ(id.originTable + "." + id.originColumn, "visit.id");
    // An empty fileType or fileSubtype marks the type's default file spelling (string, i2, r8,
    // fixed, bin.hex with Text or Binary). Other spellings are recorded so writing back can
    // reproduce them.
    struct Case {
        const char* field;
        FieldType type;
        QVariant value;
        const char* fileType;
        const char* fileSubtype;
    };
    // I8 has more significant digits than a double keeps exactly, and BCD is expected as text, so
    // neither may be rounded through a floating-point value.
    const Case cases[] = {
        {"S", FieldType::String, "s", "", ""},
        {"U", FieldType::String, "u", "string.uni", ""},
        {"M", FieldType::Memo, "m", "", ""},
        {"W", FieldType::Memo, "w", "", "WideText"},
        {"B", FieldType::Blob, QByteArray::fromHex("deadbeef"), "", ""},
        {"G", FieldType::Blob, QByteArray::fromBase64("R0lG"), "", "Graphics"},
        {"TB", FieldType::Blob, QByteArray("\x01\x02"), "", "TypedBinary"},
        {"BY", FieldType::Bytes, QByteArray("\x00\x01\xff\x7f", 4), "", ""},
        {"I1", FieldType::SmallInt, -5, "i1", ""},
        {"UI1", FieldType::SmallInt, 200, "ui1", ""},
        {"I2", FieldType::SmallInt, -300, "", ""},
        {"UI2", FieldType::SmallInt, 60000, "ui2", ""},
        {"UI4", FieldType::LargeInt, qlonglong(4000000000), "ui4", ""},
        {"I8", FieldType::LargeInt, qlonglong(-9007199254740993), "", ""},
        {"F", FieldType::Float, 0.1, "", ""},
        {"MO", FieldType::Float, 1234.5, "", "Money"},
        {"BCD", FieldType::Decimal, QStringLiteral("12345678901234567.89"), "", ""},  // every digit
        {"FMT", FieldType::Decimal, -0.0005, "fixedFMT", ""},
        {"BO", FieldType::Boolean, true, "", ""},
        {"D", FieldType::Date, QDate(2024, 2, 29), "", ""},
        {"T", FieldType::Time, QTime(8, 30, 15, 250), "", ""},
        {"DT", FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 7)), "", ""},
        {"TS", FieldType::DateTime, QDateTime(QDate(1999, 12, 31), QTime(0, 0)), "SQLdateTime", ""},
    };
    for (const Case& c : cases) {
        const int i = p.indexOf(c.field);
        ASSERT_GE(i, 0) << c.field;
        EXPECT_EQ(p.fields[i].type, c.type) << c.field;
        EXPECT_EQ(p.fields[i].fileType, c.fileType) << c.field;
        EXPECT_EQ(p.fields[i].fileSubtype, c.fileSubtype) << c.field;
        // Row 0 carries a value in every column.
        EXPECT_EQ(p.value(0, i), c.value) << c.field;
        // Row 1 sets only ID, BCD and BO, so every other column must read as NULL.
        EXPECT_TRUE(p.value(1, i).isNull() || QByteArray(c.field) == "ID" || QByteArray(c.field) == "BCD" ||
                    QByteArray(c.field) == "BO")
            << c.field;
    }
    EXPECT_EQ(p.fields[p.indexOf("M")].size, 1);  // a memo's width stays
    // The string.uni WIDTH of 20 becomes a size of 10, half the file's width.
    EXPECT_EQ(p.fields[p.indexOf("U")].size, 10);
    EXPECT_EQ(p.value(1, p.indexOf("BCD")).toDouble(), 12.5);
    EXPECT_EQ(p.value(1, p.indexOf("BO")), false);
}

TEST(PacketFormat, NestedDatasetsAreKeptAsTheyWere)
{
    const QByteArray file = packet(
        QStringLiteral("<FIELD attrname=\"CUSTNO\" fieldtype=\"i4\"/><FIELD attrname=\"ORDERS\" fieldtype=\"nested\">"
                       "<FIELDS><FIELD attrname=\"ORDERNO\" fieldtype=\"i4\"/><FIELD attrname=\"AMOUNT\" "
                       "fieldtype=\"r8\"/></FIELDS><PARAMS/></FIELD><FIELD attrname=\"NAME\" fieldtype=\"string\" "
                       "WIDTH=\"10\"/>"),
        {},
        QStringLiteral("<ROW CUSTNO=\"1\" NAME=\"x\"><ORDERS><ROWORDERS ORDERNO=\"10\" AMOUNT=\"5.5\"/><ROWORDERS "
                       "ORDERNO=\"11\" AMOUNT=\"7\"/></ORDERS></ROW><ROW CUSTNO=\"2\"/>"));
    PacketFile::ReadInfo info;
    const DataPacket p = PacketFile::fromXml(file, QStringLiteral("nested.cds"), &info);
    ASSERT_EQ(p.fieldCount(), 3);  // the detail's own fields are not the master's
    EXPECT_EQ(p.fields[2].name, "NAME");
    // The nested field raises exactly one note, and it names ORDERS.
    ASSERT_EQ(info.notes.size(), 1);
    EXPECT_TRUE(info.notes[0].contains("ORDERS"));
    EXPECT_EQ(p.value(0, 0).toInt(), 1);
    EXPECT_EQ(p.value(0, 2).toString(), "x");
    // The nested rows are kept as their XML text in the ORDERS cell, which lets the write-back
    // below match the input.
    EXPECT_TRUE(p.value(0, 1).toString().contains("ORDERNO=\"11\""));
    // A row without the nested element holds NULL in that cell.
    EXPECT_TRUE(p.value(1, 1).isNull());
    EXPECT_EQ(PacketFile::toXml(p, info.encoding), file);
}

}  // namespace
