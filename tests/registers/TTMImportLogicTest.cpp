/*
 * Tests TTMImportLogic, which copies the OPDVISIT.DBF visit table of an outside program into
 * health_med_service. connectSource opens the dBase file in a folder. transfer then reads onward
 * from the current position, stores each row by its VID and reports rows, stored, skipped and
 * cancelled, logging each bad row. The fixture seeds an earlier import of visit 10 and writes four
 * source rows that each test one rule. The window tests reach the import form and the single-file
 * import through the RegistersModule menu commands, with file prompts and messages answered by
 * scripted dialogs.
 */
#include "registers/TTMImportLogic.h"
#include "core/CommandTable.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"
#include "platform/text/Cp874.h"
#include "registers/ImportMoiU.h"
#include "registers/RegistersModule.h"
#include "registers/TTMImportU.h"
#include "tests/support/TestConnection.h"
#include "tests/support/WindowTest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The outside program's visit table as a dBase file in its folder.
void writeOpdVisit(const QString& folder, const QList<QVariantList>& rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("OPDVISIT.DBF"));
    // Each field is name, dBase type (N numeric, C character, D date), width and decimal count.
    DbfTable::create(path, {{"VID", 'N', 10, 0},
                            {"HN", 'C', 9, 0},
                            {"DOV", 'D', 8, 0},
                            {"DTIME", 'C', 8, 0},
                            {"DOCCODE", 'N', 5, 0},
                            {"SERVICE", 'N', 3, 0},
                            {"DX1", 'C', 7, 0},
                            {"NURSE_NOTE", 'C', 40, 0}});
    DbfTable t;
    t.open(path);
    // Values are set by field position, so a short row leaves its trailing fields unset; an
    // invalid QVariant leaves VID empty, which the logic later reads as "".
    for (const QVariantList& r : rows) {
        t.append();
        for (int i = 0; i < r.size(); ++i) t.setValue(i, r[i]);
        t.post();
    }
}

class TTMImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("ttmimp"));
        // An earlier import of visit 10, with a visit number entered since.
        db->exec(QStringLiteral("INSERT INTO health_med_service VALUES (10,1,'2025-01-01','08:00:00','000001',"
                                "'680101080000',NULL,3,2)"));
        // The logic gets its own Connection to the test database, while db is kept for seeding and
        // for reading results.
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        ASSERT_TRUE(dir.isValid());
        // Visit 10 has the unreadable time "xx", the third row has no VID, and visit 12 has its
        // time without a colon and no doctor.
        writeOpdVisit(dir.path(),
                      {{10, "000009", QDate(2026, 3, 1), "xx", 5, 2, "U5710", "ทดสอบ"},
                       {11, "000002", QDate(2026, 3, 2), "13:05", 4, 1},
                       {QVariant(), "000003", QDate(2026, 3, 2), "9:30", 4, 1},
                       {12, "000004", QDate(2026, 3, 3), "1415", QVariant(), 3}});
    }
    // Flattens the whole table into one string ordered by id, as
    // id|hn|type|date|time|vn|doctor|treatment, with '-' for a null time, vn or doctor, so one
    // comparison covers every row.
    QString rows()
    {
        return QString::fromUtf8(db->scalar(QStringLiteral(
            "SELECT GROUP_CONCAT(CONCAT_WS('|',health_med_service_id,hn,health_med_service_type_id,service_date,"
            "IFNULL(service_time,'-'),IFNULL(vn,'-'),IFNULL(health_med_doctor_id,'-'),health_med_treatment_type_id)"
            " ORDER BY health_med_service_id SEPARATOR ' ; ') FROM health_med_service")));
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    QTemporaryDir dir;
};

TEST_F(TTMImport, VisitsAreStoredByTheirIdBadRowsLoggedAndSkipped)
{
    TTMImportLogic logic(*conn);
    logic.connectSource(dir.path());
    EXPECT_EQ(logic.source().rowCount(), 4);
    EXPECT_GE(logic.source().indexOf("NURSE_NOTE"), 0);
    QStringList log;
    const auto r = logic.transfer([&](const QString& l) { log << l; });
    // Four rows are read; the one with no VID is skipped, and rows are counted from 1, so the log
    // names Row 3.
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(log, QStringList{"Row 3: VID \"\" is not a whole number; skipped"});
    // Visit 10 is overwritten in its mapped columns; its unreadable time keeps the stored
    // one and its visit number stays.
    EXPECT_EQ(rows(), "10|000009|1|2026-03-01|08:00:00|680101080000|5|2 ; "
                      "11|000002|1|2026-03-02|13:05:00|-|4|1 ; "
                      "12|000004|1|2026-03-03|14:15:00|-|-|3");
    // The source now stands at its end: a second transfer takes nothing.
    EXPECT_EQ(logic.transfer().rows, 0);
    // Connecting again rewinds the source, and the second transfer stores the same three rows. The
    // count stays at 3, so a repeat import overwrites by id and adds nothing.
    logic.connectSource(dir.path());
    EXPECT_EQ(logic.transfer().stored, 3);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM health_med_service"), "3");
}

