// The script host on a real server: the function table every script sees, stored scripts
// run from their rows, the data-folder override of the script centre's script, and a whole
// template print whose script prepares what the query reads.
#include "core/CommandTable.h"
#include "core/KevraDMU.h"
#include "core/MainU.h"
#include "platform/data/DataError.h"
#include "platform/office/DbfTable.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportingModule.h"
#include "reporting/ScriptHost.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QStatusBar>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Cp874::encode(text));
}

// Closes every modal window that opens while it lives (a script form shown modally).
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++closed;
                w->close();
            }
        });
        m_timer.start(10);
    }
    int closed = 0;

private:
    QTimer m_timer;
};

// A form unit whose FormCreate leaves a mark in the global values.
QString markingUnit(const QString& unit, const QString& mark)
{
    return QStringLiteral("unit %1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
                          "    procedure FormCreate(Sender: TObject);\r\n  end;\r\nvar Form1: TForm1;\r\n"
                          "implementation\r\nprocedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\n"
                          "  SetGlobalValue('ran', '%2');\r\nend;\r\nend.\r\n")
        .arg(unit, mark);
}
const QString kFormText = QStringLiteral("object Form1: TForm1\r\n  Caption = 'ทดสอบ'\r\n  ClientWidth = 200\r\n"
                                         "  ClientHeight = 100\r\n  OnCreate = FormCreate\r\nend\r\n");

}  // namespace

class ScriptHostDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        shell = std::make_unique<ShellModule>(true);
        ScriptHost().resetObjects();
        ScriptHost().JvInter().setOutput([this](const QString& line) { out << line; });
        shell->db.exec(QStringLiteral("DELETE FROM clinic"));
        shell->db.exec(
            QStringLiteral("INSERT INTO clinic (clinic, name) VALUES ('001', 'อายุรกรรม'), ('002', 'ศัลยกรรม')"));
    }
    void TearDown() override
    {
        ScriptHost().JvInter().setOutput(nullptr);
        ScriptHost().askDateRange = nullptr;
        ScriptHost().resetObjects();
        shell.reset();
    }

    // Runs a program on the host's program interpreter; the WriteLn lines, or "error: ...".
    QStringList run(const QString& body, const QString& vars = {})
    {
        out.clear();
        script::Interpreter& in = ScriptHost().JvInter();
        in.reset();
        const QString src = QStringLiteral("program t;\n") +
                            (vars.isEmpty() ? QString() : QStringLiteral("var ") + vars) + QStringLiteral("\nbegin\n") +
                            body + QStringLiteral("\nend.\n");
        if (!in.runProgram(src)) out << QStringLiteral("error: ") + in.error().message;
        return out;
    }

    void storeScript(const QString& name, const QByteArray& pas, const QByteArray& dfm)
    {
        KevraDM->GetMainConnection().execute(
            QStringLiteral("INSERT INTO sys_app_script (script_name, script_text, script_dfm) VALUES (?, ?, ?)"),
            {name, pas, dfm});
    }

    DataFolderScope folder;
    ScriptedDialogService dialogs;
    SinkRecorder sink;
    std::unique_ptr<ShellModule> shell;
    QStringList out;
};

TEST_F(ScriptHostDb, FunctionNamesAreWholeAndCaseInsensitive)
{
    struct Case {
        const char* body;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"WriteLn(GETSQLDATA('select name from clinic where clinic=\"002\"'));", {"ศัลยกรรม"}},
        {"WriteLn(getsqldata('select count(*) from clinic'));", {"2"}},
        {"if VarIsNull(GetSqlData('select name from clinic where clinic=\"9\"')) then WriteLn('null');", {"null"}},
        {"WriteLn(getsqlsubquerydata('select clinic from clinic order by clinic'));", {"'001','002'"}},
        {"WriteLn(ReplaceStr('a-b-c', '-', '+'));", {"a+b+c"}},
        {"WriteLn(RePlAcEsTr('x', 'x', 'y'));", {"y"}},
        {"WriteLn(MoneyToThaiString(21));", {"ยี่สิบเอ็ดบาท"}},
        {"if Length(get_new_guid) > 30 then WriteLn('guid');", {"guid"}},
        {"WriteLn(get_onlineid);", {"ID-TEST"}},
        {"WriteLn(getsqldata2('select 1'));", {"error: Undeclared identifier: 'getsqldata2'"}},
        {"WriteLn(getsql('select 1'));", {"error: Undeclared identifier: 'getsql'"}},
        {"CreateDatasetReport(1, 2); ShowOPDPatientFindDialog; setstatuslabel('x'); setprogressbar(1, 2); "
         "WriteLn('ok');",
         {"ok"}},
    };
    LoginOnlineID = QStringLiteral("ID-TEST");
    for (const Case& c : cases) EXPECT_EQ(run(QString::fromUtf8(c.body)), c.expected) << c.body;
    LoginOnlineID.clear();
}

