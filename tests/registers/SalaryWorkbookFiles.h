/*
 * Writes real .xls and .xlsx files from rows of cells so the salary-slip tests read them the way
 * users' workbooks are read. For .xls, workbookStream first lays out the sheet's cell records,
 * collecting each string into a shared table in cell order, then puts the globals holding that
 * table in front, and compoundFile wraps the result in a container of 512-byte sectors. For .xlsx,
 * the same cell walk builds XML strings, which python3 zips. In both formats, invalid cells are
 * left out and string cells refer to their shared-table index. The ASSERTs in the writers return
 * only from the writer, so the calling test keeps running after a failed write.
 */
#pragma once
// Small salary workbooks made by the tests: cells are QString, double or an invalid QVariant
// (empty). .xls: a compound file holding a BIFF8 "Workbook" stream; .xlsx: a zip of sheet XML
// laid out as Excel writes it (shared strings, r:id relationships), zipped by Python.
#include <QFile>
#include <QProcess>
#include <QVariant>
#include <cstring>
#include <gtest/gtest.h>

namespace salary_files {

// Byte builder used for every BIFF and compound-file piece; u16 and u32 write the least
// significant byte first, so u16(0x0600) appends 00 06.
struct Biff {
    QByteArray b;
    void u8(int v) { b.append(char(quint8(v))); }
    void u16(int v) { u8(v), u8(v >> 8); }
    void u32(quint32 v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); }
    // Appends the double's eight bytes exactly as they sit in memory, without conversion.
    void f64(double d)
    {
        char raw[8];
        std::memcpy(raw, &d, 8);
        b.append(raw, 8);
    }
    // Frames one record as a 16-bit type, a 16-bit payload length, then the payload;
    // workbookStream builds every record through this.
    void record(int type, const QByteArray& data)
    {
        u16(type);
        u16(int(data.size()));
        b.append(data);
    }
};

// The length prefix counts QChar units, one byte for the sheet name and two for shared strings;
// the flag byte 1 marks the UTF-16 units that follow, so "Sheet1" becomes 06 01 then twelve bytes.
inline QByteArray unicodeString(const QString& s, bool shortLength)
{
    Biff r;
    shortLength ? r.u8(int(s.size())) : r.u16(int(s.size()));
    r.u8(1);  // UTF-16
    for (QChar c : s) r.u16(c.unicode());
    return r.b;
}

// Only kind varies between calls: workbookStream passes one value for the globals and another for
// the sheet.
inline QByteArray bof(int kind)
{
    Biff r;
    r.u16(0x0600), r.u16(kind), r.u16(0x0DBB), r.u16(0x07CC), r.u32(0), r.u32(0x06);
    return r.b;
}

inline QByteArray xf()
{
    Biff r;
    r.u16(0), r.u16(0), r.u16(0x0001), r.u16(0x0020), r.u16(0), r.u32(0), r.u32(0), r.u16(0x20C0);
    return r.b;
}

// The sheet cells are built first because doing so fills sst; the globals that carry sst are then
// placed in front of them.
inline QByteArray workbookStream(const QList<QVariantList>& rows)
{
    QStringList sst;
    int cols = 0;
    // cols is the widest row and is used only in dim.
    for (const QVariantList& r : rows) cols = qMax(cols, int(r.size()));
    Biff s;
    s.record(0x0809, bof(0x0010));
    Biff dim;
    // dim carries 0, the row count, 0 and the widest column count; for staff() that is 5 and 8.
    dim.u32(0), dim.u32(quint32(rows.size())), dim.u16(0), dim.u16(cols), dim.u16(0);
    s.record(0x0200, dim.b);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Invalid QVariants write no cell record, so the reader finds a blank cell.
            if (!v.isValid()) continue;
            Biff cell;
            // Every cell gives its zero-based row and column, then the same constant 15.
            cell.u16(r), cell.u16(c), cell.u16(15);
            // A string cell stores only its index into sst, which grows in cell order without
            // merging duplicates, so "การเงิน" appearing twice in staff() gets two entries; any
            // other valid value is written as a double.
            if (v.typeId() == QMetaType::QString) {
                cell.u32(quint32(sst.size()));
                sst << v.toString();
                s.record(0x00FD, cell.b);
            } else {
                cell.f64(v.toDouble());
                s.record(0x0203, cell.b);
            }
        }
    s.record(0x000A, {});

    // globals is built twice: first with offset 0 only to learn its length, then with that length
    // so the sheet entry points just past the globals, where s begins; the length cannot change
    // between calls because the offset is a fixed 32-bit field.
    auto globals = [&](quint32 offset) {
        Biff g;
        g.record(0x0809, bof(0x0005));
        Biff cp;
        cp.u16(1200);
        g.record(0x0042, cp.b);
        // Sixteen copies of xf() are written before the sheet entry.
        for (int i = 0; i < 16; ++i) g.record(0x00E0, xf());
        Biff bs;
        bs.u32(offset), bs.u8(0), bs.u8(0);
        bs.b.append(unicodeString(QStringLiteral("Sheet1"), true));
        g.record(0x0085, bs.b);
        Biff t;
        // Both counts are sst.size() because strings are never merged.
        t.u32(quint32(sst.size())), t.u32(quint32(sst.size()));
        for (const QString& str : sst) t.b.append(unicodeString(str, false));
        g.record(0x00FC, t.b);
        g.record(0x000A, {});
        return g.b;
    };
    return globals(quint32(globals(0).size())) + s.b;
}

