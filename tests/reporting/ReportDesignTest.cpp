// The report designer: its text helpers, the template repository (save with history,
// restore, delete, export and import, failures that must leave the stored template alone),
// the designer's own script host, and the wizard driven page by page.
#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/data/PacketFile.h"
#include "platform/text/Cp874.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/ReportDesignLogic.h"
#include "reporting/ReportTemplate.h"
#include "reporting/ReportDesignU.h"
#include "reporting/LayoutDesignerU.h"
#include "reporting/LayoutDesignerLogic.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportPrint.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportCode.h"
#include "reporting/ReportFunctions.h"
#include "platform/report/LayoutCanvas.h"
#include "platform/report/ReportDevice.h"
#include "reporting/ReportTemplateRepository.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/DataModuleSession.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

// ---------------------------------------------------------------------------------------
// Text helpers

TEST(ReportDesignText, EditorPositionsMapToStoredOffsetsWithCrLf)
{
    // "ก่อน" is four characters (a mark is a character of its own, one byte in TIS-620).
    const QString text = QStringLiteral("select *\nfrom ก่อน\n\nwhere a = \"1\"");
    // Each case pairs an editor position, where line breaks are LF, with the stored offset, where
    // they are CR LF. Every LF before the position adds one. So 9 maps to 10 past the first break,
    // 19 maps to 21 past two breaks, and 20 ("where") maps to 23 past three. The end of the text
    // maps to its size plus 3.
    struct Case {
        int pos;
        int offset;
    } cases[] = {{0, 0}, {8, 8}, {9, 10}, {14, 15}, {18, 19}, {19, 21}, {20, 23}, {int(text.size()), int(text.size()) + 3}};
    // Every pair is checked in both directions, so each mapping must round-trip exactly.
    for (const Case& c : cases) {
        EXPECT_EQ(EditorPosToSqlOffset(text, c.pos), c.offset) << c.pos;
        EXPECT_EQ(SqlOffsetToEditorPos(text, c.offset), c.pos) << c.offset;
    }
    // A stored offset inside a CR LF belongs to the line break.
    EXPECT_EQ(SqlOffsetToEditorPos(text, 9), 8);
    // The stored text the offsets count in.
    const QString stored = EditorToStoredSql(text);
    // In the stored text each LF became CR LF. Offset 23 therefore starts "wher", and offset 15
    // starts the four Thai characters, one past their editor position 14.
    EXPECT_EQ(stored.mid(EditorPosToSqlOffset(text, 20), 4), QStringLiteral("wher"));
    EXPECT_EQ(stored.mid(EditorPosToSqlOffset(text, 14), 4), QStringLiteral("ก่อน"));
    // Converting the stored text back gives the editor text unchanged, so neither conversion loses
    // anything for this text.
    EXPECT_EQ(StoredToEditorSql(stored), text);
}

TEST(ReportDesignText, MarksOfTheEditorBecomeTheStoredPlaces)
{
    TReportDesignLogic logic;
    // The SQL is given in its stored CR LF form and turned into editor text before marking,
    // because markParam takes editor positions, not stored offsets.
    logic.SqlText = QStringLiteral("select *\r\nfrom ovst\r\nwhere vstdate = \"2567-01-01\" and hn = \"ก๐๐1\"");
    logic.SqlText = StoredToEditorSql(logic.SqlText);
    const int date = int(logic.SqlText.indexOf(QStringLiteral("2567")));
    const int hn = int(logic.SqlText.indexOf(QStringLiteral("ก๐๐1")));
    // Ten characters cover "2567-01-01", and four cover "ก๐๐1"; each mark is a start and a length
    // in the editor text.
    logic.markParam(date, 10);
    logic.markParam(hn, 4);
    // BuildSqlParam turns the marks into the stored parameter string. Parsing it back gives starts
    // that index the CR LF text, which is why the values below are cut from the stored text and
    // not from the editor text.
    const QString sqlparam = BuildSqlParam(logic.Params);
    // The print pipeline finds the same places in the stored text.
    const QList<TReportParamItem> items = ParseReportParamItems(sqlparam);
    ASSERT_EQ(items.size(), 2);
    const QString stored = EditorToStoredSql(logic.SqlText);
    EXPECT_EQ(stored.mid(items[0].start, items[0].length), QStringLiteral("2567-01-01"));
    EXPECT_EQ(stored.mid(items[1].start, items[1].length), QStringLiteral("ก๐๐1"));
    // Beyond the two marks the list of defaults holds an empty entry, checked here as the third
    // element.
    EXPECT_EQ(logic.ParamDefaults().mid(0, 3), (QStringList{QStringLiteral("2567-01-01"), QStringLiteral("ก๐๐1"), {}}));
    // markRanges reports editor positions, the same ones given to markParam, not the stored
    // offsets.
    EXPECT_EQ(logic.markRanges(), (QList<QPair<int, int>>{{date, 10}, {hn, 4}}));
}

TEST(ReportDesignText, BuildSqlParamRefusesSeparatorsAndMoreThanTenMarks)
{
    // Each item is name^start-length^default, and items are joined by ":"; a Thai name passes
    // unchanged.
    EXPECT_EQ(BuildSqlParam({{QStringLiteral("String"), 5, 3, QStringLiteral("001")},
                             {QStringLiteral("วันที่"), 20, 10, QStringLiteral("2024-01-01")}}),
              QStringLiteral("String^5-3^001:วันที่^20-10^2024-01-01"));
    // Each bad case puts a ":" or "^" in a name or a default, which would split the item when the
    // string is parsed again.
    struct Case {
        TDesignParam p;
        const char* what;
    } bad[] = {{{QStringLiteral("String"), 1, 5, QStringLiteral("10:30")}, "colon in the default"},
               {{QStringLiteral("String"), 1, 3, QStringLiteral("a^b")}, "caret in the default"},
               {{QStringLiteral("a:b"), 1, 3, QStringLiteral("x")}, "colon in the name"}};
    // try and catch rather than EXPECT_THROW, so that the message can be checked to name both
    // separators.
    for (const Case& c : bad) {
        try {
            BuildSqlParam({c.p});
            ADD_FAILURE() << c.what;
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\":\" or \"^\""))) << c.what;
        }
    }
    // Eleven marks throw while the first ten do not, so ten marks is the largest list
    // BuildSqlParam accepts.
    QList<TDesignParam> eleven(11, TDesignParam{QStringLiteral("String"), 1, 1, QStringLiteral("x")});
    EXPECT_THROW(BuildSqlParam(eleven), DataError);
    EXPECT_NO_THROW(BuildSqlParam(eleven.mid(0, 10)));
}

// ---------------------------------------------------------------------------------------
// The repository and the controller on a real server

namespace {

// Layout bytes that differ per caption: an empty report's saved bytes, then a NUL, then the
// caption in CP874. Later checks can tell which layout a row holds, and that the column keeps the
// NUL and the non-ASCII bytes.
QByteArray layoutBytes(const QString& caption)
{
    report::Report r;
    r.clear();
    QByteArray bytes = r.saveToBytes();
    // Any bytes: the layout is stored as it is. A NUL and Thai bytes must survive too.
    return bytes + QByteArray("\0", 1) + Cp874::encode(caption);
}

}  // namespace

