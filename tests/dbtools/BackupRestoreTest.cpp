#include "dbtools/DumpRestore.h"
#include "dbtools/MySQLBackupLogic.h"
#include "platform/text/AppPaths.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace {

// Writes an archive (7-Zip or zip) of the given (name, content) entries with libarchive.
void writeArchive(const QString& path, const QList<std::pair<QString, QByteArray>>& entries, bool zip = false)
{
    struct archive* a = archive_write_new();
    zip ? archive_write_set_format_zip(a) : archive_write_set_format_7zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto& [name, data] : entries) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("bkp"));
        // Thai text, NULLs, zero dates, blobs with 0x00, a ";" and a line break inside texts,
        // doubles, an auto-increment key holding 0, and a view.
        db->exec(QStringLiteral(
            "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');"
            "INSERT INTO patient (hn, pname, fname, lname, birthday) VALUES"
            " ('0000001','นาย','สมชาย','ใจดี;\\nจริง','1980-02-29'), ('0000002',NULL,'มาลี',NULL,'0000-00-00');"
            "CREATE TABLE scan (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, picture longblob, note varchar(50),"
            " score double, taken datetime, stamp timestamp NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;"
            "INSERT INTO scan VALUES (0, 0x00FF00275C3B0D0A, 'ผู้ป่วย''s \\\\ note', 0.1, '0000-00-00 00:00:00', "
            " '2024-01-02 03:04:05'), (7, '', '', -1.5e300, NULL, NULL), (8, NULL, NULL, NULL, NULL, NULL);"
            "CREATE VIEW patient_names AS SELECT hn, fname FROM patient"));
        // The connection the tools use: by port, not by socket.
        params = testConnectionParams(db->name());
        params.socket.clear();
        params.host = QStringLiteral("127.0.0.1");
        archive = QDir(data.path()).filePath(QStringLiteral("b.7z"));
    }
    std::map<QString, QString> checksums()
    {
        Connection c(testConnectionParams(db->name()));
        std::map<QString, QString> out;
        const DataPacket t = c.query(QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"));
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString name = t.value(r, 0).toString();
            out[name] = c.query("CHECKSUM TABLE `" + name + "`").value(0, 1).toString();
        }
        return out;
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }

    DataFolderScope data;
    std::unique_ptr<TestDatabase> db;
    ConnectionParams params;
    QString archive;
};

TEST_F(BackupRestore, ARestoredBackupGivesBackEveryTableByteForByte)
{
    const auto before = checksums();
    QStringList memo;
    ToolProgress progress;
    progress.log = [&](const QString& l) { memo << l; };
    const auto result = MySQLBackup::Backup(params, archive, progress);
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(archive + ".part"));
    EXPECT_EQ(result.files, int(before.size()));
    EXPECT_FALSE(result.tables.contains("patient_names")) << "a view is not dumped as a table";
    EXPECT_TRUE(memo.contains("View patient_names is not a table: left out"));
    EXPECT_TRUE(QDir(AppPaths::tempDir()).entryList({"backup-*"}).isEmpty()) << "the dumps are removed";

    db->exec("DELETE FROM patient WHERE hn='0000001'; UPDATE scan SET note='changed'; DROP TABLE opduser;"
             "INSERT INTO serial (name, serial_no) VALUES ('added', 1)");
    const QStringList lines = MySQLBackup::Restore(params, archive, {});
    EXPECT_TRUE(lines.contains("Restored table scan"));
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(scalar("SELECT HEX(picture) FROM scan WHERE id=0"), "00FF00275C3B0D0A");
    EXPECT_EQ(scalar("SELECT lname FROM patient WHERE hn='0000001'"), "ใจดี;\nจริง");
    EXPECT_EQ(scalar("SELECT count(*) FROM patient_names"), "2") << "the view still works";
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0")
        << "no staging table is left";
}

