/*
 * Tests the import of a semicolon-separated population file, written in CP874, into hipdata.
 * splitLine and eraDate are first checked alone; importFile then runs over files written to a
 * temporary folder. The ImportMoi fixture seeds one row for cid 1111111111111, so an update can be
 * told apart from an insert. Each parameterised case runs twice, once with the bulk load on and
 * once with it off. importFile returns counts of lines read, stored and skipped, and reports each
 * problem through a callback as "Line N: ..."; a second callback can stop the import, and a
 * stopped import changes no rows.
 */
#include "registers/ImportMoiLogic.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// In the first case the trailing CR does not become a field, but the empty field after the last
// ';' does, which gives four fields.
TEST(ImportMoiParse, FieldsAndDates)
{
    // A comma inside a field, quoted or not, is "^"; a blank stays in its field.
    EXPECT_EQ(ImportMoiLogic::splitLine("a;\"b;c\";d e,f;\r"), (QStringList{"a", "b;c", "d e^f", ""}));
    // A field that is only a comma also becomes "^". The quotes around "x, y" are removed, and the
    // comma inside them is replaced.
    EXPECT_EQ(ImportMoiLogic::splitLine("\"x, y\";,;z"), (QStringList{"x^ y", "^", "z"}));
    // eraDate has three outcomes. The seven-character and empty texts give nullopt, meaning no
    // date. Eight characters that are not a real date, such as month 13 or letters, give an
    // engaged but invalid QDate. Anything else gives a valid date, 543 years below the era year:
    // 2530 gives 1987 and 2569 gives 2026.
    const QList<std::pair<QString, std::optional<QDate>>> dates = {
        {"25300115", QDate(1987, 1, 15)},
        {" 25691231 ", QDate(2026, 12, 31)},
        {"2530011", std::nullopt},
        {"", std::nullopt},
        {"25301345", QDate()},
        {"2530AB15", QDate()},
    };
    // The streamed text names the failing input in the test output.
    for (const auto& [text, expected] : dates) EXPECT_EQ(ImportMoiLogic::eraDate(text), expected) << text.toStdString();
}

// Every case runs through the server's bulk load and through multi-row INSERTs.
class ImportMoi : public ::testing::TestWithParam<bool> {
protected:
    // Each case gets a fresh database holding one row for cid 1111111111111 with a birthdate and a
    // datein; later cases expect that row to be updated in place or left alone.
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("moi"));
        db->exec("INSERT INTO hipdata (cid, fname, birthdate, datein) VALUES "
                 "('1111111111111','เดิม','1980-01-01','2020-01-01')");
        // The import works through its own Connection to the test database, while the checks read
        // back through db.
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const QStringList& lines)
    {
        // Every call writes the same pop.txt, so a second write in one test replaces the first
        // file's content.
        const QString path = dir.path() + "/pop.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines are joined with CRLF, a CRLF follows the last line too, and the whole text is
        // encoded to CP874.
        f.write(Cp874::encode(lines.join("\r\n") + "\r\n"));
        return path;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }
    // Returns a new ImportMoiLogic set to the path this instance of the suite tests. A case that
    // needs other settings, such as setMaxLineLength, keeps the returned object and changes it.
    ImportMoiLogic logic()
    {
        ImportMoiLogic l(*conn);
        l.setUseBulkLoad(GetParam());
        return l;
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    QTemporaryDir dir;
};

// The header counts in lines but is neither stored nor skipped, and the four-field line is the
// only skip. The two lines with unreadable dates are still stored after their errors are logged,
// so stored is 2.
TEST_P(ImportMoi, GoodLinesAreStoredBadOnesLoggedWithTheirNumberAndSkipped)
{
    // Field 9 holds the begin date, unreadable here, and field 10 the expiry date. The last line
    // has month 13 in its birth date and a hospsub of 10998 in field 12.
    const QString path = write({
        "HEADER;line",
        "1111111111111;นาย;สมชาย ใจดี;มีสุข;25300115;1;100101;1;2569XX01;25701231;10999;10999;89;\"ข้อความ, ยาว\";C1,2;01",
        "2222222222222;นาง;สมหญิง;รักดี",
        "3333333333333;นาง;สมศรี;ดีงาม;25201301;2;100102;1;;;10999;10998;89;;;",
    });
    QStringList log;
    const auto r = logic().importFile(path, [&](const QString& l) { log << l; });
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.skipped, 1);
    // The message gives the count of fields found on the line against the 16 an entry needs.
    EXPECT_TRUE(log.contains("Line 3: 4 fields, 16 needed; skipped")) << log.join("|").toStdString();
    EXPECT_TRUE(log.contains("Line 2: Error : convert begindate"));
    EXPECT_TRUE(log.contains("Line 4: Error : convert birthdate"));
    // Updated in place; a date that could not be read keeps the stored one; blanks in names
    // stay; a comma inside a field, quoted or not, arrives as "^".
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|',fname,birthdate,datein,dateexp,mtext,cardid,subtype) FROM hipdata WHERE "
                     "cid='1111111111111'"),
              "สมชาย ใจดี|1987-01-15|2020-01-01|2027-12-31|ข้อความ^ ยาว|C1^2|01");
    // cid 3333333333333 had no row before, so its unreadable birth date leaves birthdate NULL,
    // shown as '-'.
    EXPECT_EQ(
        scalar("SELECT CONCAT_WS('|',fname,IFNULL(birthdate,'-'),hospsub) FROM hipdata WHERE cid='3333333333333'"),
        "สมศรี|-|10998");
    // One updated row and one new row; the seeded row is not duplicated.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hipdata"), "2");
}