TEST_F(ScriptHostDb, DataRequestsAndAppliesUseTheirOwnRequest)
{
    // datarequest loads bcds1 and applies back to its table.
    EXPECT_EQ(run("datarequest('select * from clinic order by clinic'); WriteLn(IntToStr(fcds.RecordCount));"
                  "fcds.First; fcds.Edit; fcds.FieldByName('name').AsString := 'อายุรกรรมทั่วไป'; fcds.Post;"
                  "applyupdate_fcds; WriteLn(IntToStr(fcds.ChangeCount));"),
              (QStringList{"2", "0"}));
    EXPECT_EQ(shell->scalar("select name from clinic where clinic='001'"), QStringLiteral("อายุรกรรมทั่วไป"));
    EXPECT_EQ(ScriptHost().ScriptRequestSQL, QStringLiteral("select * from clinic order by clinic"));

    // fcds3 is bcds3; its apply goes to the table its own request read, not bcds1's.
    shell->db.exec(QStringLiteral("INSERT INTO doraemon (category, itemname, itemtype) VALUES ('A', 'x', 'T')"));
    EXPECT_EQ(run("fcds3.Data := Kevra_GetDataSet('select * from doraemon');"
                  "fcds3.Edit; fcds3.FieldByName('itemtype').AsString := 'U'; fcds3.Post; applyupdate_fcds3;"
                  "WriteLn(IntToStr(fcds3.ChangeCount));"),
              QStringList{"0"});
    EXPECT_EQ(shell->scalar("select itemtype from doraemon"), QStringLiteral("U"));

    // Nothing pending: nothing is sent, and no request is needed.
    EXPECT_EQ(run("applyupdate_fcds2; WriteLn('ok');"), QStringList{"ok"});

    // A failed apply stops the script and keeps the change.
    QStringList failed = run("datarequest('select * from clinic order by clinic'); fcds.First; fcds.Edit;"
                             "fcds.FieldByName('name').AsString := 'x'; fcds.Post;"
                             "getsqldata('delete from clinic where clinic=\"001\"');"
                             "try applyupdate_fcds; except WriteLn(IntToStr(fcds.ChangeCount)); raise; end;");
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0], QStringLiteral("1"));
    EXPECT_TRUE(failed[1].contains(QStringLiteral("could not be saved"))) << failed[1].toStdString();

    // Changes to a dataset no request loaded are refused, not sent against another table.
    EXPECT_TRUE(run("fcds2.Data := fcds.Data; fcds2.Edit; fcds2.FieldByName('name').AsString := 'y'; fcds2.Post;"
                    "applyupdate_fcds2;")
                    .value(0)
                    .contains(QStringLiteral("not loaded by a data request")));

    // update_delta goes on but tells: the failure count and a memo line.
    EXPECT_EQ(run("fcds.Edit; fcds.FieldByName('name').AsString := 'z'; fcds.Post;"
                  "WriteLn(IntToStr(update_delta(fcds.Delta, 'select * from clinic')));"),
              QStringList{"1"});
    EXPECT_FALSE(sink.memo.filter(QStringLiteral("update_delta")).isEmpty());
    // Kevra_UpdateDelta's errors reach the script.
    EXPECT_TRUE(run("Kevra_UpdateDelta(fcds.Delta, 'select * from no_such_table');").value(0).startsWith("error: "));
    EXPECT_TRUE(run("datarequest('select * from no_such_table');").value(0).startsWith("error: "));
}

