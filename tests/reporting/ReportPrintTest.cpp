// The print pipeline on a real server: parameter items, template choice, the ";" statement
// lines, the template cache, the printer retries and a whole print to PDF.
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/Hooks.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/DataError.h"
#include "platform/report/ReportDevice.h"
#include "platform/report/ReportPreview.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"
#include "platform/ui/BalloonGuard.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ItemChoice.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/GetDateRangeInputU.h"
#include "reporting/LayoutDesignerLogic.h"
#include "platform/report/CodeModule.h"
#include "reporting/PrintStatusU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintLogic.h"
#include "reporting/ReportPrintU.h"
#include "reporting/ReportTemplate.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QDate>
#include <QProcess>
#include <QTableWidget>

// ---- parameter items, no server

TEST(ReportParams, ItemsParseAndValuesReplaceTheirPlaces)
{
    // Each case parses its items with ParseReportParamItems and applies its values with
    // ApplyReportParams. The field what names the case in a failure message. sqlparam holds the
    // items as description^start-length^default, joined by ":". values gives one value for each
    // item, in the items' order.
    struct Case {
        const char* what;
        QString sql, sqlparam;
        QStringList values;
        QString expected;
    };
    // The dates at 33 and 50.
    const QString dates = QStringLiteral("select * from t where d between \"2008-01-01\" and \"2008-01-31\"");
    // Two items over the dates in `dates`. 33-10 covers 2008-01-01 and 50-10 covers 2008-01-31;
    // each place starts just after its opening quote.
    const QString twoItems = QStringLiteral("วันที่เริ่ม^33-10^2008-01-01:ถึง^50-10^2008-01-31");
    // Places count in the Cp874 form, one byte per Thai character, and a line break counts as CR
    // LF. "select * from " is 14, the seven Thai characters make 21, CR LF makes 23 and "where
    // hn=" plus its quote makes 33, so the digits start at 33.
    const QString thai = QStringLiteral("select * from ผู้ป่วย\r\nwhere hn=\"0000001\"");  // hn at 33
    // In the out-of-order case the expected text shows a applied at 33 first, then b at its stated
    // 50 in the shortened text. D is 9 characters shorter than its date, so 50 falls on the final
    // "1" of the second date. LONGER-VALUE then replaces from there to the end, and the closing
    // quote goes with it. Inside quotes a value gets a backslash before each quote, backslash, CR
    // and LF; outside quotes CR LF becomes one blank.
    const QList<Case> cases = {
        {"same length",
         dates,
         twoItems,
         {"2009-02-01", "2009-02-28"},
         "select * from t where d between \"2009-02-01\" and \"2009-02-28\""},
        {"longer and shorter values",
         dates,
         twoItems,
         {"2008-1-1", "yesterday and more"},
         "select * from t where d between \"2008-1-1\" and \"yesterday and more\""},
        {"Thai bytes and CR LF counted as two",
         thai,
         QStringLiteral("HN^33-7^0000001"),
         {"1234567"},
         "select * from ผู้ป่วย\r\nwhere hn=\"1234567\""},
        {"LF alone counts as CR LF too",
         QStringLiteral("select *\nfrom t where x=\"ab\""),
         QStringLiteral("X^26-2^ab"),
         {"cd"},
         "select *\r\nfrom t where x=\"cd\""},
        {"items out of order shift the later place",
         dates,
         QStringLiteral("b^50-10^x:a^33-10^y"),
         {"LONGER-VALUE", "D"},
         "select * from t where d between \"D\" and \"2008-01-3LONGER-VALUE"},
        {"quote and semicolon stay data",
         QStringLiteral("select * from t where n=\"x\";\r\nselect 1"),
         QStringLiteral("N^25-1^x"),
         {"a\";drop table t;"},
         "select * from t where n=\"a\\\";drop table t;\";\r\nselect 1"},
        {"backslash and line break escaped",
         QStringLiteral("select \"x\""),
         QStringLiteral("N^8-1^x"),
         {"a\\b\r\nc;"},
         "select \"a\\\\b\\r\\nc;\""},
        {"no items leave the text unchanged", dates, QString(), {"zz"}, dates},
        {"a mark over a quoted value takes the value with its quotes as it stands",
         QStringLiteral("select hn from patient where hn=\"0000001\""),
         QStringLiteral("HN^32-9^\"0000001\""),
         {"\"0000002\""},
         "select hn from patient where hn=\"0000002\""},
        {"a mark over a list for in (...)",
         QStringLiteral("select hn from patient where hn in (\"0000001\",\"0000002\") order by hn"),
         QStringLiteral("L^36-19^list"),
         {"\"0000003\",'0000004'"},
         "select hn from patient where hn in (\"0000003\",'0000004') order by hn"},
        {"outside quotes a line break becomes a blank",
         QStringLiteral("select * from t where n in (1)"),
         QStringLiteral("N^28-1^1"),
         {"1,\r\n2"},
         "select * from t where n in (1, 2)"},
        {"a quote inside a comment or a doubled quote does not open or close a literal",
         QStringLiteral("select 'it''s' as a, /* ' */ \"x\" as b"),
         QStringLiteral("B^30-1^x"),
         {"a\"b"},
         "select 'it''s' as a, /* ' */ \"a\\\"b\" as b"},
    };
    // Parsing and applying both run per case, so c.what labels whichever step fails.
    for (const Case& c : cases) {
        const auto items = ParseReportParamItems(c.sqlparam);
        EXPECT_EQ(ApplyReportParams(c.sql, items, c.values), c.expected) << c.what;
    }

    // Parsed fields: the description before the first "^", start and length from "start-length",
    // the default after the second "^", and text, the item rewritten with ":" in place of each
    // "^".
    const auto items = ParseReportParamItems(twoItems);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].description, QStringLiteral("วันที่เริ่ม"));
    EXPECT_EQ(items[0].start, 33);
    EXPECT_EQ(items[0].length, 10);
    EXPECT_EQ(items[1].defaultValue, QStringLiteral("2008-01-31"));
    EXPECT_EQ(items[1].text, QStringLiteral("ถึง:50-10:2008-01-31"));
    // A ":" in a default splits the item: the part after it is an item without a position.
    EXPECT_THROW(ParseReportParamItems(QStringLiteral("T^0-1^10:30")), DataError);
    // A start that is not a number also throws DataError.
    EXPECT_THROW(ParseReportParamItems(QStringLiteral("T^x-1^a")), DataError);
    // The lenient parse does not throw; it returns both pieces of "T^0-1^10:30". The first is
    // marked valid; the second has no position, is marked not valid and keeps the leftover "30" as
    // its text.
    const auto lenient = ParseReportParamItemsLenient(QStringLiteral("T^0-1^10:30"));
    ASSERT_EQ(lenient.size(), 2);
    EXPECT_TRUE(lenient[0].valid);
    EXPECT_FALSE(lenient[1].valid);
    EXPECT_EQ(lenient[1].text, QStringLiteral("30"));

    // A value typed in the dialog: inside quotes it stays data; outside quotes it gets a
    // backslash before each quote and backslash, while the template's own value stands.
    const QString both = QStringLiteral("select * from t where a=\"x\" and b in (1)");
    // Places in `both`: a=" puts the x at 25, and "b in (" ends at 37, so the 1 is at 38; each
    // item covers one character.
    const auto two = ParseReportParamItems(QStringLiteral("A^25-1^x:B^38-1^1"));
    // The last argument holds one flag per value, in order. With true the B value, outside quotes,
    // gets a backslash before each single quote; with false it goes in as written. The A value
    // inside quotes is escaped both times.
    EXPECT_EQ(ApplyReportParams(both, two, {"o'k", "2,'3'"}, {true, true}),
              "select * from t where a=\"o\\'k\" and b in (2,\\'3\\')");
    EXPECT_EQ(ApplyReportParams(both, two, {"o'k", "2,'3'"}, {false, false}),
              "select * from t where a=\"o\\'k\" and b in (2,'3')");
}

TEST(ReportParams, StatementLinesRunBeforeTheQueryAndKeepTheirPlace)
{
    // A line ending in ";" (trailing blanks allowed) becomes a statement, with the ";" and the
    // blanks around the text dropped. The last line, without ";", is the query.
    const ReportSqlParts parts = SplitReportSql(
        QStringLiteral("create temporary table tt select hn from patient;\r\n  insert into tt values (\"9\") ;  \n"
                       "select * from tt"));
    EXPECT_EQ(parts.statements, (QStringList{QStringLiteral("create temporary table tt select hn from patient"),
                                             QStringLiteral("insert into tt values (\"9\")")}));
    // Where each statement line stood, the query keeps a line of blanks ended by CR LF, so each of
    // the query's own lines stays where it was. The LF-only break after the second statement comes
    // back as CR LF.
    EXPECT_EQ(parts.query, QStringLiteral("   \r\n   \r\nselect * from tt"));

    // A value that ends a line with ";" does not make it a statement.
    const QString stored = QStringLiteral("select * from t limit 1\r\n");
    // The value "2;" lands on the 1 after "limit " at 22, so the applied line now ends in ";".
    const QString sql = ApplyReportParams(stored, ParseReportParamItems(QStringLiteral("N^22-1^1")), {"2;"});
    // Given the stored text as well, the split judges statement lines by that text, so a ";" that
    // came only from a value leaves its line in the query.
    const ReportSqlParts withValue = SplitReportSql(sql, stored);
    EXPECT_TRUE(withValue.statements.isEmpty());
    EXPECT_EQ(withValue.query, QStringLiteral("select * from t limit 2;\r\n"));
}

