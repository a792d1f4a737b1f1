// The telephone log's controller: the capture file's lines, reading it into pabx_log, and
// the list by date range and extension.
#include "registers/PabxReaderListLogic.h"
#include "tests/registers/OfficeRegisters2Session.h"
#include "tests/support/DataFolderScope.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A capture line with each field at its fixed columns (1-based).
QString callLine(const QString& num, const QString& cls, const QString& time, const QString& line,
                 const QString& duration, const QString& station, const QString& dialled)
{
    // Starts from 60 blanks and overwrites each value at its 1-based column, so the line keeps its
    // length and a short value leaves blanks after it. For example, the station goes in from
    // character 36, and a ten-digit dialled number fills characters 47 to 56.
    QString s(60, QLatin1Char(' '));
    auto put = [&](int at, const QString& v) { s.replace(at - 1, v.size(), v); };
    put(1, num);
    put(4, cls);
    put(10, time);
    put(16, line);
    put(27, duration);
    put(36, station);
    put(47, dialled);
    return s;
}

// Walks the dataset from its first row to eof and collects one field as text. The cursor is left
// past the last row.
QStringList column(ClientDataSet& ds, const char* field)
{
    QStringList values;
    for (ds.first(); !ds.eof(); ds.next()) values << ds.value(field).toString();
    return values;
}

// Writes the lines in Latin-1 with a CRLF after each, the last included. ASSERT_TRUE returns from
// this helper only, so a failed open does not stop the calling test by itself.
void writeFile(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((lines.join("\r\n") + "\r\n").toLatin1());
}

}  // namespace

// Each case gives the expected kind. The date is checked only for page headers, and the sliced
// fields only for calls.
TEST(PabxCapture, LinesAreClassifiedAndSlicedAtFixedColumns)
{
    using K = PabxCaptureLine::Kind;
    struct Case {
        QString line;
        K kind;
        QDate date;
        QString station, time, cls, duration, dialled, numOfDay, outside;
    };
    // The class column decides the kind: PBX and BRD are calls, and XBX is skipped. Page headers
    // are read as dd/mm/yy with a two-digit era year, as yyyy-mm-dd, or as dd/mm/yyyy with a
    // four-digit era year; 67 and 2567 both give 2024.
    const Case cases[] = {
        {callLine("01", "PBX", "09:15", "801", "00:02:15", "201", "0812345678"),
         K::Call,
         {},
         "201",
         "09:15",
         "PBX",
         "00:02:15",
         "0812345678",
         "01",
         "801"},
        {callLine("12", "BRD", "23:59", "802", "00:00:09", "999", ""),
         K::Call,
         {},
         "999",
         "23:59",
         "BRD",
         "00:00:09",
         "",
         "12",
         "802"},
        // A blank first column stays a column: fields are sliced before they are trimmed.
        {callLine(" 7", "PBX", "10:00", "801", "00:00:30", "205", "1669"),
         K::Call,
         {},
         "205",
         "10:00",
         "PBX",
         "00:00:30",
         "1669",
         "7",
         "801"},
        {callLine("01", "XBX", "09:15", "801", "00:02:15", "201", "0812345678"), K::Skip},
        {"DA  CLASS TIME  LINE       DURATION STN        DIALLED", K::Skip},
        {"25/12/67  PAGE 1", K::PageHeader, QDate(2024, 12, 25)},
        {"2024-12-26PAGE 2", K::PageHeader, QDate(2024, 12, 26)},
        {"25/12/2567 PAGE 3", K::PageHeader, QDate(2024, 12, 25)},
        // Characters 4-6 hold fewer than three non-blanks: noise, no date.
        {"12  PAGE 4", K::Skip},
        {"", K::Skip},
        {"--", K::Skip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A CRLF is added to every line, and it must not reach any field.
        const PabxCaptureLine p = PabxReaderListLogic::parseCaptureLine(c.line + "\r\n");
        EXPECT_EQ(p.kind, c.kind);
        if (c.kind == K::PageHeader) EXPECT_EQ(p.date, c.date);
        if (c.kind != K::Call) continue;
        EXPECT_EQ(p.station, c.station);
        EXPECT_EQ(p.telTime, c.time);
        EXPECT_EQ(p.telClass, c.cls);
        EXPECT_EQ(p.duration, c.duration);
        EXPECT_EQ(p.dialled, c.dialled);
        EXPECT_EQ(p.numOfDay, c.numOfDay);
        EXPECT_EQ(p.line, c.outside);
    }
}

TEST(PabxCapture, ReadingStoresEachCallOnceAndKeepsDaysApart)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString source = dir.filePath("capture-share.txt"), local = dir.filePath("capture.txt");
    // One extension calls at 09:15 on two days; the second page repeats a call of the first.
    writeFile(source, {"20/12/67  PAGE 1", "DA  CLASS TIME  LINE       DURATION STN        DIALLED",
                       callLine("01", "PBX", "09:15", "801", "00:02:15", "301", "0812345678"),
                       callLine("02", "XXX", "09:16", "801", "00:02:15", "301", "0812345678"), "21/12/67  PAGE 2",
                       callLine("01", "PBX", "09:15", "802", "00:01:00", "301", "021111111")});
    PabxReaderListLogic logic;
    QStringList progress;
    // The source has six lines: a page header, a column header, two calls of which the XXX one is
    // skipped, a second header and one call. readCapture returns 2, the calls stored. Every line
    // goes to the progress callback with its 1-based number, so the first report is "1" followed
    // by "20" from "20/12/67".
    EXPECT_EQ(
        logic.readCapture(source, local, [&](int n, const QString& l) { progress << QString::number(n) + l.left(2); }),
        2);
    EXPECT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.first(), "120");
    // The same extension and time on 20 and 21 December make two rows, because the page dates
    // differ.
    EXPECT_EQ(s.scalar("select count(*) from pabx_log where station = '301'"), "2");
    EXPECT_EQ(s.scalar("select dialled from pabx_log where station = '301' and tel_date = '2024-12-21'"), "021111111");

    // Read again with a changed duration: the same rows, updated; annotations stay.
    s.db.exec("UPDATE pabx_log SET tel_to = 'ธนาคาร' WHERE station = '301' AND tel_date = '2024-12-20'");
    writeFile(source, {"20/12/67  PAGE 1", callLine("01", "PBX", "09:15", "801", "00:09:00", "301", "0812345678")});
    // The one call read matches the stored 20 December row. That row takes the new duration and
    // keeps its tel_to, and the count stays 2.
    EXPECT_EQ(logic.readCapture(source, local), 1);
    EXPECT_EQ(s.scalar("select count(*) from pabx_log where station = '301'"), "2");
    EXPECT_EQ(s.scalar("select concat(duration, ' ', tel_to) from pabx_log where station = '301' and "
                       "tel_date = '2024-12-20'"),
              "00:09:00 ธนาคาร");
    // New rows take their keys from the counter.
    EXPECT_EQ(s.scalar("select min(pabx_id) from pabx_log where station = '301'"), "7");
}

