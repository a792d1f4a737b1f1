// Binary client-dataset files: real files written by the platform's own library (read, each
// value compared with what an independent reader found, written back byte for byte), packets
// made by hand for the types no real file shows, our writer read back, and broken files.
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/data/Resolver.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using namespace BinaryPacketFile;

// Real files with the rows an independent reader found in them, as JSON beside each. They are
// third-party files whose licences do not clearly allow keeping them in this tree: the test
// takes them from tests/fixtures/cds when someone puts them there, else from the samples
// folder the build names (RAVELLE_CDS_SAMPLES, by default ../shared/fixtures/cds beside the
// checkout), and says so when neither is there.
QString samplesFolder()
{
    for (const QString& dir : {QDir::cleanPath(TestDatabase::fixturePath(QStringLiteral("cds"))),
                               QDir::cleanPath(QStringLiteral(RAVELLE_CDS_SAMPLES))}) {
        if (QDir(dir).exists() && !QDir(dir).entryList({"*.cds"}).isEmpty()) return dir;
    }
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A cell in the samples' JSON conventions.
QJsonValue jsonCell(const Packet& p, qsizetype row, int j)
{
    const int mark = p.rows.mark(row, j);
    if (mark & NotChanged) return QJsonObject{{"unchanged", true}};
    if (mark & Null) return QJsonValue::Null;
    const Field& f = p.top.fields[p.top.expanded[j]];
    if (f.code() == Adt) return QJsonObject{{"pseudo", "adt"}};
    const QVariant v = p.value(row, j);
    switch (f.code()) {
    case Date:
        return v.toDate().toString(Qt::ISODate);
    case Time:
        return v.toTime().toString("HH:mm:ss.zzz");
    case TimeStamp:
        return v.toDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
    case Bool:
        return v.toBool();
    case Int:
    case UInt:
    case Float:
        return v.toDouble();
    case Bytes:
        if (v.metaType().id() == QMetaType::QString) return QJsonObject{{"text", v.toString()}};
        {
            const QByteArray b = v.toByteArray();
            return QJsonObject{{"bytes", double(b.size())},
                               {"sha256", QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex())},
                               {"head", QString::fromLatin1(b.left(16).toHex())}};
        }
    default:
        return v.toString();
    }
}

QJsonValue jsonParam(const Param& prm)
{
    const QVariant v = prm.decoded();
    if (v.metaType().id() == QMetaType::QVariantList) {
        QJsonArray a;
        for (const QVariant& x : v.toList()) a.append(x.toDouble());
        return a;
    }
    if (v.metaType().id() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
    return v.toDouble();
}

bool sameJson(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isDouble() && b.isDouble()) return a.toDouble() == b.toDouble();
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.keys() != y.keys()) return false;
        for (const QString& k : x.keys())
            if (!sameJson(x[k], y[k])) return false;
        return true;
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (!sameJson(x[i], y[i])) return false;
        return true;
    }
    return a == b;
}

class CodePage {
public:
    explicit CodePage(int cp) { PacketFile::setAnsiCodePage(cp); }
    ~CodePage() { PacketFile::setAnsiCodePage(0); }
};

