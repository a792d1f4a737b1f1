// Templates: reading from bytes, writing back, and what the engine does not know.
#include <gtest/gtest.h>

#include "platform/report/Report.h"
#include "platform/text/Cp874.h"
#include "tests/report/ReportFixture.h"

using namespace report;

namespace {

// The list template with a component class and properties the engine has never
// heard of, and an unknown object at report level.
QByteArray templateWithStrangers()
{
    // The fixture's list template is edited as text, so every change below is a plain string
    // substitution on lines that template is known to contain.
    QString text = QString::fromUtf8(reporttest::listTemplate());
    // A component class and a nested child class the engine does not know; its mmLeft 185000,
    // mmWidth 15000 and mmHeight 5500 reappear in the frame rectangle checked in the second test.
    const QString gauge = QStringLiteral("    object ppGauge1: TppGauge\n"
                                         "      UserName = 'Gauge1'\n"
                                         "      GaugeStyle = gsDial\n"
                                         "      DataField = 'hn'\n"
                                         "      Data = 'x'\n"
                                         "      mmLeft = 185000\n"
                                         "      mmTop = 0\n"
                                         "      mmWidth = 15000\n"
                                         "      mmHeight = 5500\n"
                                         "      object ppInner1: TppMysteryPart\n"
                                         "        Depth = 3\n"
                                         "      end\n"
                                         "    end\n");
    // An unknown property is added to a band the engine does know, directly under the footer
    // band's header line.
    text.replace(QStringLiteral("  object ppFooterBand1: TppFooterBand\n"),
                 QStringLiteral("  object ppFooterBand1: TppFooterBand\n    FancyFooterMode = fmShiny\n"));
    // The footer's object line starts right after the detail band's closing line, which is 6
    // characters long (two blanks, "end" and a newline). Inserting at that offset minus 6
    // therefore puts the gauge inside the detail band, just before its closing line.
    const int detailEnd = int(text.indexOf(QStringLiteral("  object ppFooterBand1")));
    text.insert(detailEnd - 6, gauge);  // before the detail band's "  end"
    // An unknown object is added at report level, placed just ahead of the parameter list.
    text.replace(
        QStringLiteral("  object ppParameterList1"),
        QStringLiteral("  object ppWatermark1: TppWatermark\n    Opacity = 40\n  end\n  object ppParameterList1"));
    // Encoded as CP874 so that loadFromBytes sees the same single-byte Thai text a stored template
    // holds.
    return Cp874::encode(text);
}

}  // namespace

TEST(ReportTemplate, UntouchedTemplateWritesBackUnchanged)
{
    const QByteArray src = templateWithStrangers();
    // The reference tree is read directly from the text, without Report, so the round trip below
    // is compared against a tree the engine never touched.
    const StreamObject original = ObjectStream::readText(QByteArrayView(src));
    Report report;
    ASSERT_TRUE(report.loadFromBytes(src)) << report.errorString().toStdString();
    // Binary out, binary in, text out: the same tree.
    const QByteArray binary = report.saveToBytes();
    // saveToBytes() with no argument gives the binary form, which starts with the "TPF0"
    // signature.
    ASSERT_TRUE(binary.startsWith("TPF0"));
    Report again;
    ASSERT_TRUE(again.loadFromBytes(binary));
    // The reload must match the original tree exactly, so the unknown classes, properties and
    // objects have survived binary output and input.
    EXPECT_EQ(again.tree(), original);
    EXPECT_EQ(again.saveToBytes(true), ObjectStream::writeText(original));
}

