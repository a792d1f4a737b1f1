/*
 * Tests MySQLBackup's backup and restore against a live test server. Fixtures build a database,
 * Backup writes an archive of table dumps, the test changes or drops tables, and Restore must
 * bring them back; checksums(), taken before and after, decides. Refusal tests give Restore
 * archives built by writeArchive or by the real mariadb-dump. They expect an exception that names
 * the file and the reason, no change to any table, counter, trigger or key, and no table left
 * whose name starts with rvl_. RoundTrip, ServerSettings and Guarded share the fixture's database,
 * connection parameters, archive path and scripted dialogs, and each test queues its dialog
 * answers before the restore that asks.
 */
#include "dbtools/DumpRestore.h"
#include "dbtools/MySQLBackupLogic.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <tuple>

namespace {

// Writes an archive (7-Zip or zip) of the given (name, content) entries with libarchive.
void writeArchive(const QString& path, const QList<std::pair<QString, QByteArray>>& entries, bool zip = false)
{
    // The format is chosen on the fresh writer before it is opened: libarchive takes a format only
    // before archive_write_open_filename.
    struct archive* a = archive_write_new();
    zip ? archive_write_set_format_zip(a) : archive_write_set_format_7zip(a);
    // ASSERT_EQ inside a void helper returns from writeArchive only, so a failed open ends the
    // helper and the calling test goes on with its own checks.
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto& [name, data] : entries) {
        struct archive_entry* e = archive_entry_new();
        // The entry name goes in as UTF-8 bytes, unchanged, so names such as "../patient.sql",
        // "/tmp/patient.sql" or "sub/patient.sql" reach the archive exactly as the refusal cases
        // write them.
        archive_entry_set_pathname(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size is declared in the header before the data. The 1 GiB test below writes its own
        // loop for the same reason: it declares the full size first, then streams blocks.
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        // The entry object only describes one header. It is freed once its data is written, and
        // each pair gets a new one.
        archive_entry_free(e);
    }
    // Closing finishes the archive on disk; only after that is the handle freed.
    archive_write_close(a);
    archive_write_free(a);
}

// Shared fixture: a filled test database, parameters for the tools, an archive path in the test's
// data folder, and the scripted dialog service that restores ask their questions through.
class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // The default schema is relied on for the tables patient, serial and opduser, which later
        // tests update, drop and fill.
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
        // With the socket cleared, only host and port remain to choose how the tools reach the
        // server.
        params.socket.clear();
        params.host = QStringLiteral("127.0.0.1");
        // Every test of this fixture writes its backup to the same b.7z in the data folder; later
        // Backup calls write it anew.
        archive = QDir(data.path()).filePath(QStringLiteral("b.7z"));
    }
    // Builds the picture that restore tests compare. Each base table gives a CHECKSUM TABLE value
    // under its own name, each AUTO_INCREMENT a "counter <table>" key, each trigger a "trigger
    // <name>" key. Tables named rvl_ are left out here, so a leftover work table is caught only by
    // the explicit rvl_ counts the tests make.
    std::map<QString, QString> checksums()
    {
        // A new connection per call, so the picture never depends on the session settings of the
        // fixture's or the tools' connections.
        Connection c(testConnectionParams(db->name()));
        std::map<QString, QString> out;
        const DataPacket t = c.query(QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"));
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString name = t.value(r, 0).toString();
            if (name.startsWith("rvl_")) continue;
            // The name is put in backticks with each backtick doubled, so names such as a`b or
            // ../../x reach CHECKSUM TABLE as one identifier. Column 1 of the single result row is
            // the checksum; column 0 is the table's name.
            out[name] = c.query("CHECKSUM TABLE `" + QString(name).replace("`", "``") + "`").value(0, 1).toString();
        }
        // Every counter too: the key counters are rows of their table, the tables' own
        // AUTO_INCREMENT counters are not.
        const DataPacket ai = c.query(QStringLiteral(
            "SELECT table_name, auto_increment FROM information_schema.tables WHERE table_schema = database() "
            "AND table_type = 'BASE TABLE' AND auto_increment IS NOT NULL AND table_name NOT LIKE 'rvl\\_%'"));
        // A restore that brings back every row but leaves a table's next AUTO_INCREMENT elsewhere
        // differs under this key. The backslash in 'rvl\\_%' makes the underscore literal, since a
        // bare _ in LIKE matches any one character.
        for (int r = 0; r < ai.rowCount(); ++r) out["counter " + ai.value(r, 0).toString()] = ai.value(r, 1).toString();
        // And the triggers (a restore writes their bodies anew: spacing and comments differ).
        const DataPacket tr = c.query(QStringLiteral(
            "SELECT trigger_name, concat_ws(' ', action_timing, event_manipulation, event_object_table) "
            "FROM information_schema.triggers WHERE trigger_schema = database()"));
        // Only timing, event and table are compared per trigger name, so a trigger made anew with
        // different spacing still compares equal.
        for (int r = 0; r < tr.rowCount(); ++r) out["trigger " + tr.value(r, 0).toString()] = tr.value(r, 1).toString();
        return out;
    }
    // Values come back as UTF-8 bytes and are decoded so that Thai expectations compare as text.
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }

    // data.path() is the folder that archives are written to, and the hostile-archive test lists
    // its files before and after each restore.
    DataFolderScope data;
    ScriptedDialogService dialogs;  // answers the restore's trigger question
    std::unique_ptr<TestDatabase> db;
    ConnectionParams params;
    QString archive;
};

// The full round trip on the filled schema: every table, counter and trigger, the view, the blob's
// exact bytes, and a text holding a semicolon and a line break.
TEST_F(BackupRestore, ARestoredBackupGivesBackEveryTableByteForByte)
{
    // Taken before the backup, so a restore is judged against the state the archive was made from.
    const auto before = checksums();
    QStringList memo;
    ToolProgress progress;
    progress.log = [&](const QString& l) { memo << l; };
    const auto result = MySQLBackup::Backup(params, archive, progress);
    // The finished archive stands at its own name and no ".part" file is left beside it.
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(archive + ".part"));
    // Backup reports one file more than the base tables in the checksum map, counted as the keys
    // that start neither with "counter " nor with "trigger ".
    EXPECT_EQ(result.files, 1 + int(std::count_if(before.begin(), before.end(), [](const auto& kv) {
                                  return !kv.first.startsWith("counter ") && !kv.first.startsWith("trigger ");
                              })));
    EXPECT_FALSE(result.tables.contains("patient_names")) << "a view is not dumped as a table";
    EXPECT_EQ(result.views, QStringList{"patient_names"}) << "but its definition is";
    // Dump files the backup wrote to the temp folder under "backup-" names are gone once it
    // returns.
    EXPECT_TRUE(QDir(AppPaths::tempDir()).entryList({"backup-*"}).isEmpty()) << "the dumps are removed";

    // One change of each kind a restore must undo: a deleted row, a changed column on every row, a
    // dropped table, an extra counter row and a dropped view.
    db->exec("DELETE FROM patient WHERE hn='0000001'; UPDATE scan SET note='changed'; DROP TABLE opduser;"
             "INSERT INTO serial (name, serial_no) VALUES ('added', 1); DROP VIEW patient_names");
    // An empty id list restores every file in the archive, as the equal checksums that follow
    // show.
    const QStringList lines = MySQLBackup::Restore(params, archive, {});
    EXPECT_TRUE(lines.contains("Restored table scan"));
    EXPECT_EQ(checksums(), before);
    // The blob is read back as hex so that its NUL and control bytes compare exactly as they were
    // inserted.
    EXPECT_EQ(scalar("SELECT HEX(picture) FROM scan WHERE id=0"), "00FF00275C3B0D0A");
    // The set-up SQL wrote \\n inside the quotes, which the server read as \n, a line break; the
    // value must come back with that line break and the semicolon inside it.
    EXPECT_EQ(scalar("SELECT lname FROM patient WHERE hn='0000001'"), "ใจดี;\nจริง");
    EXPECT_EQ(scalar("SELECT count(*) FROM patient_names"), "2") << "the view is made again";
    // The view is made again with SQL SECURITY INVOKER and with the restoring account as definer,
    // whatever the archive's definition said.
    EXPECT_EQ(scalar("SELECT concat(security_type, '|', definer) FROM information_schema.views WHERE "
                     "table_schema = database() AND table_name = 'patient_names'"),
              "INVOKER|" + scalar("SELECT current_user()"))
        << "with the reader's rights, made by the restoring account";
    EXPECT_TRUE(lines.contains("Restored view patient_names")) << lines.join('\n').toStdString();
    // The rvl_ work tables of the restore are all dropped once it ends.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0")
        << "no staging table is left";
}

// Restore with a list of file ids only touches the chosen dumps.
TEST_F(BackupRestore, RestoringChosenTablesLeavesTheOthers)
{
    MySQLBackup::Backup(params, archive);
    db->exec("UPDATE scan SET note='changed'; UPDATE patient SET fname='x'");
    // CheckBackup lists the archive without restoring; the id of the entry named scan.sql is what
    // Restore takes to choose it.
    const auto listing = MySQLBackup::CheckBackup(archive);
    int scanId = -1;
    for (const auto& f : listing.files)
        if (f.entry.fileName == "scan.sql") scanId = f.entry.id;
    ASSERT_GE(scanId, 0);
    MySQLBackup::Restore(params, archive, {scanId});
    EXPECT_EQ(scalar("SELECT count(*) FROM scan WHERE note='changed'"), "0");
    // patient holds two rows from the fixture, and both keep fname 'x' because patient.sql was not
    // chosen.
    EXPECT_EQ(scalar("SELECT count(*) FROM patient WHERE fname='x'"), "2");
}

// A table the archive holds empty whose live copy is already the same (the server's own
// definition, no rows, no trigger) is left in place: no staging table, no swap. Any difference,
// even one that comes in the moment before the swap, replaces it as any other table.
TEST_F(BackupRestore, EmptyTablesAlreadyAsTheArchiveHasThemAreLeftInPlace)
{
    // Seven tables, each made the same and empty. After the backup each but same_empty is changed
    // one way: a row, a column, a trigger, a moved counter, a row at the swap. aria_empty is on a
    // non-InnoDB engine.
    db->exec("CREATE TABLE same_empty (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, v varchar(20)) ENGINE=InnoDB;"
             "CREATE TABLE filled_live LIKE same_empty; CREATE TABLE altered_live LIKE same_empty;"
             "CREATE TABLE triggered_live LIKE same_empty; CREATE TABLE counter_live LIKE same_empty;"
             "CREATE TABLE filled_at_swap LIKE same_empty; CREATE TABLE aria_empty (id int PRIMARY KEY) ENGINE=Aria");
    const QStringList tables = {"same_empty",     "filled_live",    "altered_live", "triggered_live",
                                "counter_live",   "filled_at_swap", "aria_empty"};
    const auto before = checksums();
    MySQLBackup::Backup(params, archive);
    // A table's InnoDB table_id changes when the table is made anew, so equal ids mean it was left
    // in place. aria_empty has no row in innodb_sys_tables, so its id reads empty before and after
    // and is not compared.
    auto tableIds = [&] {
        std::map<QString, QString> ids;
        for (const QString& t : tables)
            ids[t] = scalar("SELECT table_id FROM information_schema.innodb_sys_tables WHERE name = concat(database(), '/" +
                            t + "')");
        return ids;
    };
    const auto idsBefore = tableIds();
    // counter_live gets row 41 and loses it again: no rows differ, but its next AUTO_INCREMENT no
    // longer matches the archive. child_live's foreign key names same_empty, the table that should
    // stay.
    db->exec("INSERT INTO filled_live (v) VALUES ('live row');"
             "ALTER TABLE altered_live ADD COLUMN extra int;"
             "CREATE TRIGGER triggered_live_bi BEFORE INSERT ON triggered_live FOR EACH ROW SET NEW.v = 'x';"
             "INSERT INTO counter_live (id) VALUES (41); DELETE FROM counter_live;"
             "CREATE TABLE child_live (id int PRIMARY KEY, p int, CONSTRAINT child_p FOREIGN KEY (p) "
             "REFERENCES same_empty (id)) ENGINE=InnoDB");
    ToolProgress progress;
    // The row is inserted when the status says the swap starts, so the difference appears only
    // after the restore has compared the tables.
    progress.status = [&](const QString& s) {
        if (s.startsWith("Swap in")) db->exec("INSERT INTO filled_at_swap (v) VALUES ('came late')");
    };
    const QStringList lines = MySQLBackup::Restore(params, archive, {}, progress);
    // The restore's log has no line about child_p, and the key still names same_empty, since that
    // table was never swapped.
    EXPECT_FALSE(lines.join('\n').contains("child_p")) << "a key naming a table left in place stays as it is";
    EXPECT_EQ(scalar("SELECT referenced_table_name FROM information_schema.referential_constraints WHERE "
                     "constraint_schema = database() AND constraint_name = 'child_p'"),
              "same_empty");
    // child_live was made after the snapshot and is dropped so the map compares equal.
    db->exec("DROP TABLE child_live");
    EXPECT_EQ(checksums(), before) << "every table as the archive has it, counters and triggers too";
    const auto idsAfter = tableIds();
    EXPECT_EQ(idsAfter.at("same_empty"), idsBefore.at("same_empty")) << "left in place";
    for (const QString t : {"filled_live", "altered_live", "triggered_live", "counter_live", "filled_at_swap"})
        EXPECT_NE(idsAfter.at(t), idsBefore.at(t)) << t.toStdString() << " differed and is replaced";
    // Even the table left in place is logged as restored, so the log lists every table whatever
    // was done to it.
    for (const QString& t : tables) EXPECT_TRUE(lines.contains("Restored table " + t)) << t.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
}

// A table dropped while the backup runs must fail the whole backup rather than give an archive
// without it.
TEST_F(BackupRestore, ATableThatCannotBeDumpedFailsTheWholeBackup)
{
    ToolProgress progress;
    progress.status = [&](const QString& s) {
        // The status "Backup table scan" is reported before scan is dumped; dropping it there
        // makes its dump fail.
        if (s == "Backup table scan") db->exec("DROP TABLE scan");
    };
    EXPECT_THROW(MySQLBackup::Backup(params, archive, progress), std::exception);
    // A failed backup leaves neither the archive nor its ".part" file.
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(archive + ".part"));
}