TEST(BinaryPacketFile, RealFilesReadAsTheirRowsAndWriteBackByteForByte)
{
    const QString dir = samplesFolder();
    if (dir.isEmpty()) GTEST_SKIP() << "no binary packet samples in tests/fixtures/cds or " RAVELLE_CDS_SAMPLES;
    const CodePage western(1252);  // the files without LCID come from Western machines
    const QStringList files = QDir(dir).entryList({"*.cds"}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 13);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readAll(dir + "/" + name);
        const QJsonObject want = QJsonDocument::fromJson(readAll(dir + "/" + QString(name).replace(".cds", ".json"))).object();
        ASSERT_FALSE(want.isEmpty());
        const Packet p = parse(bytes, name);

        const QJsonObject header = want["header"].toObject();
        EXPECT_EQ(p.major, header["major"].toInt());
        EXPECT_EQ(p.rows.size(), header["rows"].toInt());
        const QJsonArray fields = want["metadata"].toObject()["fields"].toArray();
        ASSERT_EQ(p.top.fields.size(), fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonObject jf = fields[i].toObject();
            const Field& f = p.top.fields[i];
            EXPECT_EQ(QString::fromLatin1(f.name), jf["name"].toString());
            EXPECT_EQ(f.type, jf["type_word"].toString().toUShort(nullptr, 16));
            EXPECT_EQ(f.size, jf["size"].toInt());
            EXPECT_EQ(f.attrs, jf["attrs"].toString().toUShort(nullptr, 16));
            const QJsonArray props = jf["props"].toArray();
            ASSERT_EQ(f.params.size(), props.size());
            for (int k = 0; k < props.size(); ++k) {
                EXPECT_EQ(QString::fromLatin1(f.params[k].name), props[k].toObject()["name"].toString());
                EXPECT_TRUE(sameJson(jsonParam(f.params[k]), props[k].toObject()["value"]));
            }
        }
        const QJsonArray params = want["metadata"].toObject()["params"].toArray();
        ASSERT_EQ(p.top.params.size(), params.size());
        for (int k = 0; k < params.size(); ++k) {
            const QJsonObject jp = params[k].toObject();
            EXPECT_EQ(QString::fromLatin1(p.top.params[k].name), jp["name"].toString());
            EXPECT_EQ(p.top.params[k].type, jp["type_word"].toString().toUShort(nullptr, 16));
            EXPECT_TRUE(sameJson(jsonParam(p.top.params[k]), jp["value"])) << jp["name"].toString().toStdString();
        }
        const QJsonArray rows = want["rows"].toArray();
        ASSERT_EQ(p.rows.size(), rows.size());
        int compared = 0;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonObject jr = rows[r].toObject();
            EXPECT_EQ(p.rows.states[size_t(r)], jr["RowState"].toInt()) << "row " << r;
            const QJsonObject values = jr["values"].toObject();
            EXPECT_EQ(values.size(), p.top.expanded.size());
            for (int j = 0; j < p.top.expanded.size(); ++j) {
                const QJsonValue got = jsonCell(p, r, j), exp = values[p.top.names[j]];
                EXPECT_TRUE(sameJson(got, exp)) << "row " << r << " " << p.top.names[j].toStdString() << ": "
                                                << QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact).toStdString()
                                                << " vs "
                                                << QJsonDocument(QJsonArray{exp}).toJson(QJsonDocument::Compact).toStdString();
                ++compared;
            }
        }
        EXPECT_EQ(serialize(p), bytes);

        // Through a client dataset and our writer: the same records, fields and change log.
        ClientDataSet ds;
        PacketFile::ReadInfo info;
        PacketFile::loadDataSetXml(ds, bytes, name, &info);
        EXPECT_EQ(info.form, PacketFile::Form::Binary);
        const QByteArray ours = toBinary(ds);
        ClientDataSet again;
        PacketFile::loadDataSetXml(again, ours, "ours.cds");
        EXPECT_EQ(again.fields(), ds.fields());
        EXPECT_EQ(again.params(), ds.params());
        EXPECT_EQ(again.changeCount(), ds.changeCount());
        EXPECT_EQ(again.delta(), ds.delta());
        const DataPacket current = fromBinary(bytes, name), currentAgain = fromBinary(ours, name);
        EXPECT_EQ(currentAgain.rows, current.rows);
        // And the XML form of the same rows reads back the same.
        EXPECT_EQ(PacketFile::fromXml(PacketFile::toXml(current)).rows, current.rows);
    }
}

// ---- packets made by hand from the layout

