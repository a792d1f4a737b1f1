// Templates as the designing workstations stored them, written by hand from the stored
// form's rules: each loads, prints where it should, and writes back unchanged when untouched.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtMessageHandler>

#include "platform/report/Report.h"
#include "platform/stream/StreamFloat.h"
#include "platform/text/Cp874.h"
#include "tests/report/ReportFixture.h"

using namespace report;

namespace {

// A report around the given bands (text form, two blanks of indent per level).
QByteArray reportText(const QString& setup, const QString& bands, const QString& name = "ppReport1")
{
    // The setup argument replaces only the two paper-size lines, so callers can change orientation
    // or sides while every other printer line stays fixed. The bands text is placed just before
    // the report's closing "end".
    QString t = "object " + name +
                ": TppReport\n"
                "  DataPipeline = ppDBPipeline\n"
                "  PrinterSetup.BinName = 'Default'\n"
                "  PrinterSetup.DocumentName = 'Report'\n"
                "  PrinterSetup.PaperName = 'A4'\n"
                "  PrinterSetup.PrinterName = 'Default'\n"
                "  PrinterSetup.mmMarginBottom = 6350\n"
                "  PrinterSetup.mmMarginLeft = 6350\n"
                "  PrinterSetup.mmMarginRight = 6350\n"
                "  PrinterSetup.mmMarginTop = 6350\n" +
                (setup.isEmpty() ? QString("  PrinterSetup.mmPaperHeight = 296863\n"
                                           "  PrinterSetup.mmPaperWidth = 210079\n")
                                 : setup) +
                "  PrinterSetup.PaperSize = 9\n"
                "  Units = utMillimeters\n"
                "  DataPipelineName = 'ppDBPipeline'\n" +
                bands + "end\n";
    // Encoded as CP874, so the Thai captions in components become the single bytes a stored
    // template holds.
    return Cp874::encode(t);
}

// A band of `height` holding the given components.
QString band(const QString& cls, int height, const QString& components)
{
    // The name drops the first three characters of the class, so "TppDetailBand" becomes
    // "ppDetailBand1". Two bands of the same class would therefore get the same name.
    const QString name = "pp" + cls.mid(3) + "1";
    return "  object " + name + ": " + cls + "\n    mmHeight = " + QString::number(height) + "\n" + components +
           "  end\n";
}

// A component; `props` are its own lines ("Caption = 'x'").
QString component(const QString& cls, const QString& name, const QStringList& props, const QRect& box)
{
    // UserName is the object name without its "pp" prefix, so "ppHN" becomes "HN"; the tests look
    // up draw commands by that UserName.
    QString t = "    object " + name + ": " + cls + "\n      UserName = '" + name.mid(2) + "'\n";
    for (const QString& p : props) t += "      " + p + "\n";
    // The box maps onto the stored position lines: QRect(250000, 0, 30000, 5000) writes mmLeft
    // 250000, mmTop 0, mmWidth 30000 and mmHeight 5000.
    t += QString("      mmHeight = %1\n      mmLeft = %2\n      mmTop = %3\n      mmWidth = %4\n    end\n")
             .arg(box.height())
             .arg(box.x())
             .arg(box.y())
             .arg(box.width());
    return t;
}

// The same template in the binary form the designer saves.
QByteArray binary(const QByteArray& text) { return ObjectStream::textToBinary(text); }

// ds is declared before report, so members are destroyed in reverse order and the bound dataset
// outlives the report that holds a pointer to it.
struct Printed {
    ClientDataSet ds;
    Report report;
    RecordingDevice device;
    explicit Printed(const QByteArray& stored, int rows = 3, const QString& reportName = {})
    {
        reporttest::fillVisits(ds, rows);
        // A failed load is reported with its error string, but the object is still constructed and
        // the dataset is still bound.
        EXPECT_TRUE(report.loadFromBytes(stored, reportName)) << report.errorString().toStdString();
        report.bindDataSet("ppDBPipeline", &ds);
    }
    // The ASSERT only returns from print(); the calling test goes on with its next statement.
    void print() { ASSERT_TRUE(report.printTo(device)) << report.errorString().toStdString(); }
    QStringList texts(const QString& component, int page = 0) const
    {
        QStringList out;
        // Only text draw commands of the named component are kept, so border lines and frames
        // drawn for it are left out.
        for (const DrawCommand* c : device.findAll(component, page))
            if (c->kind == DrawKind::Text) out.append(c->text);
        return out;
    }
};

// Loading and saving an untouched template gives back its bytes, in both forms.
void expectWritesBackUnchanged(const QByteArray& text)
{
    const QByteArray bin = binary(text);
    Report fromBinary;
    ASSERT_TRUE(fromBinary.loadFromBytes(bin)) << fromBinary.errorString().toStdString();
    // The bytes are compared as hex strings, so a failure shows exactly where the binary output
    // departs from the input.
    EXPECT_EQ(fromBinary.saveToBytes().toHex().toStdString(), bin.toHex().toStdString());
    // The text form is compared with the canonical writer's output rather than the input, because
    // the raw input may be spelled differently from what the writer produces.
    const QByteArray canonical = ObjectStream::writeText(ObjectStream::readText(text));
    Report fromText;
    ASSERT_TRUE(fromText.loadFromBytes(canonical));
    EXPECT_EQ(fromText.saveToBytes(true), canonical);
}

}  // namespace