// Archives that must be refused, each leaving the database as it was.
TEST_F(BackupRestore, BrokenAndForeignArchivesAreRefusedAndNothingChanges)
{
    MySQLBackup::Backup(params, archive);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The good archive's bytes are kept, so the cases can damage or cut a copy of them.
    const QByteArray good = f.readAll();
    f.close();
    // The change comes after the backup and before the snapshot, so each refused restore must
    // leave 'changed' in place.
    db->exec("UPDATE patient SET fname='changed'");
    const auto before = checksums();

    // A valid first statement for patient.sql, so each case's refusal comes from what follows it.
    const QByteArray create = "CREATE TABLE `patient` (hn varchar(9) NOT NULL PRIMARY KEY) DEFAULT CHARSET=tis620;\n";
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const QString dir = data.path() + "/";
    // Each case writes its archive to the given path: bytes that are no archive, entry names that
    // leave the folder, files that are no dump, and dumps that reach past their own table or that
    // the server refuses partway.
    const QList<Case> cases = {
        {"damaged bytes",
         [&](const QString& p) {
             QByteArray bad = good;
             // Flips the bits of 64 bytes starting a third of the way in, damaging the middle of
             // the archive while its start stays readable.
             for (qsizetype i = bad.size() / 3; i < bad.size() / 3 + 64; ++i) bad[i] = char(bad[i] ^ 0x5a);
             QFile o(p);
             o.open(QIODevice::WriteOnly);
             o.write(bad);
         }},
        {"cut short",
         [&](const QString& p) {
             QFile o(p);
             o.open(QIODevice::WriteOnly);
             // Only the first half of the archive is written.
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
             // The create statement passes, so the refusal must come from the DROP DATABASE after
             // it.
             writeArchive(p, {{"patient.sql", create + "DROP DATABASE `" + db->name().toUtf8() + "`;\n"}});
         }},
        {"switches the database after its start",
         [&](const QString& p) {
             QByteArray rows;
             for (int i = 0; i < 10; ++i) rows += "INSERT INTO patient VALUES ('" + QByteArray::number(i) + "');\n";
             // Ten acceptable rows come first, so the USE at the end can only be caught after the
             // statements before it.
             writeArchive(p, {{"patient.sql", create + rows + "USE mysql;\n"}});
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
             // patient.sql is acceptable on its own; the GRANT in scan.sql must undo it too, which
             // the checksum comparison afterwards shows.
             writeArchive(p, {{"patient.sql", create + "INSERT INTO patient VALUES ('1');\n"},
                              {"scan.sql", "CREATE TABLE scan (id int);\nGRANT ALL ON *.* TO x;\n"}});
         }},
        {"a table the server refuses, rows following",
         [&](const QString& p) {
             // The duplicate column name makes the server refuse the CREATE, and rows for that
             // table follow it.
             writeArchive(p, {{"patient.sql", "CREATE TABLE patient (hn int, hn int);\nINSERT INTO patient VALUES (1, 1);\n"}});
         }},
        {"a table the server refuses after good ones, no rows",
         [&](const QString& p) {
             writeArchive(p, {{"patient.sql", create + "INSERT INTO patient VALUES ('1');\n"},
                              {"scan.sql", "CREATE TABLE scan (id int, id int);\n"},
                              {"opduser.sql", "CREATE TABLE opduser (loginname varchar(20));\n"}});
         }},
        {"ends inside a statement",
         [&](const QString& p) {
             // The text is never closed, so the dump ends inside the INSERT.
             writeArchive(p, {{"patient.sql", create + "INSERT INTO patient VALUES ('1"}});
         }},
        // Rows run while the next files are read: their failure still names their own file.
        {"rows the server refuses, files following",
         [&](const QString& p) {
             // The second row repeats key 1, so the server refuses scan.sql's rows while
             // patient.sql and opduser.sql are still being read.
             writeArchive(p, {{"scan.sql", "CREATE TABLE scan (id int PRIMARY KEY);\nINSERT INTO scan VALUES (1);\n"
                                           "INSERT INTO scan VALUES (1);\n"},
                              {"patient.sql", create + "INSERT INTO patient VALUES ('1');\n"},
                              {"opduser.sql", "CREATE TABLE opduser (loginname varchar(20));\n"}});
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Paths are case0.7z, case1.7z and so on, in list order, so a case's file can be found
        // again by its index.
        const QString path = dir + "case" + QString::number(n++) + ".7z";
        c.make(path);
        EXPECT_THROW(MySQLBackup::Restore(params, path, {}), std::exception) << c.what;
        // Every refused archive leaves each table, counter and trigger as they were before it.
        EXPECT_EQ(checksums(), before) << c.what;
    }
    // A table or rows the server refuses are reported with their own file, whichever file
    // comes after it.
    for (const qsizetype at : {cases.size() - 3, cases.size() - 1}) {
        try {
            MySQLBackup::Restore(params, dir + "case" + QString::number(at) + ".7z", {});
            ADD_FAILURE() << "the refused table restored";
        } catch (const std::exception& e) {
            // The message names the failing file at its start, whatever files were read after it.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Error file : scan.sql ")) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(" - nothing was restored")) << e.what();
        }
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
    // A path that does not exist is refused by CheckBackup as well.
    EXPECT_THROW(MySQLBackup::CheckBackup(dir + "missing.7z"), std::exception);
}

TEST_F(BackupRestore, AZipBackupRestoresItsFullDump)
{
    // A whole mariadb-dump style dump: SET NAMES and TIME_ZONE in versioned comments, DROP and
    // CREATE, LOCK TABLES, DISABLE KEYS, a semicolon inside a text, then a second table without
    // those wrappers.
    const QByteArray dump =
        "-- MySQL dump\n/*!40101 SET NAMES utf8mb4 */;\n/*!40103 SET TIME_ZONE='+00:00' */;\n"
        "DROP TABLE IF EXISTS `scan`;\nCREATE TABLE `scan` (\n  `id` int NOT NULL,\n  `note` varchar(20)\n)"
        " DEFAULT CHARSET=tis620;\nLOCK TABLES `scan` WRITE;\n/*!40000 ALTER TABLE `scan` DISABLE KEYS */;\n"
        "INSERT INTO `scan` VALUES (1,'ก;ข'),(2,NULL);\n/*!40000 ALTER TABLE `scan` ENABLE KEYS */;\n"
        "UNLOCK TABLES;\nCREATE TABLE village (village_id int NOT NULL PRIMARY KEY);\n"
        "INSERT INTO village VALUES (5);\n";
    const QString zip = data.path() + "/old.zip";
    // The zip backup's dump goes under the entry name kev.sql; the last check shows that name is
    // required.
    writeArchive(zip, {{"kev.sql", dump}}, true);
    const auto listing = MySQLBackup::CheckBackup(zip);
    // CheckBackup tells a zip backup from a 7-Zip one.
    EXPECT_TRUE(listing.zip);
    MySQLBackup::Restore(params, zip, {});
    EXPECT_EQ(scalar("SELECT group_concat(concat(id,':',ifnull(note,'-'))) FROM scan"), "1:ก;ข,2:-");
    EXPECT_EQ(scalar("SELECT group_concat(village_id) FROM village"), "5");

    writeArchive(zip, {{"other.sql", dump}}, true);
    // The same dump under another name makes CheckBackup refuse the zip.
    EXPECT_THROW(MySQLBackup::CheckBackup(zip), std::exception) << "a zip without kev.sql";
}

TEST(DumpStatements, SplitAtTheSemicolonThatEndsAStatement)
{
    // Each text maps to the statements expected, without their ending semicolons. A DELIMITER line
    // changes the ending for the statements after it; a comment or text that holds a semicolon
    // does not end the statement; a last statement without a semicolon is still returned; and a
    // file of comments alone yields nothing.
    const QList<std::pair<QByteArray, QList<QByteArray>>> cases = {
        {"SET a=1;\nSET b=2;", {"SET a=1", "SET b=2"}},
        {"INSERT INTO t VALUES ('a;b'),(\"c;\");", {"INSERT INTO t VALUES ('a;b'),(\"c;\")"}},
        {"INSERT INTO t VALUES ('it\\'s;');", {"INSERT INTO t VALUES ('it\\'s;')"}},
        {"INSERT INTO t VALUES ('it''s;');", {"INSERT INTO t VALUES ('it''s;')"}},
        // Comments stay with the statement they precede; the tokenizer skips them.
        {"-- a comment; still\nCREATE TABLE t (\n a int\n);", {"-- a comment; still\nCREATE TABLE t (\n a int\n)"}},
        {"# note;\nSET a=1; /* a ; comment */ SET b=2;", {"# note;\nSET a=1", "/* a ; comment */ SET b=2"}},
        {"-- only a comment;\n", {}},
        {"DELIMITER ;;\nCREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a=1; END;;\nDELIMITER ;\nSET a=1;",
         {"CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a=1; END", "SET a=1"}},
        {"SET a='DELIMITER ;;\n';\nSET b=1;", {"SET a='DELIMITER ;;\n'", "SET b=1"}},
        {"/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
        {"INSERT INTO `a;b` VALUES (1);", {"INSERT INTO `a;b` VALUES (1)"}},
        {"SELECT 1", {"SELECT 1"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DumpRestore::splitStatements(text), expected) << text.toStdString();
}


// Every file under a folder, with its size (what a run may have written).
std::map<QString, qint64> filesUnder(const QString& dir)
{
    // Maps each file's path to its size, so a file that appears, disappears or is rewritten at
    // another size makes two calls differ.
    std::map<QString, qint64> out;
    // Hidden and system files are listed too, and every subfolder is walked.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out[it.filePath()] = it.fileInfo().size();
    }
    return out;
}

qint64 peakMemoryMB()
{
    // ru_maxrss is the highest resident size the process has reached so far, never the current
    // size.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. Being a peak, the
    // difference between two readings is only how far the code between them raised it.
    return u.ru_maxrss / 1024;
}

// Archives made by hand that try to make the restore do more than load table dumps. Each is
// refused before anything is written, with the file, the line and the reason; every table
// and every counter stays as it was and no file appears outside the restore's own folder.
TEST_F(BackupRestore, HostileArchivesAreRefusedWithTheirReasonAndChangeNothing)
{
    // A valid table and a valid row, which most cases put before or around the part that must be
    // refused.
    const QByteArray create = "CREATE TABLE `patient` (hn varchar(9) NOT NULL PRIMARY KEY) DEFAULT CHARSET=tis620;\n";
    const QByteArray row = "INSERT INTO `patient` VALUES ('1');\n";
    struct Case {
        const char* what;
        QString entry;
        QByteArray dump;
        const char* message;
    };
    // 50 000 opening brackets, a 1, and 50 000 closing ones: 100 001 bytes in one expression.
    const QByteArray deep = QByteArray(50000, '(') + "1" + QByteArray(50000, ')');
    // Wraps a trigger body in DELIMITER ;; lines after the create statement, so the trigger always
    // starts on the dump's third line, which the expected messages count on.
    auto trigger = [&](const QByteArray& body) {
        return create + "DELIMITER ;;\nCREATE TRIGGER t1 BEFORE INSERT ON `patient` FOR EACH ROW " + body +
               ";;\nDELIMITER ;\n";
    };
    // Each case is the entry name, the dump, and a piece the error text must contain, often with
    // the file and the dump's line. Among them: nesting past the bound; server variables set in
    // triggers, also under names a DECLARE made local earlier or in a closed block; reads of files
    // or other tables; table options that place files elsewhere; values that are not literals; and
    // entry names that leave the folder or encode a name a second way.
    const QList<Case> cases = {
        {"brackets nested 50 000 deep in a definition", "patient.sql",
         "SET NAMES utf8mb4;\nCREATE TABLE `patient` (hn int DEFAULT " + deep + ");\n",
         "patient.sql, line 2: brackets, blocks, IF, CASE or loops nested more than 100 deep"},
        {"brackets nested 50 000 deep in a trigger", "patient.sql", trigger("SET NEW.hn = " + deep),
         "line 3: brackets, blocks, IF, CASE or loops nested more than 100 deep"},
        {"brackets nested 50 000 deep in a view", "patient.sql", "CREATE VIEW `patient` AS SELECT " + deep + ";\n",
         "line 1: brackets, blocks, IF, CASE or loops nested more than 100 deep"},
        {"SET GLOBAL in a trigger", "patient.sql", trigger("SET GLOBAL init_connect = 'DROP DATABASE x'"),
         "a trigger that sets a variable of the server (GLOBAL)"},
        {"SET GLOBAL after a row's own column", "patient.sql",
         trigger("BEGIN SET NEW.hn = '1'; IF NEW.hn = '1' THEN SET NEW.hn = '2', GLOBAL max_connections = 1; END IF; END"),
         "a trigger that sets a variable of the server (GLOBAL)"},
        {"SET GLOBAL after a label", "patient.sql", trigger("BEGIN l1: SET GLOBAL max_connections = 1; END"),
         "a trigger that sets a variable of the server (GLOBAL)"},
        {"SET @@global. in a trigger", "patient.sql", trigger("SET @@global.general_log = 1"),
         "a trigger reading or setting a server variable"},
        {"SET @@GLOBAL. spaced in a trigger", "patient.sql", trigger("SET @@GLOBAL.max_connections=1"),
         "a trigger reading or setting a server variable"},
        {"a global variable without GLOBAL", "patient.sql", trigger("SET max_connections = 1"),
         "a trigger that sets a variable of the server (MAX_CONNECTIONS)"},
        {"SET SESSION in a trigger", "patient.sql", trigger("SET SESSION sql_mode = ''"),
         "a trigger that sets a variable of the server (SESSION)"},
        {"SET LOCAL in a trigger", "patient.sql", trigger("SET LOCAL sql_log_bin = 0"),
         "a trigger that sets a variable of the server (LOCAL)"},
        {"SET STATEMENT in a trigger", "patient.sql",
         trigger("SET STATEMENT max_statement_time = 1 FOR INSERT INTO x VALUES (1)"),
         "a trigger that sets a variable of the server (STATEMENT)"},
        {"a condition named like a server variable", "patient.sql",
         trigger("BEGIN DECLARE foreign_key_checks CONDITION FOR SQLSTATE '45000'; SET foreign_key_checks = 0; END"),
         "a trigger that sets a variable of the server (FOREIGN_KEY_CHECKS)"},
        {"a cursor named like a server variable", "patient.sql",
         trigger("BEGIN DECLARE sql_mode CURSOR FOR SELECT 1; SET sql_mode = ''; END"),
         "a trigger that sets a variable of the server (SQL_MODE)"},
        {"a variable set after its block ended", "patient.sql",
         trigger("BEGIN BEGIN DECLARE sql_mode INT; END; SET sql_mode = ''; END"),
         "a trigger that sets a variable of the server (SQL_MODE)"},
        {"a view reading a file", "patient.sql", "CREATE VIEW `patient` AS SELECT LOAD_FILE('/etc/passwd') AS f;\n",
         "a view using LOAD_FILE is not allowed"},
        {"a file of the server's machine", "patient.sql",
         create + "INSERT INTO `patient` VALUES (LOAD_FILE('/etc/passwd'));\n", "patient.sql, line 2: a value that is not a literal"},
        {"the server's accounts copied", "patient.sql",
         create + "INSERT INTO `patient` (hn) SELECT user FROM mysql.user;\n", "line 2: only rows of values"},
        {"table files outside the data folder", "patient.sql",
         "CREATE TABLE `patient` (hn int) ENGINE=MyISAM DATA DIRECTORY='/tmp/rvl';\n", "the table option DATA is not allowed"},
        {"index files outside the data folder", "patient.sql",
         "CREATE TABLE `patient` (hn int) ENGINE=MyISAM INDEX DIRECTORY='/tmp/rvl';\n", "the table option INDEX is not allowed"},
        {"a table on another server", "patient.sql",
         "CREATE TABLE `patient` (hn int) ENGINE=FEDERATED CONNECTION='mysql://u@10.0.0.1/db/t';\n",
         "a table engine that is not allowed"},
        {"a table made from a query", "patient.sql",
         "CREATE TABLE `patient` (hn varchar(80)) SELECT user AS hn FROM mysql.user;\n", "the table option SELECT"},
        {"a statement that sleeps", "patient.sql", create + "INSERT INTO `patient` VALUES (SLEEP(12));\n",
         "a value that is not a literal"},
        {"a counter taken", "patient.sql", create + "INSERT INTO `patient` VALUES (get_serialnumber('hn'));\n",
         "a value that is not a literal"},
        {"a query after an escaped quote", "patient.sql",
         create + "INSERT INTO `patient` VALUES ('a\\'', (SELECT user FROM mysql.user LIMIT 1));\n",
         "a value that is not a literal"},
        {"a query in a versioned comment", "patient.sql",
         create + "INSERT INTO `patient` VALUES ('1') /*!50000 ,((SELECT user FROM mysql.user LIMIT 1)) */;\n",
         "a value that is not a literal"},
        {"a variable", "patient.sql", create + "INSERT INTO `patient` VALUES (@@datadir);\n",
         "a value that is not a literal"},
        {"a file read by a column default", "patient.sql",
         "CREATE TABLE `patient` (hn varchar(200) DEFAULT (load_file('/etc/passwd')));\n",
         "a function call in a table definition"},
        {"a file read by a generated column", "patient.sql",
         "CREATE TABLE `patient` (hn int, x text AS (load_file('/etc/hosts')));\n",
         "a function call in a table definition"},
        {"a query in an appended piece", "patient.sql",
         create + row + "UPDATE `patient` SET hn = CONCAT(hn, (SELECT user FROM mysql.user LIMIT 1)) WHERE hn = '1';\n",
         "line 3: a value that is not a literal"},
        {"an update of every row", "patient.sql",
         create + row + "UPDATE `patient` SET hn = CONCAT(hn, 'x') WHERE 1 = 1;\n", "a column name is missing"},
        {"an update of another value", "patient.sql",
         create + row + "UPDATE `patient` SET hn = CONCAT(fname, 'x') WHERE hn = '1';\n",
         "an UPDATE that does not append a piece of a value"},
        {"a trigger reading a file", "patient.sql",
         create + "CREATE TRIGGER t1 BEFORE INSERT ON `patient` FOR EACH ROW SET NEW.hn = LOAD_FILE('/etc/passwd');\n",
         "a trigger using LOAD_FILE"},
        {"a second statement on the line", "patient.sql", create + "INSERT INTO `patient` VALUES ('1'); DROP TABLE opduser;\n",
         "line 2: the statement is about another table than patient"},
        {"rights given", "patient.sql", create + "GRANT ALL ON *.* TO 'x'@'%';\n",
         "a statement that does not belong in a table dump"},
        {"a character set that hides a quote", "patient.sql", "SET NAMES gbk;\n" + create,
         "a character set the restore does not read"},
        {"a name trick", "patient.sql", create + "INSERT INTO `patient`.`x` VALUES ('1');\n",
         "the statement names another database"},
        {"a text left open", "patient.sql", create + "INSERT INTO `patient` VALUES ('1);\n",
         "the dump ends inside a statement"},
        {"a path trick in the entry", "../../patient.sql", create, "would leave the restore folder"},
        {"an entry in a folder", "sub/patient.sql", create, "is no table dump"},
        {"a second spelling of a table name", "@0070atient.sql", create, "is no table dump"},
    };
    // One snapshot serves all cases, since each must leave the database exactly as it was.
    const auto before = checksums();
    const QString dir = data.path() + "/";
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir + "hostile" + QString::number(n++) + ".7z";
        // The entry name goes into the archive as written, including "../../patient.sql" and
        // "sub/patient.sql".
        writeArchive(path, {{c.entry, c.dump}});
        // The temp folder and the data folder are listed before each restore, so any file the
        // refused restore leaves, or any it removes, shows up as a difference.
        const auto filesBefore = filesUnder(AppPaths::tempDir());
        const auto dataBefore = filesUnder(data.path());
        try {
            MySQLBackup::Restore(params, path, {});
            ADD_FAILURE() << c.what << ": restored";
        } catch (const std::exception& e) {
            // The message only has to contain the expected piece, so a case can match by reason
            // alone or by file, line and reason.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << c.what << ": " << e.what();
        }
        EXPECT_EQ(checksums(), before) << c.what;
        EXPECT_EQ(filesUnder(AppPaths::tempDir()), filesBefore) << c.what;
        EXPECT_EQ(filesUnder(data.path()), dataBefore) << c.what;
        EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                         "table_name LIKE 'rvl\\_%'"),
                  "0")
            << c.what;
    }
    // The DATA DIRECTORY case named /tmp/rvl; the folder must not exist after the refusal.
    EXPECT_FALSE(QFile::exists("/tmp/rvl"));
}

// Archives that hide statements behind what a reader may take for a comment, a text or a
// name: each is refused before anything is sent, and no table, counter or trigger moves.
TEST_F(BackupRestore, CommentAndQuotingTricksAreRefusedBeforeAnythingRuns)
{
    // The counter starts at 100. Any case that ran get_serialnumber or reached serial would move
    // it, which the end of the test checks.
    db->exec("INSERT INTO serial (name, serial_no) VALUES ('hn', 100)");
    struct Case {
        QString what;
        QByteArray dump;
    };
    QList<Case> cases;
    // "--" and then every byte the server may take for a blank: the rest of the line is then
    // a comment to the server, a text opened by "'" to a reader that disagrees.
    auto hidden = [](const QByteArray& names, char b) {
        // The dump is SET NAMES, then a CREATE TABLE whose DEFAULT 'x' is followed by "--", the
        // byte b and a quote. The next line has a SELECT of LOAD_FILE and of mysql.user ending at
        // "#'", and the closing bracket comes after it. A reader that ends the comment after "--b"
        // and one that reads b as no blank see two different statements, and the restore must
        // refuse the archive either way.
        return "SET NAMES " + names + ";\nCREATE TABLE `patient` (hn varchar(250) NOT NULL DEFAULT 'x' --" +
               QByteArray(1, b) + "'\n) SELECT LOAD_FILE('/etc/hostname') AS hn, user FROM mysql.user #'\n);\n";
    };
    // Every byte from 0 to 0x20 except the line break, 32 cases; a line break after the dashes
    // ends their line itself.
    for (int b = 0; b <= 0x20; ++b)
        if (b != '\n') cases.push_back({"-- and byte " + QString::number(b), hidden("utf8mb4", char(b))});
    cases.push_back({"-- and DEL", hidden("utf8mb4", char(0x7F))});
    // 0xA0 is tried only under single-byte sets and binary.
    for (const char* cs : {"latin1", "tis620", "binary"})
        cases.push_back({QString("-- and 0xA0 under ") + cs, hidden(cs, char(0xA0))});
    // A text hidden behind such a comment in rows.
    cases.push_back({"rows behind a comment",
                     "CREATE TABLE `patient` (hn varchar(250) NOT NULL);\nINSERT INTO `patient` VALUES ('1') --\x7f'\n"
                     ", ((SELECT get_serialnumber('hn'))) #'\n;\n"});
    // Triggers read under the quoting their sql_mode gives: a backslash that ends nothing,
    // a double quote that quotes a name.
    const QByteArray table = "CREATE TABLE `patient` (hn varchar(250) NOT NULL, note text);\n";
    // Under NO_BACKSLASH_ESCAPES the backslash in 'a\' ends nothing, so the quote closes the text,
    // and a query of mysql.user follows as a value.
    cases.push_back({"a trigger under NO_BACKSLASH_ESCAPES",
                     table + "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\nCREATE TRIGGER t1 BEFORE INSERT ON `patient` FOR "
                             "EACH ROW SET NEW.note = 'a\\', NEW.hn = (SELECT group_concat(user) FROM mysql.user), "
                             "NEW.note = '';\n"});
    // Under ANSI_QUOTES the double-quoted "a\" is a name, not a text, so the LOAD_FILE after it is
    // code; a reader taking it as a text would skip it.
    cases.push_back({"a trigger under ANSI_QUOTES",
                     table + "SET sql_mode = 'ANSI_QUOTES';\nCREATE TRIGGER t1 BEFORE INSERT ON `patient` FOR EACH ROW "
                             "SET NEW.note = \"a\\\", NEW.hn = LOAD_FILE('/etc/hostname') -- \"\n;\n"});
    // A refused entry after a good one: nothing of the good one stays either.
    cases.push_back({"a good entry before a refused one", QByteArray()});
    const auto before = checksums();
    int n = 0;
    for (const Case& c : cases) {
        const QString path = data.path() + "/trick" + QString::number(n++) + ".7z";
        // Table a is new, so if the first entry's table stayed after the refusal, it would appear
        // as an extra key in the checksum map.
        if (c.dump.isEmpty())
            writeArchive(path, {{"a.sql", "CREATE TABLE `a` (x int);\nINSERT INTO `a` VALUES (1);\n"},
                                {"patient.sql", hidden("utf8mb4", '\t')}});
        else
            writeArchive(path, {{"patient.sql", c.dump}});
        EXPECT_THROW(MySQLBackup::Restore(params, path, {}), std::exception) << c.what.toStdString();
        EXPECT_EQ(checksums(), before) << c.what.toStdString();
    }
    // Still 100: no case ran the counter function or wrote serial.
    EXPECT_EQ(scalar("SELECT serial_no FROM serial WHERE name = 'hn'"), "100");
    // Every case is refused before the trigger question could be asked.
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// Triggers that do more than set their own row's columns: listed whole in one question,
// left out on No (the tables are restored without them), and nothing else moves.
TEST_F(BackupRestore, TriggersBeyondTheirOwnRowAreLeftOutUnlessTheUserAgrees)
{
    // Each call of this function adds 50 to the 'hn' counter, so any body that ran it during the
    // restore would leave more than 100.
    db->exec("INSERT INTO serial (name, serial_no) VALUES ('hn', 100);"
             "CREATE FUNCTION get_serialnumber(p varchar(150)) RETURNS int MODIFIES SQL DATA BEGIN "
             "UPDATE serial SET serial_no = serial_no + 50 WHERE name = p; RETURN 1; END");
    // The dump's table, with one row, which every trigger case restores before the trigger.
    const QByteArray table = "CREATE TABLE `ward_note` (id int NOT NULL PRIMARY KEY, hn varchar(9), note text);\n"
                             "INSERT INTO `ward_note` VALUES (1, '1', 'a');\n";
    // Each body does more than set its own row: writes to another table here or in another
    // database, calls the counter function, runs a query or a loop, or sets a user variable or one
    // it declares itself, also one declared in an inner block after a CASE.
    const QList<std::pair<const char*, QByteArray>> bodies = {
        {"a table of this database", "INSERT INTO patient (hn, fname) VALUES (NEW.hn, 'x')"},
        {"without INTO", "INSERT patient SET hn = NEW.hn"},
        {"a multi-table UPDATE", "UPDATE ward_note, patient SET patient.fname = 'x' WHERE patient.hn = NEW.hn"},
        {"REPLACE", "REPLACE INTO patient (hn, fname) VALUES (NEW.hn, 'x')"},
        {"DELETE ... USING", "DELETE FROM patient USING patient, ward_note WHERE patient.hn = ward_note.hn"},
        {"another database", "INSERT INTO other_db.log VALUES (NEW.hn)"},
        {"another database, quoted and spaced", "INSERT `other_db` . `log` VALUES (NEW.hn)"},
        {"another database by UPDATE", "UPDATE other_db.log SET x = NEW.hn"},
        {"another database by REPLACE", "REPLACE other_db.log VALUES (NEW.hn)"},
        {"another database by DELETE ... USING", "DELETE FROM l USING other_db.log AS l WHERE l.x = NEW.hn"},
        {"the counter function", "SET NEW.hn = get_serialnumber('hn')"},
        {"a query", "SET NEW.note = (SELECT fname FROM patient LIMIT 1)"},
        {"a loop", "BEGIN WHILE 1 = 1 DO SET NEW.id = NEW.id + 1; END WHILE; END"},
        {"a variable", "SET @x = NEW.hn"},
        {"a variable of its own", "BEGIN DECLARE v, w INT DEFAULT 2; SET v = v * 2, w = 1; SET NEW.id = v; END"},
        {"a variable of an inner block, after a CASE", "BEGIN DECLARE v INT; SET NEW.id = CASE WHEN 1 THEN 2 END; "
                                                       "BEGIN DECLARE w INT; SET w = 1; END; SET v = 2; END"},
    };
    const auto before = checksums();
    int n = 0;
    for (const auto& [what, body] : bodies) {
        SCOPED_TRACE(what);
        dialogs.clear();
        // No is queued before each restore, so the single question is answered by leaving the
        // trigger out.
        dialogs.answerNo();
        const QString path = data.path() + "/trigger" + QString::number(n++) + ".7z";
        writeArchive(path, {{"ward_note.sql", table + "DELIMITER ;;\nCREATE TRIGGER wn_bi BEFORE INSERT ON ward_note "
                                                      "FOR EACH ROW " +
                                                      body + ";;\nDELIMITER ;\n"}});
        // With No the restore still succeeds: it returns its log and throws nothing.
        const QStringList lines = MySQLBackup::Restore(params, path, {});
        // Exactly one Yes/No question per archive, however many statements the trigger body holds.
        ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
        const QString question = dialogs.texts(ScriptedDialogService::YesNo)[0];
        // The question opens with a fixed Thai heading, then lists each trigger with its table.
        EXPECT_TRUE(question.startsWith("แฟ้มสำรองนี้มีทริกเกอร์ที่ทำงานทุกครั้งที่ข้อมูลเปลี่ยน:")) << question.toStdString();
        EXPECT_TRUE(question.contains("wn_bi ของตาราง ward_note")) << question.toStdString();
        EXPECT_TRUE(lines.contains("Trigger wn_bi of table ward_note left out (not restored)")) << lines.join('\n').toStdString();
        // The table itself and its row are restored, although its trigger was left out.
        EXPECT_EQ(scalar("SELECT count(*) FROM ward_note"), "1") << "the table itself is restored";
        db->exec("DROP TABLE ward_note");
        // ward_note is dropped first because it did not exist when the snapshot was taken; after
        // that every table must match.
        EXPECT_EQ(checksums(), before);
    }
    // The counter function was never run, not even by the case that calls it.
    EXPECT_EQ(scalar("SELECT serial_no FROM serial WHERE name = 'hn'"), "100");

    // A trigger that only sets its own row's columns is made without a question.
    dialogs.clear();
    const QString path = data.path() + "/own-row.7z";
    // A trigger that only sets NEW columns; written without DELIMITER, as one statement that ends
    // at its semicolon.
    writeArchive(path, {{"ward_note.sql", table + "CREATE TRIGGER wn_bi BEFORE INSERT ON ward_note FOR EACH ROW SET "
                                                  "NEW.note = CONCAT(UPPER(NEW.note), ' ', IFNULL(NEW.hn, '-'));\n"}});
    MySQLBackup::Restore(params, path, {});
    EXPECT_TRUE(dialogs.calls().isEmpty());
    db->exec("INSERT INTO ward_note VALUES (2, '2', 'b')");
    // The new trigger runs on insert: CONCAT(UPPER('b'), ' ', IFNULL('2', '-')) gives "B 2".
    EXPECT_EQ(scalar("SELECT note FROM ward_note WHERE id = 2"), "B 2");

    // Rows the server refuses end the restore before the user is asked about a trigger.
    db->exec("DROP TABLE ward_note");
    const auto beforeRefused = checksums();
    dialogs.clear();
    // Yes is queued, but no question must come: the duplicate key stops the restore first.
    dialogs.answerYes();
    const QString refused = data.path() + "/refused-rows.7z";
    // The table's dump already holds row 1, so this second row 1 is refused by the server before
    // the trigger that follows.
    writeArchive(refused, {{"ward_note.sql", table + "INSERT INTO `ward_note` VALUES (1, '1', 'b');\n"
                                                     "CREATE TRIGGER wn_bi BEFORE INSERT ON ward_note FOR EACH ROW "
                                                     "SET @x = NEW.hn;\n"}});
    try {
        MySQLBackup::Restore(params, refused, {});
        ADD_FAILURE() << "a duplicate key restored";
    } catch (const std::exception& e) {
        // The failure names the file whose rows were refused.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Error file : ward_note.sql ")) << e.what();
    }
    // The queued Yes was never used: rows the server refuses end the restore before any question
    // is asked.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(checksums(), beforeRefused);
}

// A small archive that holds one 1 GiB statement: refused at the server's packet limit, in
// bounded memory, before anything is written.
TEST_F(BackupRestore, AStatementOverThePacketLimitIsRefusedWhileItIsRead)
{
    const auto before = checksums();
    const QString path = data.path() + "/huge.7z";
    {
        // The entry is written by hand so that 1 GiB can be streamed in blocks instead of held in
        // memory.
        struct archive* a = archive_write_new();
        archive_write_set_format_7zip(a);
        // Deflate at level 1 keeps the writing quick; the repeated letter still shrinks to a small
        // file.
        archive_write_set_format_option(a, "7zip", "compression", "deflate");
        archive_write_set_format_option(a, "7zip", "compression-level", "1");
        ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
        const QByteArray head = "CREATE TABLE `patient` (hn longtext);\nINSERT INTO `patient` VALUES ('";
        // The declared size is 2^30 bytes of 'a', plus the head, plus the 4 bytes of "');\n": one
        // INSERT whose text is 1 073 741 824 letters long.
        const qint64 total = (qint64(1) << 30) + head.size() + 4;
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "patient.sql");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, total);
        archive_write_header(a, e);
        archive_write_data(a, head.constData(), size_t(head.size()));
        const QByteArray block(1 << 20, 'a');
        // 1024 blocks of 1 MiB make the 2^30 bytes.
        for (int i = 0; i < 1024; ++i) archive_write_data(a, block.constData(), size_t(block.size()));
        archive_write_data(a, "');\n", 4);
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
    // Less than 64 MiB on disk, so it is the unpacked statement, not the file, that must be
    // refused.
    ASSERT_LT(QFileInfo(path).size(), 64 << 20);
    const qint64 memoryBefore = peakMemoryMB();
    QElapsedTimer clock;
    clock.start();
    try {
        MySQLBackup::Restore(params, path, {});
        ADD_FAILURE() << "restored";
    } catch (const std::exception& e) {
        // The error says that the statement is longer than the restore reads for one statement,
        // and names the file.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("longer than the restore reads for one statement")) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("patient.sql")) << e.what();
    }
    // Within 5 seconds, which only a refusal made while the statement is still being read can
    // meet.
    EXPECT_LT(clock.elapsed(), 5000) << "refused while reading, not at the statement's end";
    // The peak resident size may grow by less than 200 MB during the restore, far below the 1 GiB
    // statement.
    EXPECT_LT(peakMemoryMB() - memoryBefore, 200);
    EXPECT_EQ(checksums(), before);
}

// A restore that waits (here for a lock another workstation holds on a table it replaces)
// stops on Cancel: the statement is killed on the server and nothing changes.
TEST_F(BackupRestore, CancelStopsAWaitingRestoreAndNothingChanges)
{
    // A backup of the unchanged data, so a completed restore would change fname back.
    MySQLBackup::Backup(params, archive);
    db->exec("UPDATE patient SET fname='changed'");
    const auto before = checksums();
    Connection holder(testConnectionParams(db->name()));
    holder.execute("START TRANSACTION");
    // The open transaction keeps its lock on patient until COMMIT, so the restore's swap of
    // patient has to wait.
    holder.query("SELECT * FROM patient LIMIT 1");  // holds the table until it ends

    QElapsedTimer sinceSwap;
    ToolProgress progress;
    progress.status = [&](const QString& s) {
        // The timer starts when the restore reports "Swap in restored tables".
        if (s == "Swap in restored tables") sinceSwap.start();
    };
    int idles = 0;
    // idle is counted to show that the restore keeps calling back while its statement waits on the
    // server.
    progress.idle = [&] { ++idles; };
    // Cancel is reported only once the swap has waited more than a second, so Cancel lands while
    // the statement waits on the lock.
    progress.cancelled = [&] { return sinceSwap.isValid() && sinceSwap.elapsed() > 1000; };
    QElapsedTimer clock;
    clock.start();
    // Cancel ends the restore with ToolCancelled rather than a general error.
    EXPECT_THROW(MySQLBackup::Restore(params, archive, {}, progress), ToolCancelled);
    // Without Cancel the swap would wait for the lock for good (the server's lock wait is a year).
    EXPECT_LT(sinceSwap.elapsed(), 120000) << "stopped after Cancel";
    EXPECT_GT(idles, 0) << "the window is kept live while the statement waits";
    // The lock is let go only after the restore has ended, so the restore could not have finished
    // by the lock being freed.
    holder.execute("COMMIT");
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
}

// What the real mariadb-dump writes for `args` (a database name and options) on the test server.
QByteArray mariadbDump(const QString& args)
{
    // Builds the client's options from the test server's settings: user, a password joined to -p
    // with no space when there is one, and the socket when set, or else host and port.
    QString conn = " -u " + TestServer::user();
    if (!TestServer::password().isEmpty()) conn += " -p" + TestServer::password();
    conn += TestServer::socket().isEmpty() ? " -h " + TestServer::host() + " -P " + QString::number(TestServer::port())
                                           : " -S " + TestServer::socket();
    QProcess dump;
    // The command runs through sh -c, so args are split by the shell into a database name and
    // options. --no-defaults keeps option files from changing the dump.
    dump.start("sh", {"-c", "mariadb-dump --no-defaults" + conn + " " + args});
    // A dump that does not end within 60 seconds or exits non-zero adds a test failure with its
    // error output and returns an empty array, which the callers' checks then catch.
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) {
        ADD_FAILURE() << "mariadb-dump " << args.toStdString() << ": " << dump.readAllStandardError().toStdString();
        return {};
    }
    return dump.readAllStandardOutput();
}

// Cancel while the rows load (statements still queued for the server, the next files being
// read): the restore stops, nothing changes and no work table is left.
TEST_F(BackupRestore, CancelWhileTheRowsLoadChangesNothing)
{
    // As in the lock test, the backup precedes the change, so a completed restore would undo
    // 'changed'.
    MySQLBackup::Backup(params, archive);
    db->exec("UPDATE patient SET fname = 'changed'");
    const auto before = checksums();
    int restoring = 0;
    ToolProgress progress;
    progress.status = [&](const QString& s) {
        // Each "Restoring file : " status marks one file begun; the fixture's schema has more than
        // 20, so Cancel comes partway.
        if (s.startsWith("Restoring file : ")) ++restoring;
    };
    progress.cancelled = [&] { return restoring >= 20; };
    EXPECT_THROW(MySQLBackup::Restore(params, archive, {}, progress), ToolCancelled);
    // Exactly 20: Cancel was seen in the file in which it was raised, and no further file began.
    EXPECT_EQ(restoring, 20) << "stopped at the file it was cancelled in";
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
    // Nothing of the cancelled restore stands in the way of the next, which runs whole.
    MySQLBackup::Restore(params, archive, {});
    // The next restore runs to its end and brings fname back, so the state no longer matches the
    // 'changed' snapshot.
    EXPECT_NE(checksums(), before);
}

// A restore whose connections the server drops halfway (as it drops one that sends more than
// its packet) changes nothing and leaves no work table: they are dropped on a new connection.
TEST_F(BackupRestore, ARestoreWhoseConnectionIsDroppedLeavesNoWorkTable)
{
    MySQLBackup::Backup(params, archive);
    db->exec("UPDATE patient SET fname = 'changed'");
    const auto before = checksums();
    // The id of the fixture's own connection, which the killer spares; every other connection on
    // this database belongs to the restore.
    const QString keep = scalar("SELECT connection_id()");
    int restoring = 0;
    ToolProgress progress;
    progress.status = [&](const QString& s) {
        // Only the 20th file triggers the kill. Later statuses return at once, since the counter
        // then passes 20.
        if (!s.startsWith("Restoring file : ") || ++restoring != 20) return;
        Connection killer(testConnectionParams(db->name()));
        // Every connection on this database except the fixture's and the killer's own is listed
        // and killed.
        const DataPacket ids = killer.query("SELECT id FROM information_schema.processlist WHERE db = '" + db->name() +
                                            "' AND id NOT IN (" + keep + ", connection_id())");
        for (int r = 0; r < ids.rowCount(); ++r) killer.execute("KILL CONNECTION " + ids.value(r, 0).toString());
    };
    EXPECT_THROW(MySQLBackup::Restore(params, archive, {}, progress), std::exception);
    // At least 20 files had begun when the connections were dropped.
    EXPECT_GE(restoring, 20);
    EXPECT_EQ(checksums(), before);
    // The restore's work tables were dropped even though its own connections were killed.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
}

// Backup, a change to every table of the case, restore: CHECKSUM TABLE of every table (and
// every counter) as in the source.
class RoundTrip : public BackupRestore {
protected:
    // A small database of the cases' own tables: the whole hospital schema would only add time.
    void SetUp() override
    {
        // RoundTrip replaces the base SetUp entirely: it makes a small database from scratch, and
        // its parameters keep the test connection's default route.
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("bkprt"), QStringList{}, TestSchema::None);
        db->exec("CREATE TABLE patient (hn varchar(9) NOT NULL PRIMARY KEY, fname varchar(40)) DEFAULT CHARSET=tis620;"
                 "INSERT INTO patient VALUES ('0000001', 'สมชาย'), ('0000002', NULL)");
        params = testConnectionParams(db->name());
        archive = QDir(data.path()).filePath(QStringLiteral("rt.7z"));
    }
    // Snapshot, backup, a check that each named table was dumped, a drop of each, a full restore,
    // and a comparison with the snapshot. The backup's log is kept in lastMemo for the caller.
    void roundTrip(const QString& what, const QStringList& tables)
    {
        SCOPED_TRACE(what.toStdString());
        const auto before = checksums();
        QStringList memo;
        ToolProgress progress;
        progress.log = [&](const QString& l) { memo << l; };
        const auto result = MySQLBackup::Backup(params, archive, progress);
        for (const QString& t : tables) {
            EXPECT_TRUE(result.tables.contains(t)) << t.toStdString();
            db->exec("DROP TABLE " + quoted(t));
        }
        MySQLBackup::Restore(params, archive, {});
        EXPECT_EQ(checksums(), before);
        lastMemo = memo;
    }
    // Backticks with every backtick doubled, so a`b becomes `a``b`.
    static QString quoted(const QString& t) { return "`" + QString(t).replace("`", "``") + "`"; }
    QStringList lastMemo;
};

