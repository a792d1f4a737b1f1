/*
 * Checks XlsxExport by writing .xlsx files to a temporary directory and reading their XML back.
 * unzipXml runs python3's zipfile to pull every .xml member into a map. sharedStrings and cells
 * then parse those members with regular expressions, resolving shared-string cells to their text.
 * One test exports a sorted ClientDataSet with chosen, retitled columns and checks cell types,
 * styles, NULL and binary handling. The other writes two sheets from a DataPacket with a title
 * line and a default name, then checks that a bad column, sheet name or path throws XlsxError.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/data/ClientDataSet.h"
#include "platform/office/XlsxExport.h"

namespace {

// The XML members of the workbook's zip container, read with Python's zipfile.
QMap<QString, QString> unzipXml(const QString& path)
{
    // The script prints one JSON object mapping each .xml member name to its UTF-8 text; the file
    // path reaches it as sys.argv[1].
    QProcess p;
    p.start("python3", {"-c",
                        "import sys, json, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "print(json.dumps({n: z.read(n).decode('utf-8') for n in z.namelist() if n.endswith('.xml')}))",
                        path});
    // Waits up to 60 s. A non-zero exit fails the test with Python's stderr, and output that is
    // not a JSON object gives an empty map, so later lookups yield empty strings.
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QMap<QString, QString> out;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (auto it = o.begin(); it != o.end(); ++it) out[it.key()] = it.value().toString();
    return out;
}

// The cells of a sheet: reference -> (type attribute, style attribute, value text).
struct Cell {
    QString type, style, value;
};
QMap<QString, Cell> cells(const QString& sheetXml, const QStringList& sharedStrings)
{
    QMap<QString, Cell> out;
    // Matches each <c> whose r attribute comes first. Group 2 holds the other attributes and group
    // 3 the body, which is absent for self-closing cells; the lazy body stops at the first </c>.
    static const QRegularExpression re(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(?:/>|>(.*?)</c>))re");
    for (auto it = re.globalMatch(sheetXml); it.hasNext();) {
        const auto m = it.next();
        Cell c;
        const QString attrs = m.captured(2);
        const auto t = QRegularExpression(R"re(t="(\w+)")re").match(attrs);
        const auto s = QRegularExpression(R"re(s="(\d+)")re").match(attrs);
        c.type = t.hasMatch() ? t.captured(1) : QString();
        c.style = s.hasMatch() ? s.captured(1) : QString();
        const auto v = QRegularExpression("<v>(.*?)</v>").match(m.captured(3));
        // Values keep their XML escaping, as the check of B2 expects.
        c.value = v.hasMatch() ? v.captured(1) : QString();
        // Shared-string cells swap the index for its text; an index past the end of the list gives
        // an empty string.
        if (c.type == "s") c.value = sharedStrings.value(c.value.toInt());
        out[m.captured(1)] = c;
    }
    return out;
}
QStringList sharedStrings(const QString& xml)
{
    QStringList out;
    // Only <si> entries holding one plain <t> element are collected, in document order, so their
    // positions serve as the shared-string indices.
    static const QRegularExpression re("<si><t[^>]*>(.*?)</t></si>");
    for (auto it = re.globalMatch(xml); it.hasNext();) out << it.next().captured(1);
    return out;
}

double excelSerial(const QDateTime& dt)
{
    // Day count from 1899-12-30 plus the fraction of the day: 2026-03-01 08:15:30 gives 46082 +
    // 29730/86400 ≈ 46082.3441.
    return QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

FieldDef field(const char* name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

}  // namespace

TEST(XlsxExport, WritesTypedCellsInViewOrderWithChosenColumns)
{
    ClientDataSet ds;
    ds.createDataSet({field("hn", FieldType::String, 9), field("name", FieldType::String, 50),
                      field("age", FieldType::Integer), field("income", FieldType::Decimal),
                      field("vstdate", FieldType::Date), field("vsttime", FieldType::DateTime),
                      field("alive", FieldType::Boolean), field("photo", FieldType::Blob)});
    ds.appendRecord({"000002", QStringLiteral("สมหญิง"), 30, 1500.25, QDate(2026, 3, 2),
                     QDateTime(QDate(2026, 3, 2), QTime(13, 30)), false, QByteArray("x")});
    ds.appendRecord({"000001", QStringLiteral("สมชาย <&>"), 45, QVariant(), QDate(2026, 3, 1),
                     QDateTime(QDate(2026, 3, 1), QTime(8, 15, 30)), true, QVariant()});
    // Sorting by hn puts 000001 in row 2 even though it was appended second.
    ds.setIndexFieldNames("hn");

    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    // Each pair is a field name and a header. An empty header falls back to the field name, and
    // "HN" still finds field hn, as A2 shows.
    XlsxExport::write(path, ds,
                      {{"HN", QStringLiteral("เลขผู้ป่วย")},
                       {"name", {}},
                       {"age", {}},
                       {"income", {}},
                       {"vstdate", {}},
                       {"vsttime", {}},
                       {"alive", {}},
                       {"photo", {}}});
    const auto xml = unzipXml(path);
    const QStringList strings = sharedStrings(xml["xl/sharedStrings.xml"]);
    const auto c = cells(xml["xl/worksheets/sheet1.xml"], strings);

    EXPECT_EQ(c["A1"].value, u"เลขผู้ป่วย");
    EXPECT_EQ(c["B1"].value, "name");
    EXPECT_EQ(c["H1"].value, "photo");
    // Row 2 is hn 000001: the view is sorted by hn.
    EXPECT_EQ(c["A2"].type, "s");
    EXPECT_EQ(c["A2"].value, "000001");
    EXPECT_EQ(c["B2"].value, u"สมชาย &lt;&amp;&gt;");
    EXPECT_EQ(c["C2"].type, "");  // number
    EXPECT_EQ(c["C2"].value, "45");
    EXPECT_FALSE(c.contains("D2"));  // NULL: no cell
    EXPECT_EQ(c["E2"].value.toDouble(), excelSerial(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
    EXPECT_NEAR(c["F2"].value.toDouble(), excelSerial(QDateTime(QDate(2026, 3, 1), QTime(8, 15, 30))), 1e-9);
    // Date and date-time cells carry different styles, matching the two formats checked below.
    EXPECT_FALSE(c["E2"].style.isEmpty());
    EXPECT_NE(c["E2"].style, c["F2"].style);
    EXPECT_EQ(c["G2"].type, "b");
    EXPECT_EQ(c["G2"].value, "1");
    EXPECT_FALSE(c.contains("H2"));  // binary stays empty
    EXPECT_EQ(c["A3"].value, "000002");
    EXPECT_EQ(c["D3"].value, "1500.25");
    EXPECT_EQ(c["G3"].value, "0");
    EXPECT_FALSE(c.contains("A4"));

    // The date formats are Excel date formats.
    const QString styles = xml["xl/styles.xml"];
    EXPECT_TRUE(styles.contains("formatCode=\"d/m/yyyy\""));
    EXPECT_TRUE(styles.contains("formatCode=\"d/m/yyyy h:mm:ss\""));
}

TEST(XlsxExport, SheetsWithTitlesAndErrors)
{
    DataPacket p;
    p.fields = {field("code", FieldType::String, 5), field("qty", FieldType::Float)};
    // The second row's qty is NULL.
    p.rows = {{"A1", 2.5}, {"B2", QVariant()}};
    XlsxSheet one = XlsxSheet::fromPacket(p);
    one.name = QStringLiteral("1.รายงานโรคที่ให้การรักษา");
    // The title line takes row 1, so the headers move to row 2 and the data to rows 3 and 4.
    one.titleLines = {QStringLiteral("วันที่จำหน่าย : 01-01-69  ถึง 31-01-69")};
    XlsxSheet two = XlsxSheet::fromPacket(p);
    two.columns = {{"qty", "Q"}};

    QTemporaryDir dir;
    const QString path = dir.filePath("refer.xlsx");
    // The second sheet has no name set and comes out as Sheet2.
    XlsxExport::write(path, {one, two});
    const auto xml = unzipXml(path);
    const QString workbook = xml["xl/workbook.xml"];
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"1.รายงานโรคที่ให้การรักษา\""))) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains("name=\"Sheet2\""));
    const QStringList strings = sharedStrings(xml["xl/sharedStrings.xml"]);
    const auto s1 = cells(xml["xl/worksheets/sheet1.xml"], strings);
    EXPECT_EQ(s1["A1"].value, u"วันที่จำหน่าย : 01-01-69  ถึง 31-01-69");
    EXPECT_EQ(s1["A2"].value, "code");
    EXPECT_EQ(s1["B3"].value, "2.5");
    EXPECT_EQ(s1["A4"].value, "B2");
    const auto s2 = cells(xml["xl/worksheets/sheet2.xml"], strings);
    // Only qty, titled Q, goes into the second sheet, so column B stays empty and its data starts
    // at row 2.
    EXPECT_EQ(s2["A1"].value, "Q");
    EXPECT_EQ(s2["A2"].value, "2.5");
    EXPECT_FALSE(s2.contains("B1"));

    const QString bad = dir.filePath("bad.xlsx");
    XlsxSheet wrongColumn = XlsxSheet::fromPacket(p);
    wrongColumn.columns = {{"nosuch", {}}};
    // An unknown column fails the write and leaves no file behind.
    EXPECT_THROW(XlsxExport::write(bad, {wrongColumn}), XlsxError);
    EXPECT_FALSE(QFile::exists(bad));
    XlsxSheet badName = XlsxSheet::fromPacket(p);
    badName.name = "a/b";
    EXPECT_THROW(XlsxExport::write(bad, {badName}), XlsxError);
    // Writing a packet into a directory that doesn't exist throws as well.
    EXPECT_THROW(XlsxExport::write(dir.filePath("no/such/dir/x.xlsx"), p), XlsxError);
}