// Each test starts on the test server with one patient and one template, CUSTOM-ทดสอบ at
// report_version 1.0 with one HN parameter. A data folder and scripted dialog answers are scoped
// to the test.
class ReportDesignDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>();
        // Saves read HospitalCode when they write history rows;
        // SaveKeepsTheLoadedStateAsHistoryAndRaisesTheVersion finds it in the hcode column.
        HospitalCode = QStringLiteral("11111");
        shell->db.exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname, addrpart, moopart, chwpart, "
                                      "amppart, tmbpart) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี', '12', '3', '40', "
                                      "'01', '05')"));
        // The fixture's sqltext has a CR LF break, the form in which the repository stores SQL.
        addTemplate(QStringLiteral("CUSTOM-ทดสอบ"), QStringLiteral("select hn, fname from patient\r\nwhere hn = \"0000001\""),
                    QStringLiteral("HN^37-7^0000001"), 1.0);
    }
    void TearDown() override
    {
        // The module is released before the global hospital code is cleared, so no later test sees
        // either.
        shell.reset();
        HospitalCode.clear();
    }

    // Inserts directly on the main connection, with a fixed script, script form, preset flag Y and
    // last_update, so every column the repository reads back is filled.
    void addTemplate(const QString& name, const QString& sql, const QString& sqlparam, double version)
    {
        KevraDM->GetMainConnection().execute(
            QStringLiteral("INSERT INTO reporttemplate (name, module, db, template, sqltext, sqlparam, script, "
                           "script_dfm, ignore_presetvalue, last_update, report_version) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
            {name, QStringLiteral("OPD"), QStringLiteral("MySQL"), layoutBytes(name), sql, sqlparam,
             QStringLiteral("// ต้นฉบับ"), QStringLiteral("object Form1: TForm1\r\nend"), QStringLiteral("Y"),
             QDateTime(QDate(2024, 1, 2), QTime(8, 0)), version});
    }
    // cell returns the first value of a query as text, and count reads that value as an int.
    QString cell(const QString& sql) { return shell->scalar(sql); }
    int count(const QString& sql) { return cell(sql).toInt(); }

    DataFolderScope folder;
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ReportDesignDb, SaveKeepsTheLoadedStateAsHistoryAndRaisesTheVersion)
{
    const QString name = QStringLiteral("CUSTOM-ทดสอบ");
    TReportDesignLogic logic;
    // An empty string from loadTemplate means the load succeeded, and the stored flag Y becomes
    // IgnorePresetValue.
    EXPECT_EQ(logic.loadTemplate(name), QString());
    EXPECT_EQ(logic.Params.size(), 1);
    EXPECT_TRUE(logic.IgnorePresetValue);
    // Page 3 and back to page 2: the editors keep their text, the loaded parameters stay.
    logic.SqlText += QStringLiteral("\nand fname = \"สมชาย\"");
    // A second load, as when going back from page 3 to page 2, keeps the edited SqlText, and
    // LoadedSqlParam still holds the parameters as they were loaded.
    logic.loadTemplate(name);
    EXPECT_EQ(logic.LoadedSqlParam, QStringLiteral("HN^37-7^0000001"));
    // With no marks, saveProblem returns the reason the save would be refused.
    logic.clearParams();
    EXPECT_EQ(logic.saveProblem(), QStringLiteral("No Param Specify"));
    const int at = int(logic.SqlText.indexOf(QStringLiteral("สมชาย")));
    // Five characters cover "สมชาย". Its stored start is the stored offset of at, which is one
    // higher than at for each line break before it.
    logic.markParam(at, 5);
    // designed holds a new layout as unsaved until the save writes it.
    logic.designed(layoutBytes(QStringLiteral("ออกแบบใหม่")));
    EXPECT_EQ(logic.saveQuestion(), QStringLiteral("Please Confirm Overwrite Old Report !"));
    // The save writes the loaded state as history version 1 and raises report_version by 0.1, from
    // 1.0 to 1.1.
    const auto result = logic.save();
    EXPECT_FALSE(logic.hasUnsavedLayout());
    EXPECT_EQ(result.historyVersion, 1);
    EXPECT_DOUBLE_EQ(result.reportVersion, 1.1);

    EXPECT_EQ(cell(QStringLiteral("SELECT report_version FROM reporttemplate WHERE name='CUSTOM-ทดสอบ'")),
              QStringLiteral("1.1"));
    // The expected start comes from EditorPosToSqlOffset, so it counts the CR LF break that comes
    // before the mark.
    EXPECT_EQ(cell(QStringLiteral("SELECT sqlparam FROM reporttemplate WHERE name='CUSTOM-ทดสอบ'")),
              QStringLiteral("String^%1-5^สมชาย").arg(EditorPosToSqlOffset(logic.SqlText, at)));
    // The appended line was joined with LF in the editor and is stored with CR LF, like the first
    // break.
    EXPECT_EQ(cell(QStringLiteral("SELECT sqltext FROM reporttemplate WHERE name='CUSTOM-ทดสอบ'")),
              QStringLiteral("select hn, fname from patient\r\nwhere hn = \"0000001\"\r\nand fname = \"สมชาย\""));
    // The history row holds the template as it was loaded, parameters included.
    EXPECT_EQ(cell(QStringLiteral("SELECT concat(version,'|',sqlparam,'|',hcode,'|',sqltext) FROM "
                                  "reporttemplate_history WHERE name='CUSTOM-ทดสอบ'")),
              QStringLiteral("1|HN^37-7^0000001|11111|select hn, fname from patient\r\nwhere hn = \"0000001\""));
    // The template column takes the designed bytes byte for byte, including the NUL inside them.
    EXPECT_EQ(ReportTemplateRepository::row(name).value(0, QStringLiteral("template")).toByteArray(),
              layoutBytes(QStringLiteral("ออกแบบใหม่")));

    // A second save counts on: version 2, report_version 1.2.
    logic.clearEditors();
    // clearEditors followed by loadTemplate gives a fresh loaded state, so the second save has its
    // own state to keep as history.
    logic.loadTemplate(name);
    const auto second = logic.save();
    EXPECT_EQ(second.historyVersion, 2);
    // Each save adds one history row and 0.1 to the version: history 2, report_version 1.2.
    EXPECT_DOUBLE_EQ(second.reportVersion, 1.2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reporttemplate_history WHERE name='CUSTOM-ทดสอบ'")), 2);
}

TEST_F(ReportDesignDb, RenamedSaveCreatesTheNewTemplateAndKeepsBothHistories)
{
    // B starts at report_version 3.0 with its own sqltext, before A's content is saved under B's
    // name.
    addTemplate(QStringLiteral("CUSTOM-B"), QStringLiteral("select 2"), QStringLiteral("x^7-1^2"), 3.0);
    // An older history row of B (version 4), so B's numbering is not A's.
    shell->db.exec(QStringLiteral("INSERT INTO reporttemplate_history (name, version) VALUES ('CUSTOM-B', 4)"));
    TReportDesignLogic logic;
    logic.loadTemplate(QStringLiteral("CUSTOM-ทดสอบ"));
    // Saving under an existing name overwrites B with A's content. report_version follows B's 3.0
    // to 3.1, not A's 1.0.
    logic.ReportName = QStringLiteral("CUSTOM-B");
    logic.save();
    EXPECT_EQ(cell(QStringLiteral("SELECT sqltext FROM reporttemplate WHERE name='CUSTOM-B'")),
              QStringLiteral("select hn, fname from patient\r\nwhere hn = \"0000001\""));
    EXPECT_EQ(cell(QStringLiteral("SELECT report_version FROM reporttemplate WHERE name='CUSTOM-B'")),
              QStringLiteral("3.1"));
    // A's loaded state under A; B's replaced state under B, numbered after B's own rows.
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(concat(name,':',version) ORDER BY name, version) FROM "
                                  "reporttemplate_history")),
              QStringLiteral("CUSTOM-B:4,CUSTOM-B:5,CUSTOM-ทดสอบ:1"));
    // B's history version 5 holds B's own content from before the overwrite.
    EXPECT_EQ(cell(QStringLiteral("SELECT sqltext FROM reporttemplate_history WHERE name='CUSTOM-B' AND version=5")),
              QStringLiteral("select 2"));
    // A itself is unchanged.
    EXPECT_EQ(cell(QStringLiteral("SELECT report_version FROM reporttemplate WHERE name='CUSTOM-ทดสอบ'")),
              QStringLiteral("1"));

    // A new name asks to create; the first save of a new name inserts it.
    logic.ReportName = QStringLiteral("CUSTOM-C");
    // For a name that is not stored, the question asks to create the report, and the first save
    // stores version 0.1.
    EXPECT_EQ(logic.saveQuestion(), QStringLiteral("Please Confirm Create New Report !"));
    EXPECT_DOUBLE_EQ(logic.save().reportVersion, 0.1);
}