TEST_F(RoundTrip, ALargeValueTravelsInPiecesAndComesBackByteForByte)
{
    // 12 MiB holding every byte value, and a 4.8 MB Thai text in UTF-8: pieces never split
    // a character.
    QByteArray all;
    // All 256 byte values once each; repeated 49 152 times that makes 12 582 912 bytes, exactly 12
    // << 20.
    for (int b = 0; b < 256; ++b) all += char(b);
    // The Thai text repeats 8 letters of 3 UTF-8 bytes each, 200 000 times: 4 800 000 bytes.
    db->exec("CREATE TABLE voice_clip (id int NOT NULL PRIMARY KEY, wav longblob, note longtext CHARACTER SET utf8mb4) "
             "ENGINE=InnoDB;"
             "INSERT INTO voice_clip VALUES (1, REPEAT(UNHEX('" + QString::fromLatin1(all.toHex()) + "'), 49152), "
             "REPEAT('ผู้ป่วยก', 200000)), (2, 'small', 'เล็ก')");
    ASSERT_EQ(scalar("SELECT length(wav) FROM voice_clip WHERE id = 1"), QByteArray::number(12 << 20));
    // MD5s of both values taken before, so the comparison afterwards is cheap and exact.
    const QString md5 = scalar("SELECT concat(md5(wav), md5(note)) FROM voice_clip WHERE id = 1");
    roundTrip("12 MB blob", {"voice_clip"});
    EXPECT_EQ(scalar("SELECT concat(md5(wav), md5(note)) FROM voice_clip WHERE id = 1"), md5);
    // Values travel as escaped literals (about their own size, not twice it), and every
    // statement stays small enough for a server with a 4 MB packet limit.
    archive_io::ArchiveReader reader(archive);
    archive_io::Entry e;
    QByteArray dump;
    while (reader.next(e))
        if (e.fileName == "voice_clip.sql") {
            QByteArray buf(1 << 20, Qt::Uninitialized);
            for (qint64 n; (n = reader.read(buf.data(), buf.size())) > 0;) dump.append(buf.constData(), n);
        }
    // The bound is 1.3 times the 12 MiB blob plus 1.1 times the 4.8 MB text, about 21.6 million
    // bytes. Hex or doubled escaping of the blob alone would pass it.
    EXPECT_LT(dump.size(), 12 * 1.3 * (1 << 20) + 4.8e6 * 1.1);
    qsizetype longest = 0, pieces = 0;
    for (const QByteArray& st : DumpRestore::splitStatements(dump)) {
        longest = qMax(longest, st.size());
        if (st.startsWith("UPDATE")) ++pieces;
    }
    // The longest statement stays under 3 MiB, within a 4 MB packet.
    EXPECT_LT(longest, 3 << 20);
    // The large values travel as at least 16 UPDATE statements, each appending a piece to a row
    // already inserted.
    EXPECT_GE(pieces, 16);
}