TEST(ReportTemplate, UnknownComponentSurvivesAndDrawsAnEmptyFrame)
{
    ClientDataSet ds;
    // Two rows make the detail band print twice, which is why exactly two gauge frames are
    // expected below.
    reporttest::fillVisits(ds, 2);
    Report report;
    ASSERT_TRUE(report.loadFromBytes(templateWithStrangers()));
    ReportComponent* gauge = report.definition().findComponent("Gauge1");
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(gauge->unknown);
    EXPECT_EQ(gauge->className(), "TppGauge");

    // Edit a known component; the strangers are written back as they were.
    auto* title = dynamic_cast<ReportLabel*>(report.definition().findComponent("Title"));
    ASSERT_NE(title, nullptr);
    // One caption and one position are edited; everything else is expected to be written back as
    // it was read.
    title->caption = QStringLiteral("รายงานใหม่");
    title->left = 5000;
    const QString saved = Cp874::decode(report.saveToBytes(true));
    EXPECT_TRUE(saved.contains(QStringLiteral("object ppGauge1: TppGauge")));
    EXPECT_TRUE(saved.contains(QStringLiteral("GaugeStyle = gsDial")));
    EXPECT_TRUE(saved.contains(QStringLiteral("object ppInner1: TppMysteryPart")));
    EXPECT_TRUE(saved.contains(QStringLiteral("FancyFooterMode = fmShiny")));
    EXPECT_TRUE(saved.contains(QStringLiteral("object ppWatermark1: TppWatermark")));
    // The saved text must still carry the Thai charset line alongside the edited Thai caption.
    EXPECT_TRUE(saved.contains(QStringLiteral("Font.Charset = THAI_CHARSET")));
    EXPECT_TRUE(saved.contains(QStringLiteral("mmLeft = 5000")));

    Report reloaded;
    // The saved text is decoded for the string checks, so it is encoded back to CP874 before it is
    // loaded again.
    ASSERT_TRUE(reloaded.loadFromBytes(Cp874::encode(saved)));
    EXPECT_EQ(dynamic_cast<ReportLabel*>(reloaded.definition().findComponent("Title"))->caption, "รายงานใหม่");

    // Drawn as an empty frame at its place, once per detail row.
    reloaded.bindDataSet("ppDBPipeline", &ds);
    RecordingDevice device;
    ASSERT_TRUE(reloaded.printTo(device));
    const auto frames = device.findAll("Gauge1");
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0]->kind, DrawKind::Frame);
    // x is the 6350 margin plus mmLeft 185000, and the size is the gauge's own 15000 by 5500. The
    // vertical offsets 15000 and 8000 come from the fixture's layout above the first detail row.
    EXPECT_EQ(frames[0]->rect, QRect(6350 + 185000, 6350 + 15000 + 8000, 15000, 5500));
}

TEST(ReportTemplate, ReadsBinaryTextAndLeadingBytesAndRefusesGarbage)
{
    const QByteArray text = reporttest::listTemplateBytes();
    // The same fixture template is turned into the binary form, so that text and binary loading
    // both reach the same definition.
    const QByteArray binary = ObjectStream::textToBinary(text);
    Report r;
    ASSERT_TRUE(r.loadFromBytes(binary));
    EXPECT_EQ(r.definition().groups.size(), 1u);
    EXPECT_EQ(r.definition().groups[0]->breakName, "clinic");
    EXPECT_EQ(r.definition().printerSetup.paperName, "A4");
    EXPECT_EQ(r.definition().dataPipelineName, "ppDBPipeline");
    // Some template files carry a header before the stream.
    ASSERT_TRUE(r.loadFromBytes(QByteArray("\x0b\x00\x00\x00header", 10) + binary));
    EXPECT_NE(r.definition().findComponent("GrandTotal"), nullptr);

    // Three refusals follow: text that is no stream at all, a binary stream cut in half, and a
    // well-formed stream whose root object is not a report.
    EXPECT_FALSE(r.loadFromBytes("not a template"));
    EXPECT_FALSE(r.errorString().isEmpty());
    EXPECT_FALSE(r.loadFromBytes(binary.left(binary.size() / 2)));
    EXPECT_FALSE(r.loadFromBytes("object Form1: TForm\nend\n"));
}

TEST(ReportTemplate, NewReportHasTheStandardSetup)
{
    Report r;
    const ReportDefinition& d = r.definition();
    ASSERT_TRUE(d.header && d.detail && d.footer);
    // A new Report starts from fixed defaults: band height 13229, paper width 210079, and margins
    // of 6350 in thousandths of a millimetre.
    EXPECT_EQ(d.header->height, 13229);
    EXPECT_EQ(d.printerSetup.paperWidth, 210079);
    EXPECT_EQ(d.printerSetup.marginLeft, 6350);
    EXPECT_EQ(d.printerSetup.printerName, "Default");
    Report copy;
    // A default report must survive its own binary round trip tree for tree.
    ASSERT_TRUE(copy.loadFromBytes(r.saveToBytes()));
    EXPECT_EQ(copy.tree(), r.tree());
}