TEST_F(ReportDesignDb, RestoreDeleteAndTheirHistory)
{
    const QString name = QStringLiteral("CUSTOM-ทดสอบ");
    TReportDesignLogic logic;
    logic.loadTemplate(name);
    // In "select 1 as a", position 7 is the "1", so the mark covers the one-character value.
    logic.SqlText = QStringLiteral("select 1 as a");
    logic.clearParams();
    logic.markParam(7, 1);
    logic.ScriptText = QStringLiteral("// ใหม่");
    logic.save();  // history 1 = the original

    // Restore takes the module from the logic's ModuleName rather than from the history row, as
    // the module check below shows.
    logic.ModuleName = QStringLiteral("ER");
    // versionLines gives one line per history row, beginning with the version and ": ". restore
    // reads the version from the start of such a line.
    const QStringList lines = logic.versionLines(name);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1: "))) << lines[0].toStdString();
    EXPECT_EQ(logic.restore(name, lines[0]),
              QStringLiteral("Report : CUSTOM-ทดสอบ\nVersion : 1\nRestore Successful"));
    // The restored row carries history 1's sqltext, sqlparam, script and template, that is, the
    // fixture as first inserted.
    const DataPacket row = ReportTemplateRepository::row(name);
    EXPECT_EQ(row.value(0, QStringLiteral("sqltext")).toString(),
              QStringLiteral("select hn, fname from patient\r\nwhere hn = \"0000001\""));
    EXPECT_EQ(row.value(0, QStringLiteral("sqlparam")).toString(), QStringLiteral("HN^37-7^0000001"));
    EXPECT_EQ(row.value(0, QStringLiteral("script")).toString(), QStringLiteral("// ต้นฉบับ"));
    EXPECT_EQ(row.value(0, QStringLiteral("template")).toByteArray(), layoutBytes(name));
    EXPECT_EQ(row.value(0, QStringLiteral("module")).toString(), QStringLiteral("ER"));
    // Kept: the script form, the preset flag and the version.
    EXPECT_EQ(row.value(0, QStringLiteral("script_dfm")).toString(), QStringLiteral("object Form1: TForm1\r\nend"));
    EXPECT_EQ(row.value(0, QStringLiteral("ignore_presetvalue")).toString(), QStringLiteral("Y"));
    // report_version stays at the 1.1 of the last save; a restore does not raise it.
    EXPECT_DOUBLE_EQ(row.value(0, QStringLiteral("report_version")).toDouble(), 1.1);
    // The saved state it replaced is history version 2.
    EXPECT_EQ(cell(QStringLiteral("SELECT sqltext FROM reporttemplate_history WHERE version=2")),
              QStringLiteral("select 1 as a"));
    // A line naming a version the history does not hold throws DataError.
    EXPECT_THROW(logic.restore(name, QStringLiteral("9: x")), DataError);

    logic.ReportName = name;
    // deleteQuestion names the template from ReportName.
    EXPECT_EQ(logic.deleteQuestion(), QStringLiteral("Are you sure to delete Report Template Name CUSTOM-ทดสอบ"));
    logic.deleteReport();
    EXPECT_FALSE(ReportTemplateRepository::exists(name));
    // Deleting the template keeps both of its history rows, and historyNames still lists the
    // deleted name.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reporttemplate_history")), 2);
    EXPECT_EQ(ReportTemplateRepository::historyNames(), QStringList{name});
}

