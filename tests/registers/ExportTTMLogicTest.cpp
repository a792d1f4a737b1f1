/*
 * Tests the export that writes eleven comma-separated files of health_med services for a date
 * range. The files are named after the hospital code, encoded in code page 874 and end every line
 * with CR LF. The ExportTTM fixture seeds one patient with one outpatient and one inpatient
 * service on the range's edges and one service outside it, and lines reads the written files back.
 * The other tests check that ExportTTMLogic::appendCsvLines writes exactly the bytes of csvLine,
 * encoded line by line. They do this over a fetched result, a hand-made packet and random packets
 * from edgetext::Generator. The last test checks the range folder name.
 */
#include "registers/ExportTTMLogic.h"
#include "platform/data/DataError.h"
#include "platform/data/DataPacket.h"
#include "platform/text/Cp874.h"
#include "tests/support/EdgeText.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Two services in the range (one outpatient, one inpatient), one on each edge of it and
// one outside; a drug whose name holds a comma and a line break.
class ExportTTM : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("ttm"));
        db->exec(QStringLiteral(
            "INSERT INTO opdconfig (hospitalcode) VALUES ('10999');"
            "INSERT INTO patient (hn, pname, fname, lname, sex, cid, marrystatus, occupation, birthday) VALUES"
            " ('000001','นาย','สมชาย','ใจดี','1','1234567890123','2','0001','1980-05-01');"
            "INSERT INTO vn_stat (vn, hn, pdx, dx1, pttype) VALUES ('690101080000','000001','U5710','U5720','10');"
            "INSERT INTO an_stat (an, hn, pdx, pttype) VALUES ('690000001','000001','U5730','20');"
            "INSERT INTO health_med_doctor (health_med_doctor_id, pname, fname, lname, cid) VALUES "
            "(1,'นาง','แพทย์','แผนไทย','1');"
            "INSERT INTO health_med_provider (health_med_provider_id, health_med_provider_fname) VALUES (1,'ผู้ช่วย');"
            "INSERT INTO health_med_medication (health_med_medication_code, health_med_medication_name, price, "
            "drugusage)"
            " VALUES ('M01','ยาหอม, ชนิดผง\r\nขวดใหญ่',12.5,'วันละ 2 ครั้ง');"
            "INSERT INTO health_med_provider_service_type (health_med_provider_service_type_id,"
            " health_med_provider_service_type_code) VALUES (1,'S1');"
            "INSERT INTO health_med_provider_service_type_list VALUES (1,1),(2,99);"
            "INSERT INTO health_med_product (health_med_product_id, health_med_product_name) VALUES (1,'ลูกประคบ');"
            "INSERT INTO health_med_organ VALUES (1,'OR','แขน');"
            "INSERT INTO health_med_operation_type VALUES (4,'TY','นวด');"
            "INSERT INTO health_med_operation_item VALUES (7,'IT',4,'นวดแขน');"
            "INSERT INTO health_med_service (health_med_service_id, health_med_service_type_id, service_date,"
            " service_time, hn, vn, an, health_med_doctor_id) VALUES"
            " (1,1,'2026-01-01','09:00:00','000001','690101080000',NULL,1),"
            " (2,2,'2026-01-31','10:00:00','000001',NULL,'690000001',1),"
            " (3,1,'2026-02-01','09:00:00','000001','690101080000',NULL,1);"
            "INSERT INTO health_med_service_operation VALUES (1,1,7,1,200,30),(2,2,7,1,300,45),(3,3,7,1,1,1);"
            "INSERT INTO health_med_service_medication VALUES (1,1,'1000001',5,2,'ทา'),(2,2,'1000002',6,1,'กิน'),"
            " (3,3,'1000003',1,1,'x')"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        // The temporary directory must exist before any export writes into it.
        ASSERT_TRUE(out.isValid());
    }
    // The lines of a written file, decoded; every line must end in CR LF.
    QStringList lines(const QString& suffix)
    {
        // Every file sits in the r folder under the temporary directory, named by the hospital
        // code followed by the suffix.
        QFile f(out.path() + "/r/10999" + suffix);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << suffix.toStdString();
        const QString text = Cp874::decode(f.readAll());
        // An empty file gives no lines, so the CR LF check applies only to files that hold text.
        if (text.isEmpty()) return {};
        EXPECT_TRUE(text.endsWith("\r\n")) << suffix.toStdString();
        QStringList l = text.split("\r\n");
        // Splitting on CR LF leaves an empty piece after the last line end, which is dropped here.
        l.removeLast();
        for (const QString& line : l) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        return l;
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    QTemporaryDir out;
};

TEST_F(ExportTTM, WritesElevenFilesInOrderWithTheirColumnsForTheRangeBothEndsIncluded)
{
    QStringList log;
    // The callback gets one log line for each file, in the order the files are written.
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2026, 1, 1), QDate(2026, 1, 31),
                              [&](const QString& l) { log << l; });
    struct Expect {
        const char* suffix;
        int rows, columns;
    };
    // The files in the order they are written, each with the rows and columns expected for the
    // range.
    const QList<Expect> table = {
        {"-Doctor.csv", 1, 21},   {"-Diag.csv", 1, 20},     {"-Drug.csv", 1, 6},    {"-Service.csv", 2, 15},
        {"-PHDrug.csv", 1, 7},    {"-OPDVisit.csv", 1, 46}, {"-OPDDiag.csv", 1, 9}, {"-OPDDrug.csv", 1, 9},
        {"-IPDVisit.csv", 1, 47}, {"-IPDDiag.csv", 1, 10},  {"-IPDDrug.csv", 1, 9},
    };
    ASSERT_EQ(log.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const QString suffix = table[i].suffix;
        // The log line ends with the file name, its record count and a trailing blank.
        EXPECT_TRUE(log[i].endsWith(QStringLiteral("10999%1 : %2 Records ").arg(suffix).arg(table[i].rows)))
            << log[i].toStdString();
        const QStringList l = lines(suffix);
        ASSERT_EQ(l.size(), table[i].rows) << table[i].suffix;
        for (const QString& line : l) {
            // Counting columns by splitting on commas works only because commas inside values are
            // written as blanks.
            EXPECT_EQ(line.split(u',').size(), table[i].columns) << table[i].suffix << " " << line.toStdString();
            EXPECT_TRUE(line.startsWith("10999,")) << table[i].suffix;
        }
    }
    const QStringList doctor = lines("-Doctor.csv")[0].split(u',');
    EXPECT_EQ(doctor[3], "แพทย์");
    // Fields with no data are padded with blanks to their full width.
    EXPECT_EQ(doctor[15], QString(200, u' '));
    EXPECT_EQ(doctor[20], QString(13, u' '));
    const QStringList visit = lines("-OPDVisit.csv")[0].split(u',');
    EXPECT_EQ(visit.mid(16, 3), (QStringList{"690101080000", "09:00:00", "1"}));
    EXPECT_EQ(visit.mid(19, 2), (QStringList{"U5710", "U5720"}));
    // Dates are written as day/month/era year: 2026 plus 543 gives 2569.
    EXPECT_EQ(visit[25], "01/01/2569");
    EXPECT_EQ(visit[28], "10");
    EXPECT_EQ(visit.mid(39), (QStringList{"O", "01", "Y", "Y", "0", "0", "0"}));
    const QStringList ipd = lines("-IPDVisit.csv")[0].split(u',');
    EXPECT_EQ(ipd[19], "U5730");
    EXPECT_EQ(ipd.mid(39, 3), (QStringList{"1", "1", "REFER"}));
    // The outpatient operation code joins the organ, type and item codes of the seed with hyphens.
    EXPECT_EQ(lines("-OPDDiag.csv")[0], "10999,1,OR-TY-IT,200,1,1,30,O,1");
    // The inpatient row shows the operation type's id, 4, in that place instead.
    EXPECT_EQ(lines("-IPDDiag.csv")[0], "10999,2,4,300,1,1,1,45,I,1");
    EXPECT_EQ(lines("-IPDDrug.csv")[0], "10999,2,1000002,6,1,กิน," + QString(20, u' ') + ",1,1");
}

