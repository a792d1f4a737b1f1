// Layout of a list template over a client dataset, checked on the recording device.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFontInfo>

#include "platform/report/DisplayFormat.h"
#include "platform/report/Report.h"
#include "platform/report/ThaiFontMap.h"
#include "tests/report/ReportFixture.h"

using namespace report;

namespace {

// Bundles a dataset filled by fillVisits, a Report loaded from the list template and bound to that
// dataset, and the device that records each drawing command, so a test only has to print and
// inspect.
struct ListReport {
    ClientDataSet ds;
    Report report;
    RecordingDevice device;

    explicit ListReport(int rows = 60)
    {
        reporttest::fillVisits(ds, rows);
        // A failed load is reported with the report's error text, but construction goes on, so the
        // test's later checks fail as well.
        EXPECT_TRUE(report.loadFromBytes(reporttest::listTemplateBytes())) << report.errorString().toStdString();
        report.bindDataSet(QStringLiteral("DBPipeline"), &ds);
        // A fixed print time makes date variables repeatable; SystemVariablesAndDisplayFormats
        // expects 5 March and 14:07 from this value.
        report.printDateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    }
    // A failed ASSERT here returns only from print; the caller carries on, and its own page checks
    // then fail.
    void print() { ASSERT_TRUE(report.printTo(device)) << report.errorString().toStdString(); }
    // Texts of one component on one page (0 = all pages), in order.
    QStringList texts(const QString& component, int page = 0) const
    {
        QStringList out;
        // findAll with page 0 searches every page, and each command's text is collected in drawing
        // order.
        for (const DrawCommand* c : device.findAll(component, page)) out.append(c->text);
        return out;
    }
};

}  // namespace

TEST(ReportLayout, ListWithGroupsTotalsAndPageCount)
{
    ListReport r;
    r.print();
    // The page body is 296863 - 2 * 6350 margins - 15000 header - 8000 footer = 261163. Page 1
    // takes ER's header, 20 rows and footer (136000), then OPD's header (144000), which leaves
    // 117163 for 19 rows of 6000, so 39 rows fit. The rest of OPD, all of Dental and the summary
    // band fit on page 2 (168000).
    ASSERT_EQ(r.device.pages.size(), 2);

    // Page footer "page x of y" from the second pass.
    EXPECT_EQ(r.texts("PageOf", 1), QStringList{"Page 1 of 2"});
    EXPECT_EQ(r.texts("PageOf", 2), QStringList{"Page 2 of 2"});
    // Page header on every page, with the template's own text.
    EXPECT_EQ(r.texts("Title"), (QStringList{"รายชื่อผู้ป่วย", "รายชื่อผู้ป่วย"}));

    // Group headers in data order; the running group is repeated at the top of page 2.
    EXPECT_EQ(r.texts("ClinicHeader", 1), (QStringList{"ER", "OPD"}));
    // OPD runs on to page 2, so its header is printed again there before Dental's.
    EXPECT_EQ(r.texts("ClinicHeader", 2), (QStringList{"OPD", "Dental"}));
    // Group totals reset at each group; summary over all rows.
    EXPECT_EQ(r.texts("ClinicTotal"), (QStringList{"2,100.00", "8,250.00", "7,950.00"}));
    // Sums of i * 10 per block: rows 1-20 give 2,100, rows 21-45 give 8,250 and rows 46-60 give
    // 7,950; ClinicCount counts hn values per group.
    EXPECT_EQ(r.texts("ClinicCount"), (QStringList{"20", "25", "15"}));
    // 18,300 is 10 * (1 + ... + 60), printed only in the summary on the last page.
    EXPECT_EQ(r.texts("GrandTotal", 2), QStringList{"18,300.00"});

    // Details: 39 rows fit on page 1, the 40th starts page 2; running total runs on.
    const QStringList hn1 = r.texts("HN", 1);
    ASSERT_EQ(hn1.size(), 39);
    EXPECT_EQ(hn1.first(), "0000001");
    EXPECT_EQ(r.texts("HN", 2).first(), "0000040");
    // Row 40 opens page 2, and its running total is 10 * (1 + ... + 40) = 8,200, written without
    // decimals under the '#,0' pattern.
    EXPECT_EQ(r.texts("RunningTotal", 2).first(), "8,200");
    EXPECT_EQ(r.texts("Amount", 1).first(), "10.00");
}