// ---- against the server

namespace {

// Builds a single-quoted SQL literal for the test's own statements: backslashes are doubled and
// each single quote doubled, so it's becomes 'it''s'.
QString lit(const QString& s)
{
    QString r = s;
    r.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    r.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("'") + r + QStringLiteral("'");
}

// A card: a title label and the patient's hn and first name.
QString cardTemplate(const QString& title)
{
    // The title is put between single quotes in the text form without doubling, so a title must
    // hold no single quote. The detail band prints one row's title, hn and fname side by side,
    // which a preview records as three texts per record.
    return QStringLiteral(R"(object ppReport1: TppReport
  DataPipeline = ppDBPipeline
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.mmPaperHeight = 296863
  PrinterSetup.mmPaperWidth = 210079
  Units = utMillimeters
  DataPipelineName = 'ppDBPipeline'
  object ppDetailBand1: TppDetailBand
    mmHeight = 12000
    object ppLabel1: TppLabel
      UserName = 'Title'
      Caption = '%1'
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 0
      mmTop = 0
      mmWidth = 60000
    end
    object ppDBText1: TppDBText
      UserName = 'HN'
      DataField = 'hn'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 62000
      mmTop = 0
      mmWidth = 30000
    end
    object ppDBText2: TppDBText
      UserName = 'FName'
      DataField = 'fname'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 95000
      mmTop = 0
      mmWidth = 60000
    end
  end
end
)")
        .arg(title);
}

// A report device whose job never starts. Each startJob adds one to the caller's counter and
// leaves "printer offline" as the device's error. A print through it therefore fails every
// attempt, and the counter tells how many attempts were made.
class FailingDevice : public report::ReportDevice {
public:
    explicit FailingDevice(int* calls) : m_calls(calls) {}
    bool startJob(const report::PrinterSetup&) override
    {
        ++*m_calls;
        m_error = QStringLiteral("printer offline");
        return false;
    }
    // Pages and the job's end fail as well.
    bool drawPage(const report::ReportPage&) override { return false; }
    bool endJob() override { return false; }

private:
    // Belongs to the caller and must outlive every device that points to it.
    int* m_calls;
};

// Each test gets its own database built from reporting.sql and a data module on it, installed as
// the global KevraDM. Previews are collected as text and every SQL statement is traced.
class ReportPrintDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("rpt"), QStringList{QStringLiteral("reporting.sql")});
        // The print functions work through the global KevraDM, so the test's module goes there and
        // the earlier pointer is kept for TearDown.
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        previous = KevraDM;
        KevraDM = dm.get();
        // An empty LastReportName empties the one-entry template cache, so a template fetched in
        // one test cannot serve the next.
        LastReportName.clear();
        // In place of a preview window, the hook draws each page onto a recording device. It
        // appends the page's texts, in drawing order, to previewed, which the tests compare
        // against.
        TRBuilderDM::PreviewHook = [this](report::Report&, const QList<report::ReportPage>& pages) {
            report::RecordingDevice rec;
            for (const auto& p : pages) rec.drawPage(p);
            previewed << rec.texts();
        };
        // Every statement sent on a connection is appended to trace; fetches() and the
        // hospital-name test count on it.
        monitor = Connection::addMonitor([this](const TraceEvent& e) { trace << e.sql; });
    }
    // Undoes SetUp in reverse order. The hooks and the cached state are cleared, and the global is
    // restored before dm is destroyed, so KevraDM never points at a freed module.
    void TearDown() override
    {
        Connection::removeMonitor(monitor);
        TRBuilderDM::PreviewHook = nullptr;
        TRBuilderDM::DeviceFactory = nullptr;
        LastReportName.clear();
        // The data set of the last print is global and would otherwise carry into the next test.
        ReportDataSet.reset();
        KevraDM = previous;
        dm.reset();
    }
    void addTemplate(const QString& name, const QString& sql, const QString& sqlparam = {},
                     const QString& title = QStringLiteral("CARD"), const QString& script = {})
    {
        addTemplateText(name, cardTemplate(title), sql, sqlparam, script);
    }
    void addTemplateText(const QString& name, const QString& layout, const QString& sql, const QString& sqlparam = {},
                         const QString& script = {})
    {
        // The layout is stored as Cp874 bytes through a hex literal, and the other columns go
        // through lit. Every row gets the same last_update, so only an explicit UPDATE of that
        // column changes what the cache compares.
        db->exec(QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm, "
                                "last_update) VALUES (%1, X'%2', %3, %4, %5, '', '2024-01-01 10:00:00')")
                     .arg(lit(name), QString::fromLatin1(Cp874::encode(layout).toHex()), lit(sql), lit(sqlparam),
                          lit(script)));
    }
    // Counts traced statements containing "select * from reporttemplate" (a case-sensitive
    // substring match), which is one for each fetch of a template row.
    int fetches() const { return int(trace.filter(QStringLiteral("select * from reporttemplate")).size()); }

    // Declared first, so it is destroyed after db and dm.
    DataFolderScope dataFolder;
    // Answers dialogs from queued answers (answerYes, answerNo) and records each call, so texts
    // can be read back by dialog kind.
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
    // previewed receives the texts from PreviewHook; trace receives the SQL from the monitor.
    QStringList previewed, trace;
    // The handle addMonitor returned; TearDown hands it to removeMonitor.
    int monitor = 0;
};

// "select hn, fname from patient where hn=" is 39 characters and its quote sits at 39, so
// byHnParam's 40-7 covers exactly the seven digits, with 0000001 as the default.
const QString byHn = QStringLiteral("select hn, fname from patient where hn=\"0000001\"");
const QString byHnParam = QStringLiteral("HN^40-7^0000001");

}  // namespace