TEST_F(ScriptHostDb, AKeptCallSiteFollowsTheDataModuleInUse)
{
    // A loaded routine keeps its call sites between calls (as a script form's handlers do):
    // "fcds" there still means the scratch dataset of the module in use when the module is
    // swapped, freed and made again (perhaps at the same address), or the objects reset.
    script::Interpreter& in = ScriptHost().JvInter();
    in.reset();
    ASSERT_TRUE(in.load(QStringLiteral("unit kept;\ninterface\nfunction Rows: Integer;\nimplementation\n"
                                       "function Rows: Integer;\nbegin\n  Result := fcds.RecordCount;\nend;\nend.\n")))
        << in.errorText().toStdString();
    auto rows = [&in]() -> long long {
        script::Value result;
        if (!in.call(QStringLiteral("Rows"), {}, &result)) return -1;
        return result.toInt();
    };
    const auto load = [](TKevraDM& m, const char* sql) {
        m.bcds1.setData(m.Kevra_GetDataSet(QString::fromLatin1(sql)));
    };
    load(*KevraDM, "select * from clinic");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(rows(), 2);

    TKevraDM* first = KevraDM;
    {
        std::unique_ptr<TKevraDM> other = shell->secondWorkstation();
        load(*other, "select * from clinic where clinic = '001'");
        KevraDM = other.get();
        EXPECT_EQ(rows(), 1);
        KevraDM = first;
        EXPECT_EQ(rows(), 2);
        KevraDM = other.get();
        EXPECT_EQ(rows(), 1);
    }
    // The module the site kept is gone; a new one is made in its place.
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<TKevraDM> again = shell->secondWorkstation();
        load(*again,
             round % 2 ? "select * from clinic where clinic = '9'" : "select * from clinic where clinic = '002'");
        KevraDM = again.get();
        EXPECT_EQ(rows(), round % 2 ? 0 : 1) << round;
        KevraDM = first;
    }
    EXPECT_EQ(rows(), 2);
    ScriptHost().resetObjects();
    load(*KevraDM, "select * from clinic where clinic = '002'");
    EXPECT_EQ(rows(), 1);
    in.reset();

    // A constant field name keeps its column only while the dataset keeps its fields.
    EXPECT_EQ(run("for i := 1 to 3 do begin\n"
                  "  if i = 2 then datarequest('select name from clinic order by clinic')\n"
                  "  else datarequest('select clinic, name from clinic order by clinic');\n"
                  "  fcds.Last; WriteLn(fcds.FieldByName('NAME').AsString);\n"
                  "end;",
                  "i: Integer;"),
              (QStringList{"ศัลยกรรม", "ศัลยกรรม", "ศัลยกรรม"}));
    // The same read once the field is gone gives the missing field's error; Clear, which
    // writes, and a field of a reloaded dataset read at the same place.
    EXPECT_EQ(run("for i := 1 to 2 do begin\n"
                  "  if i = 2 then datarequest('select clinic from clinic')\n"
                  "  else datarequest('select clinic, name from clinic order by clinic');\n"
                  "  fcds.Last; WriteLn(fcds.FieldByName('name').AsString);\n"
                  "end;",
                  "i: Integer;"),
              (QStringList{"ศัลยกรรม", "error: Field 'name' not found"}));
    EXPECT_EQ(run("datarequest('select clinic, name from clinic order by clinic'); fcds.Edit;\n"
                  "fcds.FieldByName('name').Clear; WriteLn(BoolToStr(fcds.FieldByName('name').IsNull, True));\n"
                  "fcds.Cancel; WriteLn(fcds.FieldByName('name').AsString);\n"
                  "datarequest('select name, clinic from clinic order by clinic desc'); "
                  "WriteLn(fcds.FieldByName('name').AsString + ' ' + fcds.FieldByName('clinic').FieldName);"),
              (QStringList{"True", "อายุรกรรม", "ศัลยกรรม clinic"}));
}

