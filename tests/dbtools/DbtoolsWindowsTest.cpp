/*
 * Tests for the dbtools windows, run through the WindowTest fixture with its test database (db,
 * dm) and scripted dialogs (dialogs). Each test opens a real form, sets its fields, clicks a
 * button, and then checks three things: the dialog texts the scripted service collected, the
 * form's list or memo, and the state of the database. Archives for the restore tests are built
 * directly with libarchive, so the restore is tested without first running a backup. The trigger
 * test swaps in a service that shows the real list question, and checks that question from a timer
 * while the restore waits on it modally.
 */
#include "dbtools/DbtoolsModule.h"
#include "tests/support/WindowTest.h"

class DbtoolsWindows : public WindowTest {};

TEST_F(DbtoolsWindows, EveryWindowOpensThroughItsCommandAndCloses)
{
    // The expected value is an empty list, so any entry returned for a window registered by
    // RegisterDbtoolsModule fails the test and is printed by the comparison.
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
        // An exact list comparison also fails if any other Info message appeared during the
        // backup.
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{"สำรองข้อมูลเสร็จแล้ว"});
        // More than 100 rows shows that the listing covers far more than the one table this test
        // created.
        ASSERT_GT(form.ListView1->topLevelItemCount(), 100);
        // Column 5 must hold eight characters in every row, the width of a 32-bit CRC written in
        // hex.
        for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
            ASSERT_EQ(form.ListView1->topLevelItem(i)->text(5).size(), 8) << "CRC of row " << i;
        form.close();
    }
    // Clearing here means the restore's dialog texts below are checked without the backup's.
    dialogs.clear();

    const QString zip = QDir(AppPaths::dataDir()).filePath("old.zip");
    {
        // The dump names another database with USE, yet the count below reads zipped in the test
        // database; its three lines are the "Read 3 Lines" expected in the memo.
        const QByteArray dump = "USE other;\nCREATE TABLE `zipped` (`id` int NOT NULL PRIMARY KEY);\n"
                                "INSERT INTO `zipped` VALUES (1),(2);\n";
        // A one-entry zip holding kev.sql; the entry size is set before the header is written.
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
    // The answer is queued before the click because the confirmation is asked inside the click's
    // handler.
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
    // This connection reads the definition tables in their current shape before they are dropped.
    Connection& conn = dm->GetMainConnection();
    const QString share = QDir(AppPaths::dataDir()).filePath("share");
    const QString folder = share + "/structure/";
    QDir().mkpath(folder + "dataset");
    // The definitions describe dbt_new with id as int width 11 and price as a double with
    // precision text '12,2', plus the index ix_price on price.
    db->exec("INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_width, field_null, "
             "field_number, field_primary, field_precision_text) VALUES ('dbt_new','id','int',11,'NO',1,'Y',NULL), "
             "('dbt_new','price','double',NULL,'YES',2,NULL,'12,2'); "
             "INSERT INTO kevra_ddl_index (table_name, index_name, field_number, field_name, index_unique) "
             "VALUES ('dbt_new','ix_price',1,'price','N'); "
             "INSERT INTO kevramini_ddl_table VALUES ('dbt_new')");
    // The saved tables become the definition files; all three are written under kevramini_ names.
    BinaryPacketFile::save(conn.query("select * from kevra_ddl_field"), folder + "kevramini_ddl_field.cds");
    BinaryPacketFile::save(conn.query("select * from kevra_ddl_index"), folder + "kevramini_ddl_index.cds");
    BinaryPacketFile::save(conn.query("select * from kevramini_ddl_table"), folder + "kevramini_ddl_table.cds");
    // Rebuilt in an older shape: the field table lacks field_precision_text, gains old_note and a
    // stale row; the index table lacks index_seq; the table list gains note.
    db->exec(
        "DROP TABLE kevra_ddl_field; DROP TABLE kevra_ddl_index; DROP TABLE kevramini_ddl_table; "
        "CREATE TABLE kevra_ddl_field (table_name varchar(100) NOT NULL, field_name varchar(100) NOT NULL, "
        "field_type_mysql varchar(50), field_width int, field_null varchar(5), field_number int, "
        "field_primary char(1), old_note varchar(20), PRIMARY KEY (table_name, field_name)); "
        "INSERT INTO kevra_ddl_field VALUES ('stale','x','int',0,'YES',1,NULL,'old'); "
        "CREATE TABLE kevra_ddl_index (table_name varchar(100), index_name varchar(100), field_name varchar(100)); "
        "CREATE TABLE kevramini_ddl_table (table_name varchar(100), note varchar(10))");

    // The share folder is pointed at the files above and restored after the click, so the upgrade
    // must read it during the click.
    const QByteArray previousShare = qgetenv("RAVELLE_SHARE_DIR");
    qputenv("RAVELLE_SHARE_DIR", share.toUtf8());
    TUpgradeStructureForm form;
    form.show();
    form.UpgradeButton->click();
    qputenv("RAVELLE_SHARE_DIR", previousShare);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{});
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{"Done."});
    const QString memo = form.memo1->toPlainText();
    // The memo text is matched as the form writes it, including "kevra_dll_field".
    for (const char* line : {"Update kevra_dll_field data ...", "DROP TABLE if exists kevra_ddl_field",
                             "Update kevramini_ddl_table data ...", "DROP TABLE if exists kevra_ddl_index"})
        EXPECT_TRUE(memo.contains(QString::fromUtf8(line))) << line;
    // Ordered by field_number, id has a NULL precision shown as '-' and price has '12,2', giving
    // "id:-,price:12,2"; the stale row is gone.
    EXPECT_EQ(db->scalar("SELECT group_concat(concat(field_name, ':', ifnull(field_precision_text, '-')) ORDER BY "
                         "field_number) FROM kevra_ddl_field"),
              "id:-,price:12,2");
    EXPECT_EQ(
        db->scalar("SELECT count(*) FROM information_schema.columns WHERE table_schema=database() AND "
                   "table_name IN ('kevra_ddl_field','kevramini_ddl_table') AND column_name IN ('old_note','note')"),
        "0");
    // The width 11 and the precision '12,2' from the definitions become int(11) and double(12,2).
    EXPECT_EQ(db->scalar("SELECT group_concat(column_type ORDER BY ordinal_position) FROM information_schema.columns "
                         "WHERE table_schema=database() AND table_name='dbt_new'"),
              "int(11),double(12,2)");
    // The ix_price index on price gives exactly one statistics row.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM information_schema.statistics WHERE table_schema=database() AND "
                         "table_name='dbt_new' AND column_name='price'"),
              "1");
    form.close();
}