TEST_F(ReportPrintDb, PreviewShowsTheCallersValueAndTheComputersVariant)
{
    // The value passed to the print replaces the hn at 40, so the card shows patient 0000002.
    addTemplate("card", byHn, byHnParam, "PLAIN");
    PrintReportWithParam("card", "0000002");
    EXPECT_EQ(previewed, (QStringList{"PLAIN", "0000002", QStringLiteral("สมหญิง")}));
    // ReportValue(n) gives the nth value the print used; the second slot was not passed and is
    // empty.
    EXPECT_EQ(ReportValue(1), "0000002");
    EXPECT_EQ(ReportValue(2), "");

    // A template named "card--" plus this computer's name is chosen over plain "card"; the one for
    // another computer is ignored.
    addTemplate("card--" + GetComputerName(), byHn, byHnParam, "VARIANT");
    addTemplate("card--OTHERPC", byHn, byHnParam, "OTHER");
    previewed.clear();
    PrintReportWithParam("card", "0000001");
    EXPECT_EQ(previewed, (QStringList{"VARIANT", "0000001", QStringLiteral("สมชาย")}));
    // Choosing the variant asks the user nothing.
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// The card with a variable and a code module: one program of declarations, one of handlers.
QString cardWithCode(const QString& handlers)
{
    // Gives the detail band the user name Detail, the name that DetailBeforePrint and
    // DetailBeforeGenerate are matched against.
    QString layout = cardTemplate(QStringLiteral("TITLE"));
    layout.replace(QStringLiteral("  object ppDetailBand1: TppDetailBand\n"),
                   QStringLiteral("  object ppDetailBand1: TppDetailBand\n    UserName = 'Detail'\n"));
    // Drops the detail band's closing "  end" and the report's final "end", so the variable goes
    // inside the band and the code module after it.
    layout.chop(QStringLiteral("  end\nend\n").size());
    QString code;
    // Each line becomes a single-quoted string with its quotes doubled, and the lines are joined
    // by #13#10, the text form's CR LF between string pieces. For example, a\nb becomes
    // 'a'#13#10'b'.
    for (const QString& line : handlers.split('\n')) {
        QString quoted = line;
        quoted.replace("'", "''");
        code += (code.isEmpty() ? QString() : QStringLiteral("#13#10")) + "'" + quoted + "'";
    }
    // The first program declares Seen, which all the handlers share. The second holds the
    // handlers, which are found by a user name plus an event name.
    return layout + QStringLiteral(R"(    object ppVariable1: TppVariable
      UserName = 'Greeting'
      DataType = dtString
      mmHeight = 5000
      mmLeft = 0
      mmTop = 6000
      mmWidth = 90000
    end
  end
  object raCodeModule1: TraCodeModule
    object raProgramInfo1: TraProgramInfo
      SourceCode = 'var Seen: Integer;'
    end
    object raProgramInfo2: TraProgramInfo
      SourceCode = %1
    end
  end
end
)")
                        .arg(code);
}

TEST_F(ReportPrintDb, TemplateCodeRunsItsHandlersWithTheReportFunctions)
{
    // DetailBeforePrint runs before each detail row, GreetingOnCalc computes the variable
    // Greeting, and FNameOnGetText changes the text whose user name is FName.
    addTemplateText("coded",
                    cardWithCode("procedure DetailBeforePrint;\n"
                                 "begin\n"
                                 "  Seen := Seen + 1;\n"
                                 "  Title.Caption := HospitalName + ' #' + IntToStr(Seen) + ' ' + DBPipeline['hn'];\n"
                                 "end;\n"
                                 "procedure GreetingOnCalc(var Value: Variant);\n"
                                 "begin\n"
                                 "  Value := ThaiDay('') + ' ' + DBPipeline.FieldValues['fname'];\n"
                                 "end;\n"
                                 "procedure FNameOnGetText(var Text: String);\n"
                                 "begin\n"
                                 "  Text := '<' + Text + '>';\n"
                                 "end;"),
                    "select hn, fname from patient where hn in (\"0000001\", \"0000002\") order by hn");
    PrintReportWithParam("coded");
    // For each record: the title set by the band's handler, the hn, the FName text as OnGetText
    // changed it, and the variable. Seen reads 1 and then 2, because it keeps its value from one
    // row to the next.
    EXPECT_EQ(previewed, (QStringList{QStringLiteral("โรงพยาบาลทดสอบ #1 0000001"), "0000001", QStringLiteral("<สมชาย>"),
                                      QStringLiteral("วัน สมชาย"), QStringLiteral("โรงพยาบาลทดสอบ #2 0000002"),
                                      "0000002", QStringLiteral("<สมหญิง>"), QStringLiteral("วัน สมหญิง")}));
}

// A card printed from code in a loop: the hospital's name its code prints comes with the
// template's row, in that round trip; a name changed on the server is printed at the next
// card; without opdconfig the card still prints, its code reading the name itself.
TEST_F(ReportPrintDb, TemplateCodeGetsTheHospitalNameWithTheTemplatesRow)
{
    addTemplateText("coded",
                    cardWithCode("procedure DetailBeforePrint;\n"
                                 "begin\n"
                                 "  Title.Caption := HospitalName + ' ' + DBPipeline['hn'];\n"
                                 "end;"),
                    "select hn, fname from patient where hn=\"0000001\"");
    // Returns the statements traced since the last call and clears the trace for the next count.
    auto statements = [&] {
        QStringList s = trace;
        trace.clear();
        return s;
    };
    PrintReportWithParam("coded");
    ASSERT_FALSE(previewed.isEmpty());
    EXPECT_EQ(previewed.first(), QStringLiteral("โรงพยาบาลทดสอบ 0000001"));
    // The first print's statements are dropped, so only the second print is counted.
    statements();
    previewed.clear();
    PrintReportWithParam("coded");
    const QStringList second = statements();
    // The second print sends two statements, and exactly one of them reads opdconfig while also
    // naming reporttemplate.
    EXPECT_EQ(second.size(), 2) << second.join(u'\n').toStdString();
    EXPECT_TRUE(second.filter(QStringLiteral("from opdconfig")).size() == 1 &&
                second.filter(QStringLiteral("from opdconfig")).first().contains(QStringLiteral("reporttemplate")))
        << second.join(u'\n').toStdString();
    EXPECT_EQ(previewed.value(0), QStringLiteral("โรงพยาบาลทดสอบ 0000001"));

    // The next print shows the new name, so the name is read again at each print and not kept with
    // the cached template.
    db->exec(QStringLiteral("UPDATE opdconfig SET hospitalname='โรงพยาบาลใหม่'"));
    previewed.clear();
    PrintReportWithParam("coded");
    EXPECT_EQ(previewed.value(0), QStringLiteral("โรงพยาบาลใหม่ 0000001"));
    // Outside a print the report function reads the name itself.
    EXPECT_FALSE(PrintHospitalName.has_value());

    // With the table gone the print still runs; HospitalName gives an empty string, leaving the
    // blank and the hn.
    db->exec(QStringLiteral("DROP TABLE opdconfig"));
    previewed.clear();
    PrintReportWithParam("coded");
    EXPECT_EQ(previewed.value(0), QStringLiteral(" 0000001"));
}

namespace {

// The card's code module with programs stored as the reporting component saves them: in the
// module's binary program list, or as program infos. The routines are not named after their
// objects: they run because each program names its object and event.
QByteArray binText(const QByteArray& s)
{
    // n holds the length as four bytes, low byte first.
    QByteArray n(4, 0);
    for (int i = 0; i < 4; ++i) n[i] = char(quint8(s.size() >> (8 * i)));
    // A value of up to 255 bytes gets the first marker byte and a one-byte length; a longer value
    // gets the other marker and the four-byte length. The bytes of the value follow either way.
    return s.size() <= 255 ? QByteArray("\x06") + char(s.size()) + s : QByteArray("\x0C") + n + s;
}
// A property: the name's length in one byte, the name, then the value as binText writes it.
QByteArray binProp(const QByteArray& name, const QByteArray& value) { return char(name.size()) + name + binText(value); }

// Each entry lists object, event and source; an empty object marks the declarations program. FName
// is the user name of the fname text, while the other two objects go by component name, and no
// routine is named after its object or event.
const QList<QStringList> storedPrograms = {
    {"", "", "var Seen: Integer;"},
    {"ppDetailBand1", "BeforePrint",
     "procedure CountRows;\r\nbegin\r\n  Seen := Seen + 1;\r\n"
     "  Title.Caption := HospitalName + ' #' + IntToStr(Seen) + ' ' + DBPipeline['hn'];\r\nend;"},
    {"ppVariable1", "OnCalc",
     "procedure Greet(var Value: Variant);\r\nbegin\r\n  Value := ThaiDay('') + ' ' + "
     "DBPipeline.FieldValues['fname'];\r\nend;"},
    {"FName", "OnGetText", "procedure Angle(var Text: String);\r\nbegin\r\n  Text := '<' + Text + '>';\r\nend;"}};

QString cardWithStoredCode(bool programStream)
{
    // The Unused handler only serves to get the layout with the variable; its code module is cut
    // off and rebuilt below.
    QString layout = cardWithCode(QStringLiteral("procedure Unused;\nbegin\nend;"));
    const qsizetype module = layout.indexOf(QStringLiteral("  object raCodeModule1"));
    layout.truncate(module);
    QString code = QStringLiteral("  object raCodeModule1: TraCodeModule\n");
    // In stream form each program is an entry led by 0x01. The entry names its class and gives
    // Source, plus ComponentName and EventName for handlers, and a zero byte ends it. One more
    // zero ends the list, which is written as upper-case hex inside braces.
    if (programStream) {
        QByteArray list;
        for (const QStringList& p : storedPrograms) {
            const QByteArray source = Cp874::encode(p[2]);
            list += QByteArray("\x01") + binText(p[0].isEmpty() ? "TraVarProgramInfo" : "TraEventHandler") +
                    binProp("Source", source);
            if (!p[0].isEmpty())
                list += binProp("ComponentName", p[0].toLatin1()) + binProp("EventName", p[1].toLatin1());
            list += '\0';
        }
        list += '\0';
        code += QStringLiteral("    ProgramStream = {\n      ") + QString::fromLatin1(list.toHex().toUpper()) +
                QStringLiteral("}\n");
    } else {
        // In info form each program is its own object, numbered from 1. lit quotes the source, and
        // each CR LF becomes '#13#10', which closes the string, adds the line break and reopens
        // the string.
        for (qsizetype i = 0; i < storedPrograms.size(); ++i) {
            const QStringList& p = storedPrograms[i];
            code += QStringLiteral("    object raProgramInfo%1: TraProgramInfo\n      raProgram.Source = %2\n")
                        .arg(i + 1)
                        .arg(lit(p[2]).replace(QStringLiteral("\r\n"), QStringLiteral("'#13#10'")));
            if (!p[0].isEmpty())
                code += QStringLiteral("      raProgram.ComponentName = '%1'\n      raProgram.EventName = '%2'\n").arg(p[0], p[1]);
            code += QStringLiteral("    end\n");
        }
    }
    return layout + code + QStringLiteral("  end\nend\n");
}

}  // namespace

TEST_F(ReportPrintDb, TemplateCodeRunsFromEachStoredForm)
{
    // Same template and same expected texts as the handlers-by-name test, once per stored form.
    // Each form gets its own name, so both rows can exist at once.
    for (bool programStream : {true, false}) {
        SCOPED_TRACE(programStream ? "program stream" : "program infos");
        const QString name = programStream ? "stream" : "infos";
        addTemplateText(name, cardWithStoredCode(programStream),
                        "select hn, fname from patient where hn in (\"0000001\", \"0000002\") order by hn");
        previewed.clear();
        PrintReportWithParam(name);
        EXPECT_EQ(previewed,
                  (QStringList{QStringLiteral("โรงพยาบาลทดสอบ #1 0000001"), "0000001", QStringLiteral("<สมชาย>"),
                               QStringLiteral("วัน สมชาย"), QStringLiteral("โรงพยาบาลทดสอบ #2 0000002"), "0000002",
                               QStringLiteral("<สมหญิง>"), QStringLiteral("วัน สมหญิง")}));
    }
}

// One program edited in the designer's code tab: only its text changes, in its own stored
// form; the other programs keep their object, event and bytes, and all of them still run.
TEST_F(ReportPrintDb, EditingOneProgramInTheCodeTabKeepsEveryProgramRunning)
{
    const QString angle = QStringLiteral("Text := '<' + Text + '>';");
    const QString square = QStringLiteral("Text := '[' + Text + ']';");
    for (bool programStream : {true, false}) {
        SCOPED_TRACE(programStream ? "program stream" : "program infos");
        const QString name = programStream ? "stream" : "infos";
        // A designer data module holds the report being edited.
        TRBuilderDM designer;
        ASSERT_TRUE(designer.ppReport.loadFromBytes(Cp874::encode(cardWithStoredCode(programStream))));
        {
            // keep() writes the code tab's text back into the report; the logic goes out of scope
            // before the report is saved.
            TLayoutDesignerLogic logic(designer);
            // source() shows every program's text in one editor; only the FName program contains
            // the angle line.
            QString source = logic.code().source();
            ASSERT_TRUE(source.contains(angle)) << source.toStdString();
            logic.code().setSource(source.replace(angle, square));
            logic.keep();
        }
        const QByteArray saved = designer.ppReport.saveToBytes();
        report::Report back;
        ASSERT_TRUE(back.loadFromBytes(saved));
        // Read back from the saved bytes, the report has the same number of programs. Each is in
        // the form it came in, with its own object and event, and only the FName source has
        // changed.
        const report::CodeModule code(back.fileRoot());
        ASSERT_EQ(code.programs().size(), storedPrograms.size());
        for (qsizetype i = 0; i < storedPrograms.size(); ++i) {
            const report::CodeProgram& p = code.programs()[i];
            EXPECT_EQ(p.form, programStream ? report::CodeProgram::Form::ProgramStream
                                            : report::CodeProgram::Form::ProgramInfo);
            EXPECT_EQ(p.objectName, storedPrograms[i][0]);
            EXPECT_EQ(p.eventName, storedPrograms[i][1]);
            EXPECT_EQ(p.source, QString(storedPrograms[i][2]).replace(angle, square));
        }
        // saved already holds the report's bytes, so they go into the hex literal as they are,
        // without Cp874::encode.
        db->exec(QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm, "
                                "last_update) VALUES ('%1', X'%2', %3, '', '', '', '2024-01-01 10:00:00')")
                     .arg(name, QString::fromLatin1(saved.toHex()),
                          lit("select hn, fname from patient where hn in (\"0000001\", \"0000002\") order by hn")));
        previewed.clear();
        // Printed from the database, the edited handler puts square brackets around the first name
        // and the other handlers act as before.
        PrintReportWithParam(name);
        EXPECT_EQ(previewed,
                  (QStringList{QStringLiteral("โรงพยาบาลทดสอบ #1 0000001"), "0000001", QStringLiteral("[สมชาย]"),
                               QStringLiteral("วัน สมชาย"), QStringLiteral("โรงพยาบาลทดสอบ #2 0000002"), "0000002",
                               QStringLiteral("[สมหญิง]"), QStringLiteral("วัน สมหญิง")}));
    }
}