TEST_F(ReportDesignDb, ExportThenImportGivesTheSameRow)
{
    const QString name = QStringLiteral("CUSTOM-ทดสอบ");
    const DataPacket before = ReportTemplateRepository::row(name);
    TReportDesignLogic logic;
    logic.ReportName = name;
    // exportReport writes a file named after the report, with the .cds suffix, in the export
    // folder, and returns a message naming the path.
    const QString message = logic.exportReport();
    const QString path = ReportTemplateRepository::exportFolder() + QStringLiteral("/CUSTOM-ทดสอบ.cds");
    EXPECT_EQ(message, QStringLiteral("Report saved to ") + path);
    // importName reads the template name from the file without importing anything.
    EXPECT_EQ(ReportTemplateRepository::importName(path), name);
    {
        QFile written(path);  // the binary client-dataset file other sites exchange
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The file starts with the four bytes of the binary packet magic.
        EXPECT_TRUE(written.readAll().startsWith(QByteArray(BinaryPacketFile::kMagic, 4)));
    }

    // Into an empty table: the designer's columns come back byte for byte.
    shell->db.exec(QStringLiteral("DELETE FROM reporttemplate"));
    // Into an empty table nothing is replaced, so the import writes no history row.
    ReportTemplateRepository::importTemplate(path);
    const DataPacket after = ReportTemplateRepository::row(name);
    // sameValue compares the stored values column by column; every listed column must match the
    // row from before the export.
    for (const char* col : {"template", "sqltext", "sqlparam", "db", "script", "module", "last_update",
                            "report_version", "script_dfm"})
        EXPECT_TRUE(sameValue(before.value(0, QLatin1String(col)), after.value(0, QLatin1String(col)))) << col;
    // ignore_presetvalue comes back null, so this import does not write that column.
    EXPECT_TRUE(after.value(0, QStringLiteral("ignore_presetvalue")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reporttemplate_history")), 0);
    // With the one column import leaves to its default put back, the export is the same file.
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();
    // Once the flag is Y again, the row equals the original, and a second export writes the same
    // bytes as the first. The export therefore depends only on the row.
    shell->db.exec(QStringLiteral("UPDATE reporttemplate SET ignore_presetvalue='Y'"));
    ReportTemplateRepository::exportTemplate(name);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), firstBytes);
    again.close();

    // Over an existing template: it is replaced, its state kept in the history.
    shell->db.exec(QStringLiteral("UPDATE reporttemplate SET sqltext='select 9'"));
    // Importing over an existing row first writes the replaced row to history, so the history
    // holds 'select 9' while the template takes the file's sqltext.
    ReportTemplateRepository::importTemplate(path);
    EXPECT_EQ(cell(QStringLiteral("SELECT sqltext FROM reporttemplate_history")), QStringLiteral("select 9"));
    EXPECT_TRUE(sameValue(before.value(0, QStringLiteral("sqltext")),
                          ReportTemplateRepository::row(name).value(0, QStringLiteral("sqltext"))));
    // A file that is no template says so.
    QFile junk(folder.path() + QStringLiteral("/junk.cds"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a packet");
    junk.close();
    // A file that holds no packet makes importName throw DataError.
    EXPECT_THROW(ReportTemplateRepository::importName(junk.fileName()), DataError);
}

// Earlier versions of the program exported templates in the XML packet form: they still import.
TEST_F(ReportDesignDb, ATemplateFileInTheXmlFormOfEarlierVersionsImports)
{
    const QString name = QStringLiteral("CUSTOM-ทดสอบ");
    const DataPacket before = ReportTemplateRepository::row(name);
    const QString path = folder.path() + QStringLiteral("/earlier.cds");
    // PacketFile::save with the Ansi encoding writes the XML packet form rather than the binary
    // one.
    PacketFile::save(before, path, PacketFile::Encoding::Ansi);
    shell->db.exec(QStringLiteral("DELETE FROM reporttemplate"));
    // importName and importTemplate both accept this form as well as the binary one.
    EXPECT_EQ(ReportTemplateRepository::importName(path), name);
    ReportTemplateRepository::importTemplate(path);
    const DataPacket after = ReportTemplateRepository::row(name);
    for (const char* col : {"template", "sqltext", "sqlparam", "db", "script", "module", "last_update",
                            "report_version", "script_dfm"})
        EXPECT_TRUE(sameValue(before.value(0, QLatin1String(col)), after.value(0, QLatin1String(col)))) << col;
}

TEST_F(ReportDesignDb, AFailedWriteLeavesTheStoredTemplateAsItWas)
{
    const QString name = QStringLiteral("CUSTOM-ทดสอบ");
    TReportDesignLogic logic;
    logic.loadTemplate(name);
    logic.SqlText = QStringLiteral("select 'changed'");
    logic.clearParams();
    logic.markParam(8, 7);
    // This save leaves exactly one history row, the count every failed write below must keep.
    logic.save();  // history 1
    // exportTemplate returns the path of the file it wrote, which the import case below reads.
    const QString path = ReportTemplateRepository::exportTemplate(name);
    const DataPacket stored = ReportTemplateRepository::row(name);

    // The template row refuses every change after the history row went in.
    shell->db.exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON reporttemplate FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk full'"));
    // Each trigger raises SQLSTATE 45000 with the message 'disk full', so every UPDATE and every
    // INSERT on reporttemplate fails.
    shell->db.exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON reporttemplate FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'disk full'"));
    // The three writes run in turn against the same refusing table, and each must fail the same
    // way.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"save", [&] { logic.save(); }},
        {"restore", [&] { logic.restore(name, QStringLiteral("1: x")); }},
        {"import", [&] { ReportTemplateRepository::importTemplate(path); }},
    };
    for (const auto& [what, write] : writes) {
        try {
            write();
            ADD_FAILURE() << what << " did not fail";
        } catch (const DataError& e) {
            // The error names the template, says it is unchanged, and carries the server's
            // message.
            EXPECT_TRUE(e.message().contains(QStringLiteral("the stored template is unchanged"))) << what;
            EXPECT_TRUE(e.message().contains(name)) << what;
            EXPECT_TRUE(e.message().contains(QStringLiteral("disk full"))) << what;
        }
        const DataPacket now = ReportTemplateRepository::row(name);
        // Every column of the row is compared with the row read before the triggers were created.
        for (int c = 0; c < stored.fieldCount(); ++c)
            EXPECT_TRUE(sameValue(stored.value(0, c), now.value(0, c))) << what << " " << c;
        // The count stays at 1 after each failed write, so no history row written for that write
        // remains.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM reporttemplate_history")), 1) << what;
    }
}

TEST_F(ReportDesignDb, NotLoadedTemplatesAreNotSaved)
{
    TReportDesignLogic logic;
    // Marks are set, but loadTemplate was never called, so save throws and nothing is stored under
    // the name.
    logic.ReportName = QStringLiteral("CUSTOM-X");
    logic.SqlText = QStringLiteral("select 1");
    logic.markParam(7, 1);
    EXPECT_THROW(logic.save(), DataError);
    EXPECT_FALSE(ReportTemplateRepository::exists(QStringLiteral("CUSTOM-X")));
}

TEST_F(ReportDesignDb, ListsFollowModuleAndSearch)
{
    // SYS_A has no CUSTOM- prefix and makes up the system list. CUSTOM-50% is then moved to module
    // ER.
    addTemplate(QStringLiteral("SYS_A"), QStringLiteral("select 1"), QString(), 1);
    addTemplate(QStringLiteral("CUSTOM-50%"), QStringLiteral("select 1"), QString(), 1);
    shell->db.exec(QStringLiteral("UPDATE reporttemplate SET module='ER' WHERE name='CUSTOM-50%'"));
    TReportDesignLogic logic;
    // open fills Modules with the templates' modules, ER and then OPD.
    logic.open();
    EXPECT_EQ(logic.Modules, (QStringList{QStringLiteral("ER"), QStringLiteral("OPD")}));
    // The system list holds only SYS_A. The custom list with an empty module holds both CUSTOM-
    // templates, and with ER only CUSTOM-50%.
    logic.loadSystemList();
    EXPECT_EQ(logic.RBCds.recordCount(), 1);
    logic.loadCustomList(QString());
    EXPECT_EQ(logic.CRBCds.recordCount(), 2);
    logic.loadCustomList(QStringLiteral("ER"));
    EXPECT_EQ(logic.CRBCds.recordCount(), 1);
    // The search text is literal: "%" matches only itself.
    logic.searchCustomList(QStringLiteral("50%"));
    EXPECT_EQ(logic.CRBCds.recordCount(), 1);
    logic.searchCustomList(QStringLiteral("ทด"));
    EXPECT_EQ(logic.CRBCds.value(QStringLiteral("name")).toString(), QStringLiteral("CUSTOM-ทดสอบ"));
    logic.searchCustomList(QStringLiteral("%"));
    EXPECT_EQ(logic.CRBCds.recordCount(), 0);
    // sqlTextOf returns the sqltext of the named template.
    EXPECT_EQ(logic.sqlTextOf(QStringLiteral("SYS_A")), QStringLiteral("select 1"));
}

// ---------------------------------------------------------------------------------------
// The designer's script host

namespace {
// Wraps the statements in a program block of the form runProgram accepts.
QString program(const QString& body)
{
    return QStringLiteral("program t;\nbegin\n") + body + QStringLiteral("\nend.\n");
}
}  // namespace

TEST_F(ReportDesignDb, DesignerFunctionsDifferFromTheMainHost)
{
    TReportDesignLogic logic;
    // Loading the template gives the host its parameter rows, which report_value reads.
    logic.loadTemplate(QStringLiteral("CUSTOM-ทดสอบ"));
    TDesignerScriptHost& host = logic.scriptHost();
    QStringList out;
    host.JvInter().setOutput([&](const QString& l) { out << l; });
    // askDateRange stands in for the date dialog: it answers January 2024 and returns true.
    host.askDateRange = [](QDate& from, QDate& to) {
        from = QDate(2024, 1, 1);
        to = QDate(2024, 1, 31);
        return true;
    };
    QString status;
    // setStatus receives the text that setstatuslabel passes.
    host.setStatus = [&](const QString& t) { status = t; };
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"report_value(1)", "0000001"},          // the first parameter row's default
        {"preset_value(1)", ""},                 // nothing preset in the designer
        {"get_onlineid", "{ID-ONLINEID}"},       // no online login needed
        {"get_patient_address('0000001')", "12 3 40 01 05"},  // the codes, not the names
        {"getsqldata('select fname from patient')", "สมชาย"},
        {"GETDATERANGE", "True"},
    };
    // Each expression is printed through WriteLn, and the first output line is compared with the
    // expected text.
    for (const Case& c : cases) {
        out.clear();
        const bool ok = host.JvInter().runProgram(
            program(QStringLiteral("WriteLn(%1);").arg(QString::fromUtf8(c.expression))));
        // ASSERT stops at the first expression that fails to run and shows the interpreter's
        // error.
        ASSERT_TRUE(ok) << c.expression << ": " << host.JvInter().errorText().toStdString();
        EXPECT_EQ(out.value(0), QString::fromUtf8(c.expected)) << c.expression;
    }
    // GETDATERANGE left the chosen end date in DateResult2.
    EXPECT_EQ(host.DateResult2, QDate(2024, 1, 31));
    // Names only the main host answers, and longer names, stay undeclared here.
    for (const char* name : {"getserialnumber('x')", "get_new_guid", "getdaterangex"}) {
        EXPECT_FALSE(host.JvInter().runProgram(program(QStringLiteral("WriteLn(%1);").arg(QLatin1String(name)))))
            << name;
    }
    host.JvInter().runProgram(program(QStringLiteral("setstatuslabel('กำลังทำ');")));
    EXPECT_EQ(status, QStringLiteral("กำลังทำ"));
    // The output callback refers to the local out, so it is removed before out goes out of scope.
    host.JvInter().setOutput(nullptr);
}

