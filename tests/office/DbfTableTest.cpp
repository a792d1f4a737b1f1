#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/office/DbfTable.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

const QList<DbfField> kFields = {
    {"HN", 'C', 9, 0},   {"NAME", 'C', 30, 0},   {"AGE", 'N', 3, 0},  {"DR", 'N', 10, 2},
    {"RATE", 'F', 8, 3}, {"DATE_IN", 'D', 8, 0}, {"PAID", 'L', 1, 0}, {"NOTE", 'M', 10, 0},
};

}  // namespace

TEST(DbfTable, CreateAppendReopenKeepsTypesThaiBytesAndMemos)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("listcard.dbf");
    FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    DbfTable::create(path, kFields);
    const QString longNote = QStringLiteral("บันทึกยาว ").repeated(80);  // > 512 bytes: several memo blocks
    {
        DbfTable t;
        t.open(path);
        EXPECT_EQ(t.recordCount(), 0);
        EXPECT_TRUE(t.eof());
        EXPECT_TRUE(t.bof());
        t.append();
        t.setValue("hn", "000123");
        t.setValue("NAME", QStringLiteral("สมชาย ใจดี,นาย"));
        t.setValue("AGE", 45);
        t.setValue("DR", 1234.5);
        t.setValue("RATE", "2.25");
        t.setValue("DATE_IN", QDate(2026, 3, 1));
        t.setValue("PAID", true);
        t.setValue("NOTE", longNote);
        t.post();
        t.append();
        t.setValue("HN", "000124");
        t.setValue("NAME", QStringLiteral("ข้อความที่ยาวเกินกว่าความกว้างของช่องนี้มากมาย"));  // cut to 30
        t.setValue("PAID", false);
        t.setValue("NOTE", QStringLiteral("สั้น"));
        t.post();
        t.append();
        t.setValue("HN", "000125");
        t.post();
        EXPECT_EQ(t.recordCount(), 3);
        EXPECT_EQ(t.recNo(), 3);
    }
    const QByteArray raw = fileBytes(path);
    EXPECT_EQ(quint8(raw[0]), 0x83);                          // dBase III with memo
    EXPECT_EQ(raw.mid(1, 3), QByteArray("\x7E\x03\x09", 3));  // 2026-03-09
    EXPECT_EQ(quint8(raw[4]), 3);                             // record count
    EXPECT_EQ(raw.back(), '\x1A');
    const int headerLength = quint8(raw[8]) | quint8(raw[9]) << 8;
    EXPECT_EQ(headerLength, 32 + 32 * 8 + 1);
    EXPECT_EQ(raw.mid(headerLength, 1 + 9 + 30), " 000123   " + Cp874::encode(u"สมชาย ใจดี,นาย").leftJustified(30, ' '));
    EXPECT_EQ(raw.mid(headerLength + 40, 3 + 10 + 8 + 8 + 1), QByteArray(" 45   1234.50   2.25020260301T"));

    DbfTable t;
    t.open(path);
    EXPECT_EQ(t.fields(), kFields);
    EXPECT_EQ(t.lastUpdate(), QDate(2026, 3, 9));
    t.first();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.value("NAME").toString(), u"สมชาย ใจดี,นาย");
    EXPECT_EQ(t.value("AGE").typeId(), QMetaType::LongLong);
    EXPECT_EQ(t.value("AGE").toLongLong(), 45);
    EXPECT_EQ(t.value("DR").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(t.value("DR").toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(t.value("RATE").toDouble(), 2.25);
    EXPECT_EQ(t.value("DATE_IN").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(t.value("PAID"), QVariant(true));
    EXPECT_EQ(t.value("NOTE").toString(), longNote);
    t.next();
    EXPECT_EQ(t.value("NAME").toString(), QStringLiteral("ข้อความที่ยาวเกินกว่าความกว้างของช่องนี้มากมาย").left(30));
    EXPECT_EQ(t.value("NOTE").toString(), u"สั้น");
    EXPECT_TRUE(t.value("AGE").isNull());
    EXPECT_TRUE(t.value("DATE_IN").isNull());
    EXPECT_FALSE(t.value("PAID").toBool());
    EXPECT_FALSE(t.value("PAID").isNull());
    t.next();
    EXPECT_TRUE(t.value("PAID").isNull());
    EXPECT_TRUE(t.value("NOTE").isNull());
    EXPECT_FALSE(t.eof());
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 3);
    t.prior();
    EXPECT_EQ(t.value("HN").toString(), "000124");
    t.first();
    t.prior();
    EXPECT_TRUE(t.bof());
    t.last();
    EXPECT_EQ(t.value("HN").toString(), "000125");
    t.go(2);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_THROW(t.go(4), DbfError);
    EXPECT_THROW(t.value("MISSING"), DbfError);
}

TEST(DbfTable, EditDeleteFlagAndCancel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbf");
    DbfTable::create(path, {{"CODE", 'C', 4, 0}, {"QTY", 'N', 5, 1}});
    DbfTable t;
    t.open(path);
    for (int i = 1; i <= 3; ++i) {
        t.append();
        t.setValue("CODE", QString::number(i));
        t.setValue("QTY", i * 1.5);
        t.post();
    }
    t.go(2);
    t.edit();
    t.setValue("QTY", -12.3);
    t.post();
    t.go(3);
    t.edit();
    t.setValue("CODE", "X");
    t.cancel();
    EXPECT_EQ(t.value("CODE").toString(), "3");
    t.go(1);
    t.setDeleted(true);
    EXPECT_THROW(t.setValue("CODE", "Y"), DbfError);  // not editing
    EXPECT_THROW(t.setValue("QTY", 0), DbfError);
    t.close();

    const QByteArray raw = fileBytes(path);
    const int h = 32 + 64 + 1;
    EXPECT_EQ(raw.mid(h, 10), QByteArray("*1     1.5"));
    EXPECT_EQ(raw.mid(h + 10, 10), QByteArray(" 2   -12.3"));
    t.open(path);
    EXPECT_EQ(t.recNo(), 2);  // the deleted first record is hidden
    EXPECT_FALSE(t.isDeleted());
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 2);
    t.setShowDeleted(true);
    t.first();
    EXPECT_TRUE(t.isDeleted());
    t.next();
    EXPECT_FALSE(t.isDeleted());
    t.edit();
    EXPECT_THROW(t.setValue("QTY", 123456.0), DbfError);  // wider than 5
    EXPECT_THROW(t.setValue("QTY", "abc"), DbfError);
    EXPECT_THROW(t.next(), DbfError);  // still editing
    t.cancel();
    t.close();
    t.open(path, true);
    EXPECT_THROW(t.append(), DbfError);
}