TEST_P(ImportMoi, ACancelledImportLeavesTheTableAsItWas)
{
    QStringList lines;
    for (int i = 0; i < 1200; ++i) lines << QStringLiteral("%1;;ชื่อ;;;;;;;;;;;;;").arg(4000000000000LL + i);
    const QString path = write(lines);
    const auto r = logic().importFile(path, {}, [](int line, int) { return line < 1100; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hipdata"), "1");
    // A second run of the same file without a cancel stores all 1200 rows, and the total grows
    // from 1 to 1201.
    EXPECT_EQ(logic().importFile(path).stored, 1200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hipdata"), "1201");
}

// This file ends its lines with LF alone, and its last line has no ending. cid 6666666666666
// appears twice: both lines count as stored, and only the second line's values remain.
TEST_P(ImportMoi, ValuesArriveAsWrittenTheLastLineNeedsNoEndAndALaterLineWins)
{
    const QString path = dir.path() + "/raw.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Cp874::encode(QStringLiteral("6666666666666;นาย;แรก;;;;;;;;;;;;;\n"
                          "6666666666666;นาย;\"ชื่อ;ยาว\";a\tb\\c 'q' \\N;;;;;;;;;;;;\n"
                          "7777777777777;นาง;ท้าย;;25300115;;;;;;;;;;;")));
    f.close();
    const auto r = logic().importFile(path);
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.stored, 3);
    // A semicolon inside quotes, a tab, a backslash, single quotes and the text \N all arrive
    // unchanged on both paths.
    EXPECT_EQ(scalar("SELECT CONCAT(fname,'|',lname) FROM hipdata WHERE cid='6666666666666'"), "ชื่อ;ยาว|a\tb\\c 'q' \\N");
    EXPECT_EQ(scalar("SELECT CONCAT(fname,'|',birthdate) FROM hipdata WHERE cid='7777777777777'"), "ท้าย|1987-01-15");
}

TEST_P(ImportMoi, AFirstImportIntoAnEmptyTableStoresWhatAnUpdateWould)
{
    // Unique numbers: taken straight in. A repeated number: the later line wins and keeps the
    // earlier line's date where it has none, as for a table that had rows; problems told once.
    db->exec("DELETE FROM hipdata");
    // The third line has only three fields and is the one skip.
    const QString unique = write({"5000000000001;นาย;หนึ่ง;;25300115;;;;;;;;;;;",
                                  "5000000000002;นาง;สอง;;;;;;;;;;;;;", "5000000000009;นาย;สั้น"});
    QStringList log;
    auto r = logic().importFile(unique, [&](const QString& l) { log << l; });
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(cid,fname,IFNULL(birthdate,'-')) ORDER BY cid) FROM hipdata"),
              "5000000000001หนึ่ง1987-01-15,5000000000002สอง-");
    db->exec("DELETE FROM hipdata");
    log.clear();
    const QString repeated = write({"5000000000001;นาย;แรก;;25300115;;;;;;;;;;;", "5000000000009;นาย;สั้น",
                                    "5000000000002;นาง;สอง;;;;;;;;;;;;;", "5000000000001;นาย;หลัง;;;;;;;;;;;;;"});
    r = logic().importFile(repeated, [&](const QString& l) { log << l; });
    // Three lines are stored, because both lines for 5000000000001 count. The short second line is
    // skipped and logged exactly once.
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(log.filter(QStringLiteral("Line 2:")).size(), 1) << log.join("|").toStdString();
    // The later line's name wins. The first line's birthdate survives because the later line left
    // that field empty.
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(cid,fname,IFNULL(birthdate,'-')) ORDER BY cid) FROM hipdata"),
              "5000000000001หลัง1987-01-15,5000000000002สอง-");
}

// A value longer than its column, counted in characters, skips the whole line. The message names
// the field, the value and both lengths.
TEST_P(ImportMoi, AValueItsColumnCannotHoldIsToldWithItsLineAndNeverStoredCut)
{
    const QString path = write({
        "8000000000001;นาย;ยาว;;;ชาย;;;;;;;;;;",          // sex is char(1)
        "8000000000002;นาย;รหัส;;;1;;;;;1234567;;;;;",     // hospmain is varchar(5)
        "8000000000003;นาย;พอดี;;;1;;;;;12345;;;;;",
        "1111111111111;นาย;ใหม่;;;;;;;;;;;" + QString(251, u'ก') + ";;",  // mtext is varchar(250)
    });
    QStringList log;
    const auto r = logic().importFile(path, [&](const QString& l) { log << l; });
    // Only the third line fits: 12345 is exactly five characters.
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_TRUE(log.contains("Line 1: sex \"ชาย\" is 3 characters, the column holds 1; skipped"))
        << log.join("|").toStdString();
    EXPECT_TRUE(log.contains("Line 2: hospmain \"1234567\" is 7 characters, the column holds 5; skipped"));
    EXPECT_EQ(log.filter("Line 4: mtext ").size(), 1);
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(cid,':',fname,':',IFNULL(hospmain,'-')) ORDER BY cid) FROM hipdata"),
              "1111111111111:เดิม:-,8000000000003:พอดี:12345");
}