TEST_F(ReportDesignDb, ScriptWritesAskFirstAndARefusalStopsTheScript)
{
    TReportDesignLogic logic;
    TDesignerScriptHost& host = logic.scriptHost();
    shell->db.exec(QStringLiteral("CREATE TABLE designer_probe (v varchar(10))"));
    // The script writes twice: execsql on zquery's SQL, and datarequest with an EXEC line.
    const QString script = program(
        QStringLiteral("zquery.SQL.Text := 'insert into designer_probe values (\"a\")';\nexecsql;\n"
                       "datarequest('EXEC insert into designer_probe values (\"b\")');"));
    // No refuses the first question, so the run throws DataError and neither row is written.
    dialogs.answerNo();
    EXPECT_THROW(host.run(script, QString()), DataError);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM designer_probe")), 0);
    // Exactly one question was asked, and it names execsql.
    ASSERT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 1);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::YesNo)[0].contains(QStringLiteral("execsql")));

    // Yes lets the whole run write, without asking again.
    dialogs.answerYes();
    // After Yes both inserts run on a single further question, two questions in all.
    host.run(script, QString());
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(v ORDER BY v) FROM designer_probe")), QStringLiteral("a,b"));
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 2);

    // Reading never asks.
    host.run(program(QStringLiteral("datarequest('select * from designer_probe'); fcds.Open;")), QString());
    // The read fills scriptcds1 with both rows and asks nothing.
    EXPECT_EQ(host.scriptcds1.recordCount(), 2);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 2);
}

TEST_F(ReportDesignDb, TestRunStopsAfterAScriptErrorAndClearsThePrintCache)
{
    shell->db.exec(QStringLiteral("CREATE TABLE designer_probe (v varchar(10))"));
    TReportDesignLogic logic;
    logic.loadTemplate(QStringLiteral("CUSTOM-ทดสอบ"));
    // A statement line before the query: it must not run when the script fails.
    logic.SqlText = QStringLiteral("insert into designer_probe values (\"x\");\nselect hn from patient where hn = \"0000001\"");
    // The script's main raises an exception, so runQuery reports backToPage2, ran false and the
    // raised text.
    logic.ScriptText = QStringLiteral("unit u;\nprocedure main;\nbegin\n  raise Exception.Create('หยุด');\nend;\nend.");
    logic.DfmText.clear();
    auto out = logic.runQuery();
    EXPECT_TRUE(out.backToPage2);
    EXPECT_FALSE(out.ran);
    EXPECT_TRUE(out.error.contains(QStringLiteral("หยุด"))) << out.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM designer_probe")), 0);
    // After the failure GCDS is left inactive.
    EXPECT_FALSE(logic.GCDS.active());

    // A script that runs: the statement line, then the query.
    LastReportName = QStringLiteral("CUSTOM-ทดสอบ");
    // An empty main lets the run go on: the statement inserts one row, GCDS holds the one patient,
    // and LastReportName is cleared.
    logic.ScriptText = QStringLiteral("unit u;\nprocedure main;\nbegin\nend;\nend.");
    out = logic.runQuery();
    EXPECT_TRUE(out.ran) << out.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM designer_probe")), 1);
    EXPECT_EQ(logic.GCDS.recordCount(), 1);
    EXPECT_TRUE(LastReportName.isEmpty());

    // Without marks runQuery refuses before running anything, with that message, and sends the
    // wizard back to page 2.
    logic.clearParams();
    out = logic.runQuery();
    EXPECT_EQ(out.error, QStringLiteral("You must assign parameter !"));
    EXPECT_TRUE(out.backToPage2);
}

// ---------------------------------------------------------------------------------------
// The wizard

class ReportDesignWindow : public WindowTest {
protected:
    // Saves a PNG of the widget only when RAVELLE_SCREENSHOT_DIR names a folder, creating the
    // folder if needed; otherwise it does nothing.
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // ShowSqlPreview and PickOne are static hooks. Clearing them stops a lambda set in one test,
    // which may capture that test's locals, from reaching the next test.
    void TearDown() override
    {
        TReportDesignForm::ShowSqlPreview = nullptr;
        TReportDesignForm::PickOne = nullptr;
        WindowTest::TearDown();
    }
};

TEST_F(ReportDesignWindow, PagesOfTheWizardOnAFixtureTemplate)
{
    // The system list holds only APPOINTMENT_LIST, and the custom list holds only
    // CUSTOM-รายชื่อผู้ป่วย. The doubled backslashes reach MySQL as \r\n, so the sqltext is stored
    // with CR LF.
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-รายชื่อผู้ป่วย', 'OPD', '', 'select hn, fname, lname\\r\\nfrom patient\\r\\nwhere hn = \"0000001\"', "
        "'HN^51-7^0000001', '', '', 1), ('APPOINTMENT_LIST', 'Appointment', '', 'select 1', '', '', '', 1)"));
    db->exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี')"));
    auto* form = new TReportDesignForm;
    form->resize(1100, 700);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Report Designer"));
    EXPECT_EQ(form->page(), 0);
    EXPECT_FALSE(form->TopPanel->isVisible());
    screenshot(form, QStringLiteral("ReportDesignForm-0"));

    // Next on page 0 loads the lists, and only APPOINTMENT_LIST is a system template.
    form->NextButtonClick();
    EXPECT_EQ(form->page(), 1);
    EXPECT_EQ(form->logic().RBCds.recordCount(), 1);
    // The custom tab shows its only template, filling the name edit and the SQL view.
    form->ListTabs->setCurrentIndex(1);
    EXPECT_EQ(form->ReportNameEdit->text(), QStringLiteral("CUSTOM-รายชื่อผู้ป่วย"));
    EXPECT_TRUE(form->SQLView->toPlainText().startsWith(QStringLiteral("select hn")));
    screenshot(form, QStringLiteral("ReportDesignForm-1"));

    // Next to page 2 loads the template, and its one mark shows as start-length in column 1.
    form->NextButtonClick();
    ASSERT_EQ(form->page(), 2);
    EXPECT_EQ(form->ParamView->rowCount(), 1);
    EXPECT_EQ(form->ParamView->item(0, 1)->text(), QStringLiteral("51-7"));
    // Marking a place: the selection becomes a row of the list.
    QTextCursor c = form->Editor->textCursor();
    const int at = int(form->Editor->toPlainText().indexOf(QStringLiteral("fname")));
    c.setPosition(at);
    c.setPosition(at + 5, QTextCursor::KeepAnchor);
    form->Editor->setTextCursor(c);
    form->MarkParamBtnClick();
    EXPECT_EQ(form->ParamView->rowCount(), 2);
    EXPECT_EQ(form->ParamView->item(1, 2)->text(), QStringLiteral("fname"));
    EXPECT_TRUE(form->CaretPanel->text().startsWith(QStringLiteral("Line:   1   Col:")))
        << form->CaretPanel->text().toStdString();
    screenshot(form, QStringLiteral("ReportDesignForm-2"));
    form->EditorTabs->setCurrentIndex(1);
    screenshot(form, QStringLiteral("ReportDesignForm-2-script"));
    form->EditorTabs->setCurrentIndex(0);

    // Next to page 3 runs the query and finds the one patient; Save stays hidden until a layout is
    // designed.
    form->NextButtonClick();
    ASSERT_EQ(form->page(), 3);
    EXPECT_EQ(form->logic().GCDS.recordCount(), 1);
    EXPECT_FALSE(form->SaveButton->isVisible());
    screenshot(form, QStringLiteral("ReportDesignForm-3"));

    // Design: the layout designer opens modally on the template; a label placed there and kept
    // is what the save stores.
    QString placed;
    // DesignButtonClick opens the layout designer modally, so the designer is driven from this
    // timer. The timer fires inside the modal loop and checks every 20 ms until the designer is
    // visible.
    QTimer poll;  // the designer may pump events while it opens: wait until it is shown
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TLayoutDesignerForm* designer = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TLayoutDesignerForm*>(w); d && d->isVisible()) designer = d;
        if (!designer) return;
        poll.stop();
        auto& editor = designer->logic().editor();
        const auto bands = editor.report().definition().bands();
        // A label goes on the first band; its name is looked for later in the saved template
        // bytes.
        if (!bands.isEmpty())
            placed = editor.addComponent(QStringLiteral("TppLabel"), bands.first()->name, QRect(0, 0, 30000, 5000));
        // accept keeps the layout and ends the modal loop, so DesignButtonClick returns and Save
        // becomes visible.
        designer->accept();
    });
    poll.start(20);
    form->DesignButtonClick();
    ASSERT_FALSE(placed.isEmpty()) << "the layout designer did not open";
    EXPECT_TRUE(form->SaveButton->isVisible());
    dialogs.answerYes();  // "Please Confirm Overwrite Old Report !"
    QString previewed;
    // The hook receives the SQL shown after the save, so no preview window opens.
    TReportDesignForm::ShowSqlPreview = [&](const QString& sql) { previewed = sql; };
    form->SaveButtonClick();
    EXPECT_TRUE(previewed.startsWith(QStringLiteral("select hn")));
    // After the save the wizard is back on page 1 and one history row exists. The new mark follows
    // the loaded one in sqlparam, and the template contains the label's name.
    EXPECT_EQ(form->page(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM reporttemplate_history")), QByteArray("1"));
    EXPECT_EQ(QString::fromUtf8(db->scalar(
                  QStringLiteral("SELECT sqlparam FROM reporttemplate WHERE name='CUSTOM-รายชื่อผู้ป่วย'"))),
              QStringLiteral("HN^51-7^0000001:String^11-5^fname"));
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT template FROM reporttemplate WHERE name='CUSTOM-รายชื่อผู้ป่วย'"))
                    .contains(placed.toLatin1()));
    form->close();
}

