// Stored templates printed through the pipeline to PDF and read back: what their settings
// and code ask for (two passes, look-ahead totals, the report's units, module variables,
// programs bound by their stored component and event, hidden totals, report parameters).
// The templates are in the text form the designing workstations store: no `Units` line
// means inches, programs are `raProgram` children of the code module.
#include "core/Hooks.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/stream/StreamObject.h"
#include "platform/text/Cp874.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintLogic.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

namespace {

QString quoted(const QString& s)
{
    QString r = s;
    r.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("'") + r + QStringLiteral("'");
}

// A source as the text form stores it: its lines quoted and joined by #13#10.
QString sourceValue(const QString& source)
{
    QStringList parts;
    for (const QString& line : source.split(u'\n')) parts << quoted(line);
    return parts.join(QStringLiteral("#13#10"));
}

// The report object's head; `settings` are its own lines (PassSetting, Units ...).
QString reportHead(const QString& settings)
{
    return QStringLiteral("object ppReport1: TppReport\n"
                          "  AutoStop = False\n"
                          "  DataPipeline = ppDBPipeline\n"
                          "  PrinterSetup.BinName = 'Default'\n"
                          "  PrinterSetup.DocumentName = 'Report'\n"
                          "  PrinterSetup.PaperName = 'A4'\n"
                          "  PrinterSetup.PrinterName = 'Default'\n"
                          "  PrinterSetup.mmMarginBottom = 6350\n"
                          "  PrinterSetup.mmMarginLeft = 6350\n"
                          "  PrinterSetup.mmMarginRight = 6350\n"
                          "  PrinterSetup.mmMarginTop = 6350\n"
                          "  PrinterSetup.mmPaperHeight = 297000\n"
                          "  PrinterSetup.mmPaperWidth = 210000\n"
                          "  PrinterSetup.PaperSize = 9\n") +
           settings +
           QStringLiteral("  DeviceType = 'Screen'\n"
                          "  Version = '10.06'\n"
                          "  DataPipelineName = 'ppDBPipeline'\n");
}

// A component at `left`, `top` (thousandths of a millimetre), 5 mm high.
QString component(const QString& cls, const QString& name, const QString& userName, const QStringList& props,
                  int left, int top, int width = 60000)
{
    QString t = QStringLiteral("    object %1: %2\n      UserName = '%3'\n").arg(name, cls, userName);
    for (const QString& p : props) t += QStringLiteral("      ") + p + u'\n';
    t += QStringLiteral("      Font.Charset = DEFAULT_CHARSET\n      Font.Name = 'Arial'\n      Font.Size = 10\n"
                        "      Transparent = True\n      mmHeight = 5000\n      mmLeft = %1\n      mmTop = %2\n"
                        "      mmWidth = %3\n      BandType = 4\n    end\n")
             .arg(left)
             .arg(top)
             .arg(width);
    return t;
}

QString band(const QString& cls, const QString& name, int height, const QString& components)
{
    return QStringLiteral("  object %1: %2\n    mmBottomOffset = 0\n    mmHeight = %3\n    mmPrintPosition = 0\n")
               .arg(name, cls)
               .arg(height) +
           components + QStringLiteral("  end\n");
}

struct Program {
    QString routine;    // raProgram.ProgramName
    QString component;  // raProgram.ComponentName ("" for the module's declarations)
    QString event;      // raProgram.EventName
    QString source;
};

// The code module as the designing workstations store it: one program-info child a program.
QString codeModule(const QList<Program>& programs)
{
    QString t = QStringLiteral("  object raCodeModule1: TraCodeModule\n");
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const Program& p = programs[i];
        t += QStringLiteral("    object raProgramInfo%1: TraProgramInfo\n").arg(i + 1);
        if (p.component.isEmpty()) {
            t += QStringLiteral("      raClassName = 'TraVarProgram'\n      raProgram.ProgramName = 'Variables'\n"
                                "      raProgram.Source = %1\n")
                     .arg(sourceValue(p.source));
        } else {
            t += QStringLiteral("      raClassName = 'TraEventHandler'\n      raProgram.ProgramName = '%1'\n"
                                "      raProgram.ProgramType = ttProcedure\n      raProgram.Source = %2\n"
                                "      raProgram.ComponentName = '%3'\n      raProgram.EventName = '%4'\n"
                                "      raProgram.EventID = 24\n      raProgram.CaretPos = (\n        0\n        0)\n")
                     .arg(p.routine, sourceValue(p.source), p.component, p.event);
        }
        t += QStringLiteral("    end\n");
    }
    return t + QStringLiteral("  end\n");
}