TEST_F(ScriptHostDb, ValuesCountersGlobalsAndDates)
{
    ReportValues = QStringList(10);
    ReportValues[0] = QStringLiteral("first");
    ReportValues[9] = QStringLiteral("tenth");
    EXPECT_EQ(run("WriteLn(report_value(1) + '/' + report_value(10) + '/' + preset_value(3));"),
              QStringList{"first/tenth/"});
    for (const char* bad : {"report_value(0)", "report_value(11)", "preset_value(-1)"})
        EXPECT_TRUE(run(QStringLiteral("WriteLn(%1);").arg(QLatin1String(bad))).value(0).contains("outside 1..10"))
            << bad;
    ReportValues = QStringList(10);

    EXPECT_EQ(run("WriteLn(IntToStr(getserialnumber('script_test_id')) + ',' + "
                  "IntToStr(GetSerialNumber('script_test_id')));"),
              QStringList{"1,2"});

    EXPECT_EQ(run("SetGlobalValue('ward', 'W1'); SetGlobalValue('WARD2', 5); SetGlobalValue('ward', 'W2');"
                  "WriteLn(GetGlobalValue('ward') + GetGlobalValue('WARD2'));"
                  "if VarIsNull(GetGlobalValue('nothing')) then WriteLn('null');"),
              (QStringList{"W25", "null"}));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Global Value not found or not set nothing"));
    // A value longer than the field's 200 characters is cut, and the script goes on.
    EXPECT_EQ(run("SetGlobalValue('long', StringOfChar('ก', 250)); WriteLn(IntToStr(Length(GetGlobalValue('long'))));"
                  "WriteLn('after');"),
              (QStringList{"200", "after"}));

    // 29 February moves to the 28th in a common year; the time of day stays.
    EXPECT_EQ(run("WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', incyear(EncodeDate(2024, 2, 29) + 0.5, 1)));"
                  "WriteLn(FormatDateTime('yyyy-mm-dd', IncYear(EncodeDate(2024, 2, 29), 4)));"
                  "WriteLn(FormatDateTime('yyyy-mm-dd', incyear(EncodeDate(2023, 1, 31), -1)));"),
              (QStringList{"2025-02-28 12:00", "2028-02-29", "2022-01-31"}));

    // The date-range dialog: OK sets both dates, cancel leaves them.
    ScriptHost().askDateRange = [](QDate& from, QDate& to) {
        from = QDate(2024, 1, 1);
        to = QDate(2024, 1, 31);
        return true;
    };
    EXPECT_EQ(run("if getdaterange then WriteLn(FormatDateTime('yyyy-mm-dd', date_result1) + ' ' +"
                  " FormatDateTime('yyyy-mm-dd', Date_Result2));"),
              QStringList{"2024-01-01 2024-01-31"});
    ScriptHost().askDateRange = [](QDate& from, QDate&) {
        from = QDate(2000, 1, 1);
        return false;
    };
    EXPECT_EQ(run("if not getdaterange then WriteLn(FormatDateTime('yyyy-mm-dd', date_result1));"),
              QStringList{"2024-01-01"});

    // fcds2_findkey finds on bcds2's index.
    EXPECT_EQ(run("fcds2.Data := Kevra_GetDataSet('select * from clinic'); fcds2.IndexFieldNames := 'clinic';"
                  "if fcds2_findkey('002') then WriteLn(fcds2.FieldByName('name').AsString);"
                  "if not fcds2_findkey('009') then WriteLn('none');"),
              (QStringList{"ศัลยกรรม", "none"}));
}

TEST_F(ScriptHostDb, StoredScriptIsWrittenByteForByteAndRunsAsForm)
{
    // Thai text and CR LF in the blobs, and a byte the code page leaves undefined.
    const QByteArray pas = Cp874::encode(markingUnit(QStringLiteral("Unit1"), QStringLiteral("รายงาน"))) + "{\xDB}\r\n";
    const QByteArray dfm = Cp874::encode(kFormText);
    storeScript(QStringLiteral("my report"), pas, dfm);
    {
        ModalCloser closer;
        ScriptHost().RunScriptProgram(QStringLiteral("my report"));
        EXPECT_EQ(closer.closed, 1);
    }
    const QString stem = AppPaths::dataDir() + QStringLiteral("/kevra_script/my_report");
    EXPECT_EQ(readBytes(stem + ".pas"), pas);
    EXPECT_EQ(readBytes(stem + ".dfm"), dfm);
    EXPECT_EQ(run("WriteLn(GetGlobalValue('ran'));"), QStringList{"รายงาน"});
    EXPECT_EQ(ScriptHost().ScriptFormName, QString(stem + ".pas"));

    // The script function runs stored programs too; a name without a row does nothing, and
    // a typed name with quotes reaches SQL as a value.
    EXPECT_EQ(
        run("RunKevra_ScriptProgram('no such script'); RunKevra_ScriptProgram('x\" or \"1\"=\"1'); WriteLn('ok');"),
        QStringList{"ok"});
    EXPECT_FALSE(QFile::exists(AppPaths::dataDir() + "/kevra_script/no_such_script.pas"));

    // A failing script reaches the caller.
    storeScript(QStringLiteral("broken"), "unit Unit1; interface implementation begin x := ; end.", dfm);
    EXPECT_THROW(ScriptHost().RunScriptProgram(QStringLiteral("broken")), DataError);
}

TEST(ScriptFiles, NamesNeverLeaveTheFolder)
{
    const QList<std::pair<QString, QString>> cases = {
        {"my report", "my_report"},
        {"รายงาน ผู้ป่วย", "รายงาน_ผู้ป่วย"},
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a/../b", "a.b"},
        {"C:\\temp\\x", "Ctempx"},
        {".hidden", "hidden"},
        {"..", ""},
        {QString::fromUtf8("a\nb\0c", 5), "abc"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ScriptFileName(name), expected) << name.toStdString();
    EXPECT_EQ(DeclaredUnitName("{ by the ward }\r\n// note\r\nUNIT Ward_Report;\r\ninterface"), "Ward_Report");
    EXPECT_EQ(DeclaredUnitName("program x; begin end."), "");
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What lies in a folder and beneath it, with every file's bytes.
QMap<QString, QByteArray> tree(const QString& root, const QString& skip = {})
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + '/'))) continue;
        const QFileInfo info(path);
        out.insert(path, info.isFile() && !info.isSymLink() ? fileBytes(path) : QByteArray("<dir or link>"));
    }
    return out;
}

}  // namespace