TEST_F(ReportDesignWindow, PriorFromTheResultAsksBeforeDroppingADesignedLayout)
{
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm) "
        "VALUES ('CUSTOM-A', 'OPD', '', 'select 1 as a', 'x^7-1^1', '', '')"));
    auto* form = new TReportDesignForm;
    form->show();
    // Three Nexts reach page 3 on the only custom template.
    form->NextButtonClick();
    form->ListTabs->setCurrentIndex(1);
    form->NextButtonClick();
    form->NextButtonClick();
    ASSERT_EQ(form->page(), 3);
    // designed puts an unsaved layout in place, which going back would drop.
    form->logic().designed(QByteArray("designed"));
    // No keeps page 3 and the layout; the Yes that follows goes to page 2 and drops the layout.
    dialogs.answerNo();
    form->PriorButtonClick();
    EXPECT_EQ(form->page(), 3);
    EXPECT_TRUE(form->logic().hasUnsavedLayout());
    dialogs.answerYes();
    form->PriorButtonClick();
    EXPECT_EQ(form->page(), 2);
    EXPECT_FALSE(form->logic().hasUnsavedLayout());
    // One question was asked for each click, and the first names the template.
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo).size(), 2);
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::YesNo)[0].contains(QStringLiteral("CUSTOM-A")));
    form->close();
}

TEST_F(ReportDesignWindow, ImportOverAnExistingTemplateAsksNamingIt)
{
    db->exec(QStringLiteral("INSERT INTO reporttemplate (name, module, sqltext) VALUES ('CUSTOM-นำเข้า', 'OPD', 'select 1')"));
    // The export is taken before the row changes to 'select 2', so the file holds 'select 1'.
    const QString path = ReportTemplateRepository::exportTemplate(QStringLiteral("CUSTOM-นำเข้า"));
    db->exec(QStringLiteral("UPDATE reporttemplate SET sqltext='select 2'"));
    auto* form = new TReportDesignForm;
    form->show();
    // Refused at the second question: nothing changes.
    dialogs.answerText(path);
    dialogs.answerYes();
    dialogs.answerNo();
    form->ImportButtonClick();
    // Refused at the second question, the row keeps 'select 2'.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sqltext FROM reporttemplate")), QByteArray("select 2"));
    const QStringList asked = dialogs.texts(ScriptedDialogService::YesNo);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Are you sure import report name CUSTOM-นำเข้า"));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("CUSTOM-นำเข้า already exists"))) << asked[1].toStdString();
    // Two Yes answers replace the row with 'select 1', write 'select 2' to the history and end
    // with the "Import Done." message.
    dialogs.answerText(path);
    dialogs.answerYes();
    dialogs.answerYes();
    form->ImportButtonClick();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sqltext FROM reporttemplate")), QByteArray("select 1"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sqltext FROM reporttemplate_history")), QByteArray("select 2"));
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info), QStringList{QStringLiteral("Import Done.")});
    form->close();
}

namespace {

// Opens the designer on page 2 with the "CUSTOM-" template of that name.
TReportDesignForm* openOnPage2(const QString& name)
{
    auto* form = new TReportDesignForm;
    form->show();
    form->NextButtonClick();
    form->ListTabs->setCurrentIndex(1);
    // locate makes the named template the current custom record, so the next Next loads it. EXPECT
    // rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(form->logic().CRBCds.locate(QStringLiteral("name"), name));
    form->NextButtonClick();
    EXPECT_EQ(form->page(), 2);
    return form;
}

void putCaret(QTextEdit* editor, int at)
{
    // Moves the caret to a position without selecting anything.
    QTextCursor c = editor->textCursor();
    c.setPosition(at);
    editor->setTextCursor(c);
}

}  // namespace