TEST(TemplateFidelity, LandscapeReportPrintsOnALandscapePage)
{
    // A landscape template stores the paper's sides already in landscape order.
    const QByteArray t = reportText(
        "  PrinterSetup.Orientation = poLandscape\n"
        "  PrinterSetup.mmPaperHeight = 210079\n"
        "  PrinterSetup.mmPaperWidth = 296863\n",
        band("TppDetailBand", 6000, component("TppDBText", "ppHN", {"DataField = 'hn'"}, {250000, 0, 30000, 5000})));
    // The first test is writing back unchanged; printing is checked from the binary form.
    expectWritesBackUnchanged(t);
    Printed p(binary(t));
    p.print();
    ASSERT_FALSE(p.device.pages.isEmpty());
    // The page takes the stored sides as they are, width 296863 and height 210079, with no further
    // swap.
    EXPECT_EQ(p.device.pages[0].paperSize, QSize(296863, 210079));
    // The right edge is margin 6350 plus mmLeft 250000 plus mmWidth 30000, which is 286350.
    EXPECT_EQ(p.device.find("HN")->rect.right() + 1, 6350 + 280000);

    QTemporaryDir dir;
    PdfDevice pdf(dir.filePath("landscape.pdf"));
    // The pages are rendered to a PDF so that the page size an outside tool reads can be checked
    // too.
    ASSERT_TRUE(pdf.print(p.report.pages(), p.report.printerSetup()));
    QProcess info;
    info.start("pdfinfo", {dir.filePath("landscape.pdf")});
    // This needs the pdfinfo program on the PATH; without it, waitForFinished fails the assertion.
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 296.863 mm is about 841.5 pt and 210.079 mm is 595.5 pt, so the width may print as 841 or
    // 842 with any decimals, followed by a height of 595.
    EXPECT_TRUE(out.contains(QRegularExpression("Page size: +84[12](\\.\\d+)? x 595"))) << out.toStdString();

    // Turned back to portrait in the designer, the stored sides turn with it.
    p.report.printerSetup().landscape = false;
    Report portrait;
    ASSERT_TRUE(portrait.loadFromBytes(p.report.saveToBytes()));
    EXPECT_EQ(portrait.printerSetup().pageSize(), QSize(210079, 296863));
}

TEST(TemplateFidelity, MemosWithoutAStoredWordWrapWriteBackUnchanged)
{
    // Three memo-like components store no WordWrap at all; the last one stores WordWrap = False
    // explicitly.
    const QString components =
        component("TppMemo", "ppMemo", {"Lines.Strings = (\n        'บรรทัดหนึ่ง'\n        'two')", "Stretch = True"},
                  {0, 0, 60000, 5000}) +
        component("TppDBMemo", "ppNote", {"DataField = 'note'"}, {70000, 0, 60000, 5000}) +
        component("TppRichText", "ppRich", {"RichText = '{\\rtf1\\ansi ข้อความ\\par}'"}, {140000, 0, 50000, 5000}) +
        component("TppMemo", "ppNoWrap", {"WordWrap = False", "Lines.Strings = (\n        'x')"},
                  {0, 6000, 9000, 5000});
    const QByteArray t = reportText({}, band("TppDetailBand", 12000, components));
    expectWritesBackUnchanged(t);
    Printed p(t, 1);
    p.print();
    // A memo without a stored WordWrap draws wrapped, and only the explicit False turns wrapping
    // off.
    EXPECT_TRUE(p.device.find("Memo")->wordWrap);
    EXPECT_TRUE(p.device.find("Rich")->wordWrap);
    // The rich text's RTF control words are dropped, and only its plain Thai text is drawn.
    EXPECT_EQ(p.texts("Rich"), QStringList{"ข้อความ"});
    EXPECT_FALSE(p.device.find("NoWrap")->wordWrap);
    // A change is written: only it.
    dynamic_cast<ReportTextComponent*>(p.report.definition().findComponent("Memo"))->wordWrap = false;
    const StreamObject saved = ObjectStream::readText(p.report.saveToBytes(true));
    // boolProp is given a fallback of true, so a false result proves that WordWrap = False was
    // actually written for the edited memo.
    EXPECT_FALSE(saved.findDescendant(u"ppMemo")->boolProp(u"WordWrap", true));
    // The untouched DB memo gets no WordWrap line, so the edit did not spread to it.
    EXPECT_FALSE(saved.findDescendant(u"ppNote")->has(u"WordWrap"));
}

TEST(TemplateFidelity, TextTemplateInItsOwnSpellingWritesBackAsItWasRead)
{
    // Line feeds only, other indents, a float in an older version's digits, a string in
    // pieces, a set without spaces and bytes after the last "end".
    const QByteArray t = Cp874::encode(u"object ppReport1: TppReport\n"
                                       u"    DataPipelineName = 'ppDBPipeline'\n"
                                       u"    object ppDetailBand1: TppDetailBand\n"
                                       u"        mmHeight = 6000\n"
                                       u"        object ppLine1: TppLine\n"
                                       u"            UserName = 'Rule'\n"
                                       u"            Weight = 0.75\n"
                                       u"            mmWidth = 50000\n"
                                       u"        end\n"
                                       u"        object ppLabel1: TppLabel\n"
                                       u"            UserName = 'Title'\n"
                                       u"            Caption = 'รายชื่อ' +\n"
                                       u"              'ผู้ป่วย'\n"
                                       u"            Font.Style = [fsBold,fsUnderline]\n"
                                       u"            mmLeft = 60000\n"
                                       u"            mmWidth = 40000\n"
                                       u"        end\n"
                                       u"    end\n"
                                       u"end\n\n");
    Printed p(t, 1);
    p.print();
    EXPECT_EQ(p.texts("Title"), QStringList{"รายชื่อผู้ป่วย"});
    // Untouched, the text output reproduces the input byte for byte: line feeds only, four-blank
    // indents, the split string, the set without spaces and the trailing blank line.
    EXPECT_EQ(p.report.saveToBytes(true), t);
    // The binary output equals what the stream converter makes from the same text, so both forms
    // are faithful.
    EXPECT_EQ(p.report.saveToBytes(), ObjectStream::textToBinary(t));
    // Once changed, the template is written in the standard spelling, with the change.
    p.report.definition().findComponent("Title")->left = 70000;
    const QByteArray saved = p.report.saveToBytes(true);
    // The standard spelling is CRLF line ends and two blanks of indent per level.
    EXPECT_TRUE(saved.contains("  object ppDetailBand1: TppDetailBand\r\n")) << saved.data();
    EXPECT_TRUE(saved.contains("      mmLeft = 70000\r\n"));
    // Floats are rewritten with 18 decimals in the standard spelling.
    EXPECT_TRUE(saved.contains("      Weight = 0.750000000000000000\r\n"));
}

