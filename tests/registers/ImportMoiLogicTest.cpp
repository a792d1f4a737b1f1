#include "registers/ImportMoiLogic.h"
#include "platform/text/Cp874.h"
#include "tests/support/TestConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ImportMoiParse, FieldsAndDates)
{
    EXPECT_EQ(ImportMoiLogic::splitLine("a;\"b;c\";d e,f;\r"), (QStringList{"a", "b;c", "d e,f", ""}));
    const QList<std::pair<QString, std::optional<QDate>>> dates = {
        {"25300115", QDate(1987, 1, 15)},
        {" 25691231 ", QDate(2026, 12, 31)},
        {"2530011", std::nullopt},
        {"", std::nullopt},
        {"25301345", QDate()},
        {"2530AB15", QDate()},
    };
    for (const auto& [text, expected] : dates) EXPECT_EQ(ImportMoiLogic::eraDate(text), expected) << text.toStdString();
}

// Every case runs through the server's bulk load and through multi-row INSERTs.
class ImportMoi : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("moi"));
        db->exec("INSERT INTO hipdata (cid, fname, birthdate, datein) VALUES "
                 "('1111111111111','เดิม','1980-01-01','2020-01-01')");
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const QStringList& lines)
    {
        const QString path = dir.path() + "/pop.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Cp874::encode(lines.join("\r\n") + "\r\n"));
        return path;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }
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

TEST_P(ImportMoi, GoodLinesAreStoredBadOnesLoggedWithTheirNumberAndSkipped)
{
    const QString path = write({
        "HEADER;line",
        "1111111111111;นาย;สมชาย ใจดี;มีสุข;25300115;1;100101;1;2569XX01;25701231;10999;10999;89;ข้อความ, ยาว;C1;01",
        "2222222222222;นาง;สมหญิง;รักดี",
        "3333333333333;นาง;สมศรี;ดีงาม;25201301;2;100102;1;;;10999;10998;89;;;",
    });
    QStringList log;
    const auto r = logic().importFile(path, [&](const QString& l) { log << l; });
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(log.contains("Line 3: 4 fields, 16 needed; skipped")) << log.join("|").toStdString();
    EXPECT_TRUE(log.contains("Line 2: Error : convert begindate"));
    EXPECT_TRUE(log.contains("Line 4: Error : convert birthdate"));
    // Updated in place; a date that could not be read keeps the stored one; blanks in names stay.
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|',fname,birthdate,datein,dateexp,mtext,subtype) FROM hipdata WHERE "
                     "cid='1111111111111'"),
              "สมชาย ใจดี|1987-01-15|2020-01-01|2027-12-31|ข้อความ, ยาว|01");
    EXPECT_EQ(
        scalar("SELECT CONCAT_WS('|',fname,IFNULL(birthdate,'-'),hospsub) FROM hipdata WHERE cid='3333333333333'"),
        "สมศรี|-|10998");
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
    EXPECT_EQ(logic().importFile(path).stored, 1200);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hipdata"), "1201");
}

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
    EXPECT_EQ(scalar("SELECT CONCAT(fname,'|',lname) FROM hipdata WHERE cid='6666666666666'"), "ชื่อ;ยาว|a\tb\\c 'q' \\N");
    EXPECT_EQ(scalar("SELECT CONCAT(fname,'|',birthdate) FROM hipdata WHERE cid='7777777777777'"), "ท้าย|1987-01-15");
}

TEST_P(ImportMoi, AFirstImportIntoAnEmptyTableStoresWhatAnUpdateWould)
{
    // Unique numbers: taken straight in. A repeated number: the later line wins and keeps the
    // earlier line's date where it has none, as for a table that had rows; problems told once.
    db->exec("DELETE FROM hipdata");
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
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(log.filter(QStringLiteral("Line 2:")).size(), 1) << log.join("|").toStdString();
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(cid,fname,IFNULL(birthdate,'-')) ORDER BY cid) FROM hipdata"),
              "5000000000001หลัง1987-01-15,5000000000002สอง-");
}

INSTANTIATE_TEST_SUITE_P(Paths, ImportMoi, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "BulkLoad" : "Inserts"; });

}  // namespace