class Bytes {
public:
    Bytes& u8(int v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes& u16(int v)
    {
        char x[2];
        qToLittleEndian<quint16>(quint16(v), x);
        b.append(x, 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char x[4];
        qToLittleEndian<quint32>(v, x);
        b.append(x, 4);
        return *this;
    }
    Bytes& i64(qint64 v)
    {
        char x[8];
        qToLittleEndian<qint64>(v, x);
        b.append(x, 8);
        return *this;
    }
    Bytes& raw(const QByteArray& x)
    {
        b.append(x);
        return *this;
    }
    Bytes& name(const QByteArray& n) { return u8(int(n.size())).raw(n); }
    // A descriptor with no parameters (add them after with u16(count) ...).
    Bytes& field(const QByteArray& n, int size, int type, int attrs = 0) { return name(n).u16(size).u16(type).u16(attrs); }
    Bytes& widthParam(int w) { return u16(1).name("WIDTH").u16(2).u16(2).u16(w); }
    QByteArray b;
};

// Header for `columns` descriptors and `rows` rows, version `major`; the data offset is
// filled in by finish().
Bytes header(int columns, int rows, int major = 1)
{
    Bytes h;
    h.raw(QByteArray(kMagic, 4)).u16(major).u16(0).u32(24).u16(columns).u32(rows).u32(3).u16(0);
    return h;
}

QByteArray finish(Bytes meta, const QByteArray& rows)
{
    qToLittleEndian<quint16>(quint16(meta.b.size()), meta.b.data() + 22);
    return meta.b + rows;
}

TEST(BinaryPacketFile, TypesWithoutRealSamplesReadFromHandMadePackets)
{
    // Wide strings (one with a 2-byte prefix), 64-bit and unsigned integers, BCD and FMT-BCD,
    // an SQL timestamp, an ADT of two, an array of two, a nested table of two rows.
    Bytes m = header(14, 1, 2);
    m.field("W", 1, WideString | Varying).widthParam(20);
    m.field("WL", 2, WideString | Varying).widthParam(600);
    m.field("I8", 8, Int).u16(0);
    m.field("U4", 4, UInt).u16(0);
    m.field("AMT", 10, Bcd).u16(2).name("DECIMALS").u16(2).u16(2).u16(2).name("WIDTH").u16(2).u16(2).u16(18);
    m.field("FMT", 10, FmtBcd).u16(2).name("DECIMALS").u16(2).u16(2).u16(0).name("WIDTH").u16(2).u16(2).u16(18);
    m.field("AT", 16, SqlTimeStamp).u16(0);
    m.field("NAME", 2, Adt | Pseudo).u16(0);
    m.field("LAST", 1, AnsiString | Varying).widthParam(10);
    m.field("FIRST", 1, AnsiString | Varying).widthParam(10);
    m.field("ARR", 2, Array | 0x300).u16(0);
    m.field("EL", 2, Int).u16(0);
    m.field("KIDS", 1, NestedTable | 0x500).u16(0);
    m.field("K", 4, Int).u16(0);
    m.u16(0);  // the nested level's parameters
    m.u16(1).name("LCID").u16(4).u16(1).u32(1054);

    const QString thai = QStringLiteral("ผู้ป่วย");
    QByteArray utf16;
    for (QChar c : thai) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QByteArray bcd(18, '\0');  // -1234.50: 6 digits, 2 places
    bcd[0] = 6;
    bcd[1] = char(0x80 | 2);
    bcd[2] = 0x12;
    bcd[3] = 0x34;
    bcd[4] = 0x50;
    QByteArray fmt(18, '\0');  // 7
    fmt[0] = 1;
    fmt[2] = 0x70;
    // Expanded fields: W WL I8 U4 AMT FMT AT NAME LAST FIRST ARR EL EL KIDS = 14; NAME is not changed.
    Bytes r;
    r.u8(4).u8(0).u8(0x80).u8(0).u8(0);  // state inserted; blank bits: field 7 (NAME) not changed
    r.u8(quint8(utf16.size())).raw(utf16);
    r.u16(int(utf16.size())).raw(utf16);
    r.i64(-5000000000LL);
    r.u32(4000000000u);
    r.raw(bcd).raw(fmt);
    r.u16(2024).u16(2).u16(29).u16(13).u16(45).u16(6).u32(789);
    r.u8(4).raw(QByteArray("Dee\0", 4));
    r.u8(4).raw(QByteArray("\xca\xc1\xa1\0", 4));  // "สมก" in code page 874
    r.u16(7).u16(65535);
    r.u32(2);  // nested rows: two, each state + 1 blank byte + int
    r.u8(0).u8(0).u32(11);
    r.u8(0).u8(1);  // second child row: K is NULL
    const QByteArray file = finish(m, r.b);

    const Packet p = parse(file, "hand.cds");
    ASSERT_EQ(p.top.expanded.size(), 14);
    EXPECT_EQ(p.top.names.join(' ').toStdString(), "W WL I8 U4 AMT FMT AT NAME NAME.LAST NAME.FIRST ARR ARR[0] ARR[1] KIDS");
    EXPECT_EQ(p.codePage, 874);
    EXPECT_EQ(p.value(0, 0).toString(), thai);
    EXPECT_EQ(p.value(0, 1).toString(), thai);
    EXPECT_EQ(p.value(0, 2).toLongLong(), -5000000000LL);
    EXPECT_EQ(p.value(0, 3).toLongLong(), 4000000000LL);
    EXPECT_EQ(p.value(0, 4).toDouble(), -1234.5);
    EXPECT_EQ(p.value(0, 5).toDouble(), 7.0);
    EXPECT_EQ(p.value(0, 6).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)));
    EXPECT_EQ(p.rows.mark(0, 7), NotChanged);
    EXPECT_EQ(p.value(0, 8).toString(), "Dee");
    EXPECT_EQ(p.value(0, 9).toString(), QStringLiteral("สมก"));
    EXPECT_EQ(p.value(0, 11).toInt(), 7);
    EXPECT_EQ(p.value(0, 12).toInt(), 65535 - 65536);
    const Rows& kids = p.rows.nested.at({0, 13});
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids.mark(1, 0), Null);
    EXPECT_EQ(serialize(p), file);

    // As a packet: ADT children and array elements are fields, the nested table is noted.
    PacketFile::ReadInfo info;
    const DataPacket dp = PacketFile::fromXml(file, "hand.cds", &info);
    QStringList names;
    for (const FieldDef& f : dp.fields) names << f.name;
    EXPECT_EQ(names.join(' ').toStdString(), "W WL I8 U4 AMT FMT AT NAME.LAST NAME.FIRST ARR[0] ARR[1]");
    EXPECT_EQ(dp.fields[0].fileType, "string.uni");
    EXPECT_EQ(dp.fields[0].size, 10);
    EXPECT_EQ(dp.fields[4].type, FieldType::Decimal);
    EXPECT_EQ(dp.fields[4].scale, 2);
    EXPECT_EQ(dp.fields[5].fileType, "fixedFMT");
    EXPECT_EQ(dp.fields[6].fileType, "SQLdateTime");
    EXPECT_EQ(info.notes.size(), 1);
    // The row is an insert: it counts as the current row.
    ASSERT_EQ(dp.rowCount(), 1);
    EXPECT_EQ(dp.value(0, "NAME.FIRST").toString(), QStringLiteral("สมก"));

    // Our writer keeps these types (the pseudo fields become plain fields).
    const DataPacket back = fromBinary(toBinary(dp), "back.cds");
    EXPECT_EQ(back.fields, dp.fields);
    EXPECT_EQ(back.rows, dp.rows);
}

