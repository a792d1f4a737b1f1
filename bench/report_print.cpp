// Printing stored templates by name through the whole print pipeline (template choice, the
// cached template files, the data read from the server, the template's code, the PDF printer)
// against drawing the same pages directly:
//   - a one-page appointment card from code, its template cached, against the engine drawing
//     the card's page from data already in memory (goal <= 1.3x);
//   - a 2 000-row list against bare QPainter on QPdfWriter with the same fetch (goal <= 1.1x).
// Needs the private test server (tools/db-server start; RAVELLE_TEST_DB_* set). Each side runs
// in short repetitions interleaved at random with the other's, the whole process kept on one
// processor (the server is not), and each keeps its best repetition: a passing load or a
// processor changing speed then falls on both sides alike.
#include "bench/BenchSupport.h"
#include "core/KevraDMU.h"
#include "platform/report/Report.h"
#include "platform/report/ThaiFontMap.h"
#include "platform/ui/MemoryPolicy.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportCode.h"
#include "reporting/ReportPrint.h"
#include "reporting/ReportPrintLogic.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sched.h>

namespace {

// The list side's row count; main inserts this many patients, and the list summary prints it.
constexpr int kListRows = 2000;
// Both globals point at objects local to main and are valid only while main runs the benchmarks.
QTemporaryDir* g_dir = nullptr;
TestDatabase* g_db = nullptr;

// Builds one band child in the template's text form: %1–%3 take name, class and the one line
// `what`, then size, an optional bold line, a height of size*600 and the position. Positions are
// in thousandths of a millimetre, as the px lambda below treats them; size 11 gives mmHeight =
// 6600.
QString text(const QString& name, const QString& cls, const QString& what, int left, int top, int width, int size,
             bool bold = false)
{
    return QStringLiteral("    object %1: %2\n      UserName = '%1'\n      %3\n      Font.Name = 'Tahoma'\n"
                          "      Font.Size = %4\n%5      mmHeight = %6\n      mmLeft = %7\n      mmTop = %8\n"
                          "      mmWidth = %9\n    end\n")
        .arg(name, cls, what)
        .arg(size)
        .arg(bold ? QStringLiteral("      Font.Style = [fsBold]\n") : QString())
        .arg(size * 600)
        .arg(left)
        .arg(top)
        .arg(width);
}

// A fixed-caption text object (TppLabel), 11-point and not bold unless told otherwise.
QString label(const QString& name, const QString& caption, int left, int top, int width, int size = 11,
              bool bold = false)
{
    return text(name, QStringLiteral("TppLabel"), QStringLiteral("Caption = '%1'").arg(caption), left, top, width, size,
                bold);
}

// A text object (TppDBText) that shows field `f` of the one pipeline, ppDBPipeline, that both
// templates bind.
QString field(const QString& name, const QString& f, int left, int top, int width, int size = 11, bool bold = false)
{
    return text(name, QStringLiteral("TppDBText"),
                QStringLiteral("DataField = '%1'\n      DataPipeline = ppDBPipeline").arg(f), left, top, width, size,
                bold);
}

// Opens the report object with 5000 margins on every side; the caller adds the bands and the
// closing "end". The arguments fill %1 then %2, so `width` is the paper width even though height
// is written first.
QString reportHead(int width, int height)
{
    return QStringLiteral("object ppReport: TppReport\n  DataPipeline = ppDBPipeline\n"
                          "  PrinterSetup.mmMarginBottom = 5000\n  PrinterSetup.mmMarginLeft = 5000\n"
                          "  PrinterSetup.mmMarginRight = 5000\n  PrinterSetup.mmMarginTop = 5000\n"
                          "  PrinterSetup.mmPaperHeight = %2\n  PrinterSetup.mmPaperWidth = %1\n"
                          "  DataPipelineName = 'ppDBPipeline'\n")
        .arg(width)
        .arg(height);
}

// The card, with a line of code that puts the hospital's name on it.
QString cardTemplate()
{
    // A 120000 x 80000 page holding one 60000-high detail band. The first "  end" closes that
    // band, and the final "end" closes the report after the code module.
    return reportHead(120000, 80000) +
           QStringLiteral("  object ppDetailBand1: TppDetailBand\n    UserName = 'Detail'\n    mmHeight = 60000\n") +
           label("HospitalLabel", QStringLiteral("โรงพยาบาล"), 0, 0, 110000, 13, true) +
           label("TitleLabel", QStringLiteral("บัตรนัด"), 0, 8000, 110000, 13, true) +
           label("HNLabel", "HN", 0, 18000, 25000) + field("HNText", "hn", 26000, 18000, 30000) +
           label("NameLabel", QStringLiteral("ชื่อ-สกุล"), 0, 25000, 25000) +
           field("NameText", "ptname", 26000, 25000, 84000) +
           label("DateLabel", QStringLiteral("วันเกิด"), 0, 32000, 25000) +
           field("DateText", "birthday", 26000, 32000, 30000, 11, true) + QStringLiteral("  end\n") +
           QStringLiteral("  object raCodeModule1: TraCodeModule\n    object raProgramInfo1: TraProgramInfo\n"
                          "      SourceCode = 'procedure DetailBeforePrint;'#13#10'begin'#13#10"
                          "'  HospitalLabel.Caption := HospitalName;'#13#10'end;'\n    end\n  end\nend\n");
}

QString listTemplate()
{
    // An A4 page: a 12000 header band with the title, then a 5000-high detail band for each row.
    return reportHead(210079, 296863) +
           QStringLiteral("  object ppHeaderBand1: TppHeaderBand\n    mmHeight = 12000\n") +
           label("Title", QStringLiteral("รายชื่อผู้ป่วย"), 0, 2000, 150000, 14, true) +
           QStringLiteral("  end\n  object ppDetailBand1: TppDetailBand\n    mmHeight = 5000\n") +
           field("T1", "hn", 0, 0, 25000, 9) + field("T2", "ptname", 27000, 0, 90000, 9) +
           field("T3", "birthday", 120000, 0, 30000, 9) + QStringLiteral("  end\nend\n");
}

// The layout is stored as a hex blob of its Cp874 bytes. `sql` and `sqlparam` go between single
// quotes exactly as given, so callers pass them already written for that literal.
void insertTemplate(const QString& name, const QString& layout, const QString& sql, const QString& sqlparam)
{
    g_db->exec(QStringLiteral("INSERT INTO reporttemplate (name, template, sqltext, sqlparam, script, script_dfm, "
                              "last_update) VALUES ('%1', X'%2', '%3', '%4', '', '', '2024-01-01 00:00:00')")
                   .arg(name, QString::fromLatin1(Cp874::encode(layout).toHex()), sql, sqlparam));
}

// The hn in quotes is the spot the CARD template's parameter replaces. The direct card side swaps
// in 000000042 so that both card sides print the same patient.
const QString kCardSql = QStringLiteral(
    "select hn, concat(pname, fname, \" \", lname) as ptname, date_format(birthday, \"%d/%m/%Y\") as birthday "
    "from patient where hn = \"000000001\"");

void BM_CardPipelinePdfPrinter(benchmark::State& state)
{
    // An untimed first print, so each timed print finds the template already cached.
    PrintReportToPrinterWithParam("CARD", "000000042", "", "", "", "", "", "", "", "", "", PdfPrinterName);
    for (auto _ : state) {
        PrintReportToPrinterWithParam("CARD", "000000042", "", "", "", "", "", "", "", "", "", PdfPrinterName);
        // Each print's PDF is removed, so files do not pile up in the data folder.
        QFile::remove(TRBuilderDM::LastPdfPrint);
    }
}

void BM_CardEngineDirect(benchmark::State& state)
{
    ClientDataSet ds;
    // The fetch and template load stay outside the loop, so only the drawing is timed.
    ds.setData(Kevra_GetDataSet(QString(kCardSql).replace("000000001", "000000042")));
    report::Report r;
    r.loadFromBytes(Cp874::encode(cardTemplate()));
    r.bindDataSet(QStringLiteral("ppDBPipeline"), &ds);
    // The same page: the template's code runs here too.
    ReportCode code(r);
    r.eventHandler = &code;
    const QString file = g_dir->filePath("card.pdf");
    for (auto _ : state) {
        // A new device for each page, overwriting the same card.pdf.
        report::PdfDevice device(file);
        if (!r.printTo(device)) state.SkipWithError("engine failed");
    }
}

void BM_ListPipelinePdfPrinter(benchmark::State& state)
{
    for (auto _ : state) {
        // With no parameter, the stored list query runs unchanged on every print.
        PrintReportToPrinterWithParam("LIST", "", "", "", "", "", "", "", "", "", "", PdfPrinterName);
        QFile::remove(TRBuilderDM::LastPdfPrint);
    }
}

// The list drawn with bare QPainter: the rows fetched as the pipeline does, placed by hand.
void BM_ListBareQPainter(benchmark::State& state)
{
    // The fetch sits inside the loop because the pipeline side fetches on every print too.
    const QString file = g_dir->filePath("list.pdf");
    auto font = [](double size, bool bold) {
        report::ReportFont f;
        f.name = QStringLiteral("Tahoma");
        f.size = size;
        f.bold = bold;
        // Fonts come through the same ThaiFontMap mapping the engine uses, so both sides draw with
        // the same faces.
        return report::ThaiFontMap::qfont(f);
    };
    const QFont titleFont = font(14, true), rowFont = font(9, false);
    for (auto _ : state) {
        const DataPacket rows = Kevra_GetDataSet(
            QStringLiteral("select hn, concat(pname, fname, \" \", lname) as ptname, "
                           "date_format(birthday, \"%d/%m/%Y\") as birthday from patient order by hn"));
        QPdfWriter writer(file);
        // At 600 dpi, scale turns thousandths of a millimetre into device pixels: 5000 becomes
        // 5000*600/25400 ≈ 118.1 px.
        writer.setResolution(600);
        // No page margins here, so every position adds the report's 5000 margin by hand. The
        // columns at 5000, 32000 and 125000 are the template's 0, 27000 and 120000 plus that
        // margin.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        const double scale = 600 / 25400.0;
        auto px = [&](int micron) { return micron * scale; };
        // The first row starts below the top margin (5000) and the header band (12000).
        int y = 5000 + 12000;
        auto header = [&] {
            p.setFont(titleFont);
            // Top 7000 is the margin plus the title's top of 2000; the height 8400 is 14*600, as
            // text() gives a 14-point label.
            p.drawText(QRectF(px(5000), px(7000), px(150000), px(8400)), QStringLiteral("รายชื่อผู้ป่วย"));
            p.setFont(rowFont);
        };
        header();
        for (int i = 0; i < rows.rowCount(); ++i) {
            // A row needs 5000 and must end by the bottom margin at 291863, so y runs from 17000
            // up to 286863. That fits 54 rows on each page, which makes 38 pages for 2000 rows.
            if (y + 5000 > 296863 - 5000) {
                writer.newPage();
                y = 5000 + 12000;
                header();
            }
            // The height 5400 is 9*600, matching the template's 9-point fields.
            p.drawText(QRectF(px(5000), px(y), px(25000), px(5400)), rows.value(i, "hn").toString());
            p.drawText(QRectF(px(32000), px(y), px(90000), px(5400)), rows.value(i, "ptname").toString());
            p.drawText(QRectF(px(125000), px(y), px(30000), px(5400)), rows.value(i, "birthday").toString());
            y += 5000;
        }
    }
}

// main looks these names up in the reporter's times to form its two ratios.
BENCHMARK(BM_CardEngineDirect)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_CardPipelinePdfPrinter)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_ListBareQPainter)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_ListPipelinePdfPrinter)->Unit(benchmark::kMillisecond)->MinTime(0.3);

}  // namespace