TEST(TemplateFidelity, EightBitTextIsReadInTheCodePageItsCharsetNames)
{
    // The captions' bytes as the designing workstations stored them.
    QByteArray components;
    // Both Thai labels are CP874 bytes. ppDefault names no charset and is still expected to read
    // back as the same Thai caption.
    components += Cp874::encode(
        component("TppLabel", "ppThai", {"Font.Charset = THAI_CHARSET", "Caption = 'ไทย'"}, {0, 0, 40000, 5000}));
    components += Cp874::encode(component("TppLabel", "ppDefault", {"Caption = 'ผู้ป่วย'"}, {0, 6000, 40000, 5000}));
    // These labels are raw bytes, not run through Cp874. Each must be decoded in the code page its
    // Font.Charset names; the expected strings are asserted below.
    components +=
        QByteArray("    object ppRussian: TppLabel\n      UserName = 'Russian'\n"
                   "      Font.Charset = RUSSIAN_CHARSET\n      Caption = '\xCF\xF0\xE8\xE2\xE5\xF2'\n"
                   "      mmWidth = 40000\n    end\n"
                   "    object ppWestern: TppLabel\n      UserName = 'Western'\n"
                   "      Font.Charset = 0\n      Caption = 'Caf\xE9'\n      mmWidth = 40000\n    end\n"
                   "    object ppGreekMemo: TppMemo\n      UserName = 'GreekMemo'\n"
                   "      Font.Charset = GREEK_CHARSET\n      Lines.Strings = (\n        '\xE1\xE2\xE3')\n"
                   "      mmWidth = 40000\n    end\n"
                   // Rich texts name their code pages themselves: the document's, a
                   // font's, or the character itself.
                   "    object ppRtfCodePage: TppRichText\n      UserName = 'RtfCodePage'\n"
                   "      RichText = '{\\rtf1\\ansi\\ansicpg1251 \\''cf\\''f0\\''e8\\''e2\\''e5\\''f2\\par}'\n"
                   "      mmWidth = 40000\n    end\n"
                   "    object ppRtfRaw: TppRichText\n      UserName = 'RtfRaw'\n"
                   "      RichText = '{\\rtf1\\ansi\\ansicpg1251 \xCF\xF0\xE8\xE2\xE5\xF2}'\n"
                   "      mmWidth = 40000\n    end\n"
                   "    object ppRtfFonts: TppRichText\n      UserName = 'RtfFonts'\n"
                   "      RichText = '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset222 "
                   "Tahoma;}{\\f1\\fnil\\fcharset0 Arial;}}\\f0\\''e4\\''b7\\''c2 \\f1 Caf\\''e9 "
                   "\\uc1\\u3585?\\u-3?\\par}'\n"
                   "      mmWidth = 40000\n    end\n");
    // An empty band list leaves the single closing "end" line, and the replacement puts a title
    // band with all components in front of it.
    const QByteArray t = reportText({}, "").replace(
        "end\n", "  object ppTitleBand1: TppTitleBand\n    mmHeight = 30000\n" + components + "  end\nend\n");
    expectWritesBackUnchanged(t);
    // Zero rows, because the title band prints once whether there is data or not.
    Printed p(binary(t), 0);
    p.print();
    EXPECT_EQ(p.texts("Thai"), QStringList{"ไทย"});
    EXPECT_EQ(p.texts("Default"), QStringList{"ผู้ป่วย"});
    EXPECT_EQ(p.texts("Russian"), QStringList{"Привет"});
    EXPECT_EQ(p.texts("Western"), QStringList{"Café"});
    EXPECT_EQ(p.texts("GreekMemo"), QStringList{"αβγ"});
    EXPECT_EQ(p.texts("RtfCodePage"), QStringList{"Привет"});
    EXPECT_EQ(p.texts("RtfRaw"), QStringList{"Привет"});
    EXPECT_EQ(p.texts("RtfFonts"), QStringList{QStringLiteral("ไทย Café ก") + QChar(0xFFFD)});

    // Edited text goes back in the charset's code page; text it cannot hold as UTF-8.
    auto* russian = dynamic_cast<ReportLabel*>(p.report.definition().findComponent("Russian"));
    // A Cyrillic caption the Russian charset can hold is expected to go back as an 8-bit String.
    russian->caption = "Мир";
    auto* western = dynamic_cast<ReportLabel*>(p.report.definition().findComponent("Western"));
    western->caption = "ไทย";
    const StreamObject saved = ObjectStream::readBinary(p.report.saveToBytes());
    const StreamObject* r = saved.findDescendant(u"ppRussian");
    EXPECT_EQ(r->prop(u"Caption").type(), StreamValue::Type::String);
    // Re-encoding the stored string with Cp874 gives back its raw bytes, which must match the
    // expected code-page bytes.
    EXPECT_EQ(Cp874::encode(r->stringProp(u"Caption")), QByteArray("\xCC\xE8\xF0"));
    // A Thai caption in the western-charset label cannot be held in that code page, so it is
    // stored as a UTF-8 string.
    EXPECT_EQ(saved.findDescendant(u"ppWestern")->prop(u"Caption").type(), StreamValue::Type::Utf8String);
}

TEST(TemplateFidelity, IdeBinaryFormWithSeveralReportsBehindItsResourceHeader)
{
    // A data module holding two reports, saved by the IDE: resource header, then "TPF0".
    const QString first =
        band("TppDetailBand", 6000, component("TppDBText", "ppFirstHN", {"DataField = 'hn'"}, {0, 0, 30000, 5000}));
    const QString second = band("TppDetailBand", 6000,
                                component("TppDBText", "ppSecondName", {"DataField = 'name'"}, {0, 0, 60000, 5000}));
    // Each report's lines are indented two more blanks, which nests both reports inside the data
    // module object.
    QByteArray module = "object dmReports: TdmReports\n  OldCreateOrder = False\n";
    for (const QByteArray& r : {reportText({}, first, "ppVisits"), reportText({}, second, "ppNames")})
        for (const QByteArray& line : r.split('\n'))
            if (!line.isEmpty()) module += "  " + line + "\n";
    module += "end\n";
    const QByteArray stream = binary(module);
    QByteArray file;
    // A fixed prefix comes first: three bytes, the module's type name, a NUL and two more bytes.
    // The stream's length follows.
    file += QByteArray::fromHex("FF0A00") + "TDMREPORTS" + '\0' + QByteArray::fromHex("3010");
    // The length is written as four bytes, low byte first: a size of 0x1234 gives 34 12 00 00.
    for (int i = 0; i < 4; ++i) file += char(quint8(quint32(stream.size()) >> (8 * i)));
    file += stream;

    // Both reports are found behind the header, listed in the order they are stored.
    EXPECT_EQ(Report::reportNames(file), (QStringList{"ppVisits", "ppNames"}));
    // The second report is chosen by name; only it is loaded and printed.
    Printed p(file, 2, "ppNames");
    p.print();
    EXPECT_EQ(p.texts("SecondName"), (QStringList{"ผู้ป่วย 1", "ผู้ป่วย 2"}));
    // The first report in the same file draws nothing.
    EXPECT_TRUE(p.texts("FirstHN").isEmpty());
    // Untouched, the whole file comes back; edited, the other report stays as it was.
    EXPECT_EQ(p.report.saveToBytes(), file);
    p.report.definition().findComponent("SecondName")->left = 1000;
    Report again;
    // After the edit, the saved file still loads by report name. The header must therefore still
    // fit the changed stream.
    ASSERT_TRUE(again.loadFromBytes(p.report.saveToBytes(), "ppNames"));
    EXPECT_EQ(again.definition().findComponent("SecondName")->left, 1000);
    EXPECT_EQ(Report::reportNames(p.report.saveToBytes()), (QStringList{"ppVisits", "ppNames"}));
    Report missing;
    // Asking for a report the file does not hold fails, and the error names the missing report.
    EXPECT_FALSE(missing.loadFromBytes(file, "ppNone"));
    EXPECT_TRUE(missing.errorString().contains("ppNone"));
}