TEST(ReportLayout, PositionsFollowBandsInThousandthsOfAMillimetre)
{
    ListReport r;
    r.print();
    // Margin 6.35 mm + header 15 mm + group header 8 mm + component top 0.5 mm.
    const DrawCommand* hn = r.device.find("HN", 1);
    ASSERT_NE(hn, nullptr);
    // Left is margin 6350 + 2000; top is 6350 + 15000 + 8000 + 500 = 29850; width and height come
    // straight from the template.
    EXPECT_EQ(hn->rect, QRect(8350, 29850, 25000, 5000));
    const auto rows = r.device.findAll("HN", 1);
    // Consecutive rows are one detail band height apart, which is 6000.
    EXPECT_EQ(rows[1]->rect.top() - rows[0]->rect.top(), 6000);
    // The template's taRightJustify becomes right alignment on the draw command.
    EXPECT_EQ(r.device.find("Amount", 1)->alignment & Qt::AlignRight, Qt::AlignRight);
    // Page 2: the repeated group header below the page header, then the detail.
    EXPECT_EQ(r.device.find("ClinicHeader", 2)->rect.top(), 6350 + 15000 + 1000);
    EXPECT_EQ(r.device.find("HN", 2)->rect.top(), 6350 + 15000 + 8000 + 500);
    // Page footer at the bottom margin.
    EXPECT_EQ(r.device.find("PageOf", 1)->rect.top(), 296863 - 6350 - 8000 + 2000);
    // Paper size is recorded in the same units as the template's mmPaperWidth and mmPaperHeight.
    EXPECT_EQ(r.device.pages[0].paperSize, QSize(210079, 296863));
}

TEST(ReportLayout, GroupOnNewPageAndHeaderNotReprinted)
{
    ListReport r;
    // The definition is changed after loading; newPage starts each clinic on a page of its own,
    // which gives three pages.
    r.report.definition().groups[0]->newPage = true;
    // With reprinting off, no group header repeats, so each page's single header belongs to the
    // clinic that starts there and sits right below the page header.
    r.report.definition().groups[0]->reprintOnSubsequentPage = false;
    r.print();
    ASSERT_EQ(r.device.pages.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        const DrawCommand* header = r.device.find("ClinicHeader", page);
        ASSERT_NE(header, nullptr) << page;
        EXPECT_EQ(header->rect.top(), 6350 + 15000 + 1000) << page;
    }
    EXPECT_EQ(r.texts("PageOf", 3), QStringList{"Page 3 of 3"});
}

TEST(ReportLayout, EmptyDataPrintsHeaderFooterAndZeroSummary)
{
    // With zero rows, fillVisits creates the fields but appends no record.
    ListReport r(0);
    r.print();
    ASSERT_EQ(r.device.pages.size(), 1);
    EXPECT_TRUE(r.texts("HN").isEmpty());
    EXPECT_TRUE(r.texts("ClinicHeader").isEmpty());
    // The summary band still prints, with a total of zero.
    EXPECT_EQ(r.texts("GrandTotal"), QStringList{"0.00"});
    EXPECT_EQ(r.texts("PageOf"), QStringList{"Page 1 of 1"});
}