// A handler the code tab adds becomes a program of its own beside the stored ones.
TEST_F(ReportPrintDb, AHandlerAddedInTheCodeTabIsAProgramOfItsOwn)
{
    TRBuilderDM designer;
    // Starts from the stream form; stream keeps the ProgramStream bytes as stored, for comparison
    // after the edit.
    ASSERT_TRUE(designer.ppReport.loadFromBytes(Cp874::encode(cardWithStoredCode(true))));
    const QByteArray stream =
        designer.ppReport.fileRoot().findDescendant(u"raCodeModule1")->find(u"ProgramStream")->bytes();
    {
        TLayoutDesignerLogic logic(designer);
        // openHandler adds an empty handler for the band's BeforeGenerate. It returns the offset
        // in source() where the body's text goes, which is above 0 once a handler is open.
        const int at = logic.code().openHandler("ppDetailBand1", "BeforeGenerate");
        ASSERT_GT(at, 0);
        QString source = logic.code().source();
        logic.code().setSource(source.insert(at, "Seen := Seen + 100;"));
        logic.keep();
    }
    report::Report back;
    ASSERT_TRUE(back.loadFromBytes(designer.ppReport.saveToBytes()));
    const StreamObject* module = back.fileRoot().findDescendant(u"raCodeModule1");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->find(u"ProgramStream")->bytes(), stream);  // the stored programs byte for byte
    // The added handler is the module's only child object, a SourceCode program named from the
    // band's user name Detail and the event.
    ASSERT_EQ(module->children.size(), 1u);
    EXPECT_EQ(module->children[0].stringProp(u"SourceCode"),
              "procedure DetailBeforeGenerate;\r\nbegin\r\n  Seen := Seen + 100;\r\nend;\r\n");
    EXPECT_EQ(report::CodeModule(back.fileRoot()).programs().size(), storedPrograms.size() + 1);
}