int main(int argc, char** argv)
{
    // One processor for the whole run, set before any thread starts so every thread keeps it.
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    // An offscreen platform unless the caller chose one, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own heap settings, for both sides.
    ApplyMemoryPolicy();
    // The temporary folder holds the direct sides' PDFs and the program's data folder. It is
    // removed when main returns.
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("RAVELLE_DATA_DIR", dir.filePath("data").toUtf8());
    QApplication app(argc, argv);
    if (!TestServer::available()) {
        std::fprintf(stderr, "no test server (tools/db-server start, RAVELLE_TEST_DB_* set)\n");
        return 1;
    }
    // The benchmarks read only this database: one hospital row and the patients below.
    TestDatabase db(QStringLiteral("bprint"));
    g_db = &db;
    db.exec(QStringLiteral("INSERT INTO opdconfig (hospitalcode, hospitalname) VALUES ('99999', 'โรงพยาบาลทดสอบ')"));
    // Patients 1 to kListRows: seq 42 gives hn '000000042' and a birthday of 1970-01-01 plus 42
    // days, so the card's 000000042 exists.
    db.exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname, birthday) SELECT lpad(seq, 9, '0'), 'นาย', "
                           "concat('ทดสอบ', seq), 'ผู้ป่วยนอก', '1970-01-01' + interval seq day FROM seq_1_to_%1")
                .arg(kListRows));
    // The card's item marks the hn in the SQL text (inside its quotes).
    insertTemplate("CARD", cardTemplate(), QString(kCardSql).replace("\"", "\\\""),
                   QStringLiteral("HN^%1-9^000000001").arg(kCardSql.indexOf("000000001")));
    // The same query the bare QPainter side runs, with no parameter.
    insertTemplate("LIST", listTemplate(),
                   QStringLiteral("select hn, concat(pname, fname, \\\" \\\", lname) as ptname, "
                                  "date_format(birthday, \\\"%d/%m/%Y\\\") as birthday from patient order by hn"),
                   QString());
    TKevraDM dm;
    dm.GetMainConnection().setParams(bench::serverParams(db.name()));
    // The print calls go through this global, so it is cleared before dm is destroyed.
    KevraDM = &dm;

    bench::RatioReporter reporter;
    // The reporter keeps one time per benchmark name, read back below.
    bench::runBenchmarks(argc, argv, reporter, 10);
    std::map<std::string, double>& times = reporter.times;
    // A ratio is printed only when both of its sides ran, for instance when a filter selected only
    // one of them.
    if (times.count("BM_CardPipelinePdfPrinter") && times.count("BM_CardEngineDirect"))
        std::printf("card: %.2f ms per card through the pipeline; ratio (pipeline / engine direct): %.2f (goal <= "
                    "1.3)\n",
                    times["BM_CardPipelinePdfPrinter"],
                    times["BM_CardPipelinePdfPrinter"] / times["BM_CardEngineDirect"]);
    if (times.count("BM_ListPipelinePdfPrinter") && times.count("BM_ListBareQPainter"))
        std::printf("list of %d rows: ratio (pipeline / bare QPainter): %.2f (goal <= 1.1)\n", kListRows,
                    times["BM_ListPipelinePdfPrinter"] / times["BM_ListBareQPainter"]);
    KevraDM = nullptr;
    return 0;
}