// Text that reaches the SQL editor without a key press (an input method's commit, as Thai is
// usually typed, or a paste from the menu) moves the marked places as typing does: the marks
// go, and what is saved after marking again puts the value in its place.
TEST_F(ReportDesignWindow, InputMethodCommitAndPasteClearTheMarks)
{
    db->exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี'),"
                            "('0000002', 'นาง', 'สมหญิง', 'ใจงาม')"));
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-marks', 'OPD', '', 'select hn, fname from patient where hn=\"0000001\"', "
        "'HN^40-7^0000001', '', '', 1)"));
    // The template's one mark covers "0000001" at stored offset 40.
    auto* form = openOnPage2(QStringLiteral("CUSTOM-marks"));
    ASSERT_EQ(form->ParamView->rowCount(), 1);
    form->Editor->setFocus();

    // An input method commits Thai text before the marked place.
    putCaret(form->Editor, int(form->Editor->toPlainText().indexOf(QStringLiteral("from"))));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("/*ไทย*/ "));
    QCoreApplication::sendEvent(form->Editor, &commit);
    EXPECT_TRUE(form->Editor->toPlainText().contains(QStringLiteral("/*ไทย*/ from")));
    // The commit cleared both the listed rows and the logic's Params.
    EXPECT_EQ(form->ParamView->rowCount(), 0);
    EXPECT_TRUE(form->logic().Params.isEmpty());
    // Without marks the test run refuses, as after typing.
    form->NextButtonClick();
    EXPECT_EQ(form->page(), 2);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error).value(0), QStringLiteral("You must assign parameter !"));

    // Marked again, then a paste from the clipboard (no key event reaches the filter).
    const int hn = int(form->Editor->toPlainText().indexOf(QStringLiteral("0000001")));
    QTextCursor c = form->Editor->textCursor();
    c.setPosition(hn);
    c.setPosition(hn + 7, QTextCursor::KeepAnchor);
    form->Editor->setTextCursor(c);
    form->MarkParamBtnClick();
    ASSERT_EQ(form->ParamView->rowCount(), 1);
    // A single space pasted at position 0 shifts every place, and the mark list is emptied again.
    QApplication::clipboard()->setText(QStringLiteral(" "));
    putCaret(form->Editor, 0);
    form->Editor->paste();
    ASSERT_TRUE(form->Editor->toPlainText().startsWith(QStringLiteral(" select")));
    EXPECT_EQ(form->ParamView->rowCount(), 0);

    // Marked on the final text: the stored place is the value's place.
    const int again = int(form->Editor->toPlainText().indexOf(QStringLiteral("0000001")));
    c = form->Editor->textCursor();
    c.setPosition(again);
    c.setPosition(again + 7, QTextCursor::KeepAnchor);
    form->Editor->setTextCursor(c);
    form->MarkParamBtnClick();
    // save reads SqlText and ReportName from the logic, so the editor text and the name are copied
    // in first.
    form->logic().SqlText = form->Editor->toPlainText();
    form->logic().ReportName = QStringLiteral("CUSTOM-marks");
    form->logic().save();
    const QString sqlparam = QString::fromUtf8(
        db->scalar(QStringLiteral("SELECT sqlparam FROM reporttemplate WHERE name='CUSTOM-marks'")));
    const QString sqltext = QString::fromUtf8(
        db->scalar(QStringLiteral("SELECT sqltext FROM reporttemplate WHERE name='CUSTOM-marks'")));
    const auto items = ParseReportParamItems(sqlparam);
    ASSERT_EQ(items.size(), 1);
    // ApplyReportParams puts the given value at the marked place in the stored text. "0000002"
    // replaces "0000001", and the inserted comment and leading space stay.
    EXPECT_EQ(ApplyReportParams(sqltext, items, {QStringLiteral("0000002")}),
              QStringLiteral(" select hn, fname /*ไทย*/ from patient where hn=\"0000002\""));
    form->close();
}

// A template whose parameter list holds a ":" in a default (the item splits in two) opens on
// page 2 with the bad mark listed; deleting it lets the template be saved again.
TEST_F(ReportDesignWindow, AMalformedParameterListOpensForRepair)
{
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-time', 'OPD', '', 'select \"10:30\" as t, \"x\" as y', 'T^8-5^10:30:Y^22-1^x', '', '', 1)"));
    auto* form = openOnPage2(QStringLiteral("CUSTOM-time"));
    ASSERT_EQ(form->page(), 2);
    // Splitting on ":" gives three items: "T^8-5^10", "30" and "Y^22-1^x". The middle item has no
    // place, so it shows "?" in red.
    ASSERT_EQ(form->ParamView->rowCount(), 3);
    EXPECT_EQ(form->ParamView->item(0, 1)->text(), QStringLiteral("8-5"));
    EXPECT_EQ(form->ParamView->item(1, 1)->text(), QStringLiteral("?"));  // "30", split from the first
    EXPECT_EQ(form->ParamView->item(1, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(form->ParamView->item(2, 1)->text(), QStringLiteral("22-1"));
    // Saving is refused while the bad mark is listed, naming it.
    EXPECT_TRUE(form->logic().saveProblem().contains(QStringLiteral("\"30\""))) << form->logic().saveProblem().toStdString();
    // Deleting row 1 leaves two rows, and saveProblem has nothing more to report.
    form->DeleteParamClick(1);
    EXPECT_EQ(form->ParamView->rowCount(), 2);
    EXPECT_EQ(form->logic().saveProblem(), QString());
    form->logic().save();
    // The remaining marks as the list holds them (the first default lost its ":30" with the split).
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sqlparam FROM reporttemplate WHERE name='CUSTOM-time'")),
              QByteArray("T^8-5^10:Y^22-1^x"));
    form->close();
}

// "getdaterange" in the script tab asks with the real "Choose Date" over the designer.
TEST_F(ReportDesignWindow, ScriptTabAsksForTheDateRangeWithItsDialog)
{
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-script', 'OPD', '', 'select 1 as a', 'x^7-1^1', '', '', 1)"));
    auto* form = openOnPage2(QStringLiteral("CUSTOM-script"));
    form->EditorTabs->setCurrentIndex(1);
    // The script calls getdaterange: if it returns true the status shows both dates, otherwise
    // "cancelled".
    form->ScriptMemo->setPlainText(QStringLiteral(
        "program p;\nbegin\n  if getdaterange then\n    setstatuslabel(FormatDateTime('yyyy-mm-dd', date_result1) + "
        "' ' + FormatDateTime('yyyy-mm-dd', date_result2))\n  else\n    setstatuslabel('cancelled');\nend."));
    form->dfmmemo->clear();
    QStringList seen;
    // The timer answers the modal dialog: the first time with March 2024 and OK, the second time
    // with Cancel. Any dialog after two is ignored.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TGetDateRangeInputForm*>(QApplication::activeModalWidget());
        if (!dialog || seen.size() > 1) return;
        seen << dialog->windowTitle();
        // The dialog opens over the designer form as its parent.
        EXPECT_EQ(dialog->parentWidget(), form);
        if (seen.size() == 1) {
            dialog->setDates(QDate(2024, 3, 1), QDate(2024, 3, 31));
            dialog->OkBtn->click();
        } else {
            dialog->CancelBtn->click();
        }
    });
    answer.start(10);
    // RunAction, found by its object name, runs the script tab's program.
    QAction* run = form->findChild<QAction*>(QStringLiteral("RunAction"));
    ASSERT_TRUE(run);
    run->trigger();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("2024-03-01 2024-03-31"));
    run->trigger();
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("cancelled"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Choose Date"), QStringLiteral("Choose Date")}));
    form->close();
}

// Two designers load one template; B saves, then A saves: B's work stays in the history.
TEST_F(ReportDesignWindow, TwoDesignersSavingOneTemplateLoseNothing)
{
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-shared', 'OPD', '', 'select 1 as a', 'x^7-1^1', '', '', 1)"));
    // Both forms load CUSTOM-shared in its original state.
    auto* a = openOnPage2(QStringLiteral("CUSTOM-shared"));
    auto* b = openOnPage2(QStringLiteral("CUSTOM-shared"));
    // saveThrough replaces the editor text, marks position 7 (the digit), goes to page 3 and saves
    // with Yes.
    auto saveThrough = [&](TReportDesignForm* form, const QString& sql) {
        form->Editor->setPlainText(sql);  // the marks go with the old text
        QTextCursor c = form->Editor->textCursor();
        c.setPosition(7);
        c.setPosition(8, QTextCursor::KeepAnchor);
        form->Editor->setTextCursor(c);
        form->MarkParamBtnClick();
        form->NextButtonClick();
        ASSERT_EQ(form->page(), 3);
        TReportDesignForm::ShowSqlPreview = [](const QString&) {};
        dialogs.answerYes();  // "Please Confirm Overwrite Old Report !"
        form->SaveButtonClick();
        EXPECT_EQ(form->page(), 1);
    };
    // B saves first: the stored state equals what B loaded, so history 1 holds it and no message
    // is shown.
    saveThrough(b, QStringLiteral("select 2 as b_work"));
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Info).isEmpty());
    // A saves over B's work. History 2 holds A's loaded state, and history 3 holds B's stored
    // state, which differs; one message names version 3.
    saveThrough(a, QStringLiteral("select 3 as a_work"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sqltext FROM reporttemplate WHERE name='CUSTOM-shared'")),
              QByteArray("select 3 as a_work"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(concat(version, ':', sqltext) ORDER BY version "
                                        "SEPARATOR '|') FROM reporttemplate_history WHERE name='CUSTOM-shared'")),
              QByteArray("1:select 1 as a|2:select 1 as a|3:select 2 as b_work"));
    const QStringList infos = dialogs.texts(ScriptedDialogService::Info);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].contains(QStringLiteral("version 3"))) << infos[0].toStdString();
    a->close();
    b->close();
}