// A field group flattened into plain fields: the numbers of the sort order and of the key move
// with the fields they name (a descending flag stays on its field; the group itself drops out).
TEST(BinaryPacketFile, FlattenedFieldGroupsKeepTheirOrderAndKey)
{
    Bytes m = header(5, 1, 2);
    m.field("ID", 4, Int).u16(0);
    m.field("NAME", 2, Adt | Pseudo).u16(0);
    m.field("LAST", 1, AnsiString | Varying).widthParam(10);
    m.field("FIRST", 1, AnsiString | Varying).widthParam(10);
    m.field("AGE", 2, Int).u16(0);
    m.u16(2);
    m.name("DEFAULT_ORDER").u16(2).u16(UInt | ArrayValue).u32(4).u16(0x8000 | 5).u16(4).u16(2).u16(3);
    m.name("PRIMARY_KEY").u16(2).u16(UInt | ArrayValue).u32(1).u16(5);
    Bytes r;
    r.u8(0).u8(0x08).u8(0);  // NAME not changed, as the platform writes a group
    r.u32(7).u8(3).raw(QByteArray("Ng\0", 3)).u8(4).raw(QByteArray("Dao\0", 4)).u16(40);
    const DataPacket p = PacketFile::fromXml(finish(m, r.b), "group.cds");
    QStringList names;
    for (const FieldDef& f : p.fields) names << f.name + (f.key ? "*" : "");
    EXPECT_EQ(names.join(' ').toStdString(), "ID NAME.LAST NAME.FIRST AGE*");
    EXPECT_EQ(p.params.value("DEFAULT_ORDER").toString(), QString("%1 3 2").arg(0x8000 | 4));
    // Written back and read again, the order still names AGE (descending), FIRST and LAST.
    const DataPacket back = fromBinary(toBinary(p), "back.cds");
    EXPECT_EQ(back.params.value("DEFAULT_ORDER").toString(), p.params.value("DEFAULT_ORDER").toString());
    EXPECT_TRUE(back.fields[3].key);
    EXPECT_EQ(back.value(0, "NAME.FIRST").toString(), "Dao");
}