TEST(TemplateFidelity, FloatsAndEveryStringWireTypeSurviveBothForms)
{
    // Floats with 18 decimals as later versions write them, and the line's weight as a
    // 10-byte extended with more digits than a double holds.
    const QString components =
        component("TppLine", "ppRule", {"Weight = 0.750000000000000000"}, {0, 0, 100000, 1000}) +
        component("TppLine", "ppFine", {"Weight = 0.3333333333333333333"}, {0, 2000, 100000, 1000}) +
        component("TppLabel", "ppUtf8", {"Caption = #3652#3607#3618"}, {0, 4000, 30000, 5000}) +
        component("TppLabel", "ppWide", {"Caption = #3585#3586 + '' + ''"}, {0, 10000, 30000, 5000}) +
        component("TppLabel", "ppLong", {"Caption = 'long' + ''"}, {0, 16000, 30000, 5000}) +
        component("TppLabel", "ppShort", {"Caption = 'short'"}, {0, 22000, 30000, 5000});
    const QByteArray t = reportText({}, band("TppTitleBand", 30000, components));
    expectWritesBackUnchanged(t);
    const QByteArray bin = binary(t);
    // Binary to text and back again must reproduce the binary bytes exactly.
    EXPECT_EQ(ObjectStream::textToBinary(ObjectStream::binaryToText(bin)), bin);
    const StreamObject tree = ObjectStream::readBinary(bin);
    using T = StreamValue::Type;
    EXPECT_EQ(tree.findDescendant(u"ppUtf8")->prop(u"Caption").type(), T::Utf8String);
    EXPECT_EQ(tree.findDescendant(u"ppWide")->prop(u"Caption").type(), T::WString);
    EXPECT_EQ(tree.findDescendant(u"ppLong")->prop(u"Caption").type(), T::LString);
    EXPECT_EQ(tree.findDescendant(u"ppShort")->prop(u"Caption").type(), T::String);
    // The extended's ten bytes are read back as a long double and compared with the full literal,
    // not with a double.
    EXPECT_EQ(StreamFloat::fromExtended(tree.findDescendant(u"ppFine")->prop(u"Weight").extendedBytes()),
              0.3333333333333333333L);

    Printed p(bin, 0);
    p.print();
    // Printing reads the weight as a double, so 0.75 is exact here.
    EXPECT_DOUBLE_EQ(p.device.find("Rule")->lineWeight, 0.75);
    EXPECT_EQ(p.texts("Utf8"), QStringList{"ไทย"});
    EXPECT_EQ(p.texts("Wide"), QStringList{"กข"});
    EXPECT_EQ(p.texts("Long"), QStringList{"long"});
}

TEST(TemplateFidelity, TwoColumnReportFillsEachColumnTopToBottom)
{
    // Page 296.863 mm, margins 6.35 mm, header 15 mm: 268.163 mm for 6 mm rows = 44 a column.
    const QString bands =
        band("TppHeaderBand", 15000, component("TppLabel", "ppTitle", {"Caption = 'list'"}, {0, 0, 50000, 5000})) +
        band("TppColumnHeaderBand", 0, QString()) +
        band("TppDetailBand", 6000,
             component("TppDBText", "ppHN", {"DataField = 'hn'", "ParentWidth = True"}, {0, 0, 30000, 5000}));
    // Columns = 2 is inserted just before the Units line, at report level.
    const QByteArray t = reportText({}, bands).replace("  Units =", "  Columns = 2\n  Units =");
    expectWritesBackUnchanged(t);
    // 100 rows at 44 per column fill two columns (88 rows) on page 1, and leave 12 for page 2.
    Printed p(t, 100);
    p.print();
    ASSERT_EQ(p.device.pages.size(), 2);
    const auto rows = p.device.findAll("HN", 1);
    ASSERT_EQ(rows.size(), 88);
    // half = (210079 − 12700) / 2 = 98689 with integer division; ParentWidth makes each row this
    // wide.
    const int half = (210079 - 2 * 6350) / 2;
    EXPECT_EQ(rows[0]->rect, QRect(6350, 6350 + 15000, half, 5000));  // parent width: the column's
    EXPECT_EQ(rows[43]->rect.left(), 6350);
    // Row 44 is the 45th record: it starts the second column at the top, half a printable width to
    // the right.
    EXPECT_EQ(rows[44]->rect, QRect(6350 + half, 6350 + 15000, half, 5000));
    EXPECT_EQ(rows[44]->text, "0000045");
    // Page 2 starts again at the first column's top.
    EXPECT_EQ(p.device.findAll("HN", 2).first()->rect.topLeft(), QPoint(6350, 6350 + 15000));
    // The header band prints once a page, not once per column.
    EXPECT_EQ(p.device.findAll("Title", 1).size(), 1);

    // A group that asks for it starts each of its groups in a new column.
    const QString grouped = bands + "  object ppGroup1: TppGroup\n    BreakName = 'clinic'\n"
                                    "    DataPipelineName = 'ppDBPipeline'\n    NewColumn = True\n"
                                    "    object ppGroupHeaderBand1: TppGroupHeaderBand\n      mmHeight = 0\n    end\n"
                                    "    object ppGroupFooterBand1: TppGroupFooterBand\n      mmHeight = 0\n    end\n"
                                    "  end\n";
    // 60 rows, so there are enough records for three clinics from the fixture.
    Printed g(reportText({}, grouped).replace("  Units =", "  Columns = 2\n  Units ="), 60);
    g.print();
    ASSERT_EQ(g.device.pages.size(), 2);
    const auto er = g.device.findAll("HN", 1);
    ASSERT_EQ(er.size(), 20 + 25);  // ER in column 1, OPD in column 2
    EXPECT_EQ(er[19]->rect.left(), 6350);
    // OPD begins a new column at the top, right after ER's 20 rows.
    EXPECT_EQ(er[20]->rect.topLeft(), QPoint(6350 + half, 6350 + 15000));
    EXPECT_EQ(g.device.findAll("HN", 2).first()->text, "0000046");  // Dental on the next page
}