TEST_F(RoundTrip, TablesWithAnyNameTheServerAllows)
{
    // A blank, a dash and Thai letters, and a name that looks like a path: the backup writes
    // only inside its folder (a file where "../x.sql" would land stays as it was).
    const QString sentinel = QDir(AppPaths::tempDir()).filePath("../x.sql");
    // The sentinel sits one level above the temp folder, where a dump written for the table named
    // ../../x would land if its name were used as a path.
    QFile f(sentinel);
    const bool placed = f.open(QIODevice::WriteOnly) && f.write("keep") == 4;
    f.close();
    db->exec("CREATE TABLE `lab result-ผลแล็บ` (id int PRIMARY KEY, v varchar(10)) DEFAULT CHARSET=tis620;"
             "INSERT INTO `lab result-ผลแล็บ` VALUES (1, 'ผล'), (2, NULL);"
             "CREATE TABLE `../../x` (id int PRIMARY KEY); INSERT INTO `../../x` VALUES (7);"
             "CREATE TABLE `a``b` (id int PRIMARY KEY); INSERT INTO `a``b` VALUES (8)");
    // Names with a blank, a dash and Thai letters, a name that reads as a path, and a name with a
    // backtick.
    roundTrip("odd names", {"lab result-ผลแล็บ", "../../x", "a`b"});
    const auto listing = MySQLBackup::CheckBackup(archive);
    QStringList names;
    for (const auto& e : listing.files) names << e.entry.fileName;
    // The expected file names spell each character outside plain letters and digits as @ and four
    // hex digits, so no name can carry a path separator.
    EXPECT_TRUE(names.contains("lab@0020result@002d@0e1c@0e25@0e41@0e25@0e47@0e1a.sql")) << names.join(' ').toStdString();
    EXPECT_TRUE(names.contains("@002e@002e@002f@002e@002e@002fx.sql"));
    // If the sentinel could not be written, its check is skipped; otherwise its content must still
    // be "keep", and it is removed.
    if (placed) {
        QFile back(sentinel);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), "keep");
        back.close();
        QFile::remove(sentinel);
    }
}

