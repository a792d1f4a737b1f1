/*
 * Builds an Excel 97-2003 workbook byte by byte and checks that XlsReader reads it back. Biff
 * collects little-endian fields and records. workbookStream lays the globals and two sheet streams
 * end to end, and compoundFile wraps them as the only stream of a version-3 compound file. The
 * test writes the result to a temporary file, then checks sheet names, typed cells, empty and
 * out-of-range cells, and sheet switching. It also checks that junk or missing files throw
 * XlsError and leave the reader closed.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "platform/office/XlsReader.h"

namespace {

// A small Excel 97-2003 workbook built by hand: a compound file holding a "Workbook" stream
// of BIFF8 records (globals with a shared string table, two sheets).
struct Biff {
    // Bytes built so far; every writer below appends to it, so fields land in the order they are
    // called.
    QByteArray b;
    void u8(int v) { b.append(char(quint8(v))); }
    // Low byte first, so 0x0600 is written as 00 06.
    void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    // Appends the double's 8 raw bytes as they are held in memory.
    void f64(double d)
    {
        char raw[8];
        std::memcpy(raw, &d, 8);
        b.append(raw, 8);
    }
    // A record is a 16-bit type, a 16-bit data length, then the data; the length field keeps only
    // the low 16 bits of data.size().
    void record(int type, const QByteArray& data)
    {
        u16(type);
        u16(int(data.size()));
        b.append(data);
    }
};

// Writes the character count (one byte for sheet names, two for table strings), the flag byte,
// then one 16-bit unit per QChar, so the count is in UTF-16 units.
QByteArray unicodeString(const QString& s, bool shortLength)
{
    Biff r;
    if (shortLength)
        r.u8(int(s.size()));
    else
        r.u16(int(s.size()));
    r.u8(1);  // UTF-16
    for (QChar c : s) r.u16(c.unicode());
    return r.b;
}

// Opening record data for a stream; kind is 0x0005 for the globals and 0x0010 for a sheet, as used
// below, and the remaining fields are written as fixed values.
QByteArray bof(int kind)
{
    Biff r;
    r.u16(0x0600);
    r.u16(kind);
    r.u16(0x0DBB);
    r.u16(0x07CC);
    r.u32(0);
    r.u32(0x06);
    return r.b;
}

// Only the number format differs between the entries the globals write: 0 for the general cells,
// 14 for the date cell.
QByteArray xf(int format)
{
    Biff r;
    r.u16(0);       // font
    r.u16(format);  // number format
    r.u16(0x0001);  // cell xf, locked
    r.u16(0x0020);
    r.u16(0);
    r.u32(0);
    r.u32(0);
    r.u16(0x20C0);
    return r.b;
}

// Row, column and XF index: the 6-byte start every cell record here shares, which puts the XF
// index at byte 8 once the 4-byte record header is counted.
QByteArray cellHead(int row, int col, int xfIndex)
{
    Biff r;
    r.u16(row);
    r.u16(col);
    r.u16(xfIndex);
    return r.b;
}

// A sheet stream holds an opening record, a size record spanning rows 0..rows and columns 0..cols,
// whatever records cells adds, then an empty closing record.
QByteArray sheetStream(const std::function<void(Biff&)>& cells, int rows, int cols)
{
    Biff s;
    s.record(0x0809, bof(0x0010));
    Biff dim;
    dim.u32(0);
    dim.u32(quint32(rows));
    dim.u16(0);
    dim.u16(cols);
    dim.u16(0);
    s.record(0x0200, dim.b);
    cells(s);
    s.record(0x000A, {});
    return s.b;
}

QByteArray workbookStream()
{
    // Label cells index this list from 0: index 3 ("b") goes to the third header cell, and index 2
    // to the name in row 1.
    const QStringList sst = {QStringLiteral("ชื่อ"), QStringLiteral("เงินเดือน"), QStringLiteral("สมชาย ใจดี"), "b"};
    const QByteArray sheet1 = sheetStream(
        [&](Biff& s) {
            auto label = [&](int r, int c, int idx) {
                Biff d;
                d.b = cellHead(r, c, 0);
                d.u32(quint32(idx));
                s.record(0x00FD, d.b);
            };
            label(0, 0, 0);
            label(0, 1, 1);
            label(0, 2, 3);
            label(1, 0, 2);
            Biff num;
            num.b = cellHead(1, 1, 0);
            num.f64(15250.75);
            s.record(0x0203, num.b);
            Biff rk;  // integer 42 as an RK value
            rk.b = cellHead(2, 1, 0);
            // 42 << 2 is 168; or-ing in 2 gives 170 in the record.
            rk.u32((42u << 2) | 2u);
            s.record(0x027E, rk.b);
            Biff date;  // 2026-03-01 with the built-in date format
            date.b = cellHead(2, 2, 1);
            // The day count from 1899-12-30 to 2026-03-01 is 46082; XF 1, rewritten to 16 below,
            // marks the cell as a date.
            date.f64(double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1))));
            s.record(0x0203, date.b);
        },
        3, 3);
    // The second sheet has no cells and a zero size, for the empty-sheet check.
    const QByteArray sheet2 = sheetStream([](Biff&) {}, 0, 0);

    // Every field here is fixed-width, so the size never depends on off1 or off2.
    auto globals = [&](quint32 off1, quint32 off2) {
        Biff g;
        g.record(0x0809, bof(0x0005));
        Biff cp;
        cp.u16(1200);
        g.record(0x0042, cp.b);
        // XF entries are indexed from 0 in write order, so the two cell XFs land at 15 and 16.
        for (int i = 0; i < 15; ++i) g.record(0x00E0, xf(0));  // style XFs
        g.record(0x00E0, xf(0));                               // cell XF 15: general
        g.record(0x00E0, xf(14));                              // cell XF 16: date
        // Sheet entry: offset of the sheet's opening record in the stream, two zero bytes, then
        // the name with an 8-bit length.
        auto sheet = [&](quint32 off, const QString& name) {
            Biff bs;
            bs.u32(off);
            bs.u8(0);
            bs.u8(0);
            bs.b.append(unicodeString(name, true));
            g.record(0x0085, bs.b);
        };
        sheet(off1, QStringLiteral("เงินเดือน"));
        sheet(off2, "Empty");
        Biff t;
        // Total and unique string counts, both 4 because sst has no repeats.
        t.u32(quint32(sst.size()));
        t.u32(quint32(sst.size()));
        for (const QString& s : sst) t.b.append(unicodeString(s, false));
        g.record(0x00FC, t.b);
        g.record(0x000A, {});
        return g.b;
    };
    // The first pass only measures the globals. The second writes real offsets: sheet 1 starts
    // right after the globals and sheet 2 right after sheet 1, both counted from the start of the
    // Workbook stream.
    const qsizetype globalsSize = globals(0, 0).size();
    QByteArray wb = globals(quint32(globalsSize), quint32(globalsSize + sheet1.size()));
    // The cells above use XF 0 (general) and 1 (date): rewrite them to the cell XFs.
    QByteArray s1 = sheet1;
    // Walks the records by their length fields. For the three cell record types used above, byte 8
    // is the low byte of the XF index, and adding 15 maps 0 to 15 and 1 to 16. The walk stops once
    // fewer than 4 bytes are left.
    for (qsizetype at = 0; at + 4 <= s1.size();) {
        const int type = quint8(s1[at]) | quint8(s1[at + 1]) << 8;
        const int len = quint8(s1[at + 2]) | quint8(s1[at + 3]) << 8;
        if (type == 0x00FD || type == 0x0203 || type == 0x027E) s1[at + 8] = char(quint8(s1[at + 8]) + 15);
        at += 4 + len;
    }
    wb += s1 + sheet2;
    return wb;
}

// Compound file with one stream, "Workbook", in regular 512-byte sectors (padded to 4096
// bytes so it stays out of the mini stream).
QByteArray compoundFile(QByteArray stream)
{
    const quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSect = 0xFFFFFFFD;
    // A 3000-byte stream is padded to 4096 bytes, then rounded up to whole 512-byte sectors: 8
    // data sectors.
    const qsizetype size = qMax<qsizetype>(stream.size(), 4096);
    stream.append(QByteArray(size - stream.size(), '\0'));
    const int dataSectors = int((size + 511) / 512);
    stream.append(QByteArray(dataSectors * 512 - stream.size(), '\0'));
    // The 512-byte header holds the signature, a zero class id, the minor version, major version
    // 3, the byte order mark, sector shift 9 (2^9 = 512) and mini sector shift 6. Then come the
    // counts and first sectors, then 109 DIFAT slots with only the first one used.
    Biff h;
    h.b.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.b.append(QByteArray(16, '\0'));
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    h.u16(9);
    h.u16(6);
    h.b.append(QByteArray(6, '\0'));
    h.u32(0);  // directory sectors (version 3)
    h.u32(1);  // FAT sectors
    h.u32(1);  // first directory sector
    h.u32(0);
    h.u32(4096);  // mini stream cutoff
    h.u32(End);   // mini FAT
    h.u32(0);
    h.u32(End);  // DIFAT
    h.u32(0);
    h.u32(0);  // the FAT is sector 0
    for (int i = 1; i < 109; ++i) h.u32(Free);
    // Sector 0 holds this FAT, sector 1 the directory, and the data starts at sector 2. Each data
    // sector chains to the next (entry i+2 holds i+3), and the last one ends the chain.
    Biff fat;
    fat.u32(FatSect);
    fat.u32(End);  // directory
    for (int i = 0; i < dataSectors; ++i) fat.u32(i + 1 < dataSectors ? quint32(i + 3) : End);
    while (fat.b.size() < 512) fat.u32(Free);
    // A 128-byte directory entry holds the UTF-16 name padded to 64 bytes and the name length in
    // bytes with its terminator (22 for "Root Entry"). Then come the type, color, no siblings, the
    // child, 36 zero bytes, the start sector and the size.
    auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 length) {
        Biff e;
        for (QChar c : name) e.u16(c.unicode());
        e.b.append(QByteArray(64 - e.b.size(), '\0'));
        e.u16(name.isEmpty() ? 0 : int((name.size() + 1) * 2));
        e.u8(type);
        e.u8(1);
        e.u32(0xFFFFFFFF);
        e.u32(0xFFFFFFFF);
        e.u32(child);
        e.b.append(QByteArray(16 + 4 + 16, '\0'));
        e.u32(start);
        e.u32(length);
        e.u32(0);
        return e.b;
    };
    // Four entries fill the 512-byte directory sector: the root, with Workbook as its child and no
    // mini stream; the stream at sector 2; and two unused entries.
    QByteArray dir = entry("Root Entry", 5, 1, End, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, quint32(size)) +
                     entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
    // Header, FAT and directory take 1536 bytes, so the stream begins at file offset 512 + 2 ×
    // 512, where sector 2 lies.
    return h.b + fat.b + dir + stream;
}

}  // namespace

TEST(XlsReader, ReadsSheetsAndTypedCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("salary.xls");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(compoundFile(workbookStream()));
    }
    XlsReader x;
    x.open(path);
    EXPECT_EQ(x.sheetNames(), QStringList({QStringLiteral("เงินเดือน"), "Empty"}));
    // Right after open the first sheet is current, at 3 rows by 3 columns as its size record says.
    EXPECT_EQ(x.rowCount(), 3);
    EXPECT_EQ(x.columnCount(), 3);
    EXPECT_EQ(x.cell(0, 0).toString(), u"ชื่อ");
    EXPECT_EQ(x.cell(0, 1).toString(), u"เงินเดือน");
    EXPECT_EQ(x.cell(1, 0).toString(), u"สมชาย ใจดี");
    EXPECT_EQ(x.cell(1, 1).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(x.cell(1, 1).toDouble(), 15250.75);
    // The RK integer comes back as qlonglong, while the number record stays a double.
    EXPECT_EQ(x.cell(2, 1), QVariant(qlonglong(42)));
    EXPECT_EQ(x.cell(2, 2), QVariant(QDate(2026, 3, 1)));
    EXPECT_FALSE(x.cell(2, 0).isValid());  // empty cell
    EXPECT_FALSE(x.cell(9, 9).isValid());  // outside
    EXPECT_EQ(x.rows().size(), 3);
    x.selectSheet(1);
    EXPECT_EQ(x.rowCount(), 0);
    // Only two sheets exist, so index 2 throws.
    EXPECT_THROW(x.selectSheet(2), XlsError);

    const QString junk = dir.filePath("junk.xls");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    XlsReader y;
    EXPECT_THROW(y.open(junk), XlsError);
    EXPECT_THROW(y.open(dir.filePath("missing.xls")), XlsError);
    // Both failed opens leave y closed.
    EXPECT_FALSE(y.isOpen());
}
