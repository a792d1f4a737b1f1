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