namespace {

// A visit list as templates with code are made: the report's BeforePrint sets the title, its
// OnStartPage numbers the page, the page header (stored under another user name) adds to
// that under its class's name, the footer hides itself in its BeforeGenerate, a header
// variable sums the amounts in its OnCalc, a detail variable shows the stay under "hh:nn", and
// a label's OnGetText stops at StrToFloat('').
struct VisitProgram {
    // object and event name what a program is bound to. handler and bound are the routine's names
    // in the SourceCode form and in the bound forms; params is appended to that name, and body
    // holds the statements.
    QString object, event, handler, bound, params, body;
};

// The first entry is the declarations program, with no object. In code the page header band is
// "Header", while its stored user name is PageHead, which the label picks up through
// Header.UserName. The Note handler sets its text and then raises at StrToFloat('').
const QList<VisitProgram> visitPrograms = {
    {"", "", "", "", "", "var Pages: Integer;"},
    {"Report", "BeforePrint", "ReportBeforePrint", "SetTitle", "", "Title.Caption := 'VISIT TIMES';"},
    {"Report", "OnStartPage", "ReportOnStartPage", "NumberPage", "",
     "Pages := Pages + 1;\r\n  PageLabel.Caption := 'PAGE ' + IntToStr(Report.PageNo) + '.' + IntToStr(Pages);"},
    {"Header", "BeforePrint", "HeaderBeforePrint", "MarkHeader", "",
     "PageLabel.Caption := PageLabel.Caption + '/' + Header.UserName;"},
    {"Footer", "BeforeGenerate", "FooterBeforeGenerate", "HideFooter", "", "Footer.Visible := False;"},
    {"ppVariable1", "OnCalc", "TotalOnCalc", "AddAmount", "(var Value: Variant)",
     "Value := Value + StrToFloat(DBPipeline['amount']);"},
    {"Stay", "OnCalc", "StayOnCalc", "TimeStayed", "(var Value: Variant)",
     "Value := StrToTime(DBPipeline['saida']) - StrToTime(DBPipeline['entrada']);"},
    {"Note", "OnGetText", "NoteOnGetText", "Convert", "(var Text: String)",
     "Text := 'NOTE';\r\n  Text := FloatToStr(StrToFloat(''));"},
};

// Text form: a string value, CR LF as #13#10.
QString textValue(const QString& s) { return lit(s).replace(QStringLiteral("\r\n"), QStringLiteral("'#13#10'")); }

// The three ways a code module holds its programs: SourceCode strings, program infos that carry
// object and event, and a binary program stream.
enum class CodeForm { SourceCode, ProgramInfo, ProgramStream };

QString visitCodeModule(CodeForm form)
{
    // Bound programs need not be named after their handlers: they run for their object and
    // event. SourceCode programs are found by handler name.
    auto source = [&](const VisitProgram& p) {
        // The declarations entry goes in as bare text.
        if (p.object.isEmpty()) return p.body;
        // Produces, for example, "procedure StayOnCalc(var Value: Variant);" in SourceCode form
        // and "procedure TimeStayed(var Value: Variant);" in the others. The body sits on its own
        // indented line between begin and end.
        return QStringLiteral("procedure %1%2;\r\nbegin\r\n  %3\r\nend;")
            .arg(form == CodeForm::SourceCode ? p.handler : p.bound, p.params, p.body);
    };
    QString out = QStringLiteral("  object raCodeModule1: TraCodeModule\n");
    // Same stream layout as cardWithStoredCode: one entry per program, then a closing zero byte.
    if (form == CodeForm::ProgramStream) {
        QByteArray list;
        for (const VisitProgram& p : visitPrograms) {
            list += QByteArray("\x01") + binText(p.object.isEmpty() ? "TraVarProgramInfo" : "TraEventHandler") +
                    binProp("Source", Cp874::encode(source(p)));
            if (!p.object.isEmpty())
                list += binProp("ComponentName", p.object.toLatin1()) + binProp("EventName", p.event.toLatin1());
            list += '\0';
        }
        list += '\0';
        out += QStringLiteral("    ProgramStream = {\n      ") + QString::fromLatin1(list.toHex().toUpper()) +
               QStringLiteral("}\n");
    } else {
        for (qsizetype i = 0; i < visitPrograms.size(); ++i) {
            const VisitProgram& p = visitPrograms[i];
            out += QStringLiteral("    object raProgramInfo%1: TraProgramInfo\n").arg(i + 1);
            // SourceCode form stores only the text; program info form adds object and event for
            // bound programs.
            if (form == CodeForm::SourceCode) {
                out += QStringLiteral("      SourceCode = %1\n").arg(textValue(source(p)));
            } else {
                out += QStringLiteral("      raProgram.Source = %1\n").arg(textValue(source(p)));
                if (!p.object.isEmpty())
                    out += QStringLiteral("      raProgram.ComponentName = '%1'\n      raProgram.EventName = '%2'\n").arg(p.object, p.event);
            }
            out += QStringLiteral("    end\n");
        }
    }
    // Closes the code module object; visitTemplate closes the report.
    return out + QStringLiteral("  end\n");
}

// One text-form label. .arg(name, userName, caption) fills %1 to %3, and the next two .arg calls
// fill %4 and %5 with left and top. A caption must hold no single quote.
QString visitLabel(const QString& name, const QString& userName, const QString& caption, int left, int top)
{
    return QStringLiteral("    object %1: TppLabel\n      UserName = '%2'\n      Caption = '%3'\n"
                          "      Font.Name = 'Tahoma'\n      Font.Size = 10\n      mmHeight = 5000\n"
                          "      mmLeft = %4\n      mmTop = %5\n      mmWidth = 60000\n    end\n")
        .arg(name, userName, caption)
        .arg(left)
        .arg(top);
}

// A variable, built the same way: DataType and DisplayFormat fill %3 and %4, and left and top fill
// %5 and %6.
QString visitVariable(const QString& name, const QString& userName, const QString& type, const QString& format,
                      int left, int top)
{
    return QStringLiteral("    object %1: TppVariable\n      UserName = '%2'\n      DataType = %3\n"
                          "      DisplayFormat = '%4'\n      Font.Name = 'Tahoma'\n      Font.Size = 10\n"
                          "      mmHeight = 5000\n      mmLeft = %5\n      mmTop = %6\n      mmWidth = 40000\n    end\n")
        .arg(name, userName, type, format)
        .arg(left)
        .arg(top);
}

// The header holds Title, PageLabel and the Total sum; the detail holds HN, Stay and Note; the
// footer holds FooterLabel. The captions TITLE and FOOTER are what the handlers must replace or
// hide.
QString visitTemplate(CodeForm form)
{
    // The detail band is taller than half a page: one visit a page.
    return QStringLiteral("object ppReport1: TppReport\n  DataPipeline = ppDBPipeline\n"
                          "  PrinterSetup.PaperName = 'A4'\n  PrinterSetup.mmPaperHeight = 296863\n"
                          "  PrinterSetup.mmPaperWidth = 210079\n  Units = utMillimeters\n"
                          "  DataPipelineName = 'ppDBPipeline'\n"
                          "  object ppHeaderBand1: TppHeaderBand\n    UserName = 'PageHead'\n    mmHeight = 20000\n") +
           visitLabel("ppLabel1", "Title", "TITLE", 0, 0) + visitLabel("ppLabel2", "PageLabel", "", 100000, 0) +
           visitVariable("ppVariable1", "Total", "dtDouble", "#,0.00", 0, 8000) +
           QStringLiteral("  end\n  object ppDetailBand1: TppDetailBand\n    mmHeight = 150000\n"
                          "    object ppDBText1: TppDBText\n      UserName = 'HN'\n      DataField = 'hn'\n"
                          "      DataPipeline = ppDBPipeline\n      Font.Name = 'Tahoma'\n      Font.Size = 10\n"
                          "      mmHeight = 5000\n      mmLeft = 0\n      mmTop = 0\n      mmWidth = 30000\n    end\n") +
           visitVariable("ppVariable2", "Stay", "dtDateTime", "hh:nn", 40000, 0) +
           visitLabel("ppLabel3", "Note", "", 90000, 0) +
           QStringLiteral("  end\n  object ppFooterBand1: TppFooterBand\n    mmHeight = 10000\n") +
           visitLabel("ppLabel4", "FooterLabel", "FOOTER", 0, 0) + QStringLiteral("  end\n") + visitCodeModule(form) +
           QStringLiteral("end\n");
}

// Returns the PDF's text, one string per page. pdftotext -layout writes to standard output with a
// form feed after each page, so the piece after the last form feed is empty and dropped. A run
// that does not finish within 60 s gives an empty list.
QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace

TEST_F(ReportPrintDb, TemplateCodeChangesThePrintedPageInEachStoredForm)
{
    // Two rows. 0000001 stays from 08:00 to 09:30 with amount 100, and 0000002 from 13:00 to 13:45
    // with 250.5.
    const QString sql =
        "select hn, '08:00' as entrada, '09:30' as saida, 100 as amount from patient where hn=\"0000001\" "
        "union all select hn, '13:00', '13:45', 250.5 from patient where hn=\"0000002\"";
    QStringList memo;
    // Message memo lines go to memo. ResetSink clears the sink whenever the test leaves, a failed
    // ASSERT included.
    KevraDMSink.appendMessageLine = [&](const QString& line) { memo << line; };
    struct ResetSink {
        ~ResetSink() { KevraDMSink.appendMessageLine = nullptr; }
    } resetSink;
    for (CodeForm form : {CodeForm::SourceCode, CodeForm::ProgramInfo, CodeForm::ProgramStream}) {
        // Each form gets its own template row: visits0, visits1 and visits2.
        const QString name = QStringLiteral("visits%1").arg(int(form));
        SCOPED_TRACE(name.toStdString());
        memo.clear();
        addTemplateText(name, visitTemplate(form), sql);
        // After the name come ten values, all empty here, and then the printer.
        PrintReportToPrinterWithParam(name, "", "", "", "", "", "", "", "", "", "", PdfPrinterName);
        const QStringList pages = pdfPages(TRBuilderDM::LastPdfPrint);
        // The tall detail band puts one visit on each page, so two visits make two pages.
        ASSERT_EQ(pages.size(), 2) << pages.join("\n----\n").toStdString();
        const QString all = pages.join('\n');
        // The title from the report's BeforePrint; the footer hid itself on both pages.
        EXPECT_TRUE(pages[0].contains("VISIT TIMES")) << all.toStdString();
        EXPECT_FALSE(all.contains("TITLE")) << all.toStdString();
        EXPECT_FALSE(all.contains("FOOTER")) << all.toStdString();
        // Each page's header: its number from OnStartPage, then the header band's own handler;
        // the sum as far as the records traversed when the header printed.
        EXPECT_TRUE(pages[0].contains("PAGE 1.1/PageHead")) << all.toStdString();
        EXPECT_TRUE(pages[1].contains("PAGE 2.2/PageHead")) << all.toStdString();
        EXPECT_TRUE(pages[0].contains("100.00")) << all.toStdString();
        // 100.00 on the first page; 100 + 250.5 = 350.50 on the second.
        EXPECT_TRUE(pages[1].contains("350.50")) << all.toStdString();
        // The stay, a day fraction, under "hh:nn".
        EXPECT_TRUE(pages[0].contains("0000001") && pages[0].contains("01:30")) << all.toStdString();
        // 09:30 - 08:00 = 01:30 and 13:45 - 13:00 = 00:45.
        EXPECT_TRUE(pages[1].contains("0000002") && pages[1].contains("00:45")) << all.toStdString();
        // StrToFloat('') stopped the handler after it had set its text; the report went on and
        // the message memo says why, once.
        EXPECT_EQ(all.count("NOTE"), 2) << all.toStdString();
        // The handler failed on both pages, yet the memo holds one line.
        ASSERT_EQ(memo.size(), 1) << memo.join('\n').toStdString();
        EXPECT_TRUE(memo[0].contains("'' is not a valid floating point value")) << memo[0].toStdString();
    }
}

TEST_F(ReportPrintDb, TemplateCodeThatCannotRunIsLoggedAndNotedOnThePreview)
{
    QStringList memo;
    KevraDMSink.appendMessageLine = [&](const QString& line) { memo << line; };
    const QString sql = QStringLiteral("select hn, fname from patient where hn=\"0000001\"");
    // A handler that fails at run time: the page prints, the failure is said once.
    addTemplateText(
        "fails", cardWithCode("procedure DetailBeforePrint;\nbegin\n  Title.Caption := Nowhere.Caption;\nend;"), sql);
    // Nowhere names no object in the report, so the handler fails on each run. The page still
    // prints, and the preview's last text names the failing handler.
    PrintReportWithParam("fails");
    ASSERT_FALSE(previewed.isEmpty());
    EXPECT_TRUE(previewed.contains("0000001"));
    EXPECT_TRUE(previewed.last().contains("DetailBeforePrint")) << previewed.join('|').toStdString();
    EXPECT_EQ(memo.size(), 1);

    // Code that does not parse: nothing of it runs, and that is said too.
    previewed.clear();
    memo.clear();
    addTemplateText("broken", cardWithCode("procedure DetailBeforePrint;\nbegin\n  Title.Caption := ;\nend;"), sql);
    PrintReportWithParam("broken");
    // No code runs, so the caption stays TITLE.
    EXPECT_TRUE(previewed.contains("TITLE"));
    EXPECT_TRUE(previewed.last().startsWith("Report code cannot run")) << previewed.join('|').toStdString();
    EXPECT_EQ(memo.size(), 1);
    // The sink is cleared here by hand.
    KevraDMSink.appendMessageLine = nullptr;
}

TEST_F(ReportPrintDb, MissingTemplateStopsWithTheMessageAndPrintsNothing)
{
    addTemplate("card", byHn, byHnParam);
    // Printing card first sets LastReportName, so a missing name must still give the message and
    // not the cached card.
    PrintReportWithParam("card", "0000001");
    previewed.clear();
    PrintReportWithParam("nothing", "0000001");
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Info),
              QStringList{"Report nothing Not found !!!!\nPlease contact system administrator"});
    EXPECT_TRUE(previewed.isEmpty());
    // Where the print function shows the message, the logic throws a DataError instead.
    TReportPrintLogic logic;
    try {
        logic.load("nothing");
        FAIL() << "no exception";
    } catch (const DataError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Report Not Found nothing");
    }
}