#include "dbtools/TableDump.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <algorithm>

namespace {
// The real question about a list, over scripted answers to every other dialog.
class RealListQuestion : public ScriptedDialogService {
public:
    bool askYesNoListDefaultNo(const QString& text, const QList<ListItem>& items, const QString& question,
                               const QString& caption) override
    {
        // A temporary WidgetDialogService shows the real modal dialog; every other question keeps
        // its scripted answer.
        return WidgetDialogService().askYesNoListDefaultNo(text, items, question, caption);
    }
};
}  // namespace

// Twenty ten-line triggers that write another table, one named with line breaks: the
// question lists them in a scrolled list that fits a 1366x768 screen with its buttons, the
// name written out, and Enter answers No: the table comes back without them.
TEST_F(DbtoolsWindows, TheTriggerQuestionFitsASmallScreenAndEnterSaysNo)
{
    db->exec("CREATE TABLE ward_trig (id int PRIMARY KEY, n int) ENGINE=InnoDB;"
             "CREATE TABLE trig_log (id int AUTO_INCREMENT PRIMARY KEY, what varchar(60)) ENGINE=InnoDB;"
             "INSERT INTO ward_trig VALUES (1, 1)");
    // Each body is BEGIN, eight INSERT lines and END: ten lines per trigger.
    for (int i = 0; i < 20; ++i) {
        QString body = "BEGIN\n";
        for (int k = 0; k < 8; ++k)
            body += QString("  INSERT INTO trig_log (what) VALUES ('line %1 of trigger %2');\n").arg(k).arg(i);
        body += "END";
        // The first name holds line breaks and is quoted with backticks.
        const QString name = i == 0 ? "a\nname\nof\nlines" : QString("ward_trig_%1").arg(i);
        db->exec("CREATE TRIGGER `" + name + "` BEFORE INSERT ON ward_trig FOR EACH ROW " + body);
    }
    const QString dump = QDir(AppPaths::dataDir()).filePath("ward_trig.sql");
    {
        // A separate connection is used and closed before the file is read.
        Connection c(testConnectionParams(db->name()));
        // The dump must carry the triggers, since the restore's question lists them.
        TableDump::DumpTable(c, "ward_trig", dump);
    }
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    const QString archive = QDir(AppPaths::dataDir()).filePath("triggers.7z");
    {
        struct archive* a = archive_write_new();
        archive_write_set_format_7zip(a);
        ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(archive).constData()), ARCHIVE_OK);
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "ward_trig.sql");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, content.size());
        archive_write_header(a, e);
        archive_write_data(a, content.constData(), size_t(content.size()));
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
    // The BEFORE INSERT triggers do not fire on this update; n returning to 1 later proves the
    // table was restored.
    db->exec("UPDATE ward_trig SET n = 2");

    // The Error and Info texts checked after the restore are read from this object, not from the
    // fixture's dialogs.
    RealListQuestion answers;
    TMySQLRestoreForm form;
    form.resize(1366, 768);
    form.show();
    form.BackupFileNameEdit->setText(archive);
    form.CheckButton->click();
    // The archive holds one entry, so the list has one row.
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 1);
    bool seen = false;
    // The question blocks inside the RestoreAllButton click, so this callback runs from the modal
    // loop and re-arms every 20 ms until a modal widget named listQuestion is active.
    std::function<void()> poll = [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != "listQuestion") {
            QTimer::singleShot(20, poll);
            return;
        }
        seen = true;
        EXPECT_LE(w->minimumSizeHint().width(), 1366);
        // 768 minus 728 leaves 40 pixels for the task bar.
        EXPECT_LE(w->minimumSizeHint().height(), 728) << "it fits above the task bar";
        EXPECT_LE(w->height(), 728);
        auto* box = w->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* no = box->button(QDialogButtonBox::No);
        EXPECT_TRUE(no->isDefault());
        EXPECT_TRUE(w->rect().contains(QRect(no->mapTo(w, QPoint(0, 0)), no->size()))) << "No is on the dialog";
        const QString text = w->findChild<QPlainTextEdit*>("items")->toPlainText();
        // Line breaks in the name appear as literal \n, so each trigger stays on one line of the
        // list.
        EXPECT_TRUE(text.contains("a\\nname\\nof\\nlines ของตาราง ward_trig\n")) << text.left(300).toStdString();
        for (int i = 1; i < 20; ++i)
            EXPECT_TRUE(text.contains(QString("ward_trig_%1 ของตาราง ward_trig").arg(i))) << i;
        // In Thai, and centred on the window it was asked from (within the screen).
        EXPECT_TRUE(w->findChild<QLabel*>()->text().startsWith("แฟ้มสำรองนี้มีทริกเกอร์"));
        const QRect area = w->screen()->availableGeometry();
        const QPoint centre = form.frameGeometry().center();
        // The dialog centre is placed on the form's frame centre and clamped into the available
        // area; right()+1 is used because QRect's right edge is left+width-1.
        const QPoint want(std::clamp(centre.x() - w->width() / 2, area.left(), area.right() + 1 - w->width()),
                          std::clamp(centre.y() - w->height() / 2, area.top(), area.bottom() + 1 - w->height()));
        // A four-pixel Manhattan tolerance allows for window-frame offsets.
        EXPECT_LE((w->pos() - want).manhattanLength(), 4)
            << w->pos().x() << "," << w->pos().y() << " for " << want.x() << "," << want.y();
        // The last line of the last trigger shows that the full bodies are in the list.
        EXPECT_TRUE(text.contains("line 7 of trigger 19"));
        const QString shots = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR", AppPaths::dataDir());
        EXPECT_TRUE(w->grab().save(QDir(shots).filePath("restore-question.png")));
        // Enter, as a hasty user presses it.
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    };
    // A zero delay starts polling once an event loop runs, which is inside the restore's modal
    // dialogs.
    QTimer::singleShot(0, poll);
    answers.answerYes();  // "กรุณายืนยันการนำข้อมูลมาใช้"
    form.RestoreAllButton->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(answers.texts(ScriptedDialogService::Error), QStringList{});
    const QStringList info = answers.texts(ScriptedDialogService::Info);
    ASSERT_EQ(info.size(), 1);
    // The single Info message joins "Restore done." with the triggers left out, starting with the
    // one whose name holds line breaks.
    EXPECT_TRUE(info[0].startsWith("Restore done.\n\nTrigger a\\nname\\nof\\nlines of table ward_trig left out"))
        << info[0].toStdString();
    // Twenty triggers were left out; the message names some and counts the remaining ten.
    EXPECT_TRUE(info[0].contains("... and 10 more (see the log)")) << info[0].toStdString();
    EXPECT_EQ(db->scalar("SELECT n FROM ward_trig"), "1");
    // Answering No left out every trigger, and the restored table carries none of the ones created
    // earlier.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM information_schema.triggers WHERE trigger_schema = database() AND "
                         "event_object_table = 'ward_trig'"),
              "0");
    form.close();
}
