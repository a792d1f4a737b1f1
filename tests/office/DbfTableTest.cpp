/*
 * Tests DbfTable: creating dBase III and IV tables, appending, editing, cancelling, deleting and
 * moving through records, and reading back numbers, dates, logicals, Thai text in code page 874
 * and memos. Byte checks compare the written file with the format at fixed offsets. Hand-built
 * files, including Visual FoxPro tables made by writeFoxTable, cover layouts DbfTable did not
 * create, and damaged headers or bad field definitions must throw DbfError.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/office/DbfTable.h"
#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"

namespace {

// The whole file, for byte-level checks.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The ASSERT returns only from this helper; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// One field of each type C, N, F, D, L, M; the record is 1 + 9 + 30 + 3 + 10 + 8 + 8 + 1 + 10 = 80
// bytes.
const QList<DbfField> kFields = {
    {"HN", 'C', 9, 0},   {"NAME", 'C', 30, 0},   {"AGE", 'N', 3, 0},  {"DR", 'N', 10, 2},
    {"RATE", 'F', 8, 3}, {"DATE_IN", 'D', 8, 0}, {"PAID", 'L', 1, 0}, {"NOTE", 'M', 10, 0},
};

}  // namespace

TEST(DbfTable, CreateAppendReopenKeepsTypesThaiBytesAndMemos)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("listcard.dbf");
    // The header date checked below, 2026-03-09, is this clock's date.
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
        // Field names match in any case: "hn" sets HN.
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
        // The table stays on the last record appended.
        EXPECT_EQ(t.recNo(), 3);
    }
    const QByteArray raw = fileBytes(path);
    EXPECT_EQ(quint8(raw[0]), 0x83);                          // dBase III with memo
    // 0x7E is 126, years since 1900, then month 3 and day 9.
    EXPECT_EQ(raw.mid(1, 3), QByteArray("\x7E\x03\x09", 3));  // 2026-03-09
    EXPECT_EQ(quint8(raw[4]), 3);                             // record count
    // The file ends with the 0x1A end mark.
    EXPECT_EQ(raw.back(), '\x1A');
    const int headerLength = quint8(raw[8]) | quint8(raw[9]) << 8;
    // A 32-byte header, a 32-byte descriptor for each of the eight fields and the 0x0D terminator:
    // 289.
    EXPECT_EQ(headerLength, 32 + 32 * 8 + 1);
    // The record starts with a blank deletion flag; HN is left-aligned in 9 bytes and NAME's code
    // page 874 bytes padded to 30.
    EXPECT_EQ(raw.mid(headerLength, 1 + 9 + 30), " 000123   " + Cp874::encode(u"สมชาย ใจดี,นาย").leftJustified(30, ' '));
    // At offset 1 + 9 + 30 = 40: AGE " 45" right-aligned in 3, DR "   1234.50" in 10 with 2
    // decimals, RATE "   2.250" in 8 with 3, DATE_IN "20260301", PAID "T".
    EXPECT_EQ(raw.mid(headerLength + 40, 3 + 10 + 8 + 8 + 1), QByteArray(" 45   1234.50   2.25020260301T"));

    DbfTable t;
    t.open(path);
    EXPECT_EQ(t.fields(), kFields);
    EXPECT_EQ(t.lastUpdate(), QDate(2026, 3, 9));
    t.first();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.value("NAME").toString(), u"สมชาย ใจดี,นาย");
    // A numeric field without decimals reads as LongLong, one with decimals as Double.
    EXPECT_EQ(t.value("AGE").typeId(), QMetaType::LongLong);
    EXPECT_EQ(t.value("AGE").toLongLong(), 45);
    EXPECT_EQ(t.value("DR").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(t.value("DR").toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(t.value("RATE").toDouble(), 2.25);
    EXPECT_EQ(t.value("DATE_IN").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(t.value("PAID"), QVariant(true));
    EXPECT_EQ(t.value("NOTE").toString(), longNote);
    t.next();
    // Code page 874 gives one byte per Thai character, so the 30-byte cut keeps exactly 30
    // characters.
    EXPECT_EQ(t.value("NAME").toString(), QStringLiteral("ข้อความที่ยาวเกินกว่าความกว้างของช่องนี้มากมาย").left(30));
    EXPECT_EQ(t.value("NOTE").toString(), u"สั้น");
    // Fields never set read as null, while a PAID set to false reads as false, not null.
    EXPECT_TRUE(t.value("AGE").isNull());
    EXPECT_TRUE(t.value("DATE_IN").isNull());
    EXPECT_FALSE(t.value("PAID").toBool());
    EXPECT_FALSE(t.value("PAID").isNull());
    t.next();
    EXPECT_TRUE(t.value("PAID").isNull());
    EXPECT_TRUE(t.value("NOTE").isNull());
    EXPECT_FALSE(t.eof());
    t.next();
    // Moving past the last record sets eof but leaves recNo on 3.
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
    // There are only three records.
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
    // Setting the deletion flag needs no edit, unlike setValue below.
    t.setDeleted(true);
    EXPECT_THROW(t.setValue("CODE", "Y"), DbfError);  // not editing
    EXPECT_THROW(t.setValue("QTY", 0), DbfError);
    t.close();

    const QByteArray raw = fileBytes(path);
    // Header of 32 + 2 × 32 + 1 = 97 bytes; each record is 1 + 4 + 5 = 10.
    const int h = 32 + 64 + 1;
    // '*' marks record 1 deleted; CODE "1" is padded to 4 and QTY "  1.5" right-aligned in 5 with
    // one decimal.
    EXPECT_EQ(raw.mid(h, 10), QByteArray("*1     1.5"));
    // Record 2 holds the edited −12.3; record 3's cancelled edit never reached the file.
    EXPECT_EQ(raw.mid(h + 10, 10), QByteArray(" 2   -12.3"));
    t.open(path);
    EXPECT_EQ(t.recNo(), 2);  // the deleted first record is hidden
    EXPECT_FALSE(t.isDeleted());
    t.prior();
    EXPECT_TRUE(t.bof());
    // Prior from the first visible record sets bof and stays on record 2.
    EXPECT_EQ(t.recNo(), 2);
    t.setShowDeleted(true);
    // With deleted records shown, record 1 is visible again.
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
    // Opened with the second argument true, the table refuses to append.
    t.open(path, true);
    EXPECT_THROW(t.append(), DbfError);
}

TEST(DbfTable, ReadsAHandMadeFileAndDBase4Memos)
{
    // A dBase III table as other programs write it: two fields, one Thai record and one deleted.
    QByteArray b(32, '\0');
    // Version 0x03, dBase III without memo.
    b[0] = 0x03;
    // Year 99 counts from 1900, so the update date reads as 1999-12-31.
    b[1] = 99;
    b[2] = 12;
    b[3] = 31;
    b[4] = 2;
    // Header length 97 and record length 1 + 6 + 8 = 15.
    b[8] = char(32 + 64 + 1);
    b[10] = 1 + 6 + 8;
    QByteArray f1(32, '\0'), f2(32, '\0');
    f1.replace(0, 4, "NAME");
    f1[11] = 'C';
    f1[16] = 6;
    f2.replace(0, 3, "BDT");
    f2[11] = 'D';
    f2[16] = 8;
    // 0x0D ends the field list; the record data follows.
    b += f1 + f2 + "\x0D";
    // Three Thai bytes padded to 6, and a date whose year 2543 comes back as written.
    b += " " + Cp874::encode(u"ไทย") + "   " + "25431105";
    // A deleted record with a blank date, read as null below.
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
    // Moving onto the hidden deleted record gives eof and leaves the Thai record current.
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
    // A dBase IV table with a memo field gets its .DBT file created beside it.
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
    // The first memo is written in the block after the 512-byte header, and the test checks its
    // four leading header bytes.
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
    // The first descriptor byte is the field-list terminator, so the table has no fields.
    noFields[32] = 0x0D;
    QByteArray wideField = good;
    wideField[32 + 16] = char(200);  // field wider than the record
    // Each case is a file the open must refuse, leaving the table closed.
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

    // Each definition must be refused: no fields, an overlong name, width 0, 4 decimals in width
    // 5, unknown type X, and two names equal apart from case.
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
    // 32 + 32 × 5 + 1 + 263 = 456, stored little-endian in bytes 8 and 9.
    const int headerLength = 32 + 32 * int(defs.size()) + 1 + 263;
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    // Deletion flag plus the five widths: 34.
    h[10] = 1 + 4 + 8 + 8 + 8 + 5;
    // Offsets start after the 1-byte deletion flag.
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
    // Two 34-byte records and the end mark after the header: 525 bytes.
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
    // A blank record reads 0 for the integer, null for the time stamp and an empty string for the
    // text.
    EXPECT_EQ(t.value("ID").toInt(), 0);
    EXPECT_TRUE(t.value("STAMP").isNull());
    EXPECT_EQ(t.value("CODE").toString(), "");
}

namespace {

struct FoxField {
    QByteArray name;
    char type;
    int length;
    // Field flags, written to byte 18 of each descriptor.
    quint8 flags = 0;  // 0x01 system, 0x02 nullable, 0x04 binary
};

// A Visual FoxPro table (version 0x30) as FoxPro writes it: field offsets and flags in the
// descriptors, a 263-byte back-link after the field list, byte 28 bit 0x02 when it has memos.
int writeFoxTable(const QString& path, const QList<FoxField>& defs, quint8 tableFlags = 0)
{
    QByteArray h(32, '\0');
    h[0] = 0x30;
    // Header date bytes 24, 5, 6.
    h[1] = 24;
    h[2] = 5;
    h[3] = 6;
    const int headerLength = 32 + 32 * int(defs.size()) + 1 + 263;
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    int recordLength = 1;
    for (const auto& d : defs) recordLength += d.length;
    h[10] = char(recordLength);
    // Table flags in byte 28.
    h[28] = char(tableFlags);
    int offset = 1;
    for (const auto& d : defs) {
        QByteArray f(32, '\0');
        f.replace(0, d.name.size(), d.name);
        f[11] = d.type;
        f[12] = char(offset);
        f[16] = char(d.length);
        f[18] = char(d.flags);
        h += f;
        offset += d.length;
    }
    h += '\x0D' + QByteArray(263, '\0');
    writeBytes(path, h);
    // The header length tells callers where the first record starts.
    return headerLength;
}

}  // namespace

TEST(DbfTable, FoxProHeaderYearIsTwoDigitsDBaseCountsFrom1900)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    // Installed so both tables are stamped with 2026-12-15 on post; removed at the end.
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    const QString fox = dir.filePath("fox.dbf"), db3 = dir.filePath("db3.dbf");
    writeFoxTable(fox, {{"CODE", 'C', 5}});
    DbfTable::create(db3, {{"CODE", 'C', 5, 0}});
    for (const QString& path : {fox, db3}) {
        DbfTable t;
        t.open(path);
        t.append();
        t.setValue("CODE", "A1");
        t.post();
        t.close();
        t.open(path);
        // Both layouts read back as 2026 although their year bytes differ.
        EXPECT_EQ(t.lastUpdate(), QDate(2026, 12, 15)) << path.toStdString();
    }
    const QByteArray f = fileBytes(fox), d = fileBytes(db3);
    EXPECT_EQ(QByteArray(f.mid(1, 3)), QByteArray::fromHex("1A0C0F"));  // 26, 12, 15
    EXPECT_EQ(QByteArray(d.mid(1, 3)), QByteArray::fromHex("7E0C0F"));  // 126, 12, 15
    Clock::setInstance(nullptr);
}

TEST(DbfTable, FoxProMemoFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.dbf");
    writeFoxTable(path, {{"ID", 'I', 4}, {"NOTE", 'M', 4, 0x04}}, 0x02);
    // An .fpt as FoxPro makes it: next free block 8 and block size 64, big-endian, in a
    // 512-byte header; one memo already stored in block 8.
    QByteArray fpt(512, '\0');
    // Next free block 9 in bytes 0 to 3 and block size 64 in bytes 6 and 7, both big-endian; the
    // 512-byte header fills blocks 0 to 7, so the stored memo sits in block 8.
    fpt[3] = 9;
    fpt[7] = 64;
    QByteArray block(8, '\0');
    // Block header: type 1, then length 5, both big-endian, followed by "hello" padded to 64
    // bytes.
    block[3] = 1;
    block[7] = 5;
    block += "hello" + QByteArray(64 - 8 - 5, '\0');
    fpt += block;
    writeBytes(dir.filePath("notes.FPT"), fpt);  // FoxPro writes the extension in capitals too
    {
        // Blank deletion flag, ID 1 and memo block 8, both 4-byte little-endian.
        QByteArray rec = QByteArray::fromHex("20") + QByteArray::fromHex("01000000") + QByteArray::fromHex("08000000");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        all += rec + '\x1A';
        // The record count goes from 0 to 1.
        all[4] = 1;
        f.seek(0);
        f.write(all);
    }
    // The text is longer than one 64-byte block, so it spans several.
    const QString longText = QString(QStringLiteral("บันทึกยาว ")).repeated(20) + QStringLiteral("\r\nจบ");
    DbfTable t;
    t.open(path);
    EXPECT_EQ(t.value("NOTE").toString(), "hello");
    t.append();
    t.setValue("ID", 2);
    t.setValue("NOTE", longText);
    t.post();
    t.close();

    const QByteArray memo = fileBytes(dir.filePath("notes.FPT"));
    // The new memo starts at the old next free block, with a big-endian text header.
    const int len = int(Cp874::encode(longText).size());
    const QByteArray blockHead = QByteArray::fromHex("00000001") + char(len >> 24) + char(len >> 16) + char(len >> 8) +
                                 char(len);
    // Block 9 starts at 9 × 64 = 576.
    EXPECT_EQ(QByteArray(memo.mid(9 * 64, 8)), blockHead);
    const quint32 next = quint32(quint8(memo[2])) << 8 | quint8(memo[3]);
    // The new next free block times 64 equals the file size, so the file ends at the last block
    // used.
    EXPECT_EQ(qint64(next) * 64, memo.size());
    t.open(path);
    t.last();
    EXPECT_EQ(t.value("NOTE").toString(), longText);
    EXPECT_EQ(t.value("ID").toInt(), 2);
}

TEST(DbfTable, FoxProNullFlagsHoldNullsAndBinaryFieldsWithoutThemRefuseNull)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nulls.dbf");
    // _NullFlags is a system, binary field; QTY, PRICE and NAME are nullable and AMOUNT is not.
    const int headerLength = writeFoxTable(path, {{"QTY", 'I', 4, 0x02},
                                                  {"PRICE", 'Y', 8, 0x02},
                                                  {"AMOUNT", 'B', 8},
                                                  {"NAME", 'C', 6, 0x02},
                                                  {"_NullFlags", '0', 1, 0x05}});
    DbfTable t;
    t.open(path);
    t.append();
    t.setValue("QTY", QVariant());
    t.setValue("PRICE", 2.5);
    t.setValue("AMOUNT", 7.0);
    t.setValue("NAME", QVariant());
    // AMOUNT is binary without a null flag, so it cannot hold null.
    EXPECT_THROW(t.setValue("AMOUNT", QVariant()), DbfError);
    t.post();
    t.append();
    t.setValue("QTY", QVariant());
    t.setValue("QTY", 0);  // set again: the flag is cleared
    t.post();
    t.close();

    const QByteArray raw = fileBytes(path);
    // 28 bytes; the last is the _NullFlags byte.
    const int rec = 1 + 4 + 8 + 8 + 6 + 1;
    // The nullable fields take bits in order, QTY 0, PRICE 1 and NAME 2; QTY and NAME are null.
    EXPECT_EQ(int(raw[headerLength + rec - 1]), 0b101);  // QTY and NAME
    EXPECT_EQ(int(raw[headerLength + 2 * rec - 1]), 0);
    t.open(path);
    EXPECT_TRUE(t.value("QTY").isNull());
    EXPECT_DOUBLE_EQ(t.value("PRICE").toDouble(), 2.5);
    EXPECT_TRUE(t.value("NAME").isNull());
    EXPECT_TRUE(t.fields()[0].nullable);
    EXPECT_FALSE(t.fields()[2].nullable);
    t.next();
    EXPECT_FALSE(t.value("QTY").isNull());
    EXPECT_EQ(t.value("QTY").toInt(), 0);
    t.close();

    // A FoxPro table without _NullFlags: a null for a binary field is an error.
    const QString plain = dir.filePath("plain.dbf");
    // No _NullFlags field here, so no field has a null bit.
    writeFoxTable(plain, {{"QTY", 'I', 4}});
    t.open(plain);
    t.append();
    EXPECT_THROW(t.setValue("QTY", QVariant()), DbfError);
    t.cancel();
}