TEST(TemplateFidelity, PlacedColumnsTakeTheirStoredPositionsAndWidth)
{
    const QString bands =
        band("TppHeaderBand", 15000, QString()) +
        band("TppDetailBand", 6000,
             component("TppDBText", "ppHN", {"DataField = 'hn'", "ParentWidth = True"}, {0, 0, 30000, 5000}));
    const QString positions = "  ColumnPositions.Strings = (\n    '10000'\n    '80000'\n    '150000')\n";
    // The printable width is 197379, and the case without positions splits it into three columns
    // of 65793.
    const int printable = 210079 - 2 * 6350;
    const struct {
        QString setup;
        QList<int> left, width;
    } cases[] = {
        {positions + "  mmColumnWidth = 50000\n", {10000, 80000, 150000}, {50000, 50000, 50000}},
        // Without a width a column reaches to the next one, the last to the right margin.
        {positions, {10000, 80000, 150000}, {70000, 70000, 210079 - 6350 - 150000}},
        {"  mmColumnWidth = 60000\n", {6350, 6350 + printable / 3, 6350 + 2 * (printable / 3)}, {60000, 60000, 60000}},
    };
    for (const auto& c : cases) {
        const QByteArray t =
            reportText({}, bands).replace("  Units =", ("  Columns = 3\n" + c.setup + "  Units =").toUtf8());
        expectWritesBackUnchanged(t);
        // 150 rows overflow one page, so page 1 holds the full 3 × 44 rows.
        Printed p(t, 150);
        p.print();
        const auto rows = p.device.findAll("HN", 1);
        ASSERT_EQ(rows.size(), 3 * 44) << c.setup.toStdString();
        for (int col = 0; col < 3; ++col) {
            // The first row of each column sits at the top under the header, at that column's left
            // and width.
            EXPECT_EQ(rows[col * 44]->rect, QRect(c.left[col], 6350 + 15000, c.width[col], 5000))
                << c.setup.toStdString() << " column " << col;
            // The last row of each column keeps the same left, so the column did not drift.
            EXPECT_EQ(rows[col * 44 + 43]->rect.left(), c.left[col]);
        }
    }
}

TEST(TemplateFidelity, ShiftStretchReprintKeepTogetherCharWrapAndBorder)
{
    // The note is long enough to make the 20000-wide stretching memo grow in height.
    const QString note = "ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว ยาว";
    // The components exercise, in order: a stretching memo, a label shifted below it, a line
    // stretching with the band, a line shifting with the band, a bordered label, a char-wrapped
    // memo, a keep-together region and a subreport shifted with the memo.
    const QString components =
        component("TppDBMemo", "ppNote", {"DataField = 'note'", "Stretch = True"}, {0, 0, 20000, 5000}) +
        component("TppLabel", "ppBelow", {"Caption = 'below'", "ShiftRelativeTo = ppNote"}, {0, 6000, 20000, 4000}) +
        component("TppLine", "ppSide", {"StretchWithParent = True", "Position = lpLeft"}, {25000, 0, 1000, 10000}) +
        component("TppLine", "ppBottom", {"ShiftWithParent = True"}, {30000, 9000, 50000, 1000}) +
        component("TppLabel", "ppBox",
                  {"Caption = 'box'", "Border.BorderPositions = [bpLeft, bpBottom]", "Border.Visible = True",
                   "Border.Weight = 0.5", "mmLeading = 500"},
                  {90000, 0, 20000, 5000}) +
        component("TppMemo", "ppCode", {"CharWrap = True", "Lines.Strings = (\n        'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"},
                  {120000, 0, 8000, 5000}) +
        component("TppRegion", "ppFrame", {"KeepTogether = True", "Pen.Style = psClear", "Brush.Style = bsClear"},
                  {0, 0, 190000, 10000}) +
        // A list below the memo: it moves down as far as the memo grows.
        "    object ppDrugs: TppSubReport\n      UserName = 'Drugs'\n      ShiftRelativeTo = ppNote\n"
        "      mmHeight = 5000\n      mmTop = 6000\n      mmWidth = 190000\n"
        "      object ppChildReport1: TppChildReport\n        DataPipelineName = 'DBPipeLineLink1'\n"
        "        object ppDetailBand2: TppDetailBand\n          mmHeight = 5000\n" +
        component("TppDBText", "ppDrug", {"DataField = 'drug'"}, {140000, 0, 40000, 4000})
            .replace("\n    ", "\n          ")
            .prepend("      ") +
        "        end\n      end\n    end\n";
    // A group with KeepTogether, which the log check below expects to be reported as not applied.
    const QString group = "  object ppGroup1: TppGroup\n    BreakName = 'clinic'\n    KeepTogether = True\n"
                          "    DataPipelineName = 'ppDBPipeline'\n  end\n";
    const QByteArray t = reportText({}, band("TppDetailBand", 10000, components) + group);
    QStringList logged;
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture; it reaches the
    // list through this static pointer.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });
    Printed p(t, 1);
    // The old handler is restored right after loading, so only messages from the load are
    // collected.
    qInstallMessageHandler(old);
    expectWritesBackUnchanged(t);
    // The note is written into the first row after loading, through edit and post, before
    // printing.
    p.ds.first();
    p.ds.edit();
    p.ds.setValue("note", note);
    p.ds.post();
    ClientDataSet drugs;
    FieldList f;
    f << reporttest::field(QStringLiteral("drug"), FieldType::String, 40);
    drugs.createDataSet(f);
    for (const char* d : {"Paracetamol", "ORS"}) drugs.appendRecord({QString::fromLatin1(d)});
    // The child dataset is bound to the subreport's own pipeline name, so its detail band prints
    // two drug rows.
    p.report.bindDataSet("DBPipeLineLink1", &drugs);
    p.print();

    const DrawCommand* memo = p.device.find("Note");
    // The growth is the memo's drawn height minus its stored 5000.
    const int grown = memo->rect.height() - 5000;
    ASSERT_GT(grown, 0);
    // The label moves down by exactly the memo's growth: margin plus its mmTop 6000 plus grown.
    EXPECT_EQ(p.device.find("Below")->rect.top(), 6350 + 6000 + grown);
    // The band grows to the bottom of the shifted label: its new top, 6000 + grown, plus its 4000
    // height. Unstretched, that is the stored 10000.
    const int bandHeight = 6000 + grown + 4000;
    const DrawCommand* side = p.device.find("Side");
    // StretchWithParent makes the side line's length equal the grown band height.
    EXPECT_EQ(side->p2.y() - side->p1.y(), bandHeight);
    // ShiftWithParent moves the bottom line down by the band's growth, bandHeight − 10000.
    EXPECT_EQ(p.device.find("Bottom")->rect.top(), 6350 + 9000 + (bandHeight - 10000));
    const auto box = p.device.findAll("Box");
    ASSERT_EQ(box.size(), 3);  // the text and two sides of its border
    EXPECT_EQ(box[1]->kind, DrawKind::Line);
    EXPECT_DOUBLE_EQ(box[1]->lineWeight, 0.5);
    // CharWrap is drawn with Qt::TextWrapAnywhere, so the long letter run breaks inside the word.
    EXPECT_TRUE(p.device.find("Code")->alignment & Qt::TextWrapAnywhere);
    const auto drug = p.device.findAll("Drug");
    ASSERT_EQ(drug.size(), 2);
    EXPECT_EQ(drug[0]->rect.top(), 6350 + 6000 + grown);
    // The second drug row is one child detail band (5000) below the first.
    EXPECT_EQ(drug[1]->rect.top(), 6350 + 6000 + grown + 5000);
    // What is known but not applied says so; nothing is counted as applied while ignored.
    for (const char* n : {"TppLabel.mmLeading", "TppRegion.KeepTogether", "TppGroup.KeepTogether"})
        EXPECT_TRUE(logged.join('\n').contains(QStringLiteral("not applied when printing: ") + n))
            << n << "\n"
            << logged.join('\n').toStdString();
    // ShiftRelativeTo is applied, so it must not appear among the messages.
    EXPECT_FALSE(logged.join('\n').contains("ShiftRelativeTo"));
}