TEST_F(ReportPrintDb, StatementLinesRunOnTheQuerysConnectionAndAQuoteStaysData)
{
    // The statement line creates a temporary table holding patient 0000003, and the query reads
    // it, with item F at 110 on the x. A temporary table is seen only on the connection that made
    // it, so finding the row shows that both ran on one connection.
    addTemplate("tmp",
                "create temporary table tt select hn, fname from patient where hn=\"0000003\";\r\n"
                "select * from tt where fname <> \"x\"",
                "F^110-1^x");
    // Longer files from before: rewritten in place, they are cut to the new contents.
    for (const QString& path : {ReportDataFile("report.cds"), ReportTempFile("ZNB-param.txt")}) {
        // Each file is first filled with 4096 bytes, more than the new contents.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    // The value lands inside quotes, so its quotes and its ";" stay data: fname <> the value still
    // keeps the one row, and no statement is split off.
    PrintReportWithParam("tmp", "it's \"quoted\"; really");
    EXPECT_EQ(previewed, (QStringList{"CARD", "0000003", QStringLiteral("ผู้ป่วย")}));
    ASSERT_TRUE(ReportDataSet);
    EXPECT_EQ(ReportDataSet->recordCount(), 1);
    EXPECT_TRUE(QFile::exists(ReportDataFile("report.cds")));
    {
        // The data of the print, in the binary client-dataset form.
        QFile data(ReportDataFile("report.cds"));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly));
        const QByteArray bytes = data.readAll();
        // The file holds exactly the binary form of ReportDataSet, with none of the 4096 x's left
        // over.
        EXPECT_EQ(bytes, BinaryPacketFile::toBinary(*ReportDataSet));
        EXPECT_TRUE(bytes.startsWith(QByteArray(BinaryPacketFile::kMagic, 4)));
        const DataPacket saved = BinaryPacketFile::fromBinary(bytes);
        ASSERT_EQ(saved.rowCount(), 1);
        EXPECT_EQ(saved.value(0, QStringLiteral("hn")).toString(), "0000003");
    }
    QFile param(ReportTempFile("ZNB-param.txt"));
    ASSERT_TRUE(param.open(QIODevice::ReadOnly));
    // The parameter file holds the value in Cp874 followed by CR LF ten times: ten lines, the
    // first holding the value.
    EXPECT_EQ(param.readAll(), Cp874::encode(QStringLiteral("it's \"quoted\"; really")) + QByteArray("\r\n").repeated(10));
}

TEST_F(ReportPrintDb, TemplateIsFetchedAgainOnlyWhenNameOrLastUpdateChange)
{
    addTemplate("card", byHn, byHnParam, "ONE");
    addTemplate("other", byHn, byHnParam, "TWO");
    PrintReportWithParam("card", "0000001");
    // Same name and same last_update, so the second print uses the cached template without
    // fetching.
    PrintReportWithParam("card", "0000002");
    EXPECT_EQ(fetches(), 1);
    // The template column holds the Cp874 layout, where REPLACE can swap the ASCII caption. The
    // new last_update is what makes the next print fetch again.
    db->exec("UPDATE reporttemplate SET last_update='2024-02-02 00:00:00', template=REPLACE(template, 'ONE', 'NEW') "
             "WHERE name='card'");
    previewed.clear();
    PrintReportWithParam("card", "0000001");
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(previewed.value(0), "NEW");
    PrintReportWithParam("other", "0000001");
    PrintReportWithParam("card", "0000001");
    // The cache holds one template, so other and then card each need a fetch, bringing the count
    // to 4.
    EXPECT_EQ(fetches(), 4);
    // Anybody else writing the files clears the cache.
    ASSERT_TRUE(LoadReportTemplate("other"));
    EXPECT_EQ(LastReportName, "");
}

TEST_F(ReportPrintDb, WebTemplateWritesTheSameFilesAndAMissingOneLeavesThem)
{
    // A second database with the Dw schema, used through DWConnection.
    TestDatabase dw(QStringLiteral("rptdw"), {}, TestSchema::Dw);
    dm->DWConnection().setParams(testConnectionParams(dw.name()));
    // In the C++ text \\' gives \' in the SQL, so sqltext is stored as select 'ข้อมูล'.
    dw.exec(QStringLiteral("INSERT INTO www_reporttemplate (id, name, template, sqltext, script, script_dfm) VALUES "
                           "(7, 'web', 'LAYOUT', 'select \\'ข้อมูล\\'', 'program p; begin end.', '')"));
    // A name already in the cache must be cleared by the web load.
    LastReportName = "card";
    ASSERT_TRUE(LoadWebReportTemplate("7"));
    EXPECT_EQ(LastReportName, "");
    auto read = [](const char* name) {
        QFile f(ReportTempFile(name));
        return f.open(QIODevice::ReadOnly) ? Cp874::decode(f.readAll()) : QStringLiteral("<none>");
    };
    EXPECT_EQ(read("ZNB-Report.RTM"), "LAYOUT");
    EXPECT_EQ(read("ZNB-Report.SQL"), QStringLiteral("select 'ข้อมูล'"));
    EXPECT_EQ(read("ZNB-Script.PAS"), "program p; begin end.");
    // An id that is not there, or a query that fails: false, and the files stay as they were.
    EXPECT_FALSE(LoadWebReportTemplate("8"));
    EXPECT_FALSE(LoadWebReportTemplate("x\" or 1=1 or \""));
    EXPECT_EQ(read("ZNB-Report.RTM"), "LAYOUT");
}

TEST_F(ReportPrintDb, QueuePreparesDataAndPrintsNothing)
{
    addTemplate("card", byHn, byHnParam);
    int devices = 0;
    // Counts the devices made; QUEUE must not create any.
    TRBuilderDM::DeviceFactory = [&](const QString&) {
        ++devices;
        return std::make_unique<report::RecordingDevice>();
    };
    PrintReportToPrinterWithParam("card", "0000002", "", "", "", "", "", "", "", "", "", "QUEUE");
    EXPECT_EQ(devices, 0);
    ASSERT_TRUE(ReportDataSet);
    EXPECT_EQ(ReportDataSet->recordCount(), 1);
    EXPECT_TRUE(QFile::exists(ReportDataFile("report.cds")));
}

TEST_F(ReportPrintDb, PrinterRetriesOnlyTheOutputThenAsksToReprint)
{
    // The statement line inserts one patient whose hn is built from the patient count; the query
    // then reads patient 0000001.
    addTemplate("ins",
                "insert into patient (hn, fname) values (concat(\"9\", (select count(*) from patient)), \"x\");\r\n"
                "select hn, fname from patient where hn=\"0000001\"");
    int calls = 0;
    // Every attempt gets a new FailingDevice, and all of them share calls.
    TRBuilderDM::DeviceFactory = [&](const QString&) { return std::make_unique<FailingDevice>(&calls); };
    dialogs.answerYes();  // Reprint ? -> four more attempts
    dialogs.answerNo();   // then stop
    // No balloon stays over the error and the question (the user must be able to answer).
    QStringList balloonOver;
    // Before each dialog appears, records its text if a balloon or the print status form is
    // visible at that moment.
    dialogs.onCall = [&](const ScriptedDialogService::Call& c) {
        if (BalloonGuard::anyVisible() || (PrintStatusForm() && PrintStatusForm()->isVisible())) balloonOver << c.text;
    };
    PrintReportToPrinterWithParam("ins", "", "", "", "", "", "", "", "", "", "", "Office");
    dialogs.onCall = nullptr;
    EXPECT_TRUE(balloonOver.isEmpty()) << balloonOver.join('|').toStdString();
    EXPECT_EQ(PrintStatusForm(), nullptr);  // gone after No
    EXPECT_FALSE(BalloonGuard::anyVisible());
    // Four attempts, Yes, four more, No: eight startJob calls and two Reprint questions.
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo), (QStringList{"Reprint ?", "Reprint ?"}));
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).value(0).contains("printer offline"));
    EXPECT_EQ(db->scalar("select count(*) from patient"), "4");  // the statement line ran once
}

TEST_F(ReportPrintDb, EmptyPrinterNameAsksWhetherToAbort)
{
    addTemplate("card", byHn, byHnParam);
    dialogs.answerYes();
    // A name made of blanks counts as no printer. Yes aborts before any data is fetched, so
    // ReportDataSet stays empty.
    PrintReportToPrinterWithParam("card", "", "", "", "", "", "", "", "", "", "", "  ");
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::YesNo), QStringList{"No printer selected !\nAbort Print ?"});
    EXPECT_FALSE(ReportDataSet);
}

TEST_F(ReportPrintDb, PdfPrinterWritesTheCardIntoTheDataFolder)
{
    addTemplate("card", byHn, byHnParam, "APPOINTMENT");
    PrintReportToPrinterWithParam("card", "0000002", "", "", "", "", "", "", "", "", "", PdfPrinterName);
    // LastPdfPrint holds the path of the file the PDF printer wrote.
    const QString pdf = TRBuilderDM::LastPdfPrint;
    ASSERT_TRUE(pdf.startsWith(AppPaths::dataDir())) << pdf.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    // Named after the document, so two kinds of card can be told apart in the folder.
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith("card-")) << pdf.toStdString();
    // Reads the PDF back as text to find the title, hn and first name.
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("APPOINTMENT")) << text.toStdString();
    EXPECT_TRUE(text.contains("0000002")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("สมหญิง"))) << text.toStdString();
}