// pdftotext's words (here each drawn text) with their place on the page (points from the top).
struct Word {
    QString text;
    double top = 0;
};

QList<Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(2), m.captured(1).toDouble()});
    }
    return out;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class TemplateSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("rts"), QStringList{QStringLiteral("reporting.sql")});
        dm = std::make_unique<TKevraDM>();
        dm->GetMainConnection().setParams(testConnectionParams(db->name()));
        previous = KevraDM;
        KevraDM = dm.get();
        LastReportName.clear();
        KevraDMSink.appendMessageLine = [this](const QString& line) { memo << line; };
    }
    void TearDown() override
    {
        KevraDMSink.appendMessageLine = nullptr;
        LastReportName.clear();
        ReportDataSet.reset();
        KevraDM = previous;
        dm.reset();
    }
    // Stores the template and prints it on the PDF printer; the PDF's file name.
    QString print(const QString& name, const QString& layout, const QString& sql, const QString& sqlparam = {},
                  const QString& p1 = {})
    {
        return printStored(name, Cp874::encode(layout), sql, sqlparam, p1);
    }
    QString printStored(const QString& name, const QByteArray& stored, const QString& sql,
                        const QString& sqlparam = {}, const QString& p1 = {})
    {
        db->exec(QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm, "
                                "last_update) VALUES (%1, X'%2', %3, %4, '', '', '2024-01-01 10:00:00')")
                     .arg(quoted(name), QString::fromLatin1(stored.toHex()), quoted(sql), quoted(sqlparam)));
        PrintReportToPrinterWithParam(name, p1, "", "", "", "", "", "", "", "", "", PdfPrinterName);
        return TRBuilderDM::LastPdfPrint;
    }

    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TKevraDM> dm;
    TKevraDM* previous = nullptr;
    QStringList memo;
};

const QString statementSql = QStringLiteral(
    "select 1 as seq, 'Opening' as item, 500.00 as debit union all select 2, 'Drugs', 250.25 "
    "union all select 3, 'Lab', 100.00");

// A statement: the page header's code sets its height; the detail's code keeps a running
// balance in a module variable from a hidden total; the summary's code reads both. No
// routine is named after the event it handles.
QString statementTemplate(const QString& units, const QString& height)
{
    const QString header = component("TppLabel", "ppLabel1", "HeadLabel", {"Caption = 'STATEMENT'"}, 0, 0);
    const QString detail =
        component("TppDBText", "ppDBText1", "Item", {"DataField = 'item'", "DataPipeline = ppDBPipeline"}, 0, 0) +
        component("TppLabel", "ppLabel2", "BalanceLabel", {"Caption = 'NONE'"}, 70000, 0) +
        component("TppDBCalc", "ppDBCalc1", "clcDebit",
                  {"DataField = 'debit'", "DataPipeline = ppDBPipeline", "DisplayFormat = '0.00'", "Visible = False"},
                  140000, 0, 40000);
    const QString summary = component("TppLabel", "ppLabel3", "SumLabel", {"Caption = 'NONE'"}, 0, 0, 120000);
    const QList<Program> code = {
        {"SizeHeader", "Header", "BeforePrint",
         "procedure SizeHeader;\nbegin\n  Header.Height := " + height +
             ";\n  HeadLabel.Caption := 'HEIGHT ' + FormatFloat('0.00', Header.Height);\nend;"},
        {"ShowBalance", "Detail", "BeforePrint",
         "procedure ShowBalance;\nbegin\n  LastBalance := StrToFloat(clcDebit.Text);\n  Rows := Rows + 1;\n"
         "  BalanceLabel.Caption := 'BAL ' + FormatFloat('0.00', LastBalance);\nend;"},
        {"Finish", "Summary", "BeforePrint",
         "procedure Finish;\nbegin\n  SumLabel.Caption := 'FINAL ' + FormatFloat('0.00', LastBalance) + ' ' + "
         "FormatFloat('0.00', clcDebit.Value) + ' ROWS ' + IntToStr(Rows);\nend;"},
        // The module's variables, stored after the handlers that use them.
        {"", "", "", "var\n  LastBalance: Double; { kept by procedure ShowBalance }\n  Rows: Integer;"},
        // Stored for a component the report does not have: it cannot run, and that is said.
        {"Orphan", "Gone", "OnGetText", "procedure Orphan(var Text: String);\nbegin\n  Text := 'x';\nend;"},
    };
    return reportHead(units) + band("TppHeaderBand", "ppHeaderBand1", 10000, header) +
           band("TppDetailBand", "ppDetailBand1", 6000, detail) +
           band("TppSummaryBand", "ppSummaryBand1", 6000, summary) + codeModule(code) + QStringLiteral("end\n");
}

}  // namespace