TEST(DbfTable, ReadsAHandMadeFileAndDBase4Memos)
{
    // A dBase III table as other programs write it: two fields, one Thai record and one deleted.
    QByteArray b(32, '\0');
    b[0] = 0x03;
    b[1] = 99;
    b[2] = 12;
    b[3] = 31;
    b[4] = 2;
    b[8] = char(32 + 64 + 1);
    b[10] = 1 + 6 + 8;
    QByteArray f1(32, '\0'), f2(32, '\0');
    f1.replace(0, 4, "NAME");
    f1[11] = 'C';
    f1[16] = 6;
    f2.replace(0, 3, "BDT");
    f2[11] = 'D';
    f2[16] = 8;
    b += f1 + f2 + "\x0D";
    b += " " + Cp874::encode(u"ไทย") + "   " + "25431105";
    b += "*" + QByteArray("gone  ") + "        ";
    b += "\x1A";
    QTemporaryDir dir;
    const QString path = dir.filePath("HAND.DBF");
    writeBytes(path, b);
    DbfTable t;
    t.open(path);
    EXPECT_EQ(t.lastUpdate(), QDate(1999, 12, 31));
    EXPECT_EQ(t.fieldCount(), 2);
    EXPECT_EQ(t.value("name").toString(), u"ไทย");
    EXPECT_EQ(t.value("BDT").toDate(), QDate(2543, 11, 5));
    t.next();
    EXPECT_TRUE(t.eof());  // the second record is deleted
    EXPECT_EQ(t.value("name").toString(), u"ไทย");
    t.setShowDeleted(true);
    t.next();
    EXPECT_FALSE(t.eof());
    EXPECT_TRUE(t.isDeleted());
    EXPECT_TRUE(t.value("BDT").isNull());

    // dBase IV layout of memo blocks.
    const QString p4 = dir.filePath("MEMO4.DBF");
    DbfTable::create(p4, {{"ID", 'N', 4, 0}, {"TXT", 'M', 10, 0}}, DbfTable::Version::DBase4);
    EXPECT_TRUE(QFile::exists(dir.filePath("MEMO4.DBT")));
    DbfTable m;
    m.open(p4);
    EXPECT_EQ(m.versionByte(), 0x8B);
    const QString text = QStringLiteral("ผู้ป่วย\r\nบรรทัดสอง").repeated(40);
    m.append();
    m.setValue("ID", 1);
    m.setValue("TXT", text);
    m.post();
    m.append();
    m.setValue("ID", 2);
    m.setValue("TXT", "second");
    m.post();
    m.close();
    const QByteArray memo = fileBytes(dir.filePath("MEMO4.DBT"));
    EXPECT_EQ(memo.mid(512, 4), QByteArray("\xFF\xFF\x08\x00", 4));
    m.open(p4);
    EXPECT_EQ(m.value("TXT").toString(), text);
    m.next();
    EXPECT_EQ(m.value("TXT").toString(), "second");
}