QByteArray sample(const char* name)
{
    const QString dir = samplesFolder();
    return dir.isEmpty() ? QByteArray() : readAll(dir + "/" + name);
}

// A small file of our own writer: four fields, two rows.
QByteArray small()
{
    DataPacket p;
    for (auto [n, t] : {std::pair{"id", FieldType::Integer}, {"name", FieldType::String}, {"note", FieldType::Memo},
                        {"at", FieldType::DateTime}}) {
        FieldDef f;
        f.name = n;
        f.type = t;
        f.size = t == FieldType::String ? 20 : 0;
        p.fields.append(f);
    }
    p.rows.append({1, QStringLiteral("ก"), QStringLiteral("บันทึก"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))});
    p.rows.append({2, QVariant(QMetaType::fromType<QString>()), QStringLiteral("x"), QDateTime()});
    return toBinary(p);
}

TEST(BinaryPacketFile, BrokenFilesGiveTheFileAndTheByte)
{
    const QByteArray good = small();
    ASSERT_NO_THROW(parse(good, "good.cds"));
    auto patched = [&](int at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    const int firstRow = qFromLittleEndian<quint16>(good.constData() + 22);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* expect;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "empty"},
        {"not a packet", QByteArray("<xml"), "96 19 E0 BD"},
        {"cut in the header", good.left(10), "header runs past the end"},
        {"cut in the rows", good.left(good.size() - 3), "runs past the end"},
        {"one column more", patched(12, QByteArray("\x05\x00", 2)), "at byte"},
        {"one row more", patched(14, QByteArray("\x03\x00\x00\x00", 4)), "the state of row 3 runs past the end"},
        {"one row less", patched(14, QByteArray("\x01\x00\x00\x00", 4)), "follow the last of 1 rows"},
        {"rows far away", patched(22, QByteArray("\xff\x00", 2)), "puts the rows at byte 255"},
        {"huge row count", patched(14, QByteArray("\xff\xff\xff\x7f", 4)), "rows runs past the end"},
        {"unknown type code", patched(24 + 3 + 2, QByteArray("\x0f\x00", 2)), "unknown type code 15"},
        {"type code 63", patched(24 + 3 + 2, QByteArray("\x3f\x00", 2)), "unknown type code 63"},
        // Row 1: state, blank byte, id (4), name (1 + "ก" + NUL), then the memo's length.
        {"memo length past the end", patched(firstRow + 9, QByteArray("\xff\xff\xff\x7f", 4)),
         "field note of row 1 runs past the end"},
        {"version 9", patched(4, QByteArray("\x09\x00", 2)), "version 9"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.bytes, "bad.cds");
            ADD_FAILURE() << c.what << " was read";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(c.expect)) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith("bad.cds")) << e.message().toStdString();
        }
    }
    // Through the file reader the message names the path.
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.cds");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good.left(40));
    f.close();
    try {
        PacketFile::load(path);
        ADD_FAILURE() << "a cut file was read";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(path + ": broken binary data packet at byte ")) << e.message().toStdString();
    }
}