TEST_F(TemplateSettings, StatementCodeSizesInTheReportsUnitsAndKeepsItsBalanceInModuleVariables)
{
    // 1.5 inches and 38.1 millimetres are one height: the detail starts below it.
    const struct {
        const char* units;
        const char* height;
    } cases[] = {{"", "1.5"}, {"  Units = utMillimeters\n", "38.1"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        memo.clear();
        const QString pdf =
            print(QStringLiteral("statement%1").arg(++n), statementTemplate(c.units, c.height), statementSql);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("HEIGHT ") + c.height + (QString(c.height) == "1.5" ? "0" : "")))
            << text.toStdString();
        // The hidden total calculated on every row; both handlers share the balance.
        for (const char* row : {"BAL 500.00", "BAL 750.25", "BAL 850.25", "FINAL 850.25 850.25 ROWS 3"})
            EXPECT_TRUE(text.contains(row)) << row << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("NONE")) << text.toStdString();

        const QList<Word> words = pdfWords(pdf);
        double headTop = -1, firstRowTop = -1;
        for (const Word& w : words) {
            if (w.text.startsWith("HEIGHT ")) headTop = w.top;
            if (w.text == "Opening") firstRowTop = w.top;
        }
        ASSERT_GE(headTop, 0);
        ASSERT_GE(firstRowTop, 0);
        // Top margin 6.35 mm (18 pt) and a 38.1 mm (108 pt) header above the first row.
        EXPECT_NEAR(headTop, 18, 3);
        EXPECT_NEAR(firstRowTop, 18 + 108, 3);

        // The program stored for a component the report lacks is named, and nothing else failed.
        ASSERT_EQ(memo.size(), 1) << memo.join('\n').toStdString();
        EXPECT_TRUE(memo[0].contains("Orphan") && memo[0].contains("Gone.OnGetText")) << memo[0].toStdString();
    }
}