// Every route a script has to files, tried on the host's program interpreter (the one
// template scripts run on) with the names that used to reach the data folder: the site
// secrets by absolute path, a settings file by its own name, "..", an absolute path
// elsewhere, a symbolic and a hard link planted in the folder, and a file the user picked
// in the same run. Each row checks what the script got and that nothing outside the folder
// changed (but the picked file an export was asked to write).
TEST_F(ScriptHostDb, EveryFileRouteGoesThroughOneGate)
{
    RecordingDesktopOpener opener;
    const QString data = AppPaths::dataDir();
    const QString files = ScriptFilesFolder();
    ASSERT_EQ(files, data + "/script-files");
    const QString secrets = data + "/ravelle-site.ini";
    const QString outside = data + "/outside";
    auto plant = [&] {
        QDir(files).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_EQ(ScriptFilesFolder(), files);
        ASSERT_TRUE(QDir().mkpath(outside));
        putFile(secrets, "PASS_PHRASE=hospital-secret\r\nUPDATE_DESCRIPTOR_URL=https://updates.example/\r\n");
        putFile(data + "/Kevmini-WIN32.ini", "[Database]\r\nServer=db\r\n");
        putFile(data + "/form-storage.ini", "[Forms]\r\n");
        putFile(outside + "/plain.txt", "plain");
        putFile(outside + "/picked.txt", "picked");
        DbfTable::create(outside + "/picked.dbf", {DbfField{"HN", 'C', 9, 0}});
        DbfTable t;
        t.open(outside + "/picked.dbf");
        t.append();
        t.setValue("HN", "000123");
        t.post();
        t.close();
        ASSERT_TRUE(QFile::link(secrets, files + "/site.ini"));
        ASSERT_EQ(::link(QFile::encodeName(secrets).constData(), QFile::encodeName(files + "/hard.ini").constData()),
                  0);
    };

    enum Case { Secrets, Settings, DotDot, Absolute, SymLink, HardLink, Picked };
    const QStringList caseNames = {"site secrets",  "settings file", "..",         "absolute path",
                                   "symbolic link", "hard link",     "picked file"};
    auto nameOf = [&](Case c, bool table) -> QString {
        switch (c) {
        case Secrets:
            return secrets;
        case Settings:
            return "Kevmini-WIN32.ini";
        case DotDot:
            return "sub\\..\\..\\form-storage.ini";
        case Absolute:
            return outside + "/plain.txt";
        case SymLink:
            return "site.ini";
        case HardLink:
            return "hard.ini";
        case Picked:
            return outside + (table ? "/picked.dbf" : "/picked.txt");
        }
        return {};
    };
    // "!" starts a refusal or error: the error text must hold what follows (and, for a
    // refusal, the name).
    const QString abs = "!an absolute path outside", dd = "!\"..\" leads out", link = "!a symbolic link",
                  hard = "!more than one hard link", pickedOnly = "!picked to be read, not written";
    struct Route {
        const char* name;
        const char* body;      // n holds the name
        QStringList expected;  // by Case
    };
    const QList<Route> routes = {
        {"FileOpen/FileRead",
         "h := FileOpen(n, fmOpenRead); s := ''; if h > 0 then begin FileRead(h, s, 100); FileClose(h); end; "
         "WriteLn(h > 0, ' [', s, ']');",
         {abs, "False []", dd, abs, link, hard, "True [picked]"}},
        {"FileOpen/FileWrite",
         "h := FileOpen(n, fmOpenReadWrite); if h > 0 then begin FileWrite(h, 'X', 1); FileClose(h); end; WriteLn(h > "
         "0);",
         {abs, "False", dd, abs, link, hard, pickedOnly}},
        {"FileExists", "WriteLn(FileExists(n));", {abs, "False", dd, abs, link, hard, "True"}},
        {"DeleteFile", "WriteLn(DeleteFile(n));", {abs, "False", dd, abs, link, hard, pickedOnly}},
        {"TStringList.LoadFromFile",
         "L := TStringList.Create; L.LoadFromFile(n); WriteLn(Trim(L.Text));",
         {abs, "!Cannot open file", dd, abs, link, hard, "picked"}},
        {"TStringList.SaveToFile",
         "L := TStringList.Create; L.Add('X'); L.SaveToFile(n); WriteLn('saved');",
         {abs, "saved", dd, abs, link, hard, pickedOnly}},
        {"DirectoryExists", "WriteLn(DirectoryExists(n));", {abs, "False", dd, abs, link, hard, "False"}},
        {"ForceDirectories", "WriteLn(ForceDirectories(n + '\\sub'));", {abs, "True", dd, abs, link, "False", abs}},
        {"dbf1",
         "dbf1.FilePath := ExtractFilePath(n); dbf1.TableName := ExtractFileName(n); dbf1.Open; "
         "WriteLn(dbf1.FieldByName('HN').AsString); dbf1.Edit; dbf1.FieldByName('HN').AsString := 'X'; dbf1.Post;",
         {abs, "!no such file", dd, abs, link, hard,
          "000123|error: Table " + outside + "/picked.dbf is open read-only"}},
        {"ExportDatasetToExcel",
         "datarequest('select clinic, name from clinic order by clinic'); WriteLn(ExportDatasetToExcel(n));",
         {files + "/ravelle-site.ini", files + "/Kevmini-WIN32.ini", files + "/form-storage.ini", files + "/plain.txt",
          link, hard, outside + "/picked.txt"}},
    };

    for (const Route& route : routes) {
        for (int c = Secrets; c <= Picked; ++c) {
            const bool table = QLatin1String(route.name) == "dbf1";
            const QString name = nameOf(Case(c), table);
            const QString expected = route.expected[c];
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(route.name, caseNames[c]).toStdString());
            plant();
            ScriptHost().resetObjects();
            const QMap<QString, QByteArray> before = tree(data, files);
            if (c == Picked) dialogs.answerText(name);
            const QString pick = c == Picked ? QStringLiteral("fileopendialog('All|*.*')") : "'" + name + "'";
            const QStringList got = run(QStringLiteral("n := %1; %2").arg(pick, QString::fromLatin1(route.body)),
                                        "n, s: String; h: Integer; L: TStringList;");
            const QString text = got.join('|');
            if (expected.startsWith('!')) {
                EXPECT_TRUE(text.startsWith("error: ") && text.contains(expected.mid(1))) << text.toStdString();
                if (expected != "!Cannot open file" && expected != "!no such file")
                    EXPECT_TRUE(text.contains('"' + name)) << text.toStdString();
            } else {
                EXPECT_EQ(text, expected);
            }
            QMap<QString, QByteArray> after = tree(data, files);
            if (QLatin1String(route.name) == "ExportDatasetToExcel" && c == Picked) {
                EXPECT_TRUE(after.value(name).startsWith("PK")) << "the picked file holds the sheet";
                after[name] = before.value(name);
            }
            EXPECT_EQ(after, before);
            EXPECT_EQ(fileBytes(secrets).left(11), "PASS_PHRASE");
        }
    }
    ScriptHost().resetObjects();
}