// Compound file with one stream, "Workbook", in regular 512-byte sectors.
inline QByteArray compoundFile(QByteArray stream)
{
    // Sector 0 holds the FAT, sector 1 the directory and sectors 2 onward the stream; the header
    // is exactly 512 bytes, 80 fixed bytes plus 108 four-byte slots marked Free.
    const quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSect = 0xFFFFFFFD;
    // Short streams are padded to 4096 bytes, then up to whole 512-byte sectors: 3000 bytes
    // becomes 4096 (8 sectors), and 5000 stays 5000 in size but is padded to 5120 (10 sectors).
    const qsizetype size = qMax<qsizetype>(stream.size(), 4096);
    stream.append(QByteArray(size - stream.size(), '\0'));
    const int dataSectors = int((size + 511) / 512);
    stream.append(QByteArray(dataSectors * 512 - stream.size(), '\0'));
    // One 512-byte FAT sector holds 128 entries, two of them taken by the FAT and directory
    // sectors; this check fails the test but the file is still returned.
    EXPECT_LE(dataSectors, 120) << "workbook too large for one FAT sector";
    Biff h;
    h.b.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    h.b.append(QByteArray(16, '\0'));
    h.u16(0x003E), h.u16(0x0003), h.u16(0xFFFE), h.u16(9), h.u16(6);
    h.b.append(QByteArray(6, '\0'));
    h.u32(0), h.u32(1), h.u32(1), h.u32(0), h.u32(4096), h.u32(End), h.u32(0), h.u32(End), h.u32(0), h.u32(0);
    for (int i = 1; i < 109; ++i) h.u32(Free);
    Biff fat;
    fat.u32(FatSect), fat.u32(End);
    // Chains the stream: entry i+2 points to i+3 and the last one to End, so with 8 data sectors
    // entries 2 to 8 point to 3 to 9 and entry 9 ends the chain.
    for (int i = 0; i < dataSectors; ++i) fat.u32(i + 1 < dataSectors ? quint32(i + 3) : End);
    while (fat.b.size() < 512) fat.u32(Free);
    // Each directory entry is 128 bytes (64 of name, 16 of name length, type, flag and three
    // links, 36 zero, then start, length and a zero), so four entries fill sector 1 exactly; the
    // name length counts a terminator, giving 18 for "Workbook".
    auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 length) {
        Biff e;
        for (QChar c : name) e.u16(c.unicode());
        e.b.append(QByteArray(64 - e.b.size(), '\0'));
        e.u16(name.isEmpty() ? 0 : int((name.size() + 1) * 2));
        e.u8(type), e.u8(1), e.u32(0xFFFFFFFF), e.u32(0xFFFFFFFF), e.u32(child);
        e.b.append(QByteArray(36, '\0'));
        e.u32(start), e.u32(length), e.u32(0);
        return e.b;
    };
    // The root names entry 1 as its child; Workbook starts at sector 2 with the unrounded size as
    // its length, and two empty entries pad out the sector.
    const QByteArray dir = entry("Root Entry", 5, 1, End, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, quint32(size)) +
                           entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
    return h.b + fat.b + dir + stream;
}

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open records a fatal
// failure while the calling test goes on.
inline void writeXls(const QString& path, const QList<QVariantList>& rows)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(compoundFile(workbookStream(rows)));
}

// & is replaced first so the entities added for < and > are not escaped a second time.
inline QString xmlText(QString s) { return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"); }

inline void writeXlsx(const QString& path, const QList<QVariantList>& rows)
{
    QStringList sst;
    QString sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (int r = 0; r < rows.size(); ++r) {
        sheet += QString(R"(<row r="%1">)").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (!v.isValid()) continue;
            // References take one letter from 'A' + c, so column 0 is A and column 7 is H; rows
            // count from 1.
            const QString ref = QString(QChar('A' + c)) + QString::number(r + 1);
            if (v.typeId() == QMetaType::QString) {
                // String cells hold their sst index as in the .xls path; numbers keep up to 15
                // significant digits, so 15250.75 stays 15250.75 and 1001.0 is written as 1001.
                sheet += QString(R"(<c r="%1" t="s"><v>%2</v></c>)").arg(ref).arg(sst.size());
                sst << v.toString();
            } else {
                sheet += QString(R"(<c r="%1"><v>%2</v></c>)").arg(ref, QString::number(v.toDouble(), 'g', 15));
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    QString shared = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const QString& s : sst) shared += "<si><t>" + xmlText(s) + "</t></si>";
    shared += "</sst>";
    const QString workbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                             R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                             R"(<sheets><sheet name="เงินเดือน" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    // rId1 ties the sheet in workbook to worksheets/sheet1.xml, the name the zip step gives the
    // sheet XML.
    const QString rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
        R"(Target="worksheets/sheet1.xml"/></Relationships>)";
    QProcess p;
    // python3 gets the target path, then name/text pairs that the script splits with argv[2::2]
    // and argv[3::2] and stores deflated; the XML travels as command-line arguments.
    p.start("python3", {"-c",
                        "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                        "for name, text in zip(sys.argv[2::2], sys.argv[3::2]): z.writestr(name, text)\n"
                        "z.close()\n",
                        path, "xl/workbook.xml", workbook, "xl/_rels/workbook.xml.rels", rels, "xl/sharedStrings.xml",
                        shared, "xl/worksheets/sheet1.xml", sheet});
    // Waits up to 60 seconds; a timeout fails here, and a nonzero exit fails on the next line with
    // python's stderr.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace salary_files