// A stored template whose header label is 200 characters (Thai with its marks and the
// characters a PDF string escapes: one text item, past the writer's room on the stack), with
// a memo and a footer after it, printed to the PDF printer: every text reads back whole and
// in its place, nothing else is on the page.
TEST_F(ReportPrintDb, ALabelOfTwoHundredCharactersPrintsWholeToThePdfPrinter)
{
    // The unit is repeated until the label reaches at least 200 characters, then cut to 199 and
    // ended with ก. That makes exactly 200, with a non-blank last character.
    QString label;
    const QString unit = QStringLiteral("ผู้ป่วย (ชาย) น้ำ \\ ปั้น ");
    while (label.size() < 200) label += unit;
    label.truncate(199);
    label += u'ก';
    ASSERT_EQ(label.size(), 200);
    const QString memo = QStringLiteral("บันทึกท้ายใบ: ผู้ป่วยต้องนำบัตรมาทุกครั้ง");
    // The label is set small and nearly page-wide, and the expected text has it on one line; the
    // memo's Lines.Strings holds one string.
    const QString layout =
        QStringLiteral("object ppReport1: TppReport\n  DataPipeline = ppDBPipeline\n"
                       "  PrinterSetup.PaperName = 'A4'\n  PrinterSetup.mmPaperHeight = 296863\n"
                       "  PrinterSetup.mmPaperWidth = 210079\n  Units = utMillimeters\n"
                       "  DataPipelineName = 'ppDBPipeline'\n"
                       "  object ppHeaderBand1: TppHeaderBand\n    UserName = 'PageHead'\n    mmHeight = 20000\n"
                       "    object ppLabel1: TppLabel\n      UserName = 'Long'\n      Caption = %1\n"
                       "      Font.Name = 'Tahoma'\n      Font.Size = 4\n      mmHeight = 4000\n"
                       "      mmLeft = 0\n      mmTop = 0\n      mmWidth = 197000\n    end\n  end\n"
                       "  object ppDetailBand1: TppDetailBand\n    mmHeight = 30000\n"
                       "    object ppDBText1: TppDBText\n      UserName = 'HN'\n      DataField = 'hn'\n"
                       "      DataPipeline = ppDBPipeline\n      Font.Name = 'Tahoma'\n      Font.Size = 10\n"
                       "      mmHeight = 5000\n      mmLeft = 0\n      mmTop = 0\n      mmWidth = 30000\n    end\n"
                       "    object ppMemo1: TppMemo\n      UserName = 'Note'\n      Lines.Strings = (\n        %2)\n"
                       "      Font.Name = 'Tahoma'\n      Font.Size = 10\n      mmHeight = 20000\n"
                       "      mmLeft = 0\n      mmTop = 8000\n      mmWidth = 150000\n    end\n  end\n"
                       "  object ppFooterBand1: TppFooterBand\n    mmHeight = 10000\n") +
        visitLabel("ppLabel4", "FooterLabel", "FOOTER END", 0, 0) + QStringLiteral("  end\nend\n");
    // Quoted as the template's own strings are: a quote doubled, nothing else.
    const auto quoted = [](QString t) { return QStringLiteral("'") + t.replace(u'\'', QStringLiteral("''")) + QStringLiteral("'"); };
    // The layout's %1 and %2 take the quoted label and memo.
    addTemplateText("long", layout.arg(quoted(label), quoted(memo)), byHn);
    PrintReportToPrinterWithParam("long", "", "", "", "", "", "", "", "", "", "", PdfPrinterName);
    const QString pdf = TRBuilderDM::LastPdfPrint;
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QProcess p;
    // Without -layout, pdftotext writes the texts in reading order. Blank lines and form-feed
    // lines are dropped and each line is trimmed before the comparison.
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty() && line != "\f") lines << line.trimmed();
    EXPECT_EQ(lines, (QStringList{label.trimmed(), "0000001", memo, "FOOTER END"})) << lines.join('\n').toStdString();
}

// "Default" on a workstation with printers but no default printer: the user is told and
// picks from the printer list (here the PDF printer, as this machine prints nothing on
// paper); cancelling the pick prints nothing and asks nothing more.
TEST_F(ReportPrintDb, DefaultWithPrintersButNoDefaultPrinterOffersTheList)
{
    addTemplate("card", byHn, byHnParam, "APPOINTMENT");
    // Two printers and an empty default name.
    FixedPrinterList printers({"Ward-Laser", "Sticker"}, "");
    // Answers the printer pick and records each call's prompt and items.
    ScriptedItemChoice asked;
    TRBuilderDM::LastPdfPrint.clear();
    asked.answer(PdfPrinterName);
    PrintReportToPrinterWithParam("card", "0000002", "", "", "", "", "", "", "", "", "", "Default");
    ASSERT_EQ(asked.calls.size(), 1);
    EXPECT_TRUE(asked.calls[0].prompt.contains("Default")) << asked.calls[0].prompt.toStdString();
    // The list offered holds the two printers followed by the PDF printer.
    EXPECT_EQ(asked.calls[0].items, (QStringList{"Ward-Laser", "Sticker", "Ravelle PDF"}));
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    ASSERT_FALSE(TRBuilderDM::LastPdfPrint.isEmpty());
    EXPECT_TRUE(QFile::exists(TRBuilderDM::LastPdfPrint));

    TRBuilderDM::LastPdfPrint.clear();
    // Cancel: the pick is asked a second time, then no dialog follows and no PDF is written.
    asked.answerCancel();
    PrintReportToPrinterWithParam("card", "0000002", "", "", "", "", "", "", "", "", "", "Default");
    EXPECT_EQ(asked.calls.size(), 2);
    EXPECT_EQ(dialogs.calls().size(), 0) << dialogs.lastText().toStdString();
    EXPECT_TRUE(TRBuilderDM::LastPdfPrint.isEmpty());
    EXPECT_EQ(asked.problems, QStringList{});
}

TEST_F(ReportPrintDb, DialogFillsTheGridAsksForDatesAndExportsOrPreviews)
{
    // Items at 54 and 71 cover the two dates, and 88 covers the u, whose default {onlineid} is
    // filled from LoginOnlineID.
    addTemplate("range",
                "select hn, fname from patient where birthday between \"1970-01-01\" and \"1980-12-31\" and "
                "\"u\" <> \"\"",
                QStringLiteral("จาก^%1-10^1970-01-01:ถึง^%2-10^1980-12-31:ผู้ใช้^%3-1^{onlineid}").arg(54).arg(71).arg(88));
    LoginOnlineID = "ONLINE-7";
    int asked = 0;
    // Answers the date range question with 1980-01-01 to 1990-12-31 and counts how often it is
    // asked.
    TReportPrintForm::ChooseDateRange = [&](QDate& from, QDate& to) {
        ++asked;
        from = QDate(1980, 1, 1);
        to = QDate(1990, 12, 31);
        return true;
    };
    {
        TReportPrintForm form;
        form.LoadReport("range");
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(form.dxTreeList1->rowCount(), 3);
        // Column 0 holds the value and column 1 the description. Dates show in the Buddhist era:
        // 1980 + 543 = 2523.
        EXPECT_EQ(form.dxTreeList1->item(0, 0)->text(), "01/01/2523");  // dates read in the era
        EXPECT_EQ(form.dxTreeList1->item(1, 1)->text(), QStringLiteral("ถึง"));
        EXPECT_EQ(form.dxTreeList1->item(2, 0)->text(), "ONLINE-7");
        // ReportParamItems keeps each item's text form.
        EXPECT_EQ(ReportParamItems.value(1), QStringLiteral("ถึง:71-10:1980-12-31"));

        form.PrintBtnClick();
        // Only 0000002 falls in 1980 to 1990, so only that card prints.
        EXPECT_EQ(previewed, (QStringList{"CARD", "0000002", QStringLiteral("สมหญิง")}));
        EXPECT_EQ(ReportValue(1), "1980-01-01");  // item i in slot i
        EXPECT_EQ(ReportValue(3), "ONLINE-7");

        RecordingDesktopOpener opener;
        form.ExcelExportCheck->setChecked(true);
        // 2503 - 543 = 1960.
        form.dxTreeList1->item(0, 0)->setText("01/01/2503");  // typed in the era: 1960 for the SQL
        form.PrintBtnClick();
        EXPECT_EQ(ReportValue(1), "1960-01-01");
        const QString xlsx = ReportDataFile("rexcel.xlsx");
        EXPECT_EQ(opener.opened, QStringList{xlsx});
        EXPECT_TRUE(QFile::exists(xlsx));
        // 1960 to 1990 takes in both patients.
        EXPECT_EQ(KevraDM->reportcds.recordCount(), 2);
        form.grab().save(AppPaths::dataDir() + "/ReportPrintForm.png");
    }
    // The flag skips the question for one load, and that load resets it.
    SkipDateRangeDialog = true;
    TReportPrintForm quiet;
    quiet.LoadReport("range");
    EXPECT_EQ(asked, 1);  // from code it never asks
    EXPECT_FALSE(SkipDateRangeDialog);
    TReportPrintForm::ChooseDateRange = nullptr;
    LoginOnlineID.clear();
}