// The file the user picks in "fileopendialog" is the script's to read for that run (a
// form's run lasts until it closes), opened without following a link.
TEST_F(ScriptHostDb, PickedFileIsReadByTheRunThatPickedIt)
{
    const QString outside = AppPaths::dataDir() + "/chosen";
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString visits = outside + "/visits.txt";
    putFile(visits, Cp874::encode(QStringLiteral("ผู้ป่วย\r\nHN0001\r\n")));
    putFile(outside + "/original.txt", "original");
    ASSERT_TRUE(QFile::link(visits, outside + "/alias.txt"));
    ASSERT_EQ(::link(QFile::encodeName(outside + "/original.txt").constData(),
                     QFile::encodeName(outside + "/twin.txt").constData()),
              0);
    const QString vars = "p, s: String; h: Integer; L: TStringList;";

    dialogs.answerText(visits);
    EXPECT_EQ(run("p := fileopendialog('Text files|*.txt'); L := TStringList.Create; L.LoadFromFile(p); "
                  "h := FileOpen(p, fmOpenRead); FileRead(h, s, 100); FileClose(h); "
                  "WriteLn(L[0], ' ', L.Count, ' ', s = L.Text, ' ', FileExists(p));",
                  vars),
              QStringList{"ผู้ป่วย 2 True True"});
    ASSERT_EQ(dialogs.count(ScriptedDialogService::OpenFile), 1);
    EXPECT_EQ(dialogs.calls()[0].answer, visits);

    // The pick ends with the run that made it.
    QStringList got = run("WriteLn(FileExists('" + visits + "'));");
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].contains(visits) && got[0].contains("an absolute path outside")) << got[0].toStdString();

    // A link picked is not followed; a file with a second hard link is refused.
    for (const auto& [file, reason] : {std::pair{QString("alias.txt"), QString("a symbolic link")},
                                       std::pair{QString("twin.txt"), QString("more than one hard link")}}) {
        dialogs.answerText(outside + "/" + file);
        got = run("p := fileopendialog('*.*'); L := TStringList.Create; L.LoadFromFile(p); WriteLn(L.Text);", vars);
        ASSERT_EQ(got.size(), 1);
        EXPECT_TRUE(got[0].startsWith("error: ") && got[0].contains(file) && got[0].contains(reason))
            << got[0].toStdString();
    }
    // Cancelled: nothing picked, nothing granted.
    dialogs.answerCancel();
    EXPECT_EQ(run("p := fileopendialog('*.*'); WriteLn('[', p, '] ', FileExists(p));", vars), QStringList{"[] False"});

    // A form picks as it is made and reads when it shows: both within its run.
    const QString unit = QStringLiteral(
        "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
        "    procedure FormCreate(Sender: TObject);\r\n    procedure FormShow(Sender: TObject);\r\n  end;\r\n"
        "var Form1: TForm1; Picked: String;\r\nimplementation\r\n"
        "procedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\n  Picked := fileopendialog('*.txt');\r\nend;\r\n"
        "procedure TForm1.FormShow(Sender: TObject);\r\nvar L: TStringList;\r\nbegin\r\n"
        "  L := TStringList.Create; L.LoadFromFile(Picked); SetGlobalValue('read', L[1]);\r\nend;\r\nend.\r\n");
    const QString dfm = QStringLiteral("object Form1: TForm1\r\n  ClientWidth = 200\r\n  ClientHeight = 100\r\n"
                                       "  OnCreate = FormCreate\r\n  OnShow = FormShow\r\nend\r\n");
    dialogs.answerText(visits);
    {
        ModalCloser closer;
        ScriptHost().RunTemplateScript(unit, dfm);
        EXPECT_EQ(closer.closed, 1);
    }
    EXPECT_EQ(run("WriteLn(GetGlobalValue('read'));"), QStringList{"HN0001"});
    EXPECT_EQ(fileBytes(visits), Cp874::encode(QStringLiteral("ผู้ป่วย\r\nHN0001\r\n")));
    EXPECT_EQ(fileBytes(outside + "/original.txt"), "original");
}