TEST_F(RoundTrip, TriggersComeBackAfterTheirTables)
{
    // The trigger updates tally, so it counts as more than setting its own row and is made only on
    // Yes.
    dialogs.answerYes();  // the trigger writes another table: made only when the user agrees
    db->exec("CREATE TABLE tally (k int PRIMARY KEY, c int) ENGINE=InnoDB; INSERT INTO tally VALUES (1, 0);"
             "CREATE TABLE visit_log (id int AUTO_INCREMENT PRIMARY KEY, n int, note varchar(20)) ENGINE=InnoDB;"
             "CREATE TRIGGER visit_log_bi BEFORE INSERT ON visit_log FOR EACH ROW BEGIN\n"
             "  SET NEW.n = NEW.n * 2; -- doubled; and counted\n"
             "  UPDATE tally SET c = c + 1 WHERE k = 1;\n"
             "END;"
             "INSERT INTO visit_log (n, note) VALUES (1, 'ก;ข'), (2, NULL)");
    roundTrip("triggers", {"tally", "visit_log"});
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
    // The question quotes the trigger's statement that writes the other table.
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::YesNo)[0].contains("UPDATE tally SET c = c + 1 WHERE k = 1"))
        << dialogs.texts(ScriptedDialogService::YesNo)[0].toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema = database() AND "
                     "trigger_name = 'visit_log_bi'"),
              "1");
    db->exec("INSERT INTO visit_log (n) VALUES (5)");
    EXPECT_EQ(scalar("SELECT n FROM visit_log ORDER BY id DESC LIMIT 1"), "10");
    // The set-up's two inserts counted tally to 2 and these come back unchanged. With the trigger
    // made only after the rows, the restore ran neither doubling nor counting; one new insert
    // doubles 5 to 10 and counts tally to 3.
    EXPECT_EQ(scalar("SELECT c FROM tally"), "3");
}

TEST_F(RoundTrip, TablesWhoseNamesDifferOnlyInCase)
{
    // With lower_case_table_names other than 0 the server folds names, so two tables that differ
    // only in case cannot exist.
    if (scalar("SELECT @@lower_case_table_names") != "0") GTEST_SKIP() << "this server ignores the case of names";
    db->exec("CREATE TABLE CaseT (id int PRIMARY KEY, v varchar(5)); INSERT INTO CaseT VALUES (1, 'upper');"
             "CREATE TABLE caset (id int PRIMARY KEY, v varchar(5)); INSERT INTO caset VALUES (2, 'lower')");
    roundTrip("names that differ only in case", {"CaseT", "caset"});
    QStringList names;
    for (const auto& e : MySQLBackup::CheckBackup(archive).files) names << e.entry.fileName.toLower();
    // Names are lowered before comparing, so the encoded name of CaseT has to differ from caset's
    // even on a file system that ignores case.
    EXPECT_TRUE(names.contains("@0043ase@0054.sql")) << names.join(' ').toStdString();
    // removeDuplicates returns how many entries it dropped: 0 means every lowered name is
    // distinct.
    EXPECT_EQ(names.removeDuplicates(), 0) << "distinct even where a file system ignores case";
}

TEST_F(RoundTrip, TriggersMadeUnderAnyQuotingMode)
{
    // Under NO_BACKSLASH_ESCAPES 'C:\temp\' holds plain backslashes. Under ANSI_QUOTES "note" is a
    // column and 'it''s "x"' is the text it's "x". The session returns to its default mode before
    // the row goes in.
    db->exec("CREATE TABLE doc_path (id int PRIMARY KEY, name varchar(40), path varchar(80), note varchar(40));"
             "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES';"
             "CREATE TRIGGER doc_path_bi BEFORE INSERT ON doc_path FOR EACH ROW "
             "SET NEW.path = CONCAT('C:\\temp\\', NEW.name);"
             "SET SESSION sql_mode = 'ANSI_QUOTES';"
             "CREATE TRIGGER doc_path_bu BEFORE UPDATE ON doc_path FOR EACH ROW SET NEW.\"note\" = 'it''s \"x\"';"
             "SET SESSION sql_mode = DEFAULT;"
             "INSERT INTO doc_path (id, name) VALUES (1, 'a.txt')");
    ASSERT_EQ(scalar("SELECT path FROM doc_path"), "C:\\temp\\a.txt");
    roundTrip("quoting modes", {"doc_path"});
    EXPECT_TRUE(dialogs.calls().isEmpty()) << "both set only their own row";
    db->exec("INSERT INTO doc_path (id, name) VALUES (2, 'b.txt'); UPDATE doc_path SET name = 'c' WHERE id = 2");
    // Both triggers came back under their own quoting: the insert gives C:\temp\b.txt, and the
    // update sets the note to it's "x".
    EXPECT_EQ(scalar("SELECT concat(path, '|', note) FROM doc_path WHERE id = 2"), "C:\\temp\\b.txt|it's \"x\"");
}

TEST_F(RoundTrip, LeftoversOfAnInterruptedRestoreAreNeitherBackedUpNorKept)
{
    // A restore killed earlier (its lock is gone), one of the previous version, and a
    // restore running now at another workstation (its lock held).
    db->exec("CREATE TABLE rvl_restore_0badf00d_0 LIKE patient; CREATE TABLE rvl_replaced_0badf00d_1 LIKE patient;"
             "CREATE TABLE rvl_restore_0 LIKE patient; CREATE TABLE rvl_restore_1234abcd_0 LIKE patient");
    Connection other(testConnectionParams(db->name()));
    // GET_LOCK with timeout 0 takes the named lock in this session at once. While it is held, the
    // tables with that name are treated as another workstation's running restore and are kept.
    other.query("SELECT GET_LOCK('rvl_restore_1234abcd', 0)");
    roundTrip("interrupted restore, backup, restore", {"patient"});
    const auto listing = MySQLBackup::CheckBackup(archive);
    // No work table, left over or in use, is taken into the backup.
    for (const auto& e : listing.files) EXPECT_FALSE(e.entry.fileName.startsWith("rvl_")) << e.entry.fileName.toStdString();
    // Only the table whose lock is still held survives the restore; the three without a held lock
    // are dropped.
    EXPECT_EQ(scalar("SELECT group_concat(table_name ORDER BY table_name) FROM information_schema.tables WHERE "
                     "table_schema=database() AND table_name LIKE 'rvl\\_%'"),
              "rvl_restore_1234abcd_0");
}

TEST_F(RoundTrip, TablesWithoutTransactionsAreOfOneMomentWhileWritten)
{
    // MyISAM tables without transactions: the backup cannot read them at one moment inside a
    // transaction.
    db->exec("CREATE TABLE pair_a (id int AUTO_INCREMENT PRIMARY KEY, v int) ENGINE=MyISAM;"
             "CREATE TABLE pair_b (id int AUTO_INCREMENT PRIMARY KEY, v int) ENGINE=MyISAM");
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    // Writes a row to both tables under LOCK TABLES, one pair at a time, so at any moment both
    // tables hold the same count.
    std::thread writer([&] {
        Connection w(testConnectionParams(db->name()));
        while (!stop) {
            // One pair at a time, as a program without transactions keeps two tables together.
            w.execute("LOCK TABLES pair_a WRITE, pair_b WRITE");
            w.execute("INSERT INTO pair_a (v) VALUES (1)");
            w.execute("INSERT INTO pair_b (v) VALUES (1)");
            w.execute("UNLOCK TABLES");
            ++pairs;
        }
    });
    while (pairs < 50) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QStringList memo;
    ToolProgress progress;
    progress.log = [&](const QString& l) { memo << l; };
    try {
        MySQLBackup::Backup(params, archive, progress);
    } catch (...) {
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    // The backup's log says it took a global read lock, which is how the two tables are read at
    // one moment.
    EXPECT_TRUE(memo.join('\n').contains("global read lock")) << memo.join('\n').toStdString();
    const auto source = checksums();
    db->exec("DROP TABLE pair_a; DROP TABLE pair_b");
    MySQLBackup::Restore(params, archive, {});
    // Equal counts after the restore mean the archive held both tables at the same moment.
    EXPECT_EQ(scalar("SELECT count(*) FROM pair_a"), scalar("SELECT count(*) FROM pair_b"));
    EXPECT_GT(scalar("SELECT count(*) FROM pair_a").toInt(), 0);
    auto after = checksums();
    // The writer kept adding pairs after the backup, so the pair tables and their counters are
    // taken out of both maps; every other table must match.
    for (const char* t : {"pair_a", "pair_b", "counter pair_a", "counter pair_b"}) {
        after.erase(t);
    }
    auto expected = source;
    for (const char* t : {"pair_a", "pair_b", "counter pair_a", "counter pair_b"}) expected.erase(t);
    EXPECT_EQ(after, expected);
}

TEST_F(RoundTrip, AnotherDatabasesFullDumpInAZipRestoresIntoThisOne)
{
    // A second database with tables, a MyISAM blob table and a trigger, dumped whole, whose rows
    // must arrive in this test's database.
    TestDatabase other(QStringLiteral("bkpother"), {}, TestSchema::None);
    other.exec("CREATE TABLE ward (ward char(2) NOT NULL PRIMARY KEY, name varchar(40)) DEFAULT CHARSET=tis620;"
               "INSERT INTO ward VALUES ('01', 'อายุรกรรมชาย'), ('02', 'it''s \\\\ ; ok');"
               "CREATE TABLE film (id int PRIMARY KEY, img blob, t timestamp NULL) ENGINE=MyISAM;"
               "INSERT INTO film VALUES (1, 0x00275C0D0A3B, '2024-05-06 07:08:09');"
               "CREATE TRIGGER ward_bi BEFORE INSERT ON ward FOR EACH ROW BEGIN SET NEW.name = UPPER(NEW.name); END");
    const QByteArray sql = mariadbDump("--databases " + other.name());
    // The dump names its own database, and the restore must load it here anyway.
    ASSERT_TRUE(sql.contains("CREATE DATABASE")) << "the dump names its own database";
    ASSERT_TRUE(sql.contains("DELIMITER ;;")) << "and carries its trigger";
    const QString zip = data.path() + "/other.zip";
    writeArchive(zip, {{"kev.sql", sql}}, true);
    MySQLBackup::Restore(params, zip, {});
    for (const char* t : {"ward", "film"}) {
        // A CHECKSUM TABLE query through scalar must return something, so the table exists here.
        EXPECT_EQ(scalar(QString("CHECKSUM TABLE ") + t).isEmpty(), false);
        Connection o(testConnectionParams(other.name()));
        Connection h(testConnectionParams(db->name()));
        EXPECT_EQ(h.query(QString("CHECKSUM TABLE ") + t).value(0, 1).toString(),
                  o.query(QString("CHECKSUM TABLE ") + t).value(0, 1).toString())
            << t;
    }
    // Its own ward table is still in the other database.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = '" + other.name() +
                     "' AND table_name = 'ward'"),
              "1")
        << "the other database is left alone";
    db->exec("INSERT INTO ward VALUES ('03', 'abc')");
    // The trigger came along: UPPER turns 'abc' into "ABC".
    EXPECT_EQ(scalar("SELECT name FROM ward WHERE ward = '03'"), "ABC") << "its trigger came along";
}

// Rows go to the server under the dump's own character set, each text without an
// introducer, unless the INSERT names a column that is not ASCII. Dumps by mariadb-dump in
// the sets a Thai database is dumped in, with and without column lists (a Thai column name), of texts in
// two sets and raw bytes (quotes, backslashes, NUL, line breaks, bytes above 0x7F): every
// table comes back as in the source.
TEST_F(RoundTrip, RowsOfDumpsInEachCharacterSetComeBackByteForByte)
{
    TestDatabase other(QStringLiteral("bkpcs"), {}, TestSchema::None);
    // One table with a Thai column name, a utf8mb4 column and a blob. Its values hold quotes,
    // backslashes, CR LF, NUL, bytes above 0x7F and NULLs.
    other.exec("CREATE TABLE ward_th (id int NOT NULL PRIMARY KEY, `ชื่อ` varchar(40), note text CHARSET utf8mb4, "
               "img blob) DEFAULT CHARSET=tis620;"
               "INSERT INTO ward_th VALUES (1, 'อายุรกรรม', concat('it''s ', char(92), ' ; ', char(13, 10), ' ok'), "
               "0x00275C0D0A3B80FF), (2, concat('ห้อง ''พิเศษ''', char(92)), concat('ไทย', char(0), 'z'), "
               "unhex(sha2('x', 512))), (3, NULL, NULL, NULL)");
    Connection source(testConnectionParams(other.name()));
    const QString expected = source.query("CHECKSUM TABLE ward_th").value(0, 1).toString();
    ASSERT_FALSE(expected.isEmpty());
    int n = 0;
    Connection restored(testConnectionParams(db->name()));
    // Three character sets times two column styles: six dumps of the same table, each restored
    // over the last.
    for (const char* charset : {"utf8mb4", "tis620", "binary"}) {
        for (const char* columns : {"", " --complete-insert"}) {
            SCOPED_TRACE(std::string(charset) + columns);
            const QByteArray sql = mariadbDump(QStringLiteral("--default-character-set=%1%2 %3 ward_th")
                                                   .arg(charset, columns, other.name()));
            ASSERT_TRUE(sql.contains("INSERT INTO"));
            const QString path = data.path() + "/cs" + QString::number(n++) + ".7z";
            writeArchive(path, {{"ward_th.sql", sql}});
            MySQLBackup::Restore(params, path, {});
            // The restored checksum equals the source's, whatever set and column list the dump
            // used.
            EXPECT_EQ(restored.query("CHECKSUM TABLE ward_th").value(0, 1).toString(), expected) << sql.toStdString();
        }
    }
}