TEST(BinaryPacketFile, EveryCutAndRandomDamageEndsInAnErrorOrRows)
{
    // Every prefix of a file, and many damaged copies of it: the reader ends each with rows or
    // a DataError, never a crash or a long run (the sanitizer build checks the memory side).
    QList<QByteArray> bases = {small()};
    for (const char* s : {"u01_pascaldelph_Clientes.cds", "d04_embdemos_reservat.cds", "d08_embdemos_iconData.cds"})
        if (const QByteArray b = sample(s); !b.isEmpty()) bases.append(b);
    // Hand-made bombs: an ADT chain deeper than any file, an array of 65535 arrays.
    {
        Bytes m = header(200, 0, 2);
        for (int i = 0; i < 200; ++i) m.field("A", 1, Adt | Pseudo).u16(0);
        m.u16(0);
        bases.append(finish(m, {}));
        Bytes a = header(3, 1, 2);
        a.field("A", 0xFFFF, Array | 0x300).u16(0).field("B", 0xFFFF, Array | 0x300).u16(0).field("C", 4, Int).u16(0).u16(0);
        bases.append(finish(a, QByteArray(1, '\0')));
    }
    QRandomGenerator rng(39);
    int errors = 0, reads = 0;
    for (const QByteArray& base : bases) {
        for (qsizetype cut = 0; cut < base.size(); cut += base.size() > 4000 ? 97 : base.size() > 1000 ? 5 : 1) {
            try {
                fromBinary(base.left(cut), "cut.cds");
                ++reads;
            } catch (const DataError&) {
                ++errors;
            }
        }
        for (int n = 0; n < 400; ++n) {
            QByteArray b = base;
            for (int k = 0; k < 1 + n % 4; ++k) b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
            try {
                ClientDataSet ds;
                BinaryPacketFile::loadDataSetBinary(ds, b, "damaged.cds");
                ++reads;
            } catch (const DataError& e) {
                EXPECT_TRUE(e.message().startsWith("damaged.cds")) << e.message().toStdString();
                ++errors;
            }
        }
    }
    EXPECT_GT(errors, 0);
}

DataPacket everyType()
{
    DataPacket p;
    auto add = [&](const char* name, FieldType t, int size = 0) {
        FieldDef f;
        f.name = QString::fromUtf8(name);
        f.type = t;
        f.size = size;
        p.fields.append(f);
    };
    add("id", FieldType::Integer);
    p.fields[0].key = true;
    p.fields[0].required = true;
    p.fields[0].originTable = "t";
    p.fields[0].originColumn = "id";
    add("ชื่อ", FieldType::String, 40);
    add("big", FieldType::LargeInt);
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
    add("small", FieldType::SmallInt);
    add("long", FieldType::String, 300);
    p.params.insert("LCID", 1054);
    p.params.insert("DEFAULT_ORDER", "1");
    p.params.insert("ชื่อชุด", "ทดสอบ");
    p.rows.append({1, QStringLiteral("ไทย 'q' \"dq\" <&> \\"), qlonglong(1) << 40, QStringLiteral("a\r\nb\tc"),
                   QByteArray("\x00\x01\xff", 3), QByteArray("\x00", 1), 12.34, 0.1 + 0.2, true, QDate(2024, 2, 29),
                   QTime(1, 2, 3, 456), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 7)), -4,
                   QString(299, QChar(u'ก'))});
    Row nulls;
    for (const FieldDef& f : p.fields) nulls.append(f.nullValue());
    nulls[0] = 2;
    nulls[1] = QString("");  // empty, not NULL
    nulls[6] = QStringLiteral("12345678901.25");
    nulls[9] = QDate(1, 1, 1);
    p.rows.append(nulls);
    return p;
}