TEST(TemplateFidelity, SplitMemoReprintsAndStartsWhereItIsWhenNotKeptTogether)
{
    QString lines;
    // 120 lines are far more than fit below the title on one page.
    for (int i = 1; i <= 120; ++i) lines += QString("บรรทัดที่ %1\n").arg(i);
    const QString components =
        component("TppDBMemo", "ppNote", {"DataField = 'note'", "Stretch = True", "KeepTogether = False"},
                  {0, 0, 80000, 5000}) +
        component("TppDBText", "ppHN", {"DataField = 'hn'", "ReprintOnOverFlow = True"}, {100000, 0, 30000, 5000}) +
        "    object ppDrugs: TppSubReport\n      UserName = 'Drugs'\n      mmHeight = 5000\n      mmTop = 1000\n"
        "      mmWidth = 190000\n      object ppChildReport1: TppChildReport\n"
        "        DataPipelineName = 'DBPipeLineLink1'\n"
        "        object ppDetailBand2: TppDetailBand\n          mmHeight = 5000\n"
        "          object ppDrug: TppDBText\n            UserName = 'Drug'\n            DataField = 'drug'\n"
        "            mmHeight = 4000\n            mmLeft = 140000\n            mmWidth = 40000\n          end\n"
        "        end\n      end\n    end\n";
    // A 200000-high title band leaves 296863 − 12700 − 200000 = 84163 on page 1 for the detail
    // band.
    const QByteArray t =
        reportText({}, band("TppTitleBand", 200000, QString()) + band("TppDetailBand", 6000, components));
    Printed p(t, 1);
    p.ds.first();
    p.ds.edit();
    p.ds.setValue("note", lines);
    p.ds.post();
    ClientDataSet drugs;
    FieldList f;
    f << reporttest::field(QStringLiteral("drug"), FieldType::String, 40);
    drugs.createDataSet(f);
    drugs.appendRecord({QStringLiteral("ORS")});
    p.report.bindDataSet("DBPipeLineLink1", &drugs);
    p.print();
    ASSERT_GE(p.device.pages.size(), 2);
    // Not kept together: it starts on page 1 below the title, and goes on over the next.
    ASSERT_NE(p.device.find("Note", 1), nullptr);
    // With KeepTogether = False, the memo starts right below the title on page 1 instead of moving
    // to page 2.
    EXPECT_EQ(p.device.find("Note", 1)->rect.top(), 6350 + 200000);
    EXPECT_EQ(p.texts("HN", 1), QStringList{"0000001"});
    // ReprintOnOverFlow prints the HN again on the page where the split band goes on.
    EXPECT_EQ(p.texts("HN", 2), QStringList{"0000001"});
    // A subreport of the split band prints below the band's last part.
    const int last = int(p.device.pages.size());
    const DrawCommand* end = p.device.findAll("Note", last).last();
    const auto drug = p.device.findAll("Drug");
    ASSERT_EQ(drug.size(), 1);
    EXPECT_EQ(p.device.find("Drug", last), drug[0]);
    // The subreport's only row starts exactly at the bottom of the memo's last piece on the last
    // page.
    EXPECT_EQ(drug[0]->rect.top(), end->rect.top() + end->rect.height());
}