// When the source is missing or the path is empty, readCapture throws DataError instead of reading
// the call already in capture.txt.
TEST(PabxCapture, AFailedCopyIsAnErrorNotAReadOfTheOldCopy)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString local = dir.filePath("capture.txt");
    writeFile(local, {"20/12/67  PAGE 1", callLine("01", "PBX", "09:15", "801", "00:02:15", "301", "0812345678")});
    PabxReaderListLogic logic;
    EXPECT_THROW(logic.readCapture(dir.filePath("missing.txt"), local), DataError);
    EXPECT_THROW(logic.readCapture("", local), DataError);
    EXPECT_EQ(s.scalar("select count(*) from pabx_log where station = '301'"), "0");
}

TEST(PabxList, NumbersAndCallsByRight)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    // numberItems lists "---" first, then the extensions the login may see. Here an admin sees
    // three, somchai sees 201 and 202, and malee sees none yet.
    PabxReaderListLogic logic;
    // Extensions with listed calls (class BRD and calls of no duration do not count).
    EXPECT_EQ(logic.numberItems(true, "admin"), (QStringList{"---", "201", "202", "203"}));
    EXPECT_EQ(logic.numberItems(false, "somchai"), (QStringList{"---", "201", "202"}));
    EXPECT_EQ(logic.numberItems(false, "malee"), QStringList{});
    // A login holding quotes matches nothing and gives an empty list, not every extension.
    EXPECT_EQ(logic.numberItems(false, "x\" or \"1\"=\"1"), QStringList{});

    const QDate from(2024, 12, 1), to(2024, 12, 3);
    struct Case {
        const char* number;
        bool admin;
        const char* login;
        QStringList ids;
    };
    // "---" stands for every extension the login may see, a single number narrows the list to that
    // extension, and an empty number matches no call.
    const Case cases[] = {
        {"---", true, "admin", {"1", "2", "4"}},  // both ends included; BRD and 00:00:00 left out
        {"---", false, "somchai", {"1", "2"}},   {"---", false, "malee", {}},
        {"201", false, "somchai", {"1"}},        {"", true, "admin", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.login);
        logic.load(from, to, c.number, c.admin, c.login);
        EXPECT_EQ(column(logic.calls(), "pabx_id"), c.ids);
    }
}

TEST(PabxList, AnnotationsAndTheNumberMapAreSaved)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    PabxReaderListLogic logic;
    // The whole of December holds four listed calls.
    logic.load(QDate(2024, 12, 1), QDate(2024, 12, 31), "---", true, "admin");
    ASSERT_TRUE(logic.calls().locate("pabx_id", 2));
    logic.calls().edit();
    // The double quotes in the subject must reach the table unchanged.
    logic.calls().setValue("tel_subject", "ติดตามผล \"ด่วน\"");
    logic.calls().setValue("cost", 3);
    logic.saveAnnotations();
    EXPECT_EQ(s.scalar("select concat(tel_subject, ' ', cost) from pabx_log where pabx_id = 2"), "ติดตามผล \"ด่วน\" 3");
    // saveAnnotations reloads with the select that load used, so the list keeps its four rows.
    EXPECT_EQ(logic.calls().recordCount(), 4);  // reloaded from the kept select

    logic.loadMap();
    logic.map().append();
    logic.map().setValue("tel_number", "205");
    logic.map().setValue("hospital_department_id", 2);
    logic.map().setValue("staff_login", "malee");
    logic.map().post();
    // saveMap drops the second appended row, left empty, so pabx_map gains only 205.
    logic.map().append();  // entered, never filled in: not stored
    logic.saveMap();
    EXPECT_EQ(s.scalar("select group_concat(tel_number order by tel_number) from pabx_map"), "201,202,205");
    // The saved map row gives malee extension 205 straight away.
    EXPECT_EQ(logic.numberItems(false, "malee"), (QStringList{"---", "205"}));
}