TEST(BinaryPacketFile, OurPacketsReadBackWithTheirTypesAndValues)
{
    const DataPacket p = everyType();
    const QByteArray bytes = toBinary(p);
    ASSERT_TRUE(bytes.startsWith(QByteArray(kMagic, 4)));
    const DataPacket back = PacketFile::fromXml(bytes, "ours.cds");
    EXPECT_EQ(back.fields, p.fields);
    EXPECT_EQ(back.params.value("LCID").toInt(), 1054);
    EXPECT_EQ(back.params.value("DEFAULT_ORDER").toString(), "1");
    EXPECT_EQ(back.params.value(QStringLiteral("ชื่อชุด")).toString(), QStringLiteral("ทดสอบ"));
    ASSERT_EQ(back.rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < p.fieldCount(); ++c) {
            EXPECT_TRUE(sameValue(back.rows[r][c], p.rows[r][c]))
                << r << " " << p.fields[c].name.toStdString() << " " << back.rows[r][c].toString().toStdString();
            EXPECT_EQ(back.rows[r][c].isNull(), p.rows[r][c].isNull());
        }
    // The library's own rules: an empty string is prefix 1 and a NUL; strings past 254 bytes
    // take a 2-byte prefix; the Thai text is in code page 874.
    const Packet raw = parse(bytes, "ours.cds");
    EXPECT_EQ(raw.rows.cells[1].bytesAt(1).toByteArray(), QByteArray("\x01\x00", 2));
    EXPECT_EQ(raw.top.fields[13].size, 2);
    EXPECT_EQ(raw.top.fields[1].size, 1);
    EXPECT_TRUE(bytes.contains(Cp874::encode(QStringLiteral("ไทย"))));
    EXPECT_EQ(serialize(raw), bytes);
    // The same packet through the XML form and back to binary gives the same file.
    EXPECT_EQ(toBinary(PacketFile::fromXml(PacketFile::toXml(back))), bytes);

    // Text the code page cannot hold is refused with the field, not written as "?".
    DataPacket greek = p;
    greek.rows = PacketRows{};
    Row row = p.rows[0];
    row[1] = QStringLiteral("Ωμέγα");
    greek.rows.append(row);
    try {
        toBinary(greek);
        ADD_FAILURE() << "Greek written in code page 874";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ชื่อ"))) << e.message().toStdString();
    }
}