// Marks over a quoted value and over a list print with their defaults untouched; a value typed
// at a place inside quotes stays data.
TEST_F(ReportPrintDb, DialogPrintsMarksOverQuotedValuesAndLists)
{
    const QString sql = QStringLiteral("select hn, fname from patient where hn in (\"0000001\",\"0000002\") "
                                       "and hn <> \"x\" order by hn");
    // list is the offset of the first quote; 19 is the length of "0000001","0000002" with both
    // pairs of quotes and the comma. inside is the offset of the x between quotes.
    const int list = int(sql.indexOf(QStringLiteral("\"0000001\"")));
    const int inside = int(sql.indexOf(QStringLiteral("x\"")));
    addTemplate("lists", sql, QStringLiteral("HNs^%1-19^\"0000001\",\"0000002\":NOT^%2-1^x").arg(list).arg(inside));
    TReportPrintForm form;
    form.LoadReport("lists");
    // With the defaults untouched, both patients print and no error dialog appears.
    form.PrintBtnClick();
    EXPECT_TRUE(dialogs.texts(ScriptedDialogService::Error).isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(previewed, (QStringList{"CARD", "0000001", QStringLiteral("สมชาย"), "CARD", "0000002",
                                      QStringLiteral("สมหญิง")}));
    // Inside quotes a typed value is data: it selects, and a quote in it cannot end the literal.
    previewed.clear();
    // Row 1 is the NOT item; typing 0000001 there leaves that patient out.
    form.dxTreeList1->item(1, 0)->setText(QStringLiteral("0000001"));
    form.PrintBtnClick();
    EXPECT_EQ(previewed, (QStringList{"CARD", "0000002", QStringLiteral("สมหญิง")}));
    previewed.clear();
    // A typed value containing a quote stays data: hn <> compares against the whole text, so both
    // patients print again, six texts.
    form.dxTreeList1->item(1, 0)->setText(QStringLiteral("x\" and hn=\"0000001"));
    form.PrintBtnClick();
    EXPECT_EQ(previewed.size(), 6) << previewed.join('|').toStdString();
}

// "Choose Date" (the real dialog, read through its value API), opened in the middle of the
// window it belongs to, gives the SQL Christian dates while the grid shows them in the era;
// Cancel there keeps the template's dates, and nothing prints before "Print".
TEST_F(ReportPrintDb, ChooseDateGivesTheSqlChristianDates)
{
    addTemplate("born",
                "select hn, fname from patient where birthday between \"2000-01-01\" and \"2000-12-31\" order by hn",
                QStringLiteral("จาก^54-10^2000-01-01:ถึง^71-10^2000-12-31"));
    // The window the dialog must centre on.
    QWidget owner;
    owner.setWindowTitle("main");
    owner.setGeometry(40, 30, 1366, 700);
    owner.show();
    QApplication::setActiveWindow(&owner);
    QCoreApplication::processEvents();
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        previewed.clear();
        QStringList seen;
        QPoint offCentre;
        // The timer fires every 10 ms while LoadReport's modal dialog runs. The first time it
        // finds the dialog, it records the title and the offset between the two centres, sets 1985
        // and presses OK or Cancel; seen keeps it from acting twice.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TGetDateRangeInputForm*>(QApplication::activeModalWidget());
            if (!dialog || !seen.isEmpty()) return;
            seen << dialog->windowTitle();
            offCentre = dialog->frameGeometry().center() - owner.frameGeometry().center();
            dialog->setDates(QDate(1985, 1, 1), QDate(1985, 12, 31));
            (ok ? dialog->OkBtn : dialog->CancelBtn)->click();
        });
        answer.start(10);
        TReportPrintForm form(&owner);
        form.LoadReport("born");
        EXPECT_EQ(seen, QStringList{"Choose Date"});
        // The centres must lie within 4 pixels of each other, x and y summed.
        EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
        EXPECT_TRUE(previewed.isEmpty());
        // OK gives 1985 + 543 = 2528; Cancel keeps 2000, shown as 2543.
        EXPECT_EQ(form.dxTreeList1->item(0, 0)->text(), ok ? "01/01/2528" : "01/01/2543");
        EXPECT_EQ(form.dxTreeList1->item(1, 0)->text(), ok ? "31/12/2528" : "31/12/2543");
        form.PrintBtnClick();
        if (ok) {
            // Only 0000002 falls in 1985, so only that card prints.
            EXPECT_EQ(previewed, (QStringList{"CARD", "0000002", QStringLiteral("สมหญิง")}));
            EXPECT_EQ(ReportValue(1), "1985-01-01");
        } else {
            EXPECT_EQ(ReportValue(1), "2000-01-01");
        }
    }
}

// "Choose Date" typed as staff type: the whole range over the selected texts, in the era, with
// a day November does not have first; OK refuses that, saying so, and the dialog stays open
// with the text as typed; corrected, the report receives the typed range.
TEST_F(ReportPrintDb, ChooseDateTakesTheTypedRangeAndRefusesATextThatIsNoDate)
{
    addTemplate("born",
                "select hn, fname from patient where birthday between \"2000-01-01\" and \"2000-12-31\" order by hn",
                QStringLiteral("จาก^54-10^2000-01-01:ถึง^71-10^2000-12-31"));
    QStringList seen;
    QTimer staff;
    // Types the way staff do: Ctrl+A selects the field's text, and the keys replace it.
    QObject::connect(&staff, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TGetDateRangeInputForm*>(QApplication::activeModalWidget());
        if (!dialog || !seen.isEmpty()) return;
        const auto type = [](QDateEdit* box, const char* keys) {
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, keys);
        };
        type(dialog->dxDateEdit1, "01/01/2528");
        // November has no 31st, so OK must refuse this range.
        type(dialog->dxDateEdit2, "31/11/2528");
        QTest::mouseClick(dialog->OkBtn, Qt::LeftButton);
        // After the refused OK: the text as typed, the dialog still visible (1), and the focus in
        // the second field (1).
        seen << dialog->dxDateEdit2->text() << QString::number(dialog->isVisible())
             << QString::number(dialog->focusWidget() == dialog->dxDateEdit2);
        const QString shots = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) dialog->grab().save(shots + QStringLiteral("/ChooseDate-refused.png"));
        // Digits without slashes, which the dialog takes as 31/12/2528.
        type(dialog->dxDateEdit2, "31122528");
        QTest::keyClick(dialog->dxDateEdit2, Qt::Key_Return);  // the default button: OK
    });
    staff.start(10);
    TReportPrintForm form;
    form.LoadReport("born");
    EXPECT_EQ(seen, (QStringList{"31/11/2528", "1", "1"}));
    const QStringList warned = dialogs.texts(ScriptedDialogService::Warning);
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains("31/11/2528")) << warned[0].toStdString();
    EXPECT_EQ(form.dxTreeList1->item(0, 0)->text(), "01/01/2528");
    EXPECT_EQ(form.dxTreeList1->item(1, 0)->text(), "31/12/2528");
    form.PrintBtnClick();
    EXPECT_EQ(ReportValue(1), "1985-01-01");
    EXPECT_EQ(ReportValue(2), "1985-12-31");
}

TEST_F(ReportPrintDb, DemoAppointmentCardPrintsItsValuesToPdf)
{
    // A separate database, filled with the SQL that the demo generator script writes to its
    // output.
    TestDatabase demo(QStringLiteral("rdemo"));
    QProcess gen;
    gen.start("python3", {TestDatabase::fixturePath("../../tools/demo-db/generate.py"), "2024-06-03"});
    ASSERT_TRUE(gen.waitForFinished(60000));
    demo.exec(QString::fromUtf8(gen.readAllStandardOutput()));
    auto demoDm = std::make_unique<TKevraDM>();
    demoDm->GetMainConnection().setParams(testConnectionParams(demo.name()));
    // The print functions use the demo module until the fixture's module is put back at the end.
    KevraDM = demoDm.get();

    // The patient of appointment 2, the value passed to the print below.
    const QString hn = QString::fromUtf8(demo.scalar("select hn from oapp where oapp_id=2"));
    const QString fname = QString::fromUtf8(demo.scalar("select p.fname from oapp o join patient p on p.hn=o.hn "
                                                        "where o.oapp_id=2"));
    // The card's code puts the hospital's name from the database on it.
    demo.exec(QStringLiteral("UPDATE opdconfig SET hospitalname='โรงพยาบาลจากฐานข้อมูล'"));
    // "2" is the first value, the appointment id.
    PrintReportToPrinterWithParam("APPOINTMENT_CARD", "2", "", "", "", "", "", "", "", "", "", PdfPrinterName);
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.lastText().toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", TRBuilderDM::LastPdfPrint, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(hn)) << text.toStdString();
    EXPECT_TRUE(text.contains("HN")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("โรงพยาบาลจากฐานข้อมูล"))) << text.toStdString();
    EXPECT_EQ(ReportDataSet->recordCount(), 1);
    // The data set's ptname contains the patient's first name.
    EXPECT_TRUE(ReportDataSet->value("ptname").toString().contains(fname));

    // The same card in the screen preview (kept as a picture when screenshots are asked for).
    TRBuilderDM::PreviewHook = [](report::Report& r, const QList<report::ReportPage>& pages) {
        const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        report::ReportPreview preview;
        preview.setPages(pages, r.printerSetup());
        preview.resize(900, 700);
        preview.QDialog::show();
        QCoreApplication::processEvents();
        preview.setZoom(report::ReportPreview::Zoom::WholePage);
        EXPECT_TRUE(preview.grab().save(dir + "/AppointmentCardPreview.png"));
    };
    PrintReportWithParam("APPOINTMENT_CARD", "2");
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.lastText().toStdString();
    // Puts the fixture's module back in the global before demoDm goes out of scope.
    KevraDM = dm.get();
}