// A table in a subfolder of the script files, named as scripts written on Windows name it,
// opens with its memo file beside it: the memo is read and written whatever separator or
// split between FilePath and TableName the script uses.
TEST_F(ScriptHostDb, ATableNamedByAWindowsPathHasItsMemo)
{
    const QString files = ScriptFilesFolder();
    ASSERT_TRUE(QDir().mkpath(files + "/tbl"));
    const QString table = files + "/tbl/memo.dbf";
    DbfTable::create(table, {DbfField{"HN", 'C', 9}, DbfField{"NOTE", 'M'}});
    {
        DbfTable t;
        t.open(table);
        t.append();
        t.setValue("HN", "000123");
        t.setValue("NOTE", QStringLiteral("แพ้ยาเพนนิซิลลิน"));
        t.post();
    }
    const QList<std::pair<const char*, QString>> names = {
        {"one name, backslash", "dbf1.TableName := 'tbl\\memo.dbf';"},
        {"path and name, backslash", "dbf1.FilePath := 'tbl\\'; dbf1.TableName := 'memo.dbf';"},
        {"path without its separator", "dbf1.FilePath := 'tbl'; dbf1.TableName := 'memo.dbf';"},
        {"slash", "dbf1.TableName := 'tbl/memo.dbf';"},
    };
    int round = 0;
    for (const auto& [what, open] : names) {
        SCOPED_TRACE(what);
        ScriptHost().resetObjects();
        const QString note = QStringLiteral("ครั้งที่ %1").arg(++round);
        EXPECT_EQ(run(open + " dbf1.Open; WriteLn(dbf1.FieldByName('HN').AsString, ' ', "
                             "dbf1.FieldByName('NOTE').AsString); dbf1.Edit; dbf1.FieldByName('NOTE').AsString := '" +
                      note + "'; dbf1.Post; dbf1.Close;"),
                  QStringList{"000123 " + (round == 1 ? QStringLiteral("แพ้ยาเพนนิซิลลิน")
                                                      : QStringLiteral("ครั้งที่ %1").arg(round - 1))});
        DbfTable t;
        t.open(table, true);
        EXPECT_EQ(t.value("NOTE").toString(), note);
    }
    ScriptHost().resetObjects();
}

