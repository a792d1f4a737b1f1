// Output devices: PDF (page count and text layer), page pictures, the page
// archive and the printer path, plus the preview's navigation.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/report/Report.h"
#include "platform/report/ReportDevice.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/PrinterList.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/report/ReportFixture.h"

#include <QPrinter>

using namespace report;

namespace {

QString pdfText(const QString& file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

struct Fixture {
    ClientDataSet ds;
    Report report;
    QTemporaryDir dir;
    Fixture()
    {
        reporttest::fillVisits(ds);
        EXPECT_TRUE(report.loadFromBytes(reporttest::listTemplateBytes()));
        report.bindDataSet("ppDBPipeline", &ds);
    }
};

}  // namespace

TEST(ReportDevices, PdfHasThePagesAndTheirText)
{
    Fixture f;
    f.report.deviceType = "PDF";
    f.report.textFileName = f.dir.filePath("pdf.pdf");
    ASSERT_TRUE(f.report.print()) << f.report.errorString().toStdString();
    EXPECT_EQ(pdfPages(f.report.textFileName), 2);
    const QString text = pdfText(f.report.textFileName);
    EXPECT_TRUE(text.contains("Page 1 of 2"));
    EXPECT_TRUE(text.contains("Page 2 of 2"));
    EXPECT_TRUE(text.contains("18,300.00"));
    EXPECT_TRUE(text.contains("รายชื่อผู้ป่วย")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("ผู้ป่วย 60"));
}

TEST(ReportDevices, PdfTextLayerGivesBackThaiWithEveryMark)
{
    // Every mark above and below the line, stacked (vowel + tone), on tall and descending
    // consonants, SARA AM after a tone mark, and Thai next to Latin and digits: in each font
    // family templates use, upright and bold, one page a font.
    const QStringList lines = {
        QStringLiteral("ผู้ป่วย ที่นี่ น้ำ ต่ำ ค้ำ ซ้ำ ปั้น ฟื้นฟู"),
        QStringLiteral("กั กิ กี กึ กื กุ กู กฺ ก็ ก่ ก้ ก๊ ก๋ ก์ กํ ก๎ กำ"),
        QStringLiteral("ปี่ ฝั่ง ฟ้า ฬ้า ป๊ะ ป๋า ศักดิ์ สิทธิ์ ไม่ใช่ จ๋า"),
        QStringLiteral("ฎุ ฏู ฐุ ญู ฤๅษี ฦๅ ฐานข้อมูล ญาติ"),
        QStringLiteral("กิ่ กี้ กึ๊ กื๋ กุ่ กู้ กั๋ ปิ่น ปู่ ญี่ปุ่น ตู้ ฎี่ ฐู้"),
        QStringLiteral("HN 0001234 นายทดสอบ ผู้ป่วยลำดับที่ 12 (ชาย) 1,250.00 บาท"),
    };
    const QStringList fonts = {"Tahoma",        "Angsana New",     "Cordia New", "Browallia New",
                               "TH SarabunPSK", "Times New Roman", "Courier New"};
    QList<ReportPage> pages;
    for (const QString& font : fonts) {
        ReportPage page;
        page.paperSize = QSize(210000, 297000);
        for (int i = 0; i < 2 * lines.size(); ++i) {
            DrawCommand c;
            c.kind = DrawKind::Text;
            c.rect = QRect(10000, 10000 + i * 12000, 190000, 10000);
            c.text = lines[i % lines.size()];
            c.font.name = font;
            c.font.size = 14;
            c.font.bold = i >= lines.size();
            page.commands.append(c);
        }
        pages.append(page);
    }
    // A word-wrapped memo: each drawn line reads back on its own.
    DrawCommand memo;
    memo.kind = DrawKind::Text;
    memo.rect = QRect(10000, 160000, 40000, 60000);
    memo.text = QStringLiteral("ผู้ป่วยที่มาตรวจซ้ำ ต้องนำบัตรมาด้วยทุกครั้ง");
    memo.wordWrap = true;
    memo.font.name = QStringLiteral("Tahoma");
    memo.font.size = 12;
    pages[0].commands.append(memo);

    QTemporaryDir dir;
    const QString file = dir.filePath("thai.pdf");
    PdfDevice device(file);
    ASSERT_TRUE(device.print(pages, PrinterSetup())) << device.errorString().toStdString();
    QProcess p;
    p.start("pdftotext", {file, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList read = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    ASSERT_GE(read.size(), fonts.size());
    for (int f = 0; f < fonts.size(); ++f) {
        QStringList got;
        for (const QString& line : read[f].split('\n'))
            if (!line.trimmed().isEmpty()) got.append(line.trimmed());
        ASSERT_GE(got.size(), 2 * lines.size()) << fonts[f].toStdString() << "\n" << read[f].toStdString();
        for (int i = 0; i < 2 * lines.size(); ++i)
            EXPECT_EQ(got[i], lines[i % lines.size()])
                << fonts[f].toStdString() << (i >= lines.size() ? " bold" : "") << ": " << got[i].toStdString();
        if (f == 0) {
            EXPECT_EQ(got.mid(2 * lines.size()).join(QString()).remove(' '), QString(memo.text).remove(' '))
                << read[f].toStdString();
        }
    }
}

// `n` characters of Latin, of Thai with marks above and below (stacked too), or of both in
// words; a text of n characters taken from the start of a long one.
QString lineOf(int script, int n)
{
    static const QString latin = QStringLiteral("Patient (HN 0001234) paid 1,250.00 \\ \"cash\"; ");
    static const QString thai = QStringLiteral("ผู้ป่วยที่นี่น้ำต่ำปั้นฟื้นฟูกิ่กี้กึ๊กื๋กุ่กู้ญี่ปุ่นศักดิ์สิทธิ์ฤๅษี");
    static const QString mixed = QStringLiteral("HN0001234 ผู้ป่วย (ชาย) 1,250.00 บาท น้ำ ");
    const QString& unit = script == 0 ? latin : script == 1 ? thai : mixed;
    QString s;
    while (s.size() < n) s += unit;
    s.truncate(n);
    // A Thai mark cut from the next letter would end the line: the line ends before it.
    while (!s.isEmpty() && s.back().category() == QChar::Mark_NonSpacing) s.chop(1), s.append(u'ก');
    return s;
}

TEST(ReportDevices, LinesOfAnyLengthPrintWholeOnTheRavellePdfPrinter)
{
    // Each line one text item for the text layer (one line, no wrap), on a page wide enough
    // for it, Latin, Thai and mixed: the ones around the size of the span's buffer on the stack and far
    // past it. The printer's own device writes the file, which reads back line for line.
    const QList<int> lengths = {0, 1, 119, 120, 121, 500, 5000};
    QList<ReportPage> pages;
    for (int n : lengths) {
        ReportPage page;
        // 3-point letters are under 2 mm wide.
        page.paperSize = QSize(20000 + n * 2000, 40000);
        for (int script = 0; script < 3; ++script) {
            DrawCommand c;
            c.kind = DrawKind::Text;
            c.rect = QRect(10000, 5000 + script * 10000, page.paperSize.width() - 20000, 8000);
            c.text = lineOf(script, n);
            c.font.name = QStringLiteral("Tahoma");
            c.font.size = 3;
            page.commands.append(c);
        }
        pages.append(page);
    }
    FixedPrinterList printers;
    QString file;
    const std::unique_ptr<ReportDevice> device = makePrinterDevice(PrinterList::PdfPrinter, 1, "long lines", &file);
    ASSERT_FALSE(file.isEmpty());
    PrinterSetup setup;
    setup.documentName = "long lines";
    ASSERT_TRUE(device->print(pages, setup)) << device->errorString().toStdString();
    EXPECT_EQ(pdfPages(file), lengths.size());
    QProcess p;
    p.start("pdftotext", {file, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList read = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
    ASSERT_GE(read.size(), lengths.size());
    for (int i = 0; i < lengths.size(); ++i) {
        QStringList got;
        for (const QString& line : read[i].split('\n'))
            if (!line.isEmpty()) got.append(line);
        QStringList want;
        for (int script = 0; script < 3; ++script)
            if (lengths[i] > 0) want.append(lineOf(script, lengths[i]).trimmed());
        for (QString& g : got) g = g.trimmed();
        ASSERT_EQ(got.size(), want.size()) << lengths[i] << " characters:\n" << read[i].left(2000).toStdString();
        for (int k = 0; k < want.size(); ++k)
            EXPECT_EQ(got[k], want[k]) << lengths[i] << " characters, line " << k << "\n"
                                       << got[k].left(300).toStdString();
    }
}

TEST(ReportDevices, PdfTextIsCutAtItsBoxAsQPainterCutsIt)
{
    // A line too long for its box is cut at the box's right edge; a line box taller than
    // its box is cut at the box's top and bottom. The same lines in boxes they fit show ink
    // past those edges, so the cut is what keeps it inside.
    const QString text = QStringLiteral("ผู้ป่วยที่มาตรวจซ้ำ ต้องนำบัตรมาด้วยทุกครั้ง HN 0001234");
    auto command = [&](const QRect& r) {
        DrawCommand c;
        c.kind = DrawKind::Text;
        c.rect = r;
        c.text = text;
        c.font.name = QStringLiteral("Tahoma");
        c.font.size = 14;
        return c;
    };
    ReportPage page;
    page.paperSize = QSize(210000, 297000);
    const QRect narrow(10000, 10000, 30000, 10000), flat(10000, 40000, 190000, 2500);
    page.commands << command(narrow) << command(flat) << command(narrow.translated(0, 60000).adjusted(0, 0, 160000, 0))
                  << command(flat.translated(0, 60000).adjusted(0, -5000, 0, 5000));
    QTemporaryDir dir;
    const QString file = dir.filePath("cut.pdf");
    PdfDevice device(file);
    ASSERT_TRUE(device.print({page}, PrinterSetup())) << device.errorString().toStdString();
    QProcess p;
    p.start("pdftoppm", {"-r", "72", "-gray", "-singlefile", file, dir.filePath("cut")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage img(dir.filePath("cut.pgm"));
    ASSERT_FALSE(img.isNull());
    const double px = 72 / 25400.0;
    // Ink in the part of `area` (page microns) that lies outside `box`.
    auto inkOutside = [&](const QRect& area, const QRect& box) {
        const QRect inner = QRect(QPoint(qFloor(box.left() * px), qFloor(box.top() * px)),
                                  QPoint(qCeil(box.right() * px), qCeil(box.bottom() * px)));
        int ink = 0;
        for (int y = int(area.top() * px); y <= qMin(int(area.bottom() * px), img.height() - 1); ++y)
            for (int x = int(area.left() * px); x <= qMin(int(area.right() * px), img.width() - 1); ++x)
                if (!inner.contains(x, y) && qGray(img.pixel(x, y)) < 128) ++ink;
        return ink;
    };
    EXPECT_EQ(inkOutside(narrow.adjusted(0, -8000, 170000, 8000), narrow), 0);
    EXPECT_EQ(inkOutside(flat.adjusted(0, -8000, 0, 8000), flat), 0);
    const QRect wideNarrow = narrow.translated(0, 60000);
    EXPECT_GT(inkOutside(wideNarrow.adjusted(0, -8000, 170000, 8000), wideNarrow), 0);
    const QRect tallFlat = flat.translated(0, 60000);
    EXPECT_GT(inkOutside(tallFlat.adjusted(0, -8000, 0, 8000), tallFlat), 0);
}

TEST(ReportDevices, GraphicFileWritesOnePicturePerPage)
{
    Fixture f;
    f.report.deviceType = "GraphicFile";
    f.report.textFileName = f.dir.filePath("jpg.bmp");
    ASSERT_TRUE(f.report.print()) << f.report.errorString().toStdString();
    QImageReader page1(f.dir.filePath("jpg0001.bmp"));
    const QSize size = page1.size();
    // A4 at 96 dots per inch.
    EXPECT_EQ(size, QSize(794, 1122));
    EXPECT_TRUE(QFile::exists(f.dir.filePath("jpg0002.bmp")));
    EXPECT_FALSE(QFile::exists(f.dir.filePath("jpg0003.bmp")));

    ImageDevice jpeg(f.dir.filePath("page.jpg"), 50, 90);
    ASSERT_TRUE(jpeg.print(f.report.pages(), f.report.printerSetup()));
    EXPECT_EQ(QImageReader(f.dir.filePath("page0001.jpg")).format(), "jpeg");
}

TEST(ReportDevices, ArchiveReadsBackTheSamePages)
{
    Fixture f;
    f.report.deviceType = "ArchiveFile";
    f.report.textFileName = f.dir.filePath("Archive1000.rtm");
    ASSERT_TRUE(f.report.print());
    QString error;
    auto pages = PageArchive::read(f.report.textFileName, &error);
    ASSERT_TRUE(pages) << error.toStdString();
    ASSERT_EQ(pages->size(), f.report.pages().size());
    for (int i = 0; i < pages->size(); ++i) {
        const ReportPage& a = pages->at(i);
        const ReportPage& b = f.report.pages().at(i);
        ASSERT_EQ(a.commands.size(), b.commands.size());
        EXPECT_EQ(a.paperSize, b.paperSize);
        for (int k = 0; k < a.commands.size(); ++k) {
            EXPECT_EQ(a.commands[k].text, b.commands[k].text);
            EXPECT_EQ(a.commands[k].rect, b.commands[k].rect);
            EXPECT_EQ(a.commands[k].font, b.commands[k].font);
        }
    }
    // Damaged or foreign files are refused with a message.
    QByteArray data = PageArchive::toBytes(*pages);
    EXPECT_FALSE(PageArchive::fromBytes(data.left(data.size() / 3), &error));
    EXPECT_FALSE(PageArchive::fromBytes("TPF0junk", &error));
    EXPECT_FALSE(error.isEmpty());

    // The preview opens an archive; a bad one shows an error.
    ScriptedDialogService dialogs;
    EXPECT_FALSE(ReportPreview::showArchive(f.dir.filePath("missing.rtm")));
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Error), 1);
}

TEST(ReportDevices, PrinterByNameWithCopies)
{
    Fixture f;
    FixedPrinterList printers({"Laser-OPD", "Sticker"}, "Laser-OPD");
    f.report.deviceType = "Printer";
    f.report.printerSetup().printerName = "No Such Printer";
    EXPECT_FALSE(f.report.print());
    EXPECT_TRUE(f.report.errorString().contains("No Such Printer"));

    // A configured printer writing to a file stands in for the real one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(f.dir.filePath("printed.pdf"));
    PrinterDevice device("Sticker", 2, &printer);
    ASSERT_TRUE(f.report.printTo(device)) << f.report.errorString().toStdString();
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_EQ(pdfPages(f.dir.filePath("printed.pdf")), 2);
}

TEST(ReportDevices, PreviewNavigatesZoomsAndSavesPdf)
{
    Fixture f;
    ReportPreview* shown = nullptr;
    f.report.showPreview = [&](Report& r, const QList<ReportPage>& pages) {
        static ReportPreview preview;
        preview.setPages(pages, r.printerSetup());
        shown = &preview;
    };
    ASSERT_TRUE(f.report.print());  // "Screen" is the default device
    ASSERT_NE(shown, nullptr);
    ReportPreview& p = *shown;
    p.resize(800, 1000);
    EXPECT_EQ(p.pages().size(), 2);
    p.lastPage();
    EXPECT_EQ(p.pageIndex(), 1);
    p.nextPage();
    EXPECT_EQ(p.pageIndex(), 1);
    p.firstPage();
    EXPECT_EQ(p.pageIndex(), 0);
    p.setZoom(ReportPreview::Zoom::Actual);
    EXPECT_DOUBLE_EQ(p.zoomDpi(), 96.0);
    p.setZoom(ReportPreview::Zoom::PageWidth);
    const double width = p.zoomDpi();
    p.setZoom(ReportPreview::Zoom::WholePage);
    EXPECT_LE(p.zoomDpi(), width);

    ScriptedDialogService dialogs;
    const QString pdf = f.dir.filePath("saved.pdf");
    dialogs.answerText(pdf);
    EXPECT_TRUE(p.saveAsPdf());
    EXPECT_EQ(pdfPages(pdf), 2);
}