// Tables joined by a named foreign key: restored all together, the parent alone or the
// child alone, each keeps its key's name, every child key names the live parent afterwards
// (and is enforced), and no work table is left.
TEST_F(RoundTrip, TablesJoinedByAForeignKeyRestoreWholeOrInPart)
{
    db->exec("CREATE TABLE fk_parent (id int PRIMARY KEY, name varchar(20)) ENGINE=InnoDB;"
             "CREATE TABLE fk_child (id int PRIMARY KEY, pid int, note varchar(20), "
             " CONSTRAINT fk_child_parent FOREIGN KEY (pid) REFERENCES fk_parent (id) ON DELETE CASCADE) ENGINE=InnoDB;"
             "CREATE TABLE fk_grand (id int PRIMARY KEY, cid int, "
             " CONSTRAINT fk_grand_child FOREIGN KEY (cid) REFERENCES fk_child (id)) ENGINE=InnoDB;"
             "INSERT INTO fk_parent VALUES (1, 'ก'), (2, 'b'); INSERT INTO fk_child VALUES (10, 1, 'x'), (11, 2, 'y');"
             "INSERT INTO fk_grand VALUES (100, 10)");
    // Lists every foreign key of this database as table.name>referenced table:delete rule, sorted
    // by table.
    const auto keys = [&] {
        return db->scalar("SELECT group_concat(concat(table_name, '.', constraint_name, '>', referenced_table_name, ':', "
                      "delete_rule) ORDER BY table_name) FROM information_schema.referential_constraints "
                      "WHERE constraint_schema = database()");
    };
    const QByteArray expectedKeys = "fk_child.fk_child_parent>fk_parent:CASCADE,fk_grand.fk_grand_child>fk_child:RESTRICT";
    ASSERT_EQ(keys(), expectedKeys);
    const auto before = checksums();
    MySQLBackup::Backup(params, archive);
    QHash<QString, int> ids;
    for (const auto& f : MySQLBackup::CheckBackup(archive).files) ids.insert(f.entry.fileName, f.entry.id);
    // Ids are looked up by file name. The four choices restore all, the parent alone, the child
    // alone, or both.
    const QList<std::pair<const char*, QList<int>>> cases = {
        {"all", {}},
        {"the parent alone", {ids.value("fk_parent.sql")}},
        {"the child alone", {ids.value("fk_child.sql")}},
        {"parent and child", {ids.value("fk_parent.sql"), ids.value("fk_child.sql")}},
    };
    for (const auto& [what, chosen] : cases) {
        SCOPED_TRACE(what);
        // Both tables change before each restore, so a restore that leaves out a chosen table
        // would show in the checksum when all are chosen.
        db->exec("UPDATE fk_parent SET name = 'changed'; UPDATE fk_child SET note = 'changed'");
        const QStringList lines = MySQLBackup::Restore(params, archive, chosen);
        // After each restore every key keeps its name and rule and names the live table, also when
        // only one side was swapped.
        EXPECT_EQ(keys().toStdString(), expectedKeys.toStdString()) << lines.join('\n').toStdString();
        EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = database() AND "
                         "table_name LIKE 'rvl\\_%'"),
                  "0");
        // Only the full restore puts every table back to the snapshot; a partial one leaves the
        // unchosen table changed.
        if (chosen.isEmpty()) EXPECT_EQ(checksums(), before);
        // The keys work on the restored tables: refused orphans, cascades.
        EXPECT_THROW(db->exec("INSERT INTO fk_child VALUES (12, 99, 'orphan')"), std::exception);
        EXPECT_THROW(db->exec("INSERT INTO fk_grand VALUES (101, 99)"), std::exception);
        db->exec("INSERT INTO fk_parent VALUES (3, 'c'); INSERT INTO fk_child VALUES (12, 3, 'new'); "
                 "DELETE FROM fk_parent WHERE id = 3");
        // The child row of parent 3 goes with it when parent 3 is deleted, so ON DELETE CASCADE
        // came back.
        EXPECT_EQ(scalar("SELECT count(*) FROM fk_child WHERE id = 12"), "0") << "the cascade reached the child";
    }
}

// A full dump by mariadb-dump of tables joined by a foreign key, a view, a function, a
// procedure, an event and an audit trigger: the tables, the view and the trigger come back;
// the routines and the event are named as left out and not made.
TEST_F(RoundTrip, AFullDumpWithViewsRoutinesAndEventsRestoresItsTablesAndViews)
{
    TestDatabase other(QStringLiteral("bkpfull"), {}, TestSchema::None);
    // A third database, read by two views of the dumped one: far_count counts its table, far_alias
    // reads it under an alias named like the database.
    TestDatabase far(QStringLiteral("bkpfar"), {}, TestSchema::None);
    far.exec("CREATE TABLE far_t (id int); INSERT INTO far_t VALUES (1), (2), (3)");
    other.exec(
        "CREATE TABLE ward (ward char(2) NOT NULL PRIMARY KEY, name varchar(40)) DEFAULT CHARSET=tis620;"
        "CREATE TABLE bed (id int PRIMARY KEY, ward char(2), taken timestamp NULL, "
        " CONSTRAINT fk_bed_ward FOREIGN KEY (ward) REFERENCES ward (ward)) DEFAULT CHARSET=tis620;"
        "CREATE TABLE audit (id int AUTO_INCREMENT PRIMARY KEY, what varchar(40));"
        "INSERT INTO ward VALUES ('01', 'อายุรกรรม'), ('02', 'ศัลยกรรม');"
        "INSERT INTO bed VALUES (1, '01', '2024-05-06 07:08:09'), (2, '02', NULL);"
        "CREATE VIEW ward_beds AS SELECT w.name, count(b.id) AS beds FROM ward w LEFT JOIN bed b ON b.ward = w.ward "
        " GROUP BY w.name;"
        "CREATE VIEW far_count AS SELECT count(*) AS n FROM " + far.name() + ".far_t;"
        "CREATE VIEW far_alias AS SELECT " + far.name() + ".id FROM " + far.name() + ".far_t AS " + far.name() + ";"
        "CREATE FUNCTION bed_label(i int) RETURNS varchar(20) DETERMINISTIC RETURN concat('bed ', i);"
        "CREATE PROCEDURE clear_audit() DELETE FROM audit;"
        "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DO DELETE FROM audit;"
        "CREATE TRIGGER bed_ai AFTER INSERT ON bed FOR EACH ROW INSERT INTO audit (what) VALUES (concat('bed ', NEW.id))");
    // The dump holds routines, events and triggers as well as tables and views.
    const QByteArray sql = mariadbDump("--routines --events --triggers " + other.name());
    for (const char* part : {"FUNCTION `bed_label`", "PROCEDURE `clear_audit`", "EVENT `nightly`", "VIEW `ward_beds`",
                             "CONSTRAINT `fk_bed_ward`"})
        ASSERT_TRUE(sql.contains(part)) << part;
    const QString zip = data.path() + "/full.zip";
    writeArchive(zip, {{"kev.sql", sql}}, true);
    // Yes, for the single question about the audit trigger and the two views that read far.
    dialogs.answerYes();
    const QStringList lines = MySQLBackup::Restore(params, zip, {});
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
    const QString question = dialogs.texts(ScriptedDialogService::YesNo)[0];
    EXPECT_TRUE(question.contains("bed_ai ของตาราง bed")) << question.toStdString();
    EXPECT_TRUE(question.contains("วิว far_count")) << "it reads another database: " << question.toStdString();
    EXPECT_TRUE(question.contains("วิว far_alias")) << "under an alias named as it: " << question.toStdString();
    // ward_beds reads only this database's tables, so it is made without being asked about.
    EXPECT_FALSE(question.contains("วิว ward_beds")) << "a plain view is made without a question";
    // Each routine and the event are logged as left out, naming the dump; views and the trigger
    // are logged as restored.
    for (const char* line : {"Function bed_label of kev.sql left out (routines and events are not restored)",
                             "Procedure clear_audit of kev.sql left out (routines and events are not restored)",
                             "Event nightly of kev.sql left out (routines and events are not restored)",
                             "Restored view ward_beds", "Restored view far_count", "Restored trigger bed_ai"})
        EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.join('\n').toStdString();
    Connection o(testConnectionParams(other.name()));
    Connection h(testConnectionParams(db->name()));
    for (const char* t : {"ward", "bed", "audit"})
        EXPECT_EQ(h.query(QString("CHECKSUM TABLE ") + t).value(0, 1).toString(),
                  o.query(QString("CHECKSUM TABLE ") + t).value(0, 1).toString())
            << t;
    EXPECT_EQ(scalar("SELECT group_concat(concat(name, ':', beds) ORDER BY name) FROM ward_beds"),
              "ศัลยกรรม:1,อายุรกรรม:1");
    EXPECT_EQ(scalar("SELECT n FROM far_count"), "3");
    // All three views are made with SQL SECURITY INVOKER.
    EXPECT_EQ(scalar("SELECT group_concat(security_type) FROM information_schema.views WHERE table_schema = "
                     "database()"),
              "INVOKER,INVOKER,INVOKER");
    // No routine and no event of the dump was made.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.routines WHERE routine_schema = database()"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.events WHERE event_schema = database()"), "0");
    EXPECT_EQ(scalar("SELECT concat(constraint_name, '>', referenced_table_name) FROM "
                     "information_schema.referential_constraints WHERE constraint_schema = database()"),
              "fk_bed_ward>ward");
    db->exec("INSERT INTO bed VALUES (3, '01', NULL)");
    // The AFTER INSERT trigger writes its row into audit for the new bed.
    EXPECT_EQ(scalar("SELECT what FROM audit ORDER BY id DESC LIMIT 1"), "bed 3") << "the audit trigger works";
}

// Tests that set the server's global settings unlike ours (packet size, time zone). They
// run alone, as the test "dbtools_server_settings", so no test running beside them meets the
// changed server; each puts the settings back.
class ServerSettings : public RoundTrip {
protected:
    void SetUp() override
    {
        // Skipped unless the variable is set, before the base SetUp, so nothing is read or
        // changed.
        if (qEnvironmentVariableIsEmpty("RAVELLE_SERVER_SETTINGS_TESTS"))
            GTEST_SKIP() << "runs alone, as the test dbtools_server_settings";
        RoundTrip::SetUp();
        Connection c(testConnectionParams(db->name()));
        const DataPacket v = c.query("SELECT @@global.max_allowed_packet, @@global.time_zone");
        savedPacket = v.value(0, 0).toString();
        savedZone = v.value(0, 1).toString();
        // Set only after both values are saved, so TearDown writes back only values that were
        // read.
        changed = true;
    }
    void TearDown() override
    {
        // After a skip or a failed SetUp nothing was changed, so nothing is written back.
        if (!changed) return;
        Connection c(testConnectionParams(db->name()));
        c.execute("SET GLOBAL max_allowed_packet = " + savedPacket);
        c.execute("SET GLOBAL time_zone = '" + savedZone + "'");
    }
    // New connections see it; the fixture's own keeps what it had.
    void setGlobal(const QString& setting)
    {
        // SET GLOBAL on a separate connection: only connections opened after it, the restore's own
        // among them, start from the new value.
        Connection c(testConnectionParams(db->name()));
        c.execute("SET GLOBAL " + setting);
    }
    QString savedPacket, savedZone;
    bool changed = false;
};

// TIMESTAMP values come back at the same moment from a server set to +07:00: from a dump
// that names no zone (read in the server's own), from one in UTC, and from our own backup.
TEST_F(ServerSettings, TimestampsComeBackAtTheirMomentFromAServerAtPlusSeven)
{
    // New sessions now start at +07:00, the other database and the restore's sessions among them.
    setGlobal("time_zone = '+07:00'");
    TestDatabase other(QStringLiteral("bkptz"), {}, TestSchema::None);
    {
        Connection c(testConnectionParams(other.name()));
        ASSERT_EQ(c.query("SELECT @@time_zone").value(0, 0).toString(), "+07:00");
        c.execute("CREATE TABLE stamp (id int PRIMARY KEY, t timestamp NULL, d datetime)");
        c.execute("INSERT INTO stamp VALUES (1, '2024-01-02 03:04:05', '2024-01-02 03:04:05'), (2, NULL, NULL),"
                  " (3, '2024-06-30 23:59:59', '2024-06-30 23:59:59')");
    }
    // Lists each row as id|unix time of t|d. The unix time is the moment, whatever the session's
    // zone; d is a DATETIME and keeps its text.
    const auto moments = [](const QString& database) {
        Connection c(testConnectionParams(database));
        const DataPacket p =
            c.query("SELECT group_concat(concat_ws('|', id, unix_timestamp(t), d) ORDER BY id) FROM stamp");
        return p.value(0, 0).toString().toStdString();
    };
    const std::string expected = moments(other.name());
    // The first 14 characters are row 1's id and its unix time, then the first digit of its
    // DATETIME. Row 1's local 03:04:05 at +07:00 is 20:04:05 UTC of the day before.
    ASSERT_EQ(expected.substr(0, 14), "1|1704139445|2");
    // --skip-tz-utc writes TIMESTAMP values in the server's own zone and sets no zone in the dump.
    const QByteArray local = mariadbDump("--skip-tz-utc " + other.name());
    ASSERT_FALSE(local.contains("TIME_ZONE")) << "this dump names no zone";
    ASSERT_TRUE(local.contains("'2024-01-02 03:04:05'"));
    const QByteArray utc = mariadbDump(other.name());
    // Without that option the dump is in UTC: the local 03:04:05 at +07:00 is written as 20:04:05
    // the day before.
    ASSERT_TRUE(utc.contains("'2024-01-01 20:04:05'"));
    // Both dumps must give the same moments when restored on this +07:00 server.
    for (const auto& [what, dump] : {std::pair{"--skip-tz-utc", local}, std::pair{"in UTC", utc}}) {
        SCOPED_TRACE(what);
        db->exec("DROP TABLE IF EXISTS stamp");
        const QString zip = data.path() + "/tz.zip";
        writeArchive(zip, {{"kev.sql", dump}}, true);
        MySQLBackup::Restore(params, zip, {});
        EXPECT_EQ(moments(db->name()), expected);
    }
    roundTrip("our own backup at +07:00", {"stamp"});
    EXPECT_EQ(moments(db->name()), expected);
    // Backups of the earlier version lack the time_zone line; they were written in UTC too.
    QByteArray dump;
    {
        archive_io::ArchiveReader reader(archive);
        archive_io::Entry e;
        while (reader.next(e))
            if (e.fileName == "stamp.sql") {
                QByteArray buf(1 << 16, Qt::Uninitialized);
                for (qint64 n; (n = reader.read(buf.data(), buf.size())) > 0;) dump.append(buf.constData(), n);
            }
    }
    // Our own dump sets time_zone to UTC before its rows; removing that line gives a dump of the
    // form the test's comment calls older.
    ASSERT_TRUE(dump.contains("SET time_zone = '+00:00';\n"));
    dump.replace("SET time_zone = '+00:00';\n", "");
    const QString older = data.path() + "/older.7z";
    writeArchive(older, {{"stamp.sql", dump}});
    db->exec("DROP TABLE stamp");
    MySQLBackup::Restore(params, older, {});
    EXPECT_EQ(moments(db->name()), expected) << "an earlier backup";
}

