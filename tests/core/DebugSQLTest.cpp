// The SQL trace and its window.
#include <gtest/gtest.h>

#include "core/DebugSQLU.h"
#include "core/KevraDMU.h"
#include "tests/support/DataModuleSession.h"

#include <QTreeWidget>

namespace {

TEST(DmTraceLog, ColoursAndFileCommands)
{
    struct C {
        const char* exec;
        bool white;
    };
    // Execution counts up to 999, padded with blanks or empty, keep a white row; 1000, written
    // with or without a thousands comma, does not.
    for (const C& c : {C{"12", true}, C{" 999 ", true}, C{"1,000", false}, C{"1234", false}, C{"", true}})
        EXPECT_EQ(SqlTraceLog::rowBackground(c.exec) == QColor(255, 255, 255), c.white) << c.exec;
    EXPECT_EQ(SqlTraceLog::rowBackground("1,000"), QColor(0xFE, 0xED, 0xD6));
    // The colour comes from the first word: case is ignored and leading blanks are skipped.
    EXPECT_EQ(SqlTraceLog::sqlColor(" delete from t"), QColor(Qt::red));
    EXPECT_EQ(SqlTraceLog::sqlColor("Update t set a=1"), QColor(Qt::blue));
    EXPECT_EQ(SqlTraceLog::sqlColor("insert into t"), QColor(0, 0x80, 0));
    EXPECT_EQ(SqlTraceLog::sqlColor("LOCK TABLES serial WRITE"), QColor(0x80, 0, 0x80));
    // A select gets an invalid colour, so the row keeps its default text colour.
    EXPECT_FALSE(SqlTraceLog::sqlColor("select 1").isValid());

    SqlTraceLog log;
    log.add({"t", "SQL", "1", "select a\r\nfrom A"});
    log.add({"t", "SQL", "1", "update B set x=1"});
    log.add({"t", "SQL", "1", " SELECT c from C "});
    log.add({"t", "SQL", "1", "select nspname from pg_namespace"});
    // The export keeps the order of addition and the outer blanks, but drops the carriage return
    // and line feed inside a statement.
    EXPECT_EQ(log.exportLines(), (QStringList{"select afrom A", "update B set x=1", " SELECT c from C ",
                                              "select nspname from pg_namespace"}));
    // The saved trace holds only selects, newest first and trimmed. Here the update and the
    // pg_namespace query are left out, and the inner line break stays.
    EXPECT_EQ(log.saveTraceLines(), (QStringList{"SELECT c from C", "select a\r\nfrom A"}));
}

TEST(DmTraceLog, ReplayIsOnePass)
{
    const QStringList lines{
        " select 1", "", "-- note", "INSERT into t values (1)", "update t set a=2", "delete from t", "drop table t"};
    QStringList sent;
    QList<int> numbers;
    // Blank lines, lines starting with "--" and the drop are not sent, so 4 of the 7 lines go out.
    // Each keeps its index in the list, and leading blanks are trimmed.
    const int n = SqlTraceLog::replay(
        lines,
        [&](int i, const QString& l) {
            numbers << i;
            sent << l;
        },
        [] { return false; });
    EXPECT_EQ(n, 4);
    EXPECT_EQ(numbers, (QList<int>{0, 3, 4, 5}));
    EXPECT_EQ(sent.first(), "select 1");
    // Escape stops at once.
    int calls = 0;
    // A stop check that is always true still lets the first line through, then ends the replay.
    SqlTraceLog::replay(
        lines, [&](int, const QString&) { ++calls; }, [] { return true; });
    EXPECT_EQ(calls, 1);
}

TEST(DmTraceWindow, ListsStatementsWhileOpenAndReplaysOnce)
{
    REQUIRE_TEST_SERVER();
    DmSession s;
    Kevra_GetDataSet("select 1");  // window not open: nothing listed anywhere
    auto* form = new TDebugSQLForm();
    form->show();
    ASSERT_EQ(TDebugSQLForm::openForm(), form);
    EXPECT_EQ(form->windowTitle(), "SQL - Debug");

    Kevra_GetDataSet("select * from clinic where name=\"A\"");
    Kevra_GetDataSet("select * from clinic c join village v on 1=0 where \" `replicate_log` \" = \"\"");
    Kevra_GetDataSet("update clinic set name=\"B\" where clinic=\"001\"");
    // Of the three statements, the one naming replicate_log is not listed. The rest run newest
    // first.
    ASSERT_EQ(form->dxTreeList1->topLevelItemCount(), 2);
    QTreeWidgetItem* top = form->dxTreeList1->topLevelItem(0);
    EXPECT_EQ(top->text(1), "SQL");
    // Double quotes appear as they were sent, translated to single ones.
    EXPECT_EQ(top->text(3), "update clinic set name='B' where clinic='001'");
    EXPECT_EQ(top->foreground(3).color(), QColor(Qt::blue));
    EXPECT_EQ(form->dxTreeList1->topLevelItem(1)->text(3), "select * from clinic where name='A'");
    EXPECT_EQ(top->text(0).size(), QString("671231 23:59:59.999").size());  // eemmdd hh:nn:ss.zzz

    // Export: oldest first; the file is what Run Trace reads.
    form->ExporttoFile1Click();
    const QString path = GetTempDir() + "transact.txt";
    EXPECT_EQ(s.dialogs.lastText(), "Save to " + path);
    EXPECT_EQ(SqlTraceLog::readLines(path),
              (QStringList{"select * from clinic where name='A'", "update clinic set name='B' where clinic='001'"}));

    // Run Trace sends each line once (an insert is not repeated) and then stops.
    SqlTraceLog::writeLines(
        path, {"insert into clinic (clinic,name) values ('077','replayed')", "select count(*) from clinic"});
    s.dialogs.answerText(path);
    form->RunTrace1Click();
    // A count of 1 shows the insert ran exactly once.
    EXPECT_EQ(s.scalar("select count(*) from clinic where clinic='077'"), "1");
    EXPECT_EQ(form->windowTitle(), "SQL - Debug");
    // The replay clears the list and then lists its own two statements.
    EXPECT_EQ(form->dxTreeList1->topLevelItemCount(), 2);  // the list restarted with the replay

    form->close();
    QCoreApplication::processEvents();
    // The closed form is removed only when deferred deletions run, so openForm is checked after
    // they are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TDebugSQLForm::openForm(), nullptr);
}

}  // namespace