TEST_F(ExportTTM, SeparatorsAndLineBreaksInsideAValueBecomeBlanks)
{
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2026, 1, 1), QDate(2026, 1, 1));
    // The comma and each of CR and LF become a blank. So ", " turns into two blanks, and the line
    // break into two more.
    EXPECT_EQ(lines("-Drug.csv"), QStringList{"10999,M01,ยาหอม  ชนิดผง  ขวดใหญ่,12.5,Y,วันละ 2 ครั้ง"});
}

TEST_F(ExportTTM, ARangeWithoutServicesStillWritesEveryFile)
{
    // A range with no services still lists the doctor, and it writes every visit file, empty.
    ExportTTMLogic(*conn).run(out.path() + "/r", QDate(2025, 1, 1), QDate(2025, 1, 2));
    EXPECT_EQ(lines("-Doctor.csv").size(), 1);
    for (const char* s :
         {"-OPDVisit.csv", "-OPDDiag.csv", "-OPDDrug.csv", "-IPDVisit.csv", "-IPDDiag.csv", "-IPDDrug.csv"}) {
        EXPECT_TRUE(QFile::exists(out.path() + "/r/10999" + s)) << s;
        EXPECT_EQ(lines(s), QStringList{}) << s;
    }
}

TEST_F(ExportTTM, AFolderThatCannotBeCreatedStopsBeforeAnyFile)
{
    // A plain file stands where the folder path needs a directory, so the folder cannot be made.
    QFile blocker(out.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // run throws DataError before it writes anything.
    EXPECT_THROW(ExportTTMLogic(*conn).run(out.path() + "/file/sub", QDate(2026, 1, 1), QDate(2026, 1, 1)), DataError);
}

// The file's bytes of a packet's rows, written straight from the columns, are those of
// csvLine, line by line, encoded.
void expectSameLinesAsCsvLine(const DataPacket& packet)
{
    QByteArray expected;
    for (int r = 0; r < packet.rowCount(); ++r)
        expected += Cp874::encode(ExportTTMLogic::csvLine(packet, r) + QStringLiteral("\r\n"));
    // A lead of four bytes shows that appendCsvLines appends after what the buffer holds and
    // leaves that part alone.
    QByteArray written = "lead";
    ExportTTMLogic::appendCsvLines(written, packet, 0, packet.rowCount());
    ASSERT_TRUE(written.startsWith("lead"));
    written.remove(0, 4);
    // A line-by-line comparison comes first so that a failure names its line. The whole comparison
    // below then also catches bytes outside line ends.
    const QList<QByteArray> want = expected.split('\n'), got = written.split('\n');
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i;
    EXPECT_EQ(written.toStdString(), expected.toStdString());
}

// Every kind of cell a result brings: NULLs, Thai text with separators, line breaks and
// quotes, binary bytes, whole and fractional numbers, bits, dates at the ends of the era's
// four-digit years and zero dates, times, date-times with and without a time.
TEST_F(ExportTTM, LinesWrittenFromTheColumnsMatchTheCellTextsOfAFetchedResult)
{
    // The table uses the tis620 charset, and the empty sql_mode lets the zero dates and the
    // out-of-range values in.
    db->exec(QStringLiteral(
        "CREATE TABLE cells (id INT PRIMARY KEY, t VARCHAR(40), m TEXT, b VARBINARY(8), bl BLOB, ti TINYINT,"
        " si SMALLINT, i INT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, bt BIT(12), de DECIMAL(12,3),"
        " fl FLOAT, db DOUBLE, d DATE, tm TIME(3), dt DATETIME(3), ts TIMESTAMP NULL, y YEAR, e ENUM('ก','x'))"
        " DEFAULT CHARSET=tis620;"
        "SET SESSION sql_mode='';"
        "INSERT INTO cells VALUES"
        " (1,'สมชาย, \"ใจดี\"','บรรทัด\r\nสอง\n',X'2C0D0AFF80',X'DB00FC',-128,-32768,-2147483648,4294967295,"
        "  -9223372036854775808,18446744073709551615,b'101010101010',-12345.678,1.5,0.1,'2026-12-31','23:59:59.999',"
        "  '2026-01-01 00:00:00','2026-06-15 08:30:05',2026,'ก'),"
        " (2,'',NULL,'',NULL,0,0,0,0,0,0,b'0',0,0,-0.0,'0001-01-01','00:00:00','0001-01-01 00:00:01',NULL,NULL,''),"
        " (3,NULL,'',NULL,'',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,1e300,'0456-12-31','-01:00:00',"
        "  '9999-12-31 23:59:59',NULL,1901,NULL),"
        " (4,'x',',',',',',',1,2,3,4,5,6,b'1',1000000,3.4e38,123456789012345678,'0457-01-01','838:59:59',"
        "  '0000-00-00 00:00:00',NULL,0,'x'),"
        " (5,'a','b','c','d',1,2,3,4,5,6,b'1',0.001,-2.5e-5,1e15,'9456-12-31','12:00:00.5','2026-03-04 05:06:07.008',"
        "  NULL,NULL,NULL),"
        " (6,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'9457-01-01',NULL,NULL,NULL,NULL,"
        "  NULL),"
        " (7,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'0000-00-00',NULL,NULL,NULL,NULL,"
        "  NULL)"));
    // The literal columns add text, whole, fractional, null and typed date and time cells that
    // come from no table column.
    const DataPacket p = conn->query(QStringLiteral(
        "SELECT *, 'ค่า', 12, 12.50, NULL, CAST(NULL AS DATE), DATE('2026-02-03'), CAST('01:02:03' AS TIME)"
        " FROM cells ORDER BY id"));
    ASSERT_EQ(p.rowCount(), 7);
    expectSameLinesAsCsvLine(p);
    // One row at a time gives the same bytes as all at once.
    QByteArray byRow, whole;
    for (int r = 0; r < p.rowCount(); ++r) ExportTTMLogic::appendCsvLines(byRow, p, r, r + 1);
    ExportTTMLogic::appendCsvLines(whole, p, 0, p.rowCount());
    // Cutting the rows into one-row ranges gives the same bytes, so range boundaries change
    // nothing.
    EXPECT_EQ(byRow, whole);
    // The Buddhist-era date of the first row, as the file holds it.
    EXPECT_TRUE(whole.startsWith("1," + Cp874::encode(QStringLiteral("สมชาย  \"ใจดี\""))));
    EXPECT_TRUE(whole.contains(",31/12/2569,23:59:59,01/01/2569,"));
}

// A packet built by hand may hold what no driver makes: values whose type is not their
// field's, invalid dates and times, text with characters code page 874 lacks, columns
// turned into QVariants, rows shorter than the fields.
TEST(ExportTTMLines, LinesWrittenFromTheColumnsMatchTheCellTextsOfAHandMadePacket)
{
    DataPacket p;
    const QList<FieldType> types = {FieldType::String,   FieldType::Memo,  FieldType::Bytes,    FieldType::Integer,
                                    FieldType::LargeInt, FieldType::Float, FieldType::Decimal,  FieldType::Boolean,
                                    FieldType::Date,     FieldType::Time,  FieldType::DateTime, FieldType::Unknown,
                                    FieldType::String,   FieldType::Date,  FieldType::Blob};
    for (int i = 0; i < types.size(); ++i) {
        FieldDef f;
        f.name = QStringLiteral("f%1").arg(i);
        f.type = types[i];
        p.fields << f;
    }
    p.rows << Row{QStringLiteral("ไทย,ok\r\n"),
                  QStringLiteral("😀 €, ☃"),
                  QByteArray("\xE0\x2C\x0A\xFF"),
                  42,
                  qlonglong(-7),
                  0.1,
                  2.5,
                  true,
                  QDate(2026, 1, 2),
                  QTime(7, 8, 9, 500),
                  QDateTime(QDate(2026, 1, 2), QTime(0, 0)),
                  QStringLiteral("u"),
                  12,
                  QDate(1, 1, 1),
                  QByteArray("")};
    // A null QVariant typed as QString must be written like any other null.
    p.rows << Row{QVariant(QMetaType::fromType<QString>()),
                  QStringLiteral("ก"),
                  QByteArray(),
                  0,
                  qlonglong(0),
                  -1e-7,
                  1e21,
                  false,
                  QDate(),
                  QTime(),
                  QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
                  3.5,
                  13,
                  QDate(-44, 3, 15),
                  QByteArray("\x80\x2C")};
    // This row's cells are mostly of other types than their fields, such as a text in the integer
    // field and a double in the decimal field.
    p.rows << Row{QStringLiteral("a"),
                  QStringLiteral("b"),
                  QByteArray("c"),
                  QStringLiteral("7"),
                  qlonglong(8),
                  9.0,
                  10.0,
                  QVariant(QMetaType::fromType<bool>()),
                  QDate(9456, 12, 31),
                  QTime(23, 59, 59, 999),
                  QVariant(QMetaType::fromType<QDateTime>()),
                  QVariant(),
                  QVariant(QMetaType::fromType<int>()),
                  QDate(9457, 1, 1),
                  QVariant(QMetaType::fromType<QByteArray>())};
    expectSameLinesAsCsvLine(p);
    // Many rows: the lines are made a block of rows at a time.
    DataPacket many = p;
    many.rows.clear();
    for (int k = 0; k < 150; ++k)
        for (const Row& row : p.rows) many.rows << row;
    expectSameLinesAsCsvLine(many);
    DataPacket shortRows = p;
    // This row has two cells in a packet of fifteen fields.
    shortRows.rows << Row{QStringLiteral("a"), QStringLiteral("b")};
    expectSameLinesAsCsvLine(shortRows);
}

// Random packets against csvLine: row counts around the 128-row blocks the lines are made in,
// cells around the write buffer's first 4 096 bytes and the 24 bytes a number is given,
// texts of every character that needs care (separators, line breaks, NUL, quotes, Thai, what
// code page 874 lacks, surrogates), numbers at their limits, days and times at and beyond
// the ends the hand-made digits cover; written after leads of sizes around the buffer's
// growth, and the same rows cut into ranges at random.
TEST(ExportTTMLines, RandomPacketsGiveTheBytesOfCsvLine)
{
    // The generator is seeded with 67, and its lengths cluster around the 24, 128 and 4 096
    // boundaries named above.
    edgetext::Generator g(67, {24, 128, 4096});
    const QList<FieldType> types = {FieldType::String, FieldType::Memo,     FieldType::Bytes, FieldType::Integer,
                                    FieldType::LargeInt, FieldType::Date,   FieldType::Time,  FieldType::DateTime,
                                    FieldType::Float,    FieldType::Unknown};
    const auto cell = [&](FieldType t) -> QVariant {
        // Sometimes a cell is a null of its field's own type instead of a value.
        if (g.chance(12)) return QVariant(fieldMetaType(t));
        switch (t) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Unknown: {
            // Texts are mostly kept under 40 characters. The rest take the generator's full length
            // so that they can cross the buffer boundary.
            const qsizetype n = g.chance(95) ? g.length() % 40 : g.length();
            return g.text(n, g.chance(97) ? edgetext::Generator::Mix::Cp874 : edgetext::Generator::Mix::Any);
        }
        case FieldType::Bytes:
            return g.bytes(g.chance(95) ? g.length() % 40 : g.length());
        case FieldType::Integer: {
            static const int edges[] = {0, -1, 1, 9, 10, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
            return g.chance(30) ? edges[g.below(int(std::size(edges)))] : int(g.rng()());
        }
        case FieldType::LargeInt: {
            static const qlonglong edges[] = {0, -1, std::numeric_limits<qlonglong>::min(),
                                              std::numeric_limits<qlonglong>::max(), 999999999999999999LL};
            return g.chance(30) ? edges[g.below(int(std::size(edges)))]
                                : qlonglong((quint64(g.rng()()) << 32) | g.rng()());
        }
        case FieldType::Date: {
            // Era years 1000 and 9999 end at 0457 and 9456 of the common reckoning.
            static const QDate edges[] = {QDate(457, 1, 1),  QDate(456, 12, 31), QDate(9456, 12, 31), QDate(9457, 1, 1),
                                          QDate(1, 1, 1),    QDate(-44, 3, 15),  QDate(2026, 2, 28),  QDate(2024, 2, 29),
                                          QDate(1600, 3, 1), QDate()};
            // Besides the edges, the dates fall within 200 000 days either side of 2026-01-01.
            return g.chance(40) ? edges[g.below(int(std::size(edges)))] : QDate(2026, 1, 1).addDays(g.below(400000) - 200000);
        }
        case FieldType::Time:
            // The last millisecond of the day, 86 399 999, is drawn often to hit the end of the
            // time range.
            return g.chance(20) ? QTime() : QTime::fromMSecsSinceStartOfDay(g.chance(20) ? 86399999 : g.below(86400000));
        case FieldType::DateTime:
            return QDateTime(QDate(2026, 1, 1).addDays(g.below(2000) - 1000),
                             g.chance(30) ? QTime(0, 0) : QTime::fromMSecsSinceStartOfDay(g.below(86400000)));
        default:
            // Only Float reaches this branch: exact eighths below 125, or -1e300.
            return g.chance(50) ? double(g.below(1000)) / 8 : -1e300;
        }
    };
    int lines = 0;
    for (int round = 0; round < 60; ++round) {
        DataPacket p;
        const int columns = 1 + g.below(6);
        for (int c = 0; c < columns; ++c) {
            FieldDef f;
            f.name = QStringLiteral("f%1").arg(c);
            f.type = types[g.below(int(types.size()))];
            p.fields << f;
        }
        static const int rowCounts[] = {0, 1, 127, 128, 129, 255, 256, 257, 3};
        // The first 18 rounds take each listed row count twice, since round % 9 cycles through the
        // nine counts. Later rounds take 1 to 300 rows.
        const int rows = round < 18 ? rowCounts[round % std::size(rowCounts)] : 1 + g.below(300);
        for (int r = 0; r < rows; ++r) {
            Row row;
            for (const FieldDef& f : p.fields) row << cell(f.type);
            p.rows << row;
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << rows << " rows, " << columns << " columns");
        QByteArray expected;
        for (int r = 0; r < rows; ++r) expected += Cp874::encode(ExportTTMLogic::csvLine(p, r) + QStringLiteral("\r\n"));
        // The lead has a random length, so the buffer's existing size and growth vary from round
        // to round.
        const qsizetype lead = g.length();
        QByteArray written(lead, 'L');
        ExportTTMLogic::appendCsvLines(written, p, 0, rows);
        ASSERT_EQ(written.size(), lead + expected.size());
        ASSERT_TRUE(written.startsWith(QByteArray(lead, 'L')));
        // The lambda finds the first differing byte, so a failure points at where the output goes
        // wrong.
        ASSERT_TRUE(written.mid(lead) == expected) << "first difference at byte " << [&] {
            qsizetype i = 0;
            while (i < expected.size() && written[lead + i] == expected[i]) ++i;
            return i;
        }();
        // The same rows in ranges cut at random, into a buffer with room to spare.
        QByteArray pieces;
        // A random reserve means the appends sometimes fit without the buffer growing and
        // sometimes not.
        pieces.reserve(g.below(8192));
        for (int from = 0; from < rows;) {
            // Each piece covers 1 to 200 rows, and the last one is cut short at the row count.
            const int to = std::min(rows, from + 1 + g.below(200));
            ExportTTMLogic::appendCsvLines(pieces, p, from, to);
            from = to;
        }
        ASSERT_TRUE(pieces == expected);
        lines += rows;
    }
    // All rounds together must have written more than 2000 lines.
    EXPECT_GT(lines, 2000);
}

TEST(ExportTTMFolder, RangeFolderNameUsesEraYears)
{
    // The name is day-month-era year for each end, joined by the Thai word for "to" and ending in
    // a slash.
    EXPECT_EQ(ExportTTMLogic::rangeFolderName(QDate(2026, 2, 1), QDate(2026, 12, 31)),
              QStringLiteral("01-02-2569 ถึง 31-12-2569/"));
}

}  // namespace