TEST(ReportLayout, EventsReachTheTemplatesCode)
{
    // Five ER rows with amounts 10 to 50.
    ListReport r(5);
    reporttest::TestEventHandler code;
    int bands = 0;
    code.onEvent = [&](ReportEvent& e) {
        // Counts the detail band's BeforePrint events, one per record.
        if (e.band && e.band->kind == BandKind::Detail && e.name == "BeforePrint") ++bands;
        // Hide the amount of odd rows; rewrite the name text.
        if (e.component && e.component->userName == "Amount" && e.name == "BeforePrint")
            e.component->visible = r.ds.value("amount").toInt() % 20 == 0;
        // OnGetText passes the text by pointer and the handler rewrites it in place; toUpper
        // leaves Thai letters unchanged, so only the added '!' shows in the check.
        if (e.name == "OnGetText" && e.component->userName == "PatientName") *e.text = e.text->toUpper() + "!";
    };
    r.report.eventHandler = &code;
    r.print();
    EXPECT_EQ(bands, 5);
    // Hidden components draw nothing, so only two Amount commands are recorded.
    EXPECT_EQ(r.texts("Amount"), (QStringList{"20.00", "40.00"}));
    EXPECT_EQ(r.texts("PatientName").first(), "ผู้ป่วย 1!");
    // Handler names as code modules name them: user name (a band stored without one has its
    // class's) and event.
    EXPECT_TRUE(code.handlers.contains("DetailBeforePrint"));
    EXPECT_TRUE(code.handlers.contains("DetailBeforeGenerate"));
    EXPECT_TRUE(code.handlers.contains("PatientNameOnGetText"));
    EXPECT_TRUE(code.handlers.contains("AmountOnPrint"));
}

TEST(ReportLayout, StretchingMemoPushesTheNextRowDown)
{
    ClientDataSet ds;
    reporttest::fillVisits(ds, 3);
    ds.first();
    ds.edit();
    // Five lines are set on the first record only; rows 2 and 3 keep an empty note.
    ds.setValue("note", QString("บรรทัดหนึ่ง\nบรรทัดสอง\nบรรทัดสาม\nบรรทัดสี่\nบรรทัดห้า"));
    ds.post();
    Report report;
    ASSERT_TRUE(report.loadFromBytes(reporttest::listTemplateBytes()));
    // The memo is added to the stream object tree, so reloadLayout has to run before printing for
    // it to take effect.
    StreamObject* detail = report.tree().child(u"ppDetailBand1");
    ASSERT_NE(detail, nullptr);
    StreamObject& memo = detail->addChild("TppDBMemo", "ppDBMemo1");
    memo.setProp("UserName", StreamValue::string("Note"));
    memo.setProp("DataField", StreamValue::string("note"));
    memo.setProp("DataPipelineName", StreamValue::string("ppDBPipeline"));
    // Stretch lets the memo grow past its 5000 height to fit all its lines.
    memo.setProp("Stretch", StreamValue::boolean(true));
    memo.setProp("mmLeft", StreamValue::integer(100000));
    memo.setProp("mmTop", StreamValue::integer(500));
    memo.setProp("mmWidth", StreamValue::integer(40000));
    memo.setProp("mmHeight", StreamValue::integer(5000));
    report.reloadLayout();
    report.bindDataSet("ppDBPipeline", &ds);
    RecordingDevice device;
    ASSERT_TRUE(report.printTo(device));
    const auto hn = device.findAll("HN");
    ASSERT_EQ(hn.size(), 3);
    const auto notes = device.findAll("Note");
    ASSERT_EQ(notes.size(), 3);
    // Five lines need more than three times the nominal 5000 height.
    EXPECT_GT(notes[0]->rect.height(), 5000 * 3);  // five lines
    // The stretched band is memo top 500 plus memo height tall, so the next row moves down by that
    // much instead of by 6000.
    EXPECT_EQ(hn[1]->rect.top() - hn[0]->rect.top(), notes[0]->rect.height() + 500);
    EXPECT_EQ(hn[2]->rect.top() - hn[1]->rect.top(), 6000);  // empty memo: band keeps its height
}