TEST(TemplateFidelity, VariablesGetTheValueTheirCodeComputes)
{
    const QString components =
        component("TppVariable", "ppTotal", {"DataType = dtDouble", "DisplayFormat = '#,0.00'"}, {0, 0, 30000, 5000}) +
        component("TppDBText", "ppName", {"DataField = 'name'", "OnGetText = ppNameGetText"}, {40000, 0, 60000, 5000});
    const QByteArray t = reportText({}, band("TppDetailBand", 6000, components));
    Printed p(t, 3);
    reporttest::TestEventHandler code;
    code.onEvent = [&](ReportEvent& e) {
        // procedure TotalOnCalc(var Value: Variant); begin Value := Value + amount; end;
        if (e.handler == "TotalOnCalc") *e.value = e.value->toDouble() + p.ds.value("amount").toDouble();
        // The OnGetText handler changes the drawn text, not the field value.
        if (e.handler == "ppNameGetText") *e.text = "[" + *e.text + "]";
    };
    p.report.eventHandler = &code;
    p.print();
    EXPECT_EQ(p.texts("Total"), (QStringList{"10.00", "30.00", "60.00"}));
    EXPECT_EQ(p.texts("Name").first(), "[ผู้ป่วย 1]");
}

// The report's events in the order a page is made; each variable calculated when its stored
// settings say and drawn with the value it has then; a band hidden in its BeforeGenerate.
TEST(TemplateFidelity, ReportEventsAndCalculationTimes)
{
    // Each counter is an integer variable at the given top; only its stored settings differ.
    const auto counter = [](const QString& name, const QStringList& settings, int top) {
        return component("TppVariable", name, QStringList{"DataType = dtInteger"} + settings, {0, top, 30000, 5000});
    };
    const QByteArray t = reportText(
        {}, band("TppHeaderBand", 30000,
                 counter("ppAtStart", {"CalcType = veReportStart"}, 0) +
                     counter("ppPerPage", {"CalcType = vePageStart"}, 6000) +
                     counter("ppTraversed", {}, 12000)) +
                band("TppDetailBand", 6000, counter("ppRecord", {}, 0)) +
                band("TppSummaryBand", 6000,
                     component("TppLabel", "ppSummaryText", {"Caption = 'SUMMARY'"}, {0, 0, 30000, 5000})) +
                band("TppFooterBand", 6000, counter("ppAtFooter", {"CalcComponent = Footer"}, 0)));
    Printed p(t, 3);
    reporttest::TestEventHandler code;
    QStringList order;
    code.onEvent = [&](ReportEvent& e) {
        // Every OnCalc adds 1, so the drawn value counts how often the variable was calculated by
        // then.
        if (e.name == "OnCalc") *e.value = e.value->toInt() + 1;
        // The summary band is hidden in its BeforeGenerate, so neither its AfterGenerate nor its
        // AfterPrint is expected, and its label is not drawn.
        if (e.band && e.band->kind == BandKind::Summary && e.name == "BeforeGenerate") e.band->visible = false;
        // Events are recorded for named objects and for bands other than the detail band, whose
        // events repeat for every record.
        if (!e.object.isEmpty() || (e.band && e.band->kind != BandKind::Detail)) order << e.handler;
    };
    p.report.eventHandler = &code;
    p.print();
    EXPECT_EQ(order, (QStringList{"ReportBeforePrint", "ReportOnStartFirstPass", "ReportOnStartPage",
                                  "HeaderBeforePrint", "HeaderBeforeGenerate", "HeaderAfterGenerate",
                                  "HeaderAfterPrint", "SummaryBeforePrint", "SummaryBeforeGenerate",
                                  "FooterBeforePrint", "FooterBeforeGenerate", "FooterAfterGenerate",
                                  "FooterAfterPrint", "ReportOnEndPage", "ReportOnEndFirstPass", "ReportAfterPrint"}));
    EXPECT_TRUE(p.texts("SummaryText").isEmpty());
    // Report and page start once; the header shows the first record, traversed before it.
    EXPECT_EQ(p.texts("AtStart"), QStringList{"1"});
    EXPECT_EQ(p.texts("PerPage"), QStringList{"1"});
    // The header is drawn after the first record was traversed, so the traversal counter reads 1.
    EXPECT_EQ(p.texts("Traversed"), QStringList{"1"});
    EXPECT_EQ(p.texts("Record"), (QStringList{"1", "2", "3"}));
    // Calculated at the print of the band it names, not on traversal.
    EXPECT_EQ(p.texts("AtFooter"), QStringList{"1"});
}

TEST(TemplateFidelity, BarCodesDrawTheirBars)
{
    const QString components =
        component("TppDBBarCode", "ppHNCode", {"BarCodeType = bcCode39", "DataField = 'hn'"}, {0, 0, 60000, 10000}) +
        component("TppBarCode", "ppFixed", {"BarCodeType = bcCode128", "Data = 'HN123'", "PrintHumanReadable = False"},
                  {70000, 0, 50000, 10000});
    Printed p(reportText({}, band("TppDetailBand", 12000, components)), 1);
    p.print();

    // Code 39: start and stop '*', nine elements per character (three of them wide), a
    // narrow gap between characters; the text below.
    const QList<int> c39 = ReportBarCode::modules("bcCode39", "0000001", false);
    // "0000001" plus the two '*' characters makes nine characters of nine elements each, plus
    // eight gaps: 89.
    ASSERT_EQ(c39.size(), 9 * 9 + 8);
    EXPECT_EQ(c39.mid(0, 9), (QList<int>{1, 3, 1, 1, 3, 1, 3, 1, 1}));  // '*'
    const auto hn = p.device.findAll("HNCode", 1);
    // Nine characters with five bars each make 45 bars, plus one text command.
    ASSERT_EQ(hn.size(), 9 * 5 + 1);  // five bars a character, and the text
    EXPECT_EQ(hn.last()->text, "0000001");
    EXPECT_EQ(hn.first()->rect.left(), 6350);
    // The bars span exactly the component's 60000 width, starting from the left margin.
    EXPECT_EQ(hn[hn.size() - 2]->rect.right() + 1, 6350 + 60000);

    // Code 128: start B, five data symbols, check symbol (42), stop.
    const QList<int> c128 = ReportBarCode::modules("bcCode128", "HN123", false);
    int modules = 0;
    for (int m : c128) modules += m;
    // Seven symbols of 11 modules (start, five data, check) plus a 13-module stop give 90.
    EXPECT_EQ(modules, 11 * 7 + 13);
    EXPECT_EQ(c128.mid(0, 6), (QList<int>{2, 1, 1, 2, 1, 4}));                // start B
    // Each symbol has six elements, so symbol index 6 starts at element 36. Check: (104 + 40·1 +
    // 46·2 + 17·3 + 18·4 + 19·5) mod 103 = 454 mod 103 = 42.
    EXPECT_EQ(c128.mid(6 * 6, 6), (QList<int>{1, 1, 2, 1, 3, 3}));            // 42: the check symbol
    EXPECT_EQ(c128.mid(c128.size() - 7), (QList<int>{2, 3, 3, 1, 1, 1, 2}));  // stop
    // Elements alternate bar and space, starting and ending with a bar: 7·6 + 7 = 49 elements
    // gives 25 bars, and no text because PrintHumanReadable is False.
    EXPECT_EQ(p.device.findAll("Fixed", 1).size(), (c128.size() + 1) / 2);
    // Data a code cannot hold draws the empty frame.
    EXPECT_TRUE(ReportBarCode::modules("bcCode39", "ก", false).isEmpty());
}

