// Hostile salary workbooks (.xlsx): cell references past Excel's last column, a row number
// of 100 million, a cell in column XFD with 200 000 rows, and a sheet that unpacks to 2 GiB.
// Each is an error naming the file and what is wrong, in bounded memory.
#include "registers/SalaryWorkbook.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Path of a fixture in the hostile subfolder of the test fixtures.
QString hostile(const char* name) { return TestDatabase::fixturePath(QStringLiteral("hostile/") + name); }

// A zip whose sheet is `blanks` bytes of blanks, deflated (about 2 MB for 2 GiB), as the
// fixtures' generator makes it.
void writeZipBomb(const QString& path, qint64 blanks)
{
    // One zip member: its name, the bytes written for it, the CRC-32 and length of its
    // uncompressed content, whether it is deflated, and where its local header starts in the
    // archive.
    struct Entry {
        QByteArray name, data;
        quint32 crc = 0, size = 0;
        bool deflated = false;
        quint32 offset = 0;
    };
    // Members kept uncompressed: the written bytes are the content itself, so the CRC and size are
    // taken straight from the data.
    auto stored = [](const char* name, const QByteArray& data) {
        Entry e{name, data};
        e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        e.size = quint32(data.size());
        return e;
    };
    QList<Entry> entries{
        stored("[Content_Types].xml", "<Types/>"),
        stored("xl/_rels/workbook.xml.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
        stored("xl/workbook.xml",
               "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships\"><sheets><sheet name=\"s\" r:id=\"rId1\"/></sheets></workbook>"),
    };
    // Only the sheet is deflated; its crc starts at zero, the start value crc32 expects when it is
    // chained over pieces.
    Entry sheet{"xl/worksheets/sheet1.xml", {}};
    sheet.deflated = true;
    {
        z_stream z{};
        // Negative window bits give raw deflate with no zlib header or trailer, the form zip
        // stores for method 8.
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
        const QByteArray head = "<worksheet><sheetData>", tail = "</sheetData></worksheet>";
        // One 1 MiB buffer of blanks is fed again and again, so memory stays near the compressed
        // output and never reaches 2 GiB.
        const QByteArray chunk(1 << 20, ' ');
        QByteArray out;
        char buf[1 << 16];
        // Calls deflate until it leaves room in the 64 KiB buffer, appending each filled slice;
        // the CRC is updated over the uncompressed input so the headers can carry it.
        auto feed = [&](const QByteArray& in, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            z.avail_in = uInt(in.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(buf);
                z.avail_out = sizeof buf;
                deflate(&z, flush);
                out.append(buf, qsizetype(sizeof buf - z.avail_out));
            } while (z.avail_out == 0);
            sheet.crc = quint32(crc32(sheet.crc, reinterpret_cast<const Bytef*>(in.constData()), uInt(in.size())));
        };
        feed(head, Z_NO_FLUSH);
        // For 2 GiB the loop feeds 2048 chunks of 1 MiB.
        for (qint64 done = 0; done < blanks; done += chunk.size()) feed(chunk, Z_NO_FLUSH);
        feed(tail, Z_FINISH);
        // 22 head bytes + 24 tail bytes + 2147483648 blanks = 2147483694, which still fits a
        // quint32.
        sheet.size = quint32(head.size() + tail.size() + blanks);
        deflateEnd(&z);
        sheet.data = out;
    }
    entries << sheet;

    QByteArray zip, central;
    // Zip fields are little-endian: u16 writes the low byte first, and u32 writes the low half
    // first.
    auto u16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](QByteArray& b, quint32 v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    for (Entry& e : entries) {
        e.offset = quint32(zip.size());
        // Local header: method 8 when deflated and 0 when stored, the written length as compressed
        // size, and e.size as uncompressed size.
        u32(zip, 0x04034b50), u16(zip, 20), u16(zip, 0), u16(zip, e.deflated ? 8 : 0), u16(zip, 0), u16(zip, 0x21);
        u32(zip, e.crc), u32(zip, quint32(e.data.size())), u32(zip, e.size), u16(zip, quint32(e.name.size())), u16(zip, 0);
        zip += e.name + e.data;
        // The matching central directory entry, which also points back to the local header through
        // e.offset.
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, e.deflated ? 8 : 0);
        u16(central, 0), u16(central, 0x21), u32(central, e.crc), u32(central, quint32(e.data.size())), u32(central, e.size);
        u16(central, quint32(e.name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, e.offset);
        central += e.name;
    }
    // Start of the central directory, which the end record must name.
    const quint32 at = quint32(zip.size());
    zip += central;
    // End-of-central-directory record: the entry count twice, then the directory's size and start.
    u32(zip, 0x06054b50), u16(zip, 0), u16(zip, 0), u16(zip, quint32(entries.size())), u16(zip, quint32(entries.size()));
    u32(zip, quint32(central.size())), u32(zip, at), u16(zip, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
}

TEST(SalaryWorkbookHostile, OversizedAndDamagedSheetsAreClearErrors)
{
    QTemporaryDir dir;
    const QString zipBomb = dir.filePath("xlsx-zipbomb.xlsx");
    // The shift is done in 64 bits because 2048 << 20 is 2^31, which does not fit an int.
    writeZipBomb(zipBomb, 2048LL << 20);
    struct Case {
        QString file;
        QString says;
    };
    // Each case pairs a file with text its error must contain; XFD is column 16384, so
    // A1:XFD200000 covers 16384 × 200000 = 3276800000 cells, far above the 2000000 allowed.
    const QList<Case> cases{
        {hostile("xlsx-colref-overflow.xlsx"), "cell ZZZZZZZZ1 lies outside a worksheet"},
        {hostile("xlsx-rowbomb.xlsx"), "row 100000000 lies outside a worksheet"},
        {hostile("xlsx-widthbomb.xlsx"),
         "uses the range A1:XFD200000 (3276800000 cells); a salary sheet can have at most 2000000 cells"},
        {zipBomb, "Sheet \"s\" of " + zipBomb + " is larger than 200 MB unpacked"},
    };
    for (const Case& c : cases) {
        try {
            SalaryWorkbook book(c.file);
            // Opening must succeed and list the single sheet; the error is expected only when rows
            // are read.
            ASSERT_EQ(book.sheetNames(), QStringList{"s"});
            // Reading the first sheet must throw, so reaching the next line is a failure.
            book.rows(0);
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const SalaryWorkbookError& e) {
            // The message must name both the file and what is wrong with it.
            EXPECT_TRUE(e.message().contains(c.file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
    }
}

}  // namespace