TEST(ReportLayout, SubReportListsItsOwnPipeline)
{
    ClientDataSet main, drugs;
    reporttest::fillVisits(main, 2);
    FieldList f;
    f << reporttest::field(QStringLiteral("drug"), FieldType::String, 40);
    drugs.createDataSet(f);
    // Three drug rows, independent of the two visits.
    for (const char* d : {"Paracetamol", "Amoxicillin", "ORS"}) drugs.appendRecord({QString::fromLatin1(d)});

    Report report;
    ASSERT_TRUE(report.loadFromBytes(reporttest::listTemplateBytes()));
    StreamObject* summary = report.tree().child(u"ppSummaryBand1");
    StreamObject& sub = summary->addChild("TppSubReport", "ppSubReport1");
    sub.setProp("UserName", StreamValue::string("SubReport1"));
    sub.setProp("mmTop", StreamValue::integer(8000));
    sub.setProp("mmWidth", StreamValue::integer(190000));
    sub.setProp("mmHeight", StreamValue::integer(5000));
    StreamObject& child = sub.addChild("TppChildReport", "ppChildReport1");
    // The child report reads from its own pipeline name, which is bound separately below.
    child.setProp("DataPipelineName", StreamValue::string("DBPipeLineLink1"));
    StreamObject& band = child.addChild("TppDetailBand", "ppDetailBand2");
    band.setProp("mmHeight", StreamValue::integer(5000));
    StreamObject& text = band.addChild("TppDBText", "ppDBText9");
    text.setProp("UserName", StreamValue::string("Drug"));
    text.setProp("DataField", StreamValue::string("drug"));
    text.setProp("mmLeft", StreamValue::integer(10000));
    text.setProp("mmWidth", StreamValue::integer(50000));
    text.setProp("mmHeight", StreamValue::integer(4000));
    report.reloadLayout();
    report.bindDataSet("DBPipeline", &main);
    // Each pipeline name gets its own dataset; the subreport lists all three drugs once, inside
    // the summary band.
    report.bindDataSet("DBPipeLineLink1", &drugs);

    RecordingDevice device;
    ASSERT_TRUE(report.printTo(device));
    const auto rows = device.findAll("Drug");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text, "Paracetamol");
    EXPECT_EQ(rows[2]->text, "ORS");
    const DrawCommand* total = device.find("GrandTotal", 1);
    // Summary top + 8 mm, one child detail band after the other.
    EXPECT_EQ(rows[0]->rect.top(), total->rect.top() - 2000 + 8000);
    // Child detail rows are 5000 apart, the child band's height.
    EXPECT_EQ(rows[1]->rect.top() - rows[0]->rect.top(), 5000);
}

TEST(ReportLayout, SystemVariablesAndDisplayFormats)
{
    ListReport r(1);
    StreamObject* footer = r.report.tree().child(u"ppFooterBand1");
    // Adds a system variable to the page footer; an empty format leaves DisplayFormat unset, so
    // the variable's default format applies.
    auto addVar = [&](const char* name, const char* type, const char* format) {
        StreamObject& v = footer->addChild("TppSystemVariable", name);
        v.setProp("UserName", StreamValue::string(name));
        v.setProp("VarType", StreamValue::ident(type));
        if (*format) v.setProp("DisplayFormat", StreamValue::string(format));
        v.setProp("mmWidth", StreamValue::integer(30000));
        v.setProp("mmHeight", StreamValue::integer(4000));
    };
    addVar("D1", "vtDate", "");
    addVar("D2", "vtPrintDateTime", "d mmmm eeee hh:nn");
    addVar("D3", "vtPageNo", "");
    addVar("D4", "vtPageCount", "");
    // Needed so that the added footer variables are read into the layout.
    r.report.reloadLayout();
    r.print();
    // The date of printDateTime with the year written as 2567, which is 543 above the 2024 that
    // was set.
    EXPECT_EQ(r.texts("D1"), QStringList{"05/03/2567"});
    // mmmm gives the month name and eeee the same 2567 year; the seconds are dropped because the
    // pattern has no ss.
    EXPECT_EQ(r.texts("D2"), QStringList{"5 มีนาคม 2567 14:07"});
    EXPECT_EQ(r.texts("D3"), QStringList{"1"});
    // A one-row report fits on one page, so page number and page count are both 1.
    EXPECT_EQ(r.texts("D4"), QStringList{"1"});
}