// The platform's files with change logs, read into a dataset and written again: the same
// descriptors and dataset parameters, every record at its place in the state the platform
// gives it, new versions after them, and change-log triples that name rows of their action.
// (A record edited in several steps is written as its original and its last version, an
// insert as its last version, and an insert deleted again not at all.)
TEST(BinaryPacketFile, ChangeLogsWrittenInThePlatformsLayout)
{
    const CodePage western(1252);
    for (const char* name : {"d08_embdemos_iconData.cds", "d09_embdemos_Products.cds", "u01_pascaldelph_Clientes.cds"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = sample(name);
        if (bytes.isEmpty()) GTEST_SKIP() << "no binary packet samples";
        const Packet lib = parse(bytes, name);
        ClientDataSet ds;
        loadDataSetBinary(ds, bytes, name);
        const Packet ours = parse(toBinary(ds), "ours.cds");
        ASSERT_EQ(ours.top.fields.size(), lib.top.fields.size());
        for (int i = 0; i < lib.top.fields.size(); ++i) {
            const Field &a = ours.top.fields[i], &b = lib.top.fields[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.type, b.type) << b.name.toStdString();
            EXPECT_EQ(a.size, b.size) << b.name.toStdString();
            EXPECT_EQ(a.attrs, b.attrs) << b.name.toStdString();
            EXPECT_EQ(a.params, b.params) << b.name.toStdString();
        }
        QList<QByteArray> libParams, ourParams;
        for (const Param& prm : lib.top.params) libParams << prm.name;
        for (const Param& prm : ours.top.params) ourParams << prm.name;
        EXPECT_EQ(ourParams, libParams);
        const QList<int> log = ours.changeLog();
        ASSERT_EQ(log.size() % 3, 0);
        for (int k = 0; k < log.size(); k += 3) {
            const int rec = log[k] - 1, prev = log[k + 1] - 1, action = log[k + 2];
            ASSERT_LT(rec, ours.rows.size());
            EXPECT_TRUE(ours.rows.states[size_t(rec)] & action) << k;
            if (action == 8) {
                ASSERT_GE(prev, 0);
                EXPECT_EQ(ours.rows.states[size_t(prev)], 1);
                EXPECT_GT(rec, prev);
            } else {
                EXPECT_EQ(prev, -1);
            }
        }
        // Every row is one the platform writes: unchanged, an original, deleted, inserted, or
        // a new version; and ours reads back to the same records.
        for (const quint8 state : ours.rows.states)
            EXPECT_TRUE(state == 0 || state == 1 || state == 2 || state == 4 || state == 8) << int(state);
        ClientDataSet again;
        loadDataSetBinary(again, serialize(ours), "ours.cds");
        EXPECT_EQ(again.delta(), ds.delta());
    }
}

// Database -> dataset edits -> binary file with change log -> new dataset -> delta -> database.
TEST_F(DataDbTest, BinaryChangeLogSurvivesTheFileAndApplies)
{
    db->exec("insert into alltypes (name, code, note, tiny, small, big, uint, price, ratio, born, seen, at_time, "
             "raw, pic, must) values ('หนึ่ง', 'ab', 'บันทึก\r\nสอง', -1, 300, -9000000000, 4000000000, 1234.56, 0.5, "
             "'2024-02-29', '2024-02-29 23:59:58', '12:34:56', x'00ff', x'0001', 'm'), ('two', NULL, NULL, NULL, "
             "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'm')");
    const DataPacket fetched = conn->query("select id, name, code, note, tiny, small, big, uint, price, ratio, born, "
                                           "seen, at_time, raw, pic, must from alltypes order by id");
    const DataPacket back = fromBinary(toBinary(fetched));
    EXPECT_EQ(back.rows, fetched.rows);
    for (int c = 0; c < fetched.fieldCount(); ++c)
        EXPECT_EQ(back.fields[c].type, fetched.fields[c].type) << fetched.fields[c].name.toStdString();

    ClientDataSet ds;
    ds.setData(fetched);
    // A dataset as loaded is written as the packet it was loaded from.
    EXPECT_EQ(BinaryPacketFile::toBinary(ds), toBinary(fetched));
    ds.edit();
    ds.setValue("name", QStringLiteral("แก้ไข"));
    ds.setValue("pic", QByteArray("\x00\x02", 2));
    ds.post();
    ds.next();
    ds.remove();
    ds.append();
    ds.setValue("must", QStringLiteral("ใหม่"));
    ds.post();
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.cds");
    BinaryPacketFile::saveDataSet(ds, path);
    ClientDataSet loaded;
    PacketFile::loadDataSet(loaded, path);
    EXPECT_EQ(loaded.changeCount(), 3);
    EXPECT_EQ(loaded.delta(), ds.delta());
    Resolver r(*conn);
    r.setApplySql("select * from alltypes limit 0");
    EXPECT_EQ(r.apply(loaded.delta()), 0);
    EXPECT_EQ(db->scalar("select hex(name) from alltypes where id=1"), Cp874Hex(QStringLiteral("แก้ไข")));
    EXPECT_EQ(db->scalar("select hex(pic) from alltypes where id=1"), "0002");
    EXPECT_EQ(db->scalar("select count(*) from alltypes where id=2"), "0");
    EXPECT_EQ(db->scalar("select hex(must) from alltypes where id=3"), Cp874Hex(QStringLiteral("ใหม่")));
}

// A parameter name outside code page 874 (read from a UTF-8 file, or from a binary packet)
// reads back from the XML form in either encoding.
TEST(PacketFile, ParameterNamesOutsideTheCodePageReadBack)
{
    const QByteArray hostile =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"a\" "
        "fieldtype=\"i4\"/></FIELDS><PARAMS \xd0\x96=\"1\"/></METADATA><ROWDATA><ROW a=\"1\"/></ROWDATA></DATAPACKET>";
    DataPacket p = PacketFile::fromXml(hostile, "packet-param-name-ansi.cds");
    ASSERT_EQ(p.params.value(QStringLiteral("Ж")).toString(), "1");
    p.params.insert(QStringLiteral("with space"), "x");
    p.params.insert(QStringLiteral("ชื่อ"), QStringLiteral("ค่า"));
    p.params.insert(QStringLiteral("9lives"), "&<>\"");
    for (auto enc : {PacketFile::Encoding::Ansi, PacketFile::Encoding::Utf8}) {
        const QByteArray xml = PacketFile::toXml(p, enc);
        EXPECT_EQ(PacketFile::fromXml(xml, "again.cds").params, p.params) << xml.toStdString();
    }
}

}  // namespace