// An exported sheet lies where the main window's status bar says, under the name the script
// gave when that name is in the folder of script files, and the script reads it back by it.
TEST_F(ScriptHostDb, ExportedSheetIsWhereTheStatusBarSays)
{
    RecordingDesktopOpener opener;
    TMainForm form;
    const QString files = ScriptFilesFolder();
    auto told = [&] {
        const QString message = form.statusBar()->currentMessage();
        const QString prefix = QStringLiteral("บันทึกไฟล์ Excel ไว้ที่ ");
        EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
        return message.mid(prefix.size());
    };
    EXPECT_EQ(run("datarequest('select clinic, name from clinic order by clinic'); ForceDirectories('C:\\Kevra'); "
                  "ForceDirectories('reports'); ExportDatasetToExcel('reports\\clinics.xls'); "
                  "WriteLn(FileExists('reports\\clinics.xls'));"),
              QStringList{"True"});
    const QString where = told();
    EXPECT_EQ(where, files + "/reports/clinics.xls");
    EXPECT_TRUE(fileBytes(where).startsWith("PK"));
    EXPECT_EQ(opener.opened, QStringList{where});

    // A name outside the folder: its base name in the folder, and the status bar says so.
    const QString elsewhere = AppPaths::dataDir() + "/clinics.xlsx";
    EXPECT_EQ(run("datarequest('select clinic from clinic'); ExportDatasetToExcel('" + elsewhere + "');"),
              QStringList{});
    EXPECT_EQ(told(), files + "/clinics.xlsx");
    EXPECT_TRUE(fileBytes(files + "/clinics.xlsx").startsWith("PK"));
    EXPECT_FALSE(QFile::exists(elsewhere));
}

TEST_F(ScriptHostDb, OverrideFileServesOnlyTheUnitItNames)
{
    const QString dir = AppPaths::dataDir() + QLatin1Char('/');
    writeFile(dir + "kevra.pas", markingUnit(QStringLiteral("WardList"), QStringLiteral("override")));
    writeFile(dir + "kevra.dfm", kFormText);
    ModalCloser closer;
    // The script centre's script of that unit is replaced...
    ScriptHost().RunScriptCenterForm(markingUnit(QStringLiteral("WardList"), QStringLiteral("centre")), kFormText);
    EXPECT_EQ(run("WriteLn(GetGlobalValue('ran'));"), QStringList{"override"});
    // ...any other unit is not.
    ScriptHost().RunScriptCenterForm(markingUnit(QStringLiteral("Unit1"), QStringLiteral("centre")), kFormText);
    EXPECT_EQ(run("WriteLn(GetGlobalValue('ran'));"), QStringList{"centre"});
    EXPECT_EQ(closer.closed, 2);
}

// A template whose program script reads its parameter and fills the table the query reads.
TEST_F(ScriptHostDb, TemplatePrintRunsItsScriptBeforeTheQuery)
{
    RegisterReportingModule();
    const QString script =
        QStringLiteral("program ZNB;\r\nprocedure main;\r\nbegin\r\n"
                       "  getsqldata('delete from doraemon where category=\"RPT\"');\r\n"
                       "  getsqldata('insert into doraemon (category, itemname, itemtype) values (\"RPT\", \"' + "
                       "report_value(1) + '\", \"' + IntToStr(getserialnumber('rpt')) + '\")');\r\n"
                       "end;\r\nbegin main; end.\r\n");
    KevraDM->GetMainConnection().execute(
        QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) "
                       "VALUES ('SCRIPTED', '', ?, ?, ?, '')"),
        {QStringLiteral("select itemname, itemtype from doraemon where category=\"RPT\" and itemname=\"X\""),
         QStringLiteral("ชื่อ^75-1^X"), script});
    PrintReportToPrinterWithParam(QStringLiteral("SCRIPTED"), QStringLiteral("วอร์ด 1"), {}, {}, {}, {}, {}, {}, {}, {},
                                  {}, QStringLiteral("QUEUE"));
    ASSERT_TRUE(::ReportDataSet);
    ASSERT_EQ(::ReportDataSet->recordCount(), 1);
    EXPECT_EQ(::ReportDataSet->value(QStringLiteral("itemname")).toString(), QStringLiteral("วอร์ด 1"));
    EXPECT_EQ(::ReportDataSet->value(QStringLiteral("itemtype")).toString(), QStringLiteral("1"));
    ReportScriptRunner = nullptr;
    CommandRegistry::instance().unregisterAll();
}