// Our backup restores on a server that takes packets of 1 MiB: many rows cut into
// statements that fit, a row whose escaped texts outgrow the packet sent with its long values
// as parameters, pieces of a large value likewise. A value larger than such a server holds
// refuses the archive before anything changes, and leaves no work table.
TEST_F(ServerSettings, OurBackupRestoresOnAServerWithOneMebibytePackets)
{
    // bulk has 3000 rows, each a three-character text times 300, quote and backslash included,
    // which escaping makes longer. quoted holds 300 000 quote-and-backslash pairs, whose escaped
    // text passes 1 MiB. Each blob of pieces is 700 000 bytes of NUL or quote, each escaped to two
    // bytes. nokey is a table without a key.
    db->exec("CREATE TABLE bulk (id int PRIMARY KEY, v varchar(1000)) ENGINE=InnoDB;"
             "INSERT INTO bulk SELECT seq, repeat('ก''\\\\', 300) FROM seq_1_to_3000;"
             "CREATE TABLE quoted (id int PRIMARY KEY, t mediumtext CHARACTER SET utf8mb4);"
             "INSERT INTO quoted VALUES (1, repeat('''\\\\', 300000)), (2, 'ผู้ป่วย');"
             "CREATE TABLE pieces (id int PRIMARY KEY, a mediumblob, b mediumblob);"
             "INSERT INTO pieces VALUES (1, repeat(0x00, 700000), repeat(0x27, 700000));"
             "CREATE TABLE nokey (v mediumblob); INSERT INTO nokey VALUES (repeat(0x5c, 700000)), ('x')");
    // Snapshot and backup are taken while the server still has its usual packet limit.
    const auto before = checksums();
    MySQLBackup::Backup(params, archive);
    // A value of 1.5 MB, restored only where the packet allows it.
    const QString tooBig = data.path() + "/big.7z";
    // A 1 500 000-byte value, more than the 1 048 576 the server takes after the change, backed up
    // to a separate archive.
    db->exec("CREATE TABLE huge (id int PRIMARY KEY, v longblob); INSERT INTO huge VALUES (1, repeat('x', 1500000))");
    MySQLBackup::Backup(params, tooBig);
    db->exec("DROP TABLE huge");

    // From here on, new sessions take packets of at most 1 MiB.
    setGlobal("max_allowed_packet = 1048576");
    // Each table differs from the archive before the restore.
    db->exec("DELETE FROM bulk WHERE id > 10; UPDATE quoted SET t = 'changed'; DELETE FROM pieces; DELETE FROM nokey");
    const QStringList lines = MySQLBackup::Restore(params, archive, {});
    EXPECT_EQ(checksums(), before) << lines.join('\n').toStdString();

    const auto now = checksums();
    try {
        MySQLBackup::Restore(params, tooBig, {});
        ADD_FAILURE() << "restored";
    } catch (const std::exception& e) {
        // The refusal quotes the server's limit and names the file and a line.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("more than this server takes (max_allowed_packet 1048576"))
            << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("huge.sql, line ")) << e.what();
    }
    // The refused archive left the tables restored just before it as they were.
    EXPECT_EQ(checksums(), now);
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = database() AND "
                     "table_name LIKE 'rvl\\_%'"),
              "0");
}

// Our own backup of the demo hospital's database restores to the same bytes.
TEST_F(RoundTrip, TheDemoDatabaseRestoresFromItsOwnBackup)
{
    // The demo data generator lies in the source tree, two levels above the test fixtures' folder.
    const QString generator = QDir::cleanPath(TestDatabase::fixturePath("") + "/../../tools/demo-db/generate.py");
    ASSERT_TRUE(QFile::exists(generator)) << generator.toStdString();
    TestDatabase demo(QStringLiteral("bkpdemo"));
    QProcess gen;
    gen.start("python3", {generator, "2026-12-15"});
    // The generator must exit within 60 seconds with status 0; its output is the SQL that fills
    // the demo database.
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0);
    demo.exec(QString::fromUtf8(gen.readAllStandardOutput()));
    // The same parameters with the demo database in place of the fixture's.
    ConnectionParams p = params;
    p.database = demo.name();
    // A checksum map of this database alone: only base tables, no counters or triggers, with each
    // name quoted by the connection.
    auto sums = [&] {
        Connection c(testConnectionParams(demo.name()));
        std::map<QString, QString> out;
        const DataPacket t = c.query(QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"));
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString name = t.value(r, 0).toString();
            out[name] = c.query("CHECKSUM TABLE " + c.quoteIdentifier(name)).value(0, 1).toString();
        }
        return out;
    };
    const auto before = sums();
    const auto result = MySQLBackup::Backup(p, archive);
    // The backup reports exactly one file per base table of the demo database.
    EXPECT_EQ(result.files, int(before.size()));
    // Rows deleted from two tables and a table dropped, so the restore must bring back rows and a
    // table alike.
    demo.exec("DELETE FROM patient; DELETE FROM ovst; DROP TABLE opduser");
    MySQLBackup::Restore(p, archive, {});
    EXPECT_EQ(sums(), before);
}
}  // namespace

// A writer given up before its end (a cancelled or failed backup) leaves a file that no
// reader takes for a whole archive, and frees everything it held (the sanitizer run checks).
TEST(ArchiveWriterGivenUp, LeavesNoArchiveThatLooksComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("table.sql");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1 << 20, 'x'));
    f.close();
    // The given-up writer's archive; the writer is destroyed at the end of its block without
    // close().
    const QString path = dir.filePath("given-up.7z");
    {
        archive_io::ArchiveWriter w(path);
        w.addFile(QStringLiteral("table.sql"), source);
    }
    // Giving up still leaves a file at the path.
    ASSERT_TRUE(QFile::exists(path));
    bool whole = false;
    try {
        archive_io::ArchiveReader reader(path);
        archive_io::Entry e;
        // Either the reader throws ArchiveError or it finds no entry; both count as not whole.
        whole = reader.next(e);
    } catch (const archive_io::ArchiveError&) {
    }
    EXPECT_FALSE(whole);
    // The same writing to its end is a whole archive.
    const QString done = dir.filePath("done.7z");
    {
        archive_io::ArchiveWriter w(done);
        w.addFile(QStringLiteral("table.sql"), source);
        // close() is what finishes the archive: the same writing then reads back with its one
        // entry.
        w.close();
    }
    archive_io::ArchiveReader reader(done);
    archive_io::Entry e;
    ASSERT_TRUE(reader.next(e));
    EXPECT_EQ(e.fileName, QStringLiteral("table.sql"));
}

