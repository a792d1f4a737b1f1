#include "dbtools/DbtoolsModule.h"
#include "tests/support/WindowTest.h"

class DbtoolsWindows : public WindowTest {};

TEST_F(DbtoolsWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    EXPECT_EQ(openEveryWindow(RegisterDbtoolsModule), QStringList{});
}

#include "dbtools/MySQLBackupU.h"
#include "dbtools/MySQLRestoreU.h"
#include "platform/text/AppPaths.h"

#include <QFile>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <archive.h>
#include <archive_entry.h>

// The backup lists the archive as written (sizes and CRCs read back); a zip backup is
// restored from "Check Backup" once its question is answered, with the memo's read lines.
TEST_F(DbtoolsWindows, BackupListsItsArchiveAndAZipRestoresAfterItsQuestion)
{
    db->exec("CREATE TABLE keep_me (id int PRIMARY KEY); INSERT INTO keep_me VALUES (1)");
    const QString archive = QDir(AppPaths::dataDir()).filePath("w.7z");
    {
        TMySQLBackupForm form;
        form.show();
        form.BackupFileNameEdit->setText(archive);
        form.StartButton->click();
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{"สำรองข้อมูลเสร็จแล้ว"});
        ASSERT_GT(form.ListView1->topLevelItemCount(), 100);
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
            ASSERT_EQ(form.ListView1->topLevelItem(i)->text(5).size(), 8) << "CRC of row " << i;
        form.close();
    }
    dialogs.clear();

    const QString zip = QDir(AppPaths::dataDir()).filePath("old.zip");
    {
        const QByteArray dump = "USE other;\nCREATE TABLE `zipped` (`id` int NOT NULL PRIMARY KEY);\n"
                                "INSERT INTO `zipped` VALUES (1),(2);\n";
        struct archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(zip).constData()), ARCHIVE_OK);
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "kev.sql");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, dump.size());
        archive_write_header(a, e);
        archive_write_data(a, dump.constData(), size_t(dump.size()));
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
    TMySQLRestoreForm form;
    form.show();
    form.BackupFileNameEdit->setText(zip);
    dialogs.answerYes();
    form.CheckButton->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo), QStringList{"Please confirm restore database ?"});
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{"Restore done."});
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    const QString memo = form.cxMemo1->toPlainText();
    EXPECT_TRUE(memo.contains("Read dump file kev.sql - ")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Read 3 Lines")) << memo.toStdString();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zipped"), "2");
    form.close();
}

#include "dbtools/UpgradeStructureU.h"
#include "platform/data/BinaryPacketFile.h"

// A site that ran an older version has definition tables of an older shape (no
// field_precision_text, an index table without index_seq): "Upgrade structure" makes them
// anew in the shape of the definition files and loads them, then brings the tables up to it.
TEST_F(DbtoolsWindows, TheUpgradeReplacesDefinitionTablesOfAnOlderShape)
{
    Connection& conn = dm->GetMainConnection();
    const QString share = QDir(AppPaths::dataDir()).filePath("share");
    const QString folder = share + "/structure/";
    QDir().mkpath(folder + "dataset");
    db->exec("INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_width, field_null, "
             "field_number, field_primary, field_precision_text) VALUES ('dbt_new','id','int',11,'NO',1,'Y',NULL), "
             "('dbt_new','price','double',NULL,'YES',2,NULL,'12,2'); "
             "INSERT INTO kevra_ddl_index (table_name, index_name, field_number, field_name, index_unique) "
             "VALUES ('dbt_new','ix_price',1,'price','N'); "
             "INSERT INTO kevramini_ddl_table VALUES ('dbt_new')");
    BinaryPacketFile::save(conn.query("select * from kevra_ddl_field"), folder + "kevramini_ddl_field.cds");
    BinaryPacketFile::save(conn.query("select * from kevra_ddl_index"), folder + "kevramini_ddl_index.cds");
    BinaryPacketFile::save(conn.query("select * from kevramini_ddl_table"), folder + "kevramini_ddl_table.cds");
    db->exec(
        "DROP TABLE kevra_ddl_field; DROP TABLE kevra_ddl_index; DROP TABLE kevramini_ddl_table; "
        "CREATE TABLE kevra_ddl_field (table_name varchar(100) NOT NULL, field_name varchar(100) NOT NULL, "
        "field_type_mysql varchar(50), field_width int, field_null varchar(5), field_number int, "
        "field_primary char(1), old_note varchar(20), PRIMARY KEY (table_name, field_name)); "
        "INSERT INTO kevra_ddl_field VALUES ('stale','x','int',0,'YES',1,NULL,'old'); "
        "CREATE TABLE kevra_ddl_index (table_name varchar(100), index_name varchar(100), field_name varchar(100)); "
        "CREATE TABLE kevramini_ddl_table (table_name varchar(100), note varchar(10))");

    const QByteArray previousShare = qgetenv("RAVELLE_SHARE_DIR");
    qputenv("RAVELLE_SHARE_DIR", share.toUtf8());
    TUpgradeStructureForm form;
    form.show();
    form.UpgradeButton->click();
    qputenv("RAVELLE_SHARE_DIR", previousShare);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{"Done."});
    const QString memo = form.memo1->toPlainText();
    for (const char* line : {"Update kevra_dll_field data ...", "DROP TABLE if exists kevra_ddl_field",
                             "Update kevramini_ddl_table data ...", "DROP TABLE if exists kevra_ddl_index"})
        EXPECT_TRUE(memo.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(db->scalar("SELECT group_concat(concat(field_name, ':', ifnull(field_precision_text, '-')) ORDER BY "
                         "field_number) FROM kevra_ddl_field"),
              "id:-,price:12,2");
    EXPECT_EQ(
        db->scalar("SELECT count(*) FROM information_schema.columns WHERE table_schema=database() AND "
                   "table_name IN ('kevra_ddl_field','kevramini_ddl_table') AND column_name IN ('old_note','note')"),
        "0");
    EXPECT_EQ(db->scalar("SELECT group_concat(column_type ORDER BY ordinal_position) FROM information_schema.columns "
                         "WHERE table_schema=database() AND table_name='dbt_new'"),
              "int(11),double(12,2)");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM information_schema.statistics WHERE table_schema=database() AND "
                         "table_name='dbt_new' AND column_name='price'"),
              "1");
    form.close();
}