namespace {

const QString clinicSql = QStringLiteral(
    "select 'ER' as clinic, 1000.00 as amount union all select 'ER', 1100.00 union all select 'OPD', 4000.00 "
    "union all select 'OPD', 4250.00 union all select 'Dental', 7950.00");

// Clinics grouped, each group header with its look-ahead total (the footer's) and the page
// header with the report's; code in the group header reads the look-ahead total, the total's
// text handler counts its runs, and the page header's code marks the second pass.
QString clinicTemplate(bool twoPass)
{
    const QString calc = QStringLiteral("DataPipeline = ppDBPipeline");
    const QString header =
        component("TppLabel", "ppLabel1", "PassLabel", {"Caption = 'ONE PASS'"}, 0, 0) +
        component("TppDBCalc", "ppDBCalc1", "clcGrand",
                  {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'", "LookAhead = True"}, 100000, 0);
    const QString groupHeader =
        component("TppDBText", "ppDBText1", "Clinic", {"DataField = 'clinic'", calc}, 0, 0, 30000) +
        component("TppDBCalc", "ppDBCalc2", "clcHead",
                  {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'", "LookAhead = True",
                   "ResetGroup = ppGroup1"},
                  40000, 0, 40000) +
        component("TppLabel", "ppLabel2", "HeadNote", {"Caption = 'NOTE'"}, 100000, 0);
    const QString detail = component("TppDBText", "ppDBText2", "Amount",
                                     {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'"}, 40000, 0, 40000);
    const QString groupFooter =
        component("TppLabel", "ppLabel3", "TotalLabel", {"Caption = 'TOTAL'"}, 0, 0, 30000) +
        component("TppDBCalc", "ppDBCalc3", "clcFoot",
                  {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'", "ResetGroup = ppGroup1"}, 40000, 0,
                  40000);
    const QList<Program> code = {
        {"", "", "", "var\n  Passes, Shown: Integer;"},
        {"CountShown", "clcHead", "OnGetText",
         "procedure CountShown(var Text: String);\nbegin\n  Shown := Shown + 1;\n  Text := Text + ' /' + "
         "IntToStr(Shown);\nend;"},
        {"CountPass", "Report", "OnStartFirstPass", "procedure CountPass;\nbegin\n  Passes := Passes + 1;\nend;"},
        {"CountSecond", "Report", "OnStartSecondPass", "procedure CountSecond;\nbegin\n  Passes := Passes + 10;\nend;"},
        {"MarkPass", "Header", "BeforePrint",
         "procedure MarkPass;\nbegin\n  if Report.SecondPass then\n    PassLabel.Caption := 'SECOND PASS ' + "
         "IntToStr(Passes) + ' OF ' + IntToStr(Report.PageCount);\nend;"},
        {"NoteTotal", "GroupHeaderBand1", "BeforePrint",
         "procedure NoteTotal;\nbegin\n  HeadNote.Caption := 'SEEN ' + clcHead.Text;\nend;"},
    };
    return reportHead(twoPass ? QStringLiteral("  PassSetting = psTwoPass\n") : QString()) +
           band("TppHeaderBand", "ppHeaderBand1", 8000, header) +
           band("TppDetailBand", "ppDetailBand1", 6000, detail) +
           QStringLiteral("  object ppGroup1: TppGroup\n    BreakName = 'clinic'\n    DataPipeline = ppDBPipeline\n"
                          "    GroupFileSettings.NewFile = False\n    GroupFileSettings.EmailFile = False\n"
                          "    OutlineSettings.CreateNode = True\n    UserName = 'Group1'\n"
                          "    mmNewColumnThreshold = 0\n    mmNewPageThreshold = 0\n"
                          "    DataPipelineName = 'ppDBPipeline'\n    NewFile = False\n") +
           band("TppGroupHeaderBand", "ppGroupHeaderBand1", 6000, groupHeader).replace("\n  ", "\n    ").prepend("  ") +
           band("TppGroupFooterBand", "ppGroupFooterBand1", 6000, groupFooter).replace("\n  ", "\n    ").prepend("  ") +
           QStringLiteral("  end\n") + codeModule(code) + QStringLiteral("end\n");
}

// The words after `label` on each line that has it.
QStringList after(const QString& text, const QString& label)
{
    QStringList out;
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(R"(\s+([\d,.]+))"));
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace

TEST_F(TemplateSettings, LookAheadTotalsShowTheGroupsAndReportsCompleteTotalsInEitherPassSetting)
{
    for (bool twoPass : {true, false}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        memo.clear();
        const QString text = pdfText(print(twoPass ? "clinics2" : "clinics1", clinicTemplate(twoPass), clinicSql));
        // Each group header shows what its footer totals; the page header the report's total.
        EXPECT_EQ(after(text, "TOTAL"), (QStringList{"2,100.00", "8,250.00", "7,950.00"})) << text.toStdString();
        for (const QString& clinic : {"ER", "OPD", "Dental"})
            EXPECT_EQ(after(text, clinic).size(), 1) << clinic.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(after(text, "ER").value(0), "2,100.00") << text.toStdString();
        EXPECT_EQ(after(text, "OPD").value(0), "8,250.00") << text.toStdString();
        EXPECT_EQ(after(text, "Dental").value(0), "7,950.00") << text.toStdString();
        EXPECT_TRUE(text.contains("18,300.00")) << text.toStdString();
        // The group header's text handler runs once for each total shown: in each pass of a
        // two-pass report (the first pass's pages are dropped), once in a one-pass report.
        const int before = twoPass ? 3 : 0;
        int k = 0;
        for (const char* total : {"2,100.00", "8,250.00", "7,950.00"})
            EXPECT_TRUE(text.contains(QStringLiteral("%1 /%2").arg(total).arg(before + ++k)))
                << total << "\n" << text.toStdString();
        if (twoPass) {
            // The second pass draws: its code sees SecondPass, the page count and the
            // look-ahead totals; both passes' start events ran, in order.
            EXPECT_TRUE(text.contains("SECOND PASS 11 OF 1")) << text.toStdString();
            EXPECT_EQ(after(text, "SEEN"), (QStringList{"2,100.00", "8,250.00", "7,950.00"})) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains("ONE PASS")) << text.toStdString();
        }
        EXPECT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
    }
}

TEST_F(TemplateSettings, ReportParametersCarryThePrintsValuesToCode)
{
    // The template's parameter list: UserID is handed by the print (its item's description),
    // Site keeps its stored value.
    const QString label = component("TppLabel", "ppLabel1", "UserLabel", {"Caption = 'NOBODY'"}, 0, 0, 120000);
    const QList<Program> code = {
        {"WhoPrints", "UserLabel", "OnGetText",
         "procedure WhoPrints(var Text: String);\nbegin\n  Text := 'USER ' + Report.Parameters['UserID'] + ' AT ' + "
         "Report.Parameters['site'];\nend;"},
    };
    const QString layout =
        reportHead({}) + band("TppDetailBand", "ppDetailBand1", 6000, label) +
        QStringLiteral("  object ppParameterList1: TppParameterList\n"
                       "    object ppParameter1: TppParameter\n"
                       "      AutoSearchSettings.LogicalPrefix = []\n      AutoSearchSettings.Mandatory = True\n"
                       "      DataType = dtString\n      LookupSettings.DisplayType = dtNameOnly\n"
                       "      Value = 'nobody'\n      UserName = 'UserID'\n    end\n"
                       "    object ppParameter2: TppParameter\n      DataType = dtString\n"
                       "      Value = 'HQ'\n      UserName = 'Site'\n    end\n  end\n") +
        codeModule(code) + QStringLiteral("end\n");
    const QString text = pdfText(print("whoprints", layout, "select 'admin' as who", "UserID^8-5^admin", "nurse01"));
    EXPECT_TRUE(text.contains("USER nurse01 AT HQ")) << text.toStdString();
    EXPECT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
}

namespace {

// The binary encoding of the module's program list, written out by hand: a template the
// designer saved holds its programs there, each a list of its own closed by its own zero.
QByteArray shortText(const QByteArray& s) { return char(s.size()) + s; }
QByteArray textValue(const QByteArray& s)
{
    if (s.size() <= 255) return "\x06" + shortText(s);
    QByteArray n(4, 0);
    for (int i = 0; i < 4; ++i) n[i] = char(quint8(s.size() >> (8 * i)));
    return "\x0C" + n + s;
}
QByteArray textProp(const char* name, const QByteArray& value) { return shortText(name) + textValue(value); }

struct StoredProgram {
    QByteArray cls, name, source, component, event;
};

QByteArray programList(const QList<StoredProgram>& programs)
{
    QByteArray b;
    for (const StoredProgram& p : programs) {
        b += "\x01" + textValue(p.cls) + textProp("ProgramName", p.name) + shortText("ProgramType") + "\x07" +
             shortText("ttProcedure") + textProp("Source", p.source);
        if (!p.component.isEmpty())
            b += textProp("ComponentName", p.component) + textProp("EventName", p.event) + shortText("EventID") +
                 "\x02\x18";
        b += QByteArray(2, '\0');
    }
    return b + '\0';
}

// A ledger: the detail's code adds each row to a module variable, the summary's code shows
// it as the balance brought forward; the variable is declared by the module's `Variables`
// program, stored in `declare` form. The template is stored in the binary form.
QByteArray ledgerTemplate(const QByteArray& declare, bool twoPass, bool variablesFirst)
{
    const QString detail =
        component("TppDBText", "ppDBText1", "Item", {"DataField = 'item'", "DataPipeline = ppDBPipeline"}, 0, 0) +
        component("TppLabel", "ppLabel1", "BalanceLabel", {"Caption = 'NONE'"}, 70000, 0);
    const QString summary = component("TppLabel", "ppLabel2", "ForwardLabel", {"Caption = 'NONE'"}, 0, 0, 150000);
    // In a two-pass report the handlers run in both passes: the sum is kept in the second.
    const QByteArray add = twoPass ? "  if Report.SecondPass then\r\n  " : "";
    QList<StoredProgram> programs = {
        {"TraEventHandler", "KeepBalance",
         "procedure KeepBalance;\r\nbegin\r\n" + add +
             "  LastBalance := LastBalance + DBPipeline['debit'];\r\n"
             "  BalanceLabel.Caption := 'BAL ' + FormatFloat('0.00', LastBalance);\r\nend;",
         "ppDetailBand1", "BeforePrint"},
        {"TraEventHandler", "BroughtForward",
         "procedure BroughtForward;\r\nbegin\r\n"
         "  ForwardLabel.Caption := 'Balance Brought Forward ' + FormatFloat('0.00', LastBalance);\r\nend;",
         "ppSummaryBand1", "BeforePrint"},
    };
    const StoredProgram variables{"TraVarProgram", "Variables", declare, {}, {}};
    if (variablesFirst)
        programs.prepend(variables);
    else
        programs.append(variables);
    const QString layout = reportHead(twoPass ? QStringLiteral("  PassSetting = psTwoPass\n") : QString()) +
                           band("TppDetailBand", "ppDetailBand1", 6000, detail) +
                           band("TppSummaryBand", "ppSummaryBand1", 6000, summary) +
                           QStringLiteral("  object raCodeModule1: TraCodeModule\n    ProgramStream = {\n      ") +
                           QString::fromLatin1(programList(programs).toHex().toUpper()) +
                           QStringLiteral("}\n  end\nend\n");
    return ObjectStream::textToBinary(Cp874::encode(layout));
}

}  // namespace

TEST_F(TemplateSettings, ModuleVariablesStoredAsTheirProcedureAreSharedByEveryHandler)
{
    const struct {
        const char* what;
        QByteArray declare;
        bool twoPass = false;
        bool variablesFirst = true;
    } cases[] = {
        {"as the designer writes it",
         "procedure Variables;\r\nvar\r\n  LastBalance: Currency;\r\n\r\nbegin\r\n\r\nend;\r\n"},
        {"two passes", "procedure Variables;\r\nvar\r\n  LastBalance: Currency;\r\n\r\nbegin\r\n\r\nend;\r\n", true},
        {"stored after the handlers", "procedure Variables;\r\nvar\r\n  LastBalance: Currency;\r\nbegin\r\nend;", false,
         false},
        // Comments and strings that look like code, any case and spacing.
        {"case, spacing and comments",
         "{ procedure Old; begin end; }\r\nPROCEDURE   variables ; // begin\r\n(* var Gone: Integer; begin *)\r\n"
         "VAR LastBalance : Currency ; { end; }\r\n  Note: String;\r\nconst Closing = 'begin end;';\r\n"
         "Begin\r\n  // end;\r\nEND ;"},
        // Statements in its body do not make its variables its own.
        {"statements in its body",
         "procedure Variables;\r\nvar\r\n  LastBalance: Currency;\r\nbegin\r\n  if LastBalance > 0 then\r\n  begin\r\n"
         "    LastBalance := 0;\r\n  end;\r\n  case 1 of\r\n    1: LastBalance := 0;\r\n  end;\r\nend;"},
        {"a bare var block", "var\r\n  LastBalance: Currency;"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memo.clear();
        const QByteArray stored = ledgerTemplate(c.declare, c.twoPass, c.variablesFirst);
        ASSERT_TRUE(stored.startsWith("TPF0"));
        const QString text = pdfText(printStored(QStringLiteral("ledger%1").arg(++n), stored,
                                                 "select 'Opening' as item, 500e0 as debit union all "
                                                 "select 'Drugs', 250.25e0 union all select 'Lab', 100e0"));
        for (const char* row : {"BAL 500.00", "BAL 750.25", "BAL 850.25", "Balance Brought Forward 850.25"})
            EXPECT_TRUE(text.contains(row)) << row << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("NONE")) << text.toStdString();
        EXPECT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
    }
}