// 9999999999 is above the largest 32-bit int, 2147483647, so it is rejected instead of being
// wrapped into a key. -999999999 fits and becomes the stored id, as MIN shows.
TEST_F(TTMImport, ANumberBeyondIntIsABadRowNotAWrappedKey)
{
    QTemporaryDir other;
    writeOpdVisit(other.path(), {{9999999999LL, "000005", QDate(2026, 3, 4), "10:00", 4, 1},
                                 {-999999999LL, "000006", QDate(2026, 3, 4), "10:00", 4, 1}});
    TTMImportLogic logic(*conn);
    logic.connectSource(other.path());
    QStringList log;
    const auto r = logic.transfer([&](const QString& l) { log << l; });
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(log, QStringList{"Row 1: VID \"9999999999\" is not a whole number; skipped"});
    EXPECT_EQ(db->scalar("SELECT MIN(health_med_service_id) FROM health_med_service"), "-999999999");
}

TEST_F(TTMImport, ACancelledTransferStoresNothing)
{
    TTMImportLogic logic(*conn);
    logic.connectSource(dir.path());
    const QString before = rows();
    // The progress callback gets (done, total) and returns false once done reaches 4. The transfer
    // is thus cancelled at its last row, yet no row is stored and the position is back at 0.
    const auto r = logic.transfer({}, [](int done, int) { return done < 4; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(logic.position(), 0);  // a cancelled transfer can run again
}

TEST_F(TTMImport, AMissingFolderOrTableIsAClearError)
{
    TTMImportLogic logic(*conn);
    const QList<QString> folders = {QString(), dir.filePath("none")};
    // An empty folder name and a folder that does not exist both throw DataError.
    for (const QString& f : folders) EXPECT_THROW(logic.connectSource(f), DataError) << f.toStdString();
    QTemporaryDir other;
    // A table that has VID but lacks the other mapped columns must be refused with a message
    // naming HN.
    DbfTable::create(QDir(other.path()).filePath("opdvisit.dbf"), {{"VID", 'N', 10, 0}});
    try {
        logic.connectSource(other.path());
        ADD_FAILURE() << "no error for a table without its columns";
    } catch (const DataError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("has no column HN")) << e.what();
    }
    // sourcePath joins the folder with the lower-case file name.
    EXPECT_EQ(TTMImportLogic::sourcePath(other.path()), QDir(other.path()).filePath("opdvisit.dbf"));
}

class TTMImportWindow : public WindowTest {};

TEST_F(TTMImportWindow, ConnectsTransfersAndSavesItsShot)
{
    QTemporaryDir src;
    writeOpdVisit(src.path(), {{21, "000021", QDate(2026, 3, 1), "10:00", 1, 1, "U5710", "นวดแผนไทย"},
                               {22, "000022", QDate(2026, 3, 1), "10:30", 1, 2, "U5720", "ประคบสมุนไพร"}});
    // Clearing the registry and registering this module again leaves only its commands, so the
    // command names below find this module's handlers.
    CommandRegistry::instance().unregisterAll();
    RegisterRegistersModule();
    QWidget* opened = nullptr;
    // The callback is given the opened widget, and here it shows that widget.
    ASSERT_EQ(RunCommand(QStringLiteral("dxBarButton89Click"), &opened, [](QWidget* w) { w->show(); }),
              CommandResult::Opened);
    auto* form = qobject_cast<TTMImportForm*>(opened);
    ASSERT_TRUE(form);
    form->FolderEdit->setText(src.path());
    form->ConnectButton->click();
    EXPECT_TRUE(form->TransferButton->isEnabled());
    form->TransferButton->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{"Finish "});
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM health_med_service WHERE health_med_service_id IN (21,22)"), "2");
    // The screenshot is taken only when the environment variable names a folder.
    const QString shots = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        form->resize(900, 560);
        form->grab().save(QDir(shots).filePath(QStringLiteral("TTMImportForm.png")));
    }
    form->close();
}

TEST_F(TTMImportWindow, TheMenuCommandImportsOneChosenFile)
{
    QTemporaryDir src;
    const QString path = src.filePath("pop.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is in the Thai code page and separated by semicolons. The first line is a full
    // record, while the second has only two fields and is counted as skipped.
    f.write(Cp874::encode(QStringLiteral("5555555555555;นาย;ทดสอบ;นำเข้า;25300115;1;100101;1;;;10999;10999;89;;;\r\n"
                          "5555555555556;นาง\r\n")));
    f.close();
    CommandRegistry::instance().unregisterAll();
    RegisterRegistersModule();
    // Answers the file prompt of the command with the path just written.
    dialogs.answerText(path);
    EXPECT_EQ(RunCommand(QStringLiteral("dxBarButton117Click")), CommandResult::Ran);
    // The source birthdate 25300115 is stored as 1987-01-15, that is 2530 less 543, the
    // Buddhist-era offset.
    EXPECT_EQ(db->scalar("SELECT CONCAT(fname,'|',birthdate) FROM hipdata WHERE cid='5555555555555'"),
              "ทดสอบ|1987-01-15");
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message), QStringList{"Import success !! 1 stored, 1 skipped"});
}

}  // namespace