TEST_P(ImportMoi, LinesEndingInCrOrCrLfReadAsLinesEndingInLf)
{
    const QString path = dir.path() + "/ends.txt";
    // Each pass rewrites ends.txt with one kind of line end and first deletes the rows starting
    // with 9, so every pass starts from the same table.
    for (const char* end : {"\r", "\r\n", "\n", "mixed"}) {
        const QString e = QString::fromLatin1(end);
        // In the mixed text an LF follows a CRLF, giving an empty line. That line counts as a
        // fourth line but stores nothing.
        const QString text = e == "mixed" ? "9000000000001;;หนึ่ง;;;;;;;;;;;;;\r9000000000002;;สอง;;;;;;;;;;;;;\r\n\n"
                                            "9000000000003;;สาม;;;;;;;;;;;;;\r"
                                          : "9000000000001;;หนึ่ง;;;;;;;;;;;;;" + e + "9000000000002;;สอง;;;;;;;;;;;;;" +
                                                e + "9000000000003;;สาม;;;;;;;;;;;;;" + e;
        QFile f(path);
        // Truncate makes each pass start from an empty file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Cp874::encode(text));
        f.close();
        db->exec("DELETE FROM hipdata WHERE cid LIKE '9%'");
        const auto r = logic().importFile(path);
        EXPECT_EQ(r.lines, e == "mixed" ? 4 : 3) << end;
        EXPECT_EQ(r.stored, 3) << end;
        EXPECT_EQ(scalar("SELECT GROUP_CONCAT(fname ORDER BY cid SEPARATOR '|') FROM hipdata WHERE cid LIKE '9%'"),
                  "หนึ่ง|สอง|สาม")
            << end;
    }
}

TEST_P(ImportMoi, ALineLongerThanTheLimitIsToldAndSkipped)
{
    const QString path = write({"9100000000001;;ก่อน;;;;;;;;;;;;;", "9100000000002;;" + QString(300, u'x') + ";;",
                                "9100000000003;;หลัง;;;;;;;;;;;;;"});
    ImportMoiLogic l = logic();
    // Lowering the limit to 200 puts the 300-character line over it. The lines on either side are
    // still stored, so reading resumes at the next line.
    l.setMaxLineLength(200);
    QStringList log;
    const auto r = l.importFile(path, [&](const QString& s) { log << s; });
    EXPECT_EQ(r.lines, 3);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(log.contains("Line 2: longer than 200 characters; skipped")) << log.join("|").toStdString();
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(fname ORDER BY cid) FROM hipdata WHERE cid LIKE '91%'"), "ก่อน,หลัง");
}

// Each TEST_P runs twice, named with the suffix BulkLoad for true and Inserts for false.
INSTANTIATE_TEST_SUITE_P(Paths, ImportMoi, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "BulkLoad" : "Inserts"; });


// A file of 1 GiB without a line break (sparse: nothing is written to the disk) is read
// through in bounded memory: one line, too long, told and skipped.
TEST(ImportMoiHostile, AGigabyteWithoutALineBreakTakesLittleMemory)
{
    REQUIRE_TEST_SERVER();
    TestDatabase db(QStringLiteral("moibig"));
    Connection conn(testConnectionParams(db.name()));
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.txt";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    // The peak resident size is reset here (Linux), so what follows is measured alone.
    auto peakKb = [] {
        // peakKb reads VmHWM and currentKb reads VmRSS, both in kB. Each returns -1 when
        // /proc/self/status cannot be opened or lacks the line.
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
    };
    auto currentKb = [] {
        QFile status("/proc/self/status");
        if (!status.open(QIODevice::ReadOnly)) return qint64(-1);
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
    };
    {
        // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size. Where the
        // file cannot be opened, nothing is reset.
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    }
    const qint64 before = currentKb();
    QStringList log;
    // The default limit applies here, and the expected message names it through kMaxLineLength.
    const auto r = ImportMoiLogic(conn).importFile(path, [&](const QString& l) { log << l; });
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Line 1: longer than %1 characters; skipped")
                                 .arg(ImportMoiLogic::kMaxLineLength)))
        << log.join("|").toStdString();
    // The check runs only when both readings worked. The peak may rise at most 64 × 1024 kB, that
    // is 64 MiB, above the resident size taken before the import.
    if (before > 0 && peakKb() > 0) {
        EXPECT_LT(peakKb() - before, 64 * 1024) << "kB more than before the import";
    }
    // The single line was skipped, so nothing reached the table.
    EXPECT_EQ(QString::fromUtf8(db.scalar("SELECT COUNT(*) FROM hipdata")), "0");
}

}  // namespace