// A two-pass report: the report's events of both passes in order, the pages of the second
// only; what the report stores that printing does not understand is named once and kept.
TEST(TemplateFidelity, TwoPassReportSendsBothPassesAndKeepsWhatItDoesNotUnderstand)
{
    const QString components =
        component("TppDBCalc", "ppTotal", {"DataField = 'amount'", "LookAhead = True"}, {0, 0, 30000, 5000}) +
        component("TppLabel", "ppNote", {"Caption = 'x'", "LookAhead = True"}, {40000, 0, 30000, 5000});
    // PassSetting asks for two passes, and FancySetting is a report property the engine does not
    // know.
    const QByteArray t = reportText({}, band("TppHeaderBand", 6000, components) + band("TppDetailBand", 6000, {}))
                             .replace("  Units =", "  PassSetting = psTwoPass\n  FancySetting = 3\n  Units =");
    QStringList logged;
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });
    Printed p(t, 3);
    qInstallMessageHandler(old);
    expectWritesBackUnchanged(t);
    const QString log = logged.join('\n');
    // An unknown property is logged as kept, while a known one that printing ignores is logged as
    // not applied.
    EXPECT_TRUE(log.contains("kept but not understood: TppReport.FancySetting")) << log.toStdString();
    EXPECT_TRUE(log.contains("not applied when printing: TppLabel.LookAhead")) << log.toStdString();
    EXPECT_FALSE(log.contains("PassSetting")) << log.toStdString();
    // LookAhead is applied on DB calcs, so it is not logged for them.
    EXPECT_FALSE(log.contains("TppDBCalc.LookAhead")) << log.toStdString();

    reporttest::TestEventHandler code;
    QStringList order;
    code.onEvent = [&](ReportEvent& e) {
        // Only the report's own events are recorded, each tagged with the pass from its context,
        // or 0 without one.
        if (e.object == "Report") order << e.name + QString::number(e.context ? e.context->pass : 0);
    };
    p.report.eventHandler = &code;
    p.print();
    EXPECT_EQ(order, (QStringList{"BeforePrint1", "OnStartFirstPass1", "OnStartPage1", "OnEndPage1", "OnEndFirstPass1",
                                  "OnStartSecondPass2", "OnStartPage2", "OnEndPage2", "OnEndSecondPass2",
                                  "AfterPrint2"}));
    // The first pass makes no pages of its own; only the second pass's single page reaches the
    // device.
    EXPECT_EQ(p.device.pages.size(), 1);
    EXPECT_EQ(p.texts("Total"), QStringList{"60"});  // 10 + 20 + 30, known in the header
}

// A group header's look-ahead total is its group's, on each page the header prints on (it is
// printed again where a group goes on over a page break), in either pass setting.
TEST(TemplateFidelity, LookAheadTotalInAReprintedGroupHeader)
{
    const QString calc = "DataPipeline = ppDBPipeline";
    // component() writes four and six blank indents. Replacing the line starts and prepending two
    // blanks nests each calc one level deeper, inside the group's bands.
    const QString groupBands =
        "    object ppGroupHeaderBand1: TppGroupHeaderBand\n      mmHeight = 6000\n" +
        component("TppDBCalc", "ppHead",
                  {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'", "LookAhead = True",
                   "ResetGroup = ppGroup1"},
                  {0, 0, 40000, 5000})
            .replace("\n    ", "\n      ")
            .prepend("  ") +
        "    end\n    object ppGroupFooterBand1: TppGroupFooterBand\n      mmHeight = 6000\n" +
        component("TppDBCalc", "ppFoot", {"DataField = 'amount'", calc, "DisplayFormat = '#,0.00'", "ResetGroup = ppGroup1"},
                  {0, 0, 40000, 5000})
            .replace("\n    ", "\n      ")
            .prepend("  ") +
        "    end\n";
    const QString bands = band("TppDetailBand", 6000, component("TppDBText", "ppHN", {"DataField = 'hn'"}, {50000, 0, 30000, 5000})) +
                          "  object ppGroup1: TppGroup\n    BreakName = 'clinic'\n    DataPipelineName = 'ppDBPipeline'\n" +
                          groupBands + "  end\n";
    // The same layout is printed once with two passes and once with the default setting, and must
    // give the same results.
    for (const char* pass : {"  PassSetting = psTwoPass\n", ""}) {
        SCOPED_TRACE(pass);
        const QByteArray t = reportText({}, bands).replace("  Units =", QByteArray(pass) + "  Units =");
        Printed p(t, 60);
        p.print();
        ASSERT_EQ(p.device.pages.size(), 2);
        // The footers give each clinic's total in order, across both pages.
        EXPECT_EQ(p.texts("Foot", 1) + p.texts("Foot", 2), (QStringList{"2,100.00", "8,250.00", "7,950.00"}));
        // ER and OPD on page 1; OPD goes on over page 2, where its header prints again.
        EXPECT_EQ(p.texts("Head", 1), (QStringList{"2,100.00", "8,250.00"}));
        // The reprinted OPD header on page 2 shows the whole group's total again, 8,250.00, not
        // only the part on that page.
        EXPECT_EQ(p.texts("Head", 2), (QStringList{"8,250.00", "7,950.00"}));
    }
}