// Archives that would read another database, move a counter, leave a key naming nothing or
// change values on the way: each is refused or asked about, No leaves every table, counter,
// trigger, view and key (of this database and of another on the server) as it was.
class Guarded : public RoundTrip {
protected:
    // Runs the RoundTrip set-up, then makes a second database holding a victim row, and a sequence
    // in this one.
    void SetUp() override
    {
        RoundTrip::SetUp();
        // If the base set-up failed or skipped, other stays empty, and TearDown then drops
        // nothing.
        if (HasFailure() || IsSkipped()) return;
        other = db->name() + "_other";
        db->exec("DROP DATABASE IF EXISTS `" + other + "`; CREATE DATABASE `" + other + "`;"
                 "CREATE TABLE `" + other + "`.victim (v varchar(20)) ENGINE=InnoDB;"
                 "INSERT INTO `" + other + "`.victim VALUES ('secret');"
                 "CREATE SEQUENCE relsec_seq START WITH 1 INCREMENT BY 1");
    }
    void TearDown() override
    {
        if (db && !other.isEmpty()) db->exec("DROP DATABASE IF EXISTS `" + other + "`");
    }
    // Everything a restore may move, here and in the other database.
    std::map<QString, QString> state()
    {
        auto out = checksums();
        const auto add = [&](const QString& key, const QString& sql) { out[key] = QString::fromUtf8(db->scalar(sql)); };
        add("views", "SELECT group_concat(concat(table_name, ':', view_definition) ORDER BY table_name) "
                     "FROM information_schema.views WHERE table_schema = database()");
        add("keys", "SELECT group_concat(concat(constraint_schema, '.', table_name, '.', constraint_name, '>', "
                    "unique_constraint_schema, '.', referenced_table_name) ORDER BY constraint_schema, table_name) "
                    "FROM information_schema.referential_constraints WHERE constraint_schema IN (database(), '" +
                        other + "')");
        add("other", "SELECT group_concat(table_name ORDER BY table_name) FROM information_schema.tables "
                     "WHERE table_schema = '" + other + "'");
        // next_not_cached_value moves when the sequence hands out a value, so any read of NEXT
        // VALUE during the restore shows here.
        add("sequence", "SELECT next_not_cached_value FROM relsec_seq");
        // The session values of db's connection, so a restore that changed a shared session shows
        // here.
        add("session", "SELECT concat_ws(',', @@time_zone, @@foreign_key_checks, @@unique_checks, @@sql_mode)");
        return out;
    }
    // Restores `dump` as the archive's entry `entry`, collecting the log; the exception's
    // text, or "" when it restored.
    QString restore(const QString& entry, const QByteArray& dump)
    {
        // A full dump (several tables and views) goes as a zip backup's kev.sql.
        writeArchive(archive, {{entry, dump}}, entry == QLatin1String("kev.sql"));
        memo.clear();
        ToolProgress progress;
        progress.log = [&](const QString& l) { memo << l; };
        try {
            // On success the restore's returned lines join the log lines sent during it, so checks
            // can look in one list.
            memo << MySQLBackup::Restore(params, archive, {}, progress);
            return {};
        } catch (const ToolCancelled&) {
            return QStringLiteral("cancelled");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    QString other;
    QStringList memo;
};

TEST_F(Guarded, ViewsThatReadAnotherDatabaseOrMoveASequenceAreAskedAbout)
{
    // The other database's name, written into the views so that each reaches victim or the
    // sequence in another way.
    const QString o = other;
    // Views that read another database through aliases, brackets, a subquery or a table after a
    // join, and views that move or read the sequence.
    const QList<std::pair<const char*, QString>> views = {
        {"an alias named like the database, its table in brackets", "SELECT v AS " + o + " FROM (" + o + ".victim)"},
        {"a table alias named like the database", "SELECT x.v FROM (SELECT 1 AS v) " + o + " JOIN (" + o + ".victim) x"},
        {"brackets in brackets", "SELECT * FROM ((`" + o + "` . `victim`))"},
        {"a subquery in the column list", "SELECT (SELECT v FROM " + o + ".victim LIMIT 1) AS v"},
        {"a table after a join's condition", "SELECT 1 AS v FROM (SELECT 1 AS a) p JOIN (SELECT 1 AS a) q ON p.a = q.a, " +
                                                 o + ".victim"},
        {"NEXT VALUE FOR", "SELECT NEXT VALUE FOR relsec_seq AS v"},
        {"PREVIOUS VALUE FOR", "SELECT PREVIOUS VALUE FOR relsec_seq AS v"},
        {"NEXTVAL()", "SELECT nextval(relsec_seq) AS v"},
        {"Oracle's spelling", "SELECT relsec_seq.nextval AS v FROM relsec_seq"},
        {"a sequence read as a table", "SELECT * FROM (`relsec_seq`)"},
        {"a stored function of a database", "SELECT " + o + ".concat('a') AS v"},
    };
    // The live ward table, which the dump's ward.sql restores each time.
    db->exec("CREATE TABLE ward (id int PRIMARY KEY) ENGINE=InnoDB; INSERT INTO ward VALUES (1)");
    const QByteArray table = "CREATE TABLE `ward` (`id` int NOT NULL PRIMARY KEY) ENGINE=InnoDB;\n"
                             "INSERT INTO `ward` VALUES (1);\n";
    const auto before = state();
    for (const auto& [what, query] : views) {
        SCOPED_TRACE(what);
        dialogs.clear();
        dialogs.answerNo();
        // With No the restore still succeeds, leaves the view out and logs that.
        EXPECT_EQ(restore("kev.sql", table + "CREATE VIEW `relsec_v` AS " + query.toUtf8() + ";\n"), "");
        ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
        EXPECT_TRUE(dialogs.texts(ScriptedDialogService::YesNo)[0].contains("วิว relsec_v"));
        EXPECT_TRUE(memo.contains("View relsec_v left out (not restored)")) << memo.join('\n').toStdString();
        // After each No, nothing was made or moved: no view, no key, no sequence step.
        EXPECT_EQ(state(), before);
    }
    // Yes makes the view; only a read of it moves the sequence.
    dialogs.clear();
    dialogs.answerYes();
    EXPECT_EQ(restore("kev.sql", table + "CREATE VIEW `relsec_v` AS SELECT NEXT VALUE FOR relsec_seq AS v;\n"), "");
    // Making the view on Yes read nothing from the sequence; its next value is still the one in
    // the snapshot.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT next_not_cached_value FROM relsec_seq")), before.at("sequence"));
    // The first read of the view hands out the sequence's first value, 1.
    EXPECT_EQ(db->scalar("SELECT v FROM relsec_v"), "1");

    // What a real dump writes for views of this database's tables, aliased and joined, is made
    // without a question.
    db->exec("DROP VIEW relsec_v; CREATE TABLE visit (vn int PRIMARY KEY, id int) ENGINE=InnoDB;"
             "INSERT INTO visit VALUES (5, 1);"
             "CREATE VIEW ward_visits AS SELECT w.id, v.vn, (SELECT count(*) FROM visit v2 WHERE v2.id = w.id) AS n "
             "FROM ward w JOIN visit v ON v.id = w.id, (SELECT 1 AS one) x WHERE w.id > 0");
    // The real dump of two tables and a view that uses aliases, a subquery and a join of this
    // database's tables only.
    const QByteArray dumped = mariadbDump(db->name() + " ward visit ward_visits");
    ASSERT_FALSE(dumped.isEmpty());
    db->exec("DROP VIEW ward_visits");
    dialogs.clear();
    writeArchive(archive, {{"kev.sql", dumped}}, true);
    MySQLBackup::Restore(params, archive, {});
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // The view works: ward 1, visit 5, and one visit counted for ward 1.
    EXPECT_EQ(db->scalar("SELECT concat(id, ':', vn, ':', n) FROM ward_visits"), "1:5:1");
}

// A trigger of 5 000 nested blocks stops the server when it is made: refused, with the line
// where the nesting passes the bound; the server still answers.
TEST_F(Guarded, DeepNestingIsRefusedAtItsLineAndTheServerStaysUp)
{
    db->exec("CREATE TABLE ward (id int PRIMARY KEY, a int) ENGINE=InnoDB");
    const QByteArray head = "CREATE TABLE `ward` (`id` int NOT NULL PRIMARY KEY, `a` int) ENGINE=InnoDB;\n"
                            "DELIMITER ;;\nCREATE TRIGGER deep BEFORE INSERT ON `ward` FOR EACH ROW\n";
    auto repeat = [](const QByteArray& s, int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // Opens n labelled loops one line each, or closes them, leaving the innermost first, so labels
    // pair up in reverse order.
    auto labels = [](int n, bool open) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += open ? "l" + QByteArray::number(i) + ": LOOP\n"
                        : "LEAVE l" + QByteArray::number(n - 1 - i) + "; END LOOP;\n";
        return out;
    };
    const QList<std::tuple<const char*, QByteArray, int>> bodies = {
        {"BEGIN", repeat("BEGIN\n", 5000) + "SET NEW.a = 2;\n" + repeat("END;\n", 4999) + "END", 104},
        {"labelled BEGIN", [&] {
             QByteArray b;
             for (int i = 0; i < 300; ++i) b += "b" + QByteArray::number(i) + ": BEGIN\n";
             return b + "SET NEW.a = 2;\n" + repeat("END;\n", 299) + "END";
         }(), 104},
        {"IF", "BEGIN\n" + repeat("IF 1 THEN\n", 300) + "SET NEW.a = 2;\n" + repeat("END IF;\n", 300) + "END", 104},
        {"CASE", "BEGIN\n" + repeat("CASE WHEN 1 THEN\n", 300) + "SET NEW.a = 2;\n" + repeat("END CASE;\n", 300) + "END", 104},
        {"CASE expressions", "SET NEW.a =\n" + repeat("CASE WHEN 1 THEN\n", 300) + "2" + repeat(" END", 300), 105},
        {"LOOP", "BEGIN\n" + labels(300, true) + "SET NEW.a = 2;\n" + labels(300, false) + "END", 104},
        {"WHILE", "BEGIN\n" + repeat("WHILE 0 DO\n", 300) + "SET NEW.a = 2;\n" + repeat("END WHILE;\n", 300) + "END", 104},
        {"REPEAT", "BEGIN\n" + repeat("REPEAT\n", 300) + "SET NEW.a = 2;\n" + repeat("UNTIL 1 END REPEAT;\n", 300) + "END", 104},
        {"blocks and brackets together", repeat("BEGIN\n", 60) + "SET NEW.a = " + repeat("(\n", 60) + "2" +
                                             repeat(")", 60) + ";\n" + repeat("END;\n", 59) + "END", 104},
    };
    const auto before = state();
    for (const auto& [what, body, line] : bodies) {
        SCOPED_TRACE(what);
        dialogs.clear();
        const QString error = restore("ward.sql", head + body + ";;\nDELIMITER ;\n");
        // The trigger starts on line 3, its body on line 4: named is the line where the 101st
        // level opens.
        EXPECT_TRUE(error.contains(QString("Refused ward.sql, line %1: brackets, blocks, IF, CASE or loops nested "
                                           "more than 100 deep").arg(line)))
            << error.left(200).toStdString();
        EXPECT_TRUE(dialogs.calls().isEmpty());
        // The server still answers a plain query after each refusal.
        EXPECT_EQ(db->scalar("SELECT 1"), "1") << "the server answers";
        EXPECT_EQ(state(), before);
    }
    // A hundred levels are made.
    dialogs.clear();
    // BEGIN and 99 IFs are exactly 100 levels: the trigger is made, and it sets a to 2 on insert.
    EXPECT_EQ(restore("ward.sql", head + "BEGIN\n" + repeat("IF 1 THEN\n", 99) + "SET NEW.a = 2;\n" +
                                      repeat("END IF;\n", 99) + "END;;\nDELIMITER ;\n"),
              "");
    db->exec("INSERT INTO ward (id) VALUES (1)");
    EXPECT_EQ(db->scalar("SELECT a FROM ward"), "2");
}

// A column named begin (or end, or set) is a name after NEW.: the block scope and the SET
// check are not fooled, and a variable declared in a block is none after it.
TEST_F(Guarded, AColumnNamedLikeAKeywordFoolsNeitherTheBlocksNorTheSetCheck)
{
    db->exec("CREATE TABLE ward (id int PRIMARY KEY, `begin` int, `end` int, `set` int) ENGINE=InnoDB");
    const QByteArray head = "CREATE TABLE `ward` (`id` int NOT NULL PRIMARY KEY, `begin` int, `end` int, `set` int) "
                            "ENGINE=InnoDB;\nDELIMITER ;;\nCREATE TRIGGER wb BEFORE INSERT ON `ward` FOR EACH ROW ";
    // In each refused body the variable named like a server setting is declared only in a block
    // that has already closed, or never, when it is SET. The columns named begin, end and set,
    // reached through NEW. or OLD., must not open or close a block.
    const QList<std::pair<QByteArray, const char*>> refused = {
        {"BEGIN BEGIN DECLARE time_zone VARCHAR(10); SET NEW.begin = 1; END; SET time_zone = '+10:00'; END",
         "a trigger that sets a variable of the server (TIME_ZONE)"},
        {"BEGIN BEGIN DECLARE foreign_key_checks INT; SET NEW.begin = 1; END; SET foreign_key_checks = 0; END",
         "a trigger that sets a variable of the server (FOREIGN_KEY_CHECKS)"},
        {"BEGIN IF NEW.end THEN BEGIN DECLARE sql_mode INT; SET NEW.set = 1; END; END IF; SET sql_mode = ''; END",
         "a trigger that sets a variable of the server (SQL_MODE)"},
        {"BEGIN DECLARE x INT; SET NEW.`begin` = OLD.begin; END; SET unique_checks = 0",
         "a trigger that sets a variable of the server (UNIQUE_CHECKS)"},
    };
    const auto before = state();
    for (const auto& [body, message] : refused) {
        SCOPED_TRACE(body.toStdString());
        dialogs.clear();
        const QString error = restore("ward.sql", head + body + ";;\nDELIMITER ;\n");
        EXPECT_TRUE(error.contains(message)) << error.toStdString();
        EXPECT_TRUE(dialogs.calls().isEmpty());
        EXPECT_EQ(state(), before);
    }
    // The variable used inside its own block: asked, and on Yes the inserting session keeps its
    // own settings.
    dialogs.clear();
    dialogs.answerYes();
    // Here time_zone is set inside the block that declares it, so it is that block's variable. The
    // trigger still sets more than its row's columns, so it is asked about, and Yes makes it.
    EXPECT_EQ(restore("ward.sql", head + "BEGIN BEGIN DECLARE time_zone VARCHAR(10); SET time_zone = '+10:00'; "
                                         "SET NEW.begin = 1; END; SET NEW.end = 2; END;;\nDELIMITER ;\n"),
              "");
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
    const QString session = before.at("session");
    db->exec("INSERT INTO ward (id) VALUES (1)");
    // The trigger set begin to 1 in the inner block and end to 2 after it, so the row reads "12".
    EXPECT_EQ(db->scalar("SELECT concat(`begin`, `end`) FROM ward"), "12");
    // Inserting through a trigger that sets its own time_zone variable leaves this session's
    // settings as they were.
    EXPECT_EQ(QString::fromUtf8(db->scalar("SELECT concat_ws(',', @@time_zone, @@foreign_key_checks, "
                                           "@@unique_checks, @@sql_mode)")),
              session);
}

// A dump's key onto a table that exists nowhere refuses the archive with its name; a key of
// another database onto a restored table names the restored table afterwards and works.
TEST_F(Guarded, KeysAreWholeOnBothSidesOfTheSwap)
{
    // A table in the other database has a key onto this database's ward, with ON DELETE CASCADE.
    db->exec("CREATE TABLE ward (id int PRIMARY KEY, name varchar(20)) ENGINE=InnoDB;"
             "INSERT INTO ward VALUES (1, 'a'), (2, 'b');"
             "CREATE TABLE `" + other + "`.bed (id int PRIMARY KEY, ward_id int, CONSTRAINT bed_ward FOREIGN KEY "
             "(ward_id) REFERENCES `" + db->name() + "`.ward (id) ON DELETE CASCADE) ENGINE=InnoDB;"
             "INSERT INTO `" + other + "`.bed VALUES (10, 1)");
    const auto before = state();
    dialogs.clear();
    // nurse's key names room, which is in neither the archive nor the database: refused before
    // anything runs, and nothing is asked.
    const QString error = restore("nurse.sql", "CREATE TABLE `nurse` (`id` int NOT NULL PRIMARY KEY, `room` int, "
                                               "CONSTRAINT `nurse_room` FOREIGN KEY (`room`) REFERENCES `room` (`id`)) "
                                               "ENGINE=InnoDB;\nINSERT INTO `nurse` VALUES (1, 7);\n");
    EXPECT_EQ(error, "Refused nurse.sql: the foreign key nurse_room of table nurse names the table room, which is "
                     "neither in the archive nor in the database");
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(state(), before);

    // The real mariadb-dump's dump of ward, 7-Zip archived: the other database's key follows.
    const QByteArray dumped = mariadbDump(db->name() + " ward");
    ASSERT_FALSE(dumped.isEmpty());
    db->exec("UPDATE ward SET name = 'changed'");
    // The real dump of ward, restored over ward with its name changed: after the swap the other
    // database's key names the restored table, and the log says so.
    EXPECT_EQ(restore("ward.sql", dumped), "") << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("Foreign key bed_ward of table " + other + ".bed now names the restored ward"))
        << memo.join('\n').toStdString();
    auto after = state();
    // The whole picture matches the snapshot, the other database's key included, since the restore
    // brought back the original names.
    EXPECT_EQ(after, before);
    db->exec("INSERT INTO `" + other + "`.bed VALUES (11, 2)");
    // The key still refuses a bed whose ward does not exist and cascades from a deleted ward, so
    // bed 10 is gone and 11 stays.
    EXPECT_THROW(db->exec("INSERT INTO `" + other + "`.bed VALUES (12, 99)"), std::exception);
    db->exec("DELETE FROM ward WHERE id = 1");
    EXPECT_EQ(db->scalar("SELECT group_concat(id) FROM `" + other + "`.bed"), "11") << "the cascade reached it";
}

// A TIS-620 dump that says utf8mb4, and a value longer than its column: the server would
// change them, so the user is asked before anything is swapped in; No leaves everything as
// it was, Yes restores them and the log names the tables and the first values.
TEST_F(Guarded, ValuesTheServerWouldChangeAreAskedAboutBeforeTheSwap)
{
    db->exec("CREATE TABLE ward (id int PRIMARY KEY, name varchar(20)) DEFAULT CHARSET=tis620 ENGINE=InnoDB;"
             "INSERT INTO ward VALUES (1, 'ผู้ป่วย'), (2, 'b');"
             "CREATE TABLE code3 (id int PRIMARY KEY, v varchar(3)) ENGINE=InnoDB; INSERT INTO code3 VALUES (1, 'abc')");
    // A tis620 dump, relabelled as utf8mb4 so the server would read its Thai bytes as something
    // they are not.
    QByteArray tis = mariadbDump("--default-character-set=tis620 " + db->name() + " ward");
    ASSERT_TRUE(tis.contains("SET NAMES tis620")) << tis.left(600).toStdString();
    tis.replace("SET NAMES tis620", "SET NAMES utf8mb4");
    // 'abcdef' does not fit varchar(3), so the server would cut it to 'abc'.
    const QByteArray tooLong = "CREATE TABLE `code3` (`id` int NOT NULL PRIMARY KEY, `v` varchar(3)) ENGINE=InnoDB;\n"
                               "INSERT INTO `code3` VALUES (1,'abc'),(2,'abcdef');\n";
    const QList<std::tuple<const char*, QString, QByteArray, QString>> cases = {
        {"mislabelled TIS-620", "ward.sql", tis, "Incorrect string value"},
        {"a value too long", "code3.sql", tooLong, "Data truncated for column 'v' at row 2: (2,'abcdef')"},
    };
    for (const auto& [what, entry, dump, first] : cases) {
        SCOPED_TRACE(what);
        const auto before = state();
        // The table's name is the entry name without its 4-character ".sql".
        const QString table = QString(entry).chopped(4);
        dialogs.clear();
        dialogs.answerNo();
        // No ends the restore with ToolCancelled, which restore() reports as "cancelled".
        EXPECT_EQ(restore(entry, dump), "cancelled");
        ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
        const QString question = dialogs.texts(ScriptedDialogService::YesNo)[0];
        // The question names each table and quotes the first value the server would change.
        EXPECT_TRUE(question.contains("ตาราง " + table + ": ")) << question.toStdString();
        EXPECT_TRUE(question.contains(first)) << question.toStdString();
        // Exactly one log line gives the count of values converted for the table.
        EXPECT_TRUE(memo.filter(QRegularExpression("^Table " + table + ": [0-9]+ values converted")).size() == 1)
            << memo.join('\n').toStdString();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(db->scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = database() AND "
                             "table_name LIKE 'rvl\\_%'"),
                  "0");

        dialogs.clear();
        dialogs.answerYes();
        EXPECT_EQ(restore(entry, dump), "");
        // On Yes the log names the first changed value once, and the table counts as restored.
        EXPECT_TRUE(memo.filter(first).size() == 1) << memo.join('\n').toStdString();
        EXPECT_TRUE(memo.contains("Restored table " + table)) << memo.join('\n').toStdString();
    }
    // Kept as the server cut it: the first three letters.
    EXPECT_EQ(db->scalar("SELECT v FROM code3 WHERE id = 2"), "abc");
    // The Thai name came back converted, as the user agreed, so it no longer equals the original
    // text.
    EXPECT_NE(db->scalar("SELECT name FROM ward WHERE id = 1"), "ผู้ป่วย");

    // A dump whose rows repeat a key in one statement names the table and the key.
    dialogs.clear();
    const QString error = restore("code3.sql", "CREATE TABLE `code3` (`id` int NOT NULL PRIMARY KEY, `v` varchar(3)) "
                                               "ENGINE=InnoDB;\nINSERT INTO `code3` VALUES (1,'a'),(1,'b');\n");
    // A key repeated within one INSERT names the table and the key, as the server reported it.
    EXPECT_TRUE(error.contains("the rows of table code3: Duplicate entry '1' for key 'PRIMARY'")) << error.toStdString();
    // The message is about the rows, not about COMMIT, even if the server would refuse them only
    // when they are committed.
    EXPECT_FALSE(error.contains("during COMMIT")) << error.toStdString();
}