TEST(DbfTable, DamagedOrBadFilesGiveErrors)
{
    QTemporaryDir dir;
    const QString ok = dir.filePath("ok.dbf");
    DbfTable::create(ok, {{"A", 'C', 5, 0}});
    {
        DbfTable t;
        t.open(ok);
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue("A", "abc");
            t.post();
        }
    }
    const QByteArray good = fileBytes(ok);

    const QString bad = dir.filePath("bad.dbf");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray hugeHeader = good;
    hugeHeader[8] = char(0xFF);
    hugeHeader[9] = char(0x7F);
    QByteArray noFields = good;
    noFields[32] = 0x0D;
    QByteArray wideField = good;
    wideField[32 + 16] = char(200);  // field wider than the record
    const Case cases[] = {
        {"empty", QByteArray()},       {"short", good.left(20)}, {"version", QByteArray(1, char(0x77)) + good.mid(1)},
        {"header length", hugeHeader}, {"no fields", noFields},  {"field width", wideField},
    };
    for (const Case& c : cases) {
        writeBytes(bad, c.bytes);
        DbfTable t;
        EXPECT_THROW(t.open(bad), DbfError) << c.what;
        EXPECT_FALSE(t.isOpen()) << c.what;
    }
    // A file cut inside its last record keeps the whole records and says so in the count.
    writeBytes(bad, good.left(good.size() - 4));
    DbfTable t;
    t.open(bad);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_THROW(t.open(dir.filePath("missing.dbf")), DbfError);

    const struct {
        QList<DbfField> fields;
    } badDefs[] = {
        {{}},
        {{{"TOOLONGNAME1", 'C', 5, 0}}},
        {{{"A", 'C', 0, 0}}},
        {{{"A", 'N', 5, 4}}},
        {{{"A", 'X', 5, 0}}},
        {{{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}},
    };
    for (const auto& d : badDefs) EXPECT_THROW(DbfTable::create(dir.filePath("x.dbf"), d.fields), DbfError);
}

TEST(DbfTable, FoxProTablesWithBinaryFieldsTakeAppends)
{
    // Visual FoxPro layout: version 0x30, field offsets in the descriptors, and a 263-byte
    // back-link area after the field list that the header length includes.
    const QList<QPair<QByteArray, QPair<char, int>>> defs = {
        {"ID", {'I', 4}}, {"AMOUNT", {'B', 8}}, {"STAMP", {'T', 8}}, {"PRICE", {'Y', 8}}, {"CODE", {'C', 5}}};
    QByteArray h(32, '\0');
    h[0] = 0x30;
    h[1] = 124;
    h[2] = 1;
    h[3] = 2;
    const int headerLength = 32 + 32 * int(defs.size()) + 1 + 263;
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = 1 + 4 + 8 + 8 + 8 + 5;
    int offset = 1;
    for (const auto& d : defs) {
        QByteArray f(32, '\0');
        f.replace(0, d.first.size(), d.first);
        f[11] = d.second.first;
        f[12] = char(offset);
        f[16] = char(d.second.second);
        h += f;
        offset += d.second.second;
    }
    h += '\x0D' + QByteArray(263, '\0');
    QTemporaryDir dir;
    const QString path = dir.filePath("vfp.dbf");
    writeBytes(path, h);

    const QDateTime stamp(QDate(2026, 3, 9), QTime(14, 5, 30));
    DbfTable t;
    t.open(path);
    EXPECT_EQ(t.recordCount(), 0);
    t.append();
    t.setValue("ID", 123456);
    t.setValue("AMOUNT", 99.125);
    t.setValue("STAMP", stamp);
    t.setValue("PRICE", 12.3456);
    t.setValue("CODE", QStringLiteral("ก1"));
    t.post();
    t.append();  // left blank
    t.post();
    t.close();

    const QByteArray raw = fileBytes(path);
    EXPECT_EQ(raw.size(), headerLength + 2 * 34 + 1);
    EXPECT_EQ(raw.mid(headerLength + 1, 4), QByteArray::fromHex("40E20100"));  // 123456
    t.open(path);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value("ID").toInt(), 123456);
    EXPECT_DOUBLE_EQ(t.value("AMOUNT").toDouble(), 99.125);
    EXPECT_EQ(t.value("STAMP").toDateTime(), stamp);
    EXPECT_DOUBLE_EQ(t.value("PRICE").toDouble(), 12.3456);
    EXPECT_EQ(t.value("CODE").toString(), u"ก1");
    t.next();
    EXPECT_EQ(t.value("ID").toInt(), 0);
    EXPECT_TRUE(t.value("STAMP").isNull());
    EXPECT_EQ(t.value("CODE").toString(), "");
}