TEST_F(ReportDesignWindow, CodeWrittenInTheCodeTabIsCheckedSavedAndRunByPrint)
{
    db->exec(QStringLiteral(
        "INSERT INTO reporttemplate (name, module, template, sqltext, sqlparam, script, script_dfm, report_version) "
        "VALUES ('CUSTOM-โค้ด', 'OPD', '', 'select hn, fname from patient where hn = \"0000001\"', "
        "'HN^42-7^0000001', '', '', 1)"));
    db->exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('0000001', 'นาย', 'สมชาย', 'ใจดี')"));
    auto* form = new TReportDesignForm;
    form->show();
    // Three Nexts reach page 3 on the only custom template.
    form->NextButtonClick();
    form->ListTabs->setCurrentIndex(1);
    form->NextButtonClick();
    form->NextButtonClick();
    ASSERT_EQ(form->page(), 3);

    QString label, firstCheck, secondCheck;
    int errorBlock = -1, errorColumn = -1;
    QStringList events, functions;
    QTimer poll;
    // As in the wizard test, the modal layout designer is driven from this timer.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TLayoutDesignerForm* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TLayoutDesignerForm*>(w); f && f->isVisible()) d = f;
        if (!d) return;
        poll.stop();
        // Whatever fails inside, the designer closes.
        [&] {
            d->setWindowState(Qt::WindowNoState);
            d->resize(1300, 760);
            auto& editor = d->logic().editor();
            const auto bands = editor.report().definition().bands();
            QString detail;
            // detail ends as the name of the last detail band.
            for (const auto* b : bands)
                if (b->kind == report::BandKind::Detail) detail = b->name;
            // The label's userName is the name the handler code uses for it.
            label = editor.addComponent(QStringLiteral("TppLabel"), detail, QRect(0, 0, 60000, 5000));
            const QString caption = editor.component(label)->userName;
            d->DesignerTabs->setCurrentIndex(1);
            // Choosing the label on the page shows its events in the code tab.
            d->Canvas->setSelection({label});
            ASSERT_TRUE(d->CodeObjects->currentItem());
            EXPECT_EQ(d->CodeObjects->currentItem()->text(0), caption);
            for (int i = 0; i < d->CodeEvents->count(); ++i) events << d->CodeEvents->item(i)->text();
            // Only child items of the function tree are functions, so top-level items are skipped
            // before comparing with ReportFunctionList.
            for (QTreeWidgetItemIterator it(d->FunctionList); *it; ++it)
                if ((*it)->parent()) functions << (*it)->text(0);
            // The detail band's BeforePrint: a double click writes its empty handler.
            QTreeWidgetItem* band = nullptr;
            // The band item is found by its UserRole data, which holds the component name.
            for (QTreeWidgetItemIterator it(d->CodeObjects); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toString() == detail) band = *it;
            ASSERT_TRUE(band);
            d->CodeObjects->setCurrentItem(band);
            ASSERT_GE(d->CodeEvents->count(), 1);
            ASSERT_EQ(d->CodeEvents->item(0)->text(), QStringLiteral("BeforePrint"));
            // Activating BeforePrint writes its empty handler, and the event shows in bold.
            emit d->CodeEvents->itemActivated(d->CodeEvents->item(0));
            EXPECT_TRUE(d->CodeEvents->item(0)->font().bold());
            // Typed with a fault: the check names its line and column and puts the caret there.
            d->CodeEditor->insertPlainText(caption + QStringLiteral(".Caption := 'x' +;"));
            d->CompileButton->click();
            firstCheck = d->CodeMessage->text();
            errorBlock = d->CodeEditor->textCursor().blockNumber();
            errorColumn = d->CodeEditor->textCursor().positionInBlock();
            screenshot(d, QStringLiteral("LayoutDesignerForm-code-error"));
            // Undone and typed again, with a function taken from the list.
            d->CodeEditor->undo();
            d->CodeEditor->insertPlainText(caption + QStringLiteral(".Caption := "));
            // Activating ThaiDay in the list inserts it at the caret, and the text after it
            // completes the call and the statement.
            for (QTreeWidgetItemIterator it(d->FunctionList); *it; ++it)
                if ((*it)->text(0) == QStringLiteral("ThaiDay")) emit d->FunctionList->itemActivated(*it, 0);
            d->CodeEditor->insertPlainText(QStringLiteral("('') + ' ' + DBPipeline['fname'];"));
            d->CompileButton->click();
            secondCheck = d->CodeMessage->text();
            screenshot(d, QStringLiteral("LayoutDesignerForm-code"));
        }();
        d->accept();
    });
    poll.start(20);
    form->DesignButtonClick();
    ASSERT_FALSE(label.isEmpty()) << "the layout designer did not open";
    EXPECT_EQ(events, (QStringList{"BeforePrint", "BeforeGenerate", "OnGetText", "OnPrint"}));
    EXPECT_EQ(functions.size(), ReportFunctionList().size());
    EXPECT_TRUE(firstCheck.startsWith(QStringLiteral("Line 3, column "))) << firstCheck.toStdString();
    EXPECT_EQ(errorBlock, 2);
    EXPECT_GT(errorColumn, 20);
    EXPECT_EQ(secondCheck, QStringLiteral("Compiled"));

    dialogs.answerYes();  // "Please Confirm Overwrite Old Report !"
    TReportDesignForm::ShowSqlPreview = [](const QString&) {};
    form->SaveButtonClick();
    EXPECT_EQ(form->page(), 1);
    form->close();

    // Stored with the template, in its code module.
    report::Report stored;
    // The saved template bytes load back, and their code module holds the ThaiDay call.
    ASSERT_TRUE(stored.loadFromBytes(db->scalar(QStringLiteral("SELECT template FROM reporttemplate WHERE name='CUSTOM-โค้ด'"))));
    EXPECT_TRUE(ReportCode::codeModuleSource(stored.fileRoot()).contains(QStringLiteral("ThaiDay('')")));

    // A print runs it.
    QStringList printed;
    // The hook draws each page onto a RecordingDevice instead of showing a preview and collects
    // the drawn texts.
    TRBuilderDM::PreviewHook = [&](report::Report&, const QList<report::ReportPage>& pages) {
        report::RecordingDevice rec;
        for (const auto& p : pages) rec.drawPage(p);
        printed << rec.texts();
    };
    // Printing with HN 0000001 runs the handler, which sets the label to ThaiDay(''), a space and
    // the patient's fname.
    PrintReportWithParam(QStringLiteral("CUSTOM-โค้ด"), QStringLiteral("0000001"));
    // The hook is cleared right after the print, so later prints in the run are not caught by it.
    TRBuilderDM::PreviewHook = nullptr;
    EXPECT_TRUE(printed.contains(QStringLiteral("วัน สมชาย"))) << printed.join('|').toStdString();
}