TEST_F(BackupRestore, RestoringChosenTablesLeavesTheOthers)
{
    MySQLBackup::Backup(params, archive);
    db->exec("UPDATE scan SET note='changed'; UPDATE patient SET fname='x'");
    const auto listing = MySQLBackup::CheckBackup(archive);
    int scanId = -1;
    for (const auto& f : listing.files)
        if (f.entry.fileName == "scan.sql") scanId = f.entry.id;
    ASSERT_GE(scanId, 0);
    MySQLBackup::Restore(params, archive, {scanId});
    EXPECT_EQ(scalar("SELECT count(*) FROM scan WHERE note='changed'"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM patient WHERE fname='x'"), "2");
}

TEST_F(BackupRestore, ATableThatCannotBeDumpedFailsTheWholeBackup)
{
    ToolProgress progress;
    progress.status = [&](const QString& s) {
        if (s == "Backup table scan") db->exec("DROP TABLE scan");
    };
    EXPECT_THROW(MySQLBackup::Backup(params, archive, progress), std::exception);
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(archive + ".part"));
}

// Archives that must be refused, each leaving the database as it was.
TEST_F(BackupRestore, BrokenAndForeignArchivesAreRefusedAndNothingChanges)
{
    MySQLBackup::Backup(params, archive);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    db->exec("UPDATE patient SET fname='changed'");
    const auto before = checksums();

    const QByteArray create = "CREATE TABLE `patient` (hn varchar(9) NOT NULL PRIMARY KEY) DEFAULT CHARSET=tis620;\n";
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const QString dir = data.path() + "/";
    const QList<Case> cases = {
        {"damaged bytes",
         [&](const QString& p) {
             QByteArray bad = good;
             for (qsizetype i = bad.size() / 3; i < bad.size() / 3 + 64; ++i) bad[i] = char(bad[i] ^ 0x5a);
             QFile o(p);
             o.open(QIODevice::WriteOnly);
             o.write(bad);
         }},
        {"cut short",
         [&](const QString& p) {
             QFile o(p);
             o.open(QIODevice::WriteOnly);
             o.write(good.left(good.size() / 2));
         }},
        {"not an archive",
         [&](const QString& p) {
             QFile o(p);
             o.open(QIODevice::WriteOnly);
             o.write("just text\n");
         }},
        {"traversal",
         [&](const QString& p) {
             writeArchive(p, {{"../patient.sql", create}});
         }},
        {"absolute",
         [&](const QString& p) {
             writeArchive(p, {{"/tmp/patient.sql", create}});
         }},
        {"not a dump",
         [&](const QString& p) {
             writeArchive(p, {{"readme.txt", "hello"}});
         }},
        {"drops the database",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", create + "DROP DATABASE `" + db->name().toUtf8() + "`;\n"}});
         }},
        {"switches the database",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", "USE mysql;\n" + create}});
         }},
        {"writes another table",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", create + "INSERT INTO opduser VALUES ('x');\n"}});
         }},
        {"another database's table",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", "CREATE TABLE mysql.patient (a int);\n"}});
         }},
        {"second file fails after a good first",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", create + "INSERT INTO patient VALUES ('1');\n"},
                              {"scan.sql", "CREATE TABLE scan (id int);\nGRANT ALL ON *.* TO x;\n"}});
         }},
        {"ends inside a statement",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", create + "INSERT INTO patient VALUES ('1"}});
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir + "case" + QString::number(n++) + ".7z";
        c.make(path);
        EXPECT_THROW(MySQLBackup::Restore(params, path, {}), std::exception) << c.what;
        EXPECT_EQ(checksums(), before) << c.what;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
    EXPECT_THROW(MySQLBackup::CheckBackup(dir + "missing.7z"), std::exception);
}

TEST_F(BackupRestore, AZipBackupRestoresItsFullDump)
{
    const QByteArray dump =
        "-- MySQL dump\n/*!40101 SET NAMES utf8mb4 */;\n/*!40103 SET TIME_ZONE='+00:00' */;\n"
        "DROP TABLE IF EXISTS `scan`;\nCREATE TABLE `scan` (\n  `id` int NOT NULL,\n  `note` varchar(20)\n)"
        " DEFAULT CHARSET=tis620;\nLOCK TABLES `scan` WRITE;\n/*!40000 ALTER TABLE `scan` DISABLE KEYS */;\n"
        "INSERT INTO `scan` VALUES (1,'ก;ข'),(2,NULL);\n/*!40000 ALTER TABLE `scan` ENABLE KEYS */;\n"
        "UNLOCK TABLES;\nCREATE TABLE village (village_id int NOT NULL PRIMARY KEY);\n"
        "INSERT INTO village VALUES (5);\n";
    const QString zip = data.path() + "/old.zip";
    writeArchive(zip, {{"kev.sql", dump}}, true);
    const auto listing = MySQLBackup::CheckBackup(zip);
    EXPECT_TRUE(listing.zip);
    MySQLBackup::Restore(params, zip, {});
    EXPECT_EQ(scalar("SELECT group_concat(concat(id,':',ifnull(note,'-'))) FROM scan"), "1:ก;ข,2:-");
    EXPECT_EQ(scalar("SELECT group_concat(village_id) FROM village"), "5");

    writeArchive(zip, {{"other.sql", dump}}, true);
    EXPECT_THROW(MySQLBackup::CheckBackup(zip), std::exception) << "a zip without kev.sql";
}

TEST(DumpStatements, SplitAtTheSemicolonThatEndsAStatement)
{
    const QList<std::pair<QByteArray, QList<QByteArray>>> cases = {
        {"SET a=1;\nSET b=2;", {"SET a=1", "SET b=2"}},
        {"INSERT INTO t VALUES ('a;b'),(\"c;\");", {"INSERT INTO t VALUES ('a;b'),(\"c;\")"}},
        {"INSERT INTO t VALUES ('it\\'s;');", {"INSERT INTO t VALUES ('it\\'s;')"}},
        {"INSERT INTO t VALUES ('it''s;');", {"INSERT INTO t VALUES ('it''s;')"}},
        {"-- a comment; still\nCREATE TABLE t (\n a int\n);", {"CREATE TABLE t (\n a int\n)"}},
        {"# note;\nSET a=1; /* a ; comment */ SET b=2;", {"SET a=1", "SET b=2"}},
        {"/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
        {"INSERT INTO `a;b` VALUES (1);", {"INSERT INTO `a;b` VALUES (1)"}},
        {"SELECT 1", {"SELECT 1"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DumpRestore::splitStatements(text), expected) << text.toStdString();
}

}  // namespace