TEST(ReportLayout, HugeSizesFromATemplateAreClampedNotWrapped)
{
    ListReport r(1);
    StreamObject& label = r.report.tree().child(u"ppFooterBand1")->addChild("TppLabel", "ppHuge");
    label.setProp("UserName", StreamValue::string("Huge"));
    label.setProp("Caption", StreamValue::string("x"));
    // 2147480000 is within 3647 of the largest 32-bit int, so adding the 6350 margin would pass
    // it; the checks below require coordinates that stay positive instead of wrapping.
    label.setProp("mmLeft", StreamValue::integer(2147480000));
    label.setProp("mmTop", StreamValue::integer(2147480000));
    label.setProp("mmWidth", StreamValue::integer(2147480000));
    label.setProp("mmHeight", StreamValue::integer(4000));
    r.report.reloadLayout();
    r.print();
    const DrawCommand* c = r.device.find("Huge", 1);
    ASSERT_NE(c, nullptr);
    // Far off to the right and below, never wrapped round to the left or above.
    EXPECT_GT(c->rect.left(), 0);
    EXPECT_GT(c->rect.top(), 0);
    EXPECT_GT(c->rect.width(), 0);
    EXPECT_GE(c->rect.right(), c->rect.left());
}

TEST(ReportLayout, TemplateFontsMapToInstalledThaiFonts)
{
    struct Case {
        const char* name;
        const char* family;
        double factor;
    };
    // Each template font maps to a family and a size factor; names match regardless of case
    // (tahoma), and an unknown name falls back to the same result as tahoma.
    const Case cases[] = {{"Angsana New", "Kinnari", 0.67},  {"Cordia New", "Umpush", 0.65},
                          {"Browallia New", "Garuda", 0.68}, {"tahoma", "Loma", 1.0},
                          {"MS Sans Serif", "Loma", 1.0},    {"Times New Roman", "Norasi", 1.0},
                          {"No Such Font", "Loma", 1.0}};
    for (const Case& c : cases) {
        const FontSubstitute s = ThaiFontMap::substitute(c.name);
        EXPECT_EQ(s.family, c.family) << c.name;
        EXPECT_DOUBLE_EQ(s.sizeFactor, c.factor) << c.name;
    }
    ReportFont f;
    f.name = "Angsana New";
    f.size = 16;
    // qfont applies both parts: the family from the map and a point size of 16 * 0.67 = 10.72.
    const QFont q = ThaiFontMap::qfont(f);
    // QFontInfo reports the font actually resolved, so this check needs the mapped family to be
    // installed.
    EXPECT_EQ(QFontInfo(q).family(), "Kinnari");
    EXPECT_NEAR(q.pointSizeF(), 16 * 0.67, 0.01);
}

TEST(ReportLayout, MemoTallerThanAPageGoesOnOverTheNextPages)
{
    ClientDataSet ds;
    reporttest::fillVisits(ds, 2);
    QStringList lines;
    // 150 lines are far taller than the page body, which forces the memo across pages.
    for (int i = 1; i <= 150; ++i) lines << QString("บรรทัดที่ %1").arg(i);
    ds.first();
    ds.edit();
    ds.setValue("note", lines.join('\n'));
    ds.post();
    Report report;
    ASSERT_TRUE(report.loadFromBytes(reporttest::listTemplateBytes()));
    StreamObject& memo = report.tree().child(u"ppDetailBand1")->addChild("TppDBMemo", "ppDBMemo1");
    memo.setProp("UserName", StreamValue::string("Note"));
    memo.setProp("DataField", StreamValue::string("note"));
    memo.setProp("mmLeft", StreamValue::integer(100000));
    memo.setProp("mmTop", StreamValue::integer(500));
    memo.setProp("mmWidth", StreamValue::integer(60000));
    memo.setProp("mmHeight", StreamValue::integer(5000));
    report.reloadLayout();
    report.bindDataSet("ppDBPipeline", &ds);
    RecordingDevice device;
    ASSERT_TRUE(report.printTo(device));
    ASSERT_GE(device.pages.size(), 2);
    QString printed;
    for (const DrawCommand* c : device.findAll("Note")) printed += c->text;
    // Joining the pieces from every page must give back the exact original text.
    EXPECT_EQ(printed, lines.join('\n'));  // nothing lost at the page breaks
    for (const ReportPage& page : device.pages) {
        for (const DrawCommand& c : page.commands) {
            if (c.component == "Note") {
                // No piece reaches into the page footer, whose top is 296863 - 6350 - 8000.
                EXPECT_LE(c.rect.bottom(), 296863 - 6350 - 8000) << page.number;
            }
        }
    }
    // The second visit follows the continued memo.
    EXPECT_EQ(device.findAll("HN").last()->text, "0000002");
    // texts(0) gathers texts over all pages; the last 'Page ' text is the final footer, and both
    // of its numbers must equal the page count.
    EXPECT_EQ(device.texts(0).filter("Page ").last(), QString("Page %1 of %1").arg(device.pages.size()));
}

TEST(ReportLayout, NumberDisplayFormats)
{
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    // Sections split by ';' are positive, negative and zero; quoted text is literal; a trailing
    // unquoted word is kept as it stands; 0 pads digits (7 gives 007); rounding follows the
    // pattern's decimals, so 2.5 gives 3 and -0.001 gives 0.00 with no sign.
    const Case cases[] = {
        {"#,0.00", 1234.5, "1,234.50"},
        {"#,0.00", -1234.5, "-1,234.50"},
        {"0", 2.5, "3"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2, "2"},
        {"#,##0;(#,##0);-", -1234, "(1,234)"},
        {"#,##0;(#,##0);-", 0, "-"},
        {"'฿' #,0", 1000, "฿ 1,000"},
        {"#,0.00 บาท", 1234567.891, "1,234,567.89 บาท"},
        {"000", 7, "007"},
        {"#,0.00", -0.001, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern << " " << c.value;
}

// A number under a date or time pattern is a day count from 30 December 1899, as date-times
// are in the report language (code arithmetic on times gives numbers).
TEST(ReportLayout, NumbersUnderDateTimePatternsAreDayCounts)
{
    struct Case {
        const char* pattern;
        QVariant value;
        const char* text;
    };
    // 0.0625 of a day is 1.5 hours, hence 01:30. Day 0 is 30 December 1899, so day 2 is 1 January
    // 1900. 45658.75 is 18:00 on 1 January 2025, shown with year 2568 under eeee. A numeric string
    // such as '0.5' is read as a number.
    const Case cases[] = {
        {"hh:nn", 0.0625, "01:30"},
        {"hh:nn", 1.0625, "01:30"},  // the day part is not shown
        {"hh:nn:ss", QVariant(QStringLiteral("0.5")), "12:00:00"},
        {"dd/mm/yyyy", 2, "01/01/1900"},
        {"dd/mm/eeee hh:nn", 45658.75, "01/01/2568 18:00"},
        {"'เวลา' hh:nn 'น.'", 0.25, "เวลา 06:00 น."},
        {"hh:nn", 1, "00:00"},
        {"#,0.00", 0.0625, "0.06"},  // number patterns stay numbers
    };
    // formatValue chooses by pattern: a date or time pattern turns the number into a date-time,
    // and a number pattern formats it as a number.
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
}
