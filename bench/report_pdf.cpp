// A 2 000-row list report (page header, page footer with "page x of y", six DB
// texts a row, one group with a sum) rendered to PDF by the report engine, against
// the same pages drawn by hand with QPainter on QPdfWriter. After the timings it reads
// both files back with pdftotext and counts how much of the drawn Thai text the text
// layer gives back (Qt's own writer being the baseline).
// Both are timed in one process: each is run once before the timings (fonts loaded, glyph
// caches filled, the heap grown), the repetitions run in random order, and each keeps its
// best repetition, so neither pays for coming first or second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Report.h"
#include "platform/report/ThaiFontMap.h"
#include "platform/text/Cp874.h"

namespace {

// 2 000 rows at 200 per ward make ten wards, each with its own group header and sum.
constexpr int kRows = 2000;
constexpr int kRowsPerWard = 200;
// Dots per inch for both writers, so both draw at the same device resolution.
constexpr int kResolution = 600;

// The best real time per benchmark function, in milliseconds, filled in by RatioReporter.
std::map<std::string, double> g_times;
int g_pages = 0;
// These point at locals of main and are valid only while main runs.
QTemporaryDir* g_dir = nullptr;
ClientDataSet* g_ds = nullptr;
QStringList g_engineDrawn, g_directDrawn;  // the texts drawn into the last file of each

// Rows 0 to 199 give ward 1 and rows 200 to 399 give ward 2, so the group breaks every 200 rows.
QString ward(int i) { return QStringLiteral("หอผู้ป่วย %1").arg(i / kRowsPerWard + 1); }

FieldDef field(const char* name, FieldType type, int size)
{
    FieldDef d;
    d.name = QString::fromLatin1(name);
    d.type = type;
    d.size = size;
    return d;
}

// The field order matters: drawDirect reads value(0) as the ward and value(5) as the amount. Row
// 36, for example, gets hn 000000037 and amount 36 × 12.5 = 450.
void fill(ClientDataSet& ds)
{
    FieldList f;
    f << field("ward", FieldType::String, 30) << field("hn", FieldType::String, 9)
      << field("name", FieldType::String, 60) << field("vstdate", FieldType::String, 10)
      << field("pdx", FieldType::String, 8) << field("amount", FieldType::Float, 8);
    ds.createDataSet(f);
    for (int i = 0; i < kRows; ++i)
        ds.appendRecord({ward(i), QStringLiteral("%1").arg(i + 1, 9, 10, QChar(u'0')),
                         QStringLiteral("นายทดสอบ ผู้ป่วยลำดับที่ %1").arg(i + 1), QStringLiteral("2024-03-05"),
                         QStringLiteral("J%1").arg(i % 100, 2, 10, QChar(u'0')), (i % 37) * 12.5});
}

// Positions and widths are in thousandths of a millimetre, the units of the template. right
// selects right alignment and the #,0.00 format.
struct Column {
    const char* field;
    int left, width;
    bool right;
};
// Shared by the template and the hand drawing, so both place the six texts at the same spots.
const Column kColumns[] = {{"hn", 0, 22000, false},       {"name", 24000, 70000, false},
                           {"ward", 96000, 30000, false}, {"vstdate", 128000, 20000, false},
                           {"pdx", 150000, 12000, false}, {"amount", 164000, 30000, true}};

// Builds the report definition with a title header, one detail text per column, a footer showing
// the page-set text, and a group on ward whose footer sums amount. It is encoded to the
// single-byte Thai encoding before the engine parses it.
QByteArray templateText()
{
    QString t = QStringLiteral(
        "object ppReport1: TppReport\n"
        "  DataPipeline = ppDBPipeline\n"
        "  PrinterSetup.PaperName = 'A4'\n"
        "  PrinterSetup.mmMarginBottom = 6350\n  PrinterSetup.mmMarginLeft = 6350\n"
        "  PrinterSetup.mmMarginRight = 6350\n  PrinterSetup.mmMarginTop = 6350\n"
        "  PrinterSetup.mmPaperHeight = 296863\n  PrinterSetup.mmPaperWidth = 210079\n"
        "  DataPipelineName = 'ppDBPipeline'\n"
        "  object ppHeaderBand1: TppHeaderBand\n    mmHeight = 15000\n"
        "    object ppLabel1: TppLabel\n      UserName = 'Title'\n      Caption = 'รายชื่อผู้ป่วยใน'\n"
        "      Font.Name = 'Tahoma'\n      Font.Size = 14\n      Font.Style = [fsBold]\n"
        "      mmLeft = 0\n      mmTop = 3000\n      mmWidth = 150000\n      mmHeight = 8000\n    end\n  end\n"
        "  object ppDetailBand1: TppDetailBand\n    mmHeight = 5000\n");
    // Numbers the detail texts 1 to 6; the group header text has its own name.
    int n = 1;
    for (const Column& c : kColumns) {
        // Each arg fills the lowest remaining placeholder, so %5 takes the DisplayFormat line and
        // goes after mmHeight, while %6 takes the Alignment line and goes before mmLeft.
        t += QStringLiteral(
                 "    object ppDBText%1: TppDBText\n      UserName = 'T%1'\n      DataField = '%2'\n"
                 "      DataPipelineName = 'ppDBPipeline'\n      Font.Name = 'Tahoma'\n      Font.Size = 9\n"
                 "%6      mmLeft = %3\n      mmTop = 500\n      mmWidth = %4\n      mmHeight = 4000\n%5    end\n")
                 .arg(n++)
                 .arg(QString::fromLatin1(c.field))
                 .arg(c.left)
                 .arg(c.width)
                 .arg(c.right ? QStringLiteral("      DisplayFormat = '#,0.00'\n") : QString())
                 .arg(c.right ? QStringLiteral("      Alignment = taRightJustify\n") : QString());
    }
    t += QStringLiteral(
        "  end\n"
        "  object ppFooterBand1: TppFooterBand\n    mmHeight = 8000\n"
        "    object ppSystemVariable1: TppSystemVariable\n      VarType = vtPageSetDesc\n"
        "      Font.Name = 'Tahoma'\n      Font.Size = 8\n      Alignment = taRightJustify\n"
        "      mmLeft = 150000\n      mmTop = 2000\n      mmWidth = 40000\n      mmHeight = 4000\n    end\n  end\n"
        "  object ppGroup1: TppGroup\n    BreakName = 'ward'\n    DataPipelineName = 'ppDBPipeline'\n"
        "    object ppGroupHeaderBand1: TppGroupHeaderBand\n      mmHeight = 8000\n"
        "      object ppDBText9: TppDBText\n        DataField = 'ward'\n        DataPipelineName = 'ppDBPipeline'\n"
        "        Font.Name = 'Tahoma'\n        Font.Size = 11\n        Font.Style = [fsBold]\n"
        "        mmLeft = 0\n        mmTop = 1000\n        mmWidth = 80000\n        mmHeight = 6000\n      end\n    "
        "end\n"
        "    object ppGroupFooterBand1: TppGroupFooterBand\n      mmHeight = 8000\n"
        "      object ppDBCalc1: TppDBCalc\n        DataField = 'amount'\n        DataPipelineName = 'ppDBPipeline'\n"
        "        ResetGroup = ppGroup1\n        DisplayFormat = '#,0.00'\n        Alignment = taRightJustify\n"
        "        Font.Name = 'Tahoma'\n        Font.Size = 9\n        Font.Style = [fsBold]\n"
        "        mmLeft = 164000\n        mmTop = 1000\n        mmWidth = 30000\n        mmHeight = 5000\n      end\n  "
        "  end\n"
        "  end\n"
        "end\n");
    return Cp874::encode(t);
}

// The template is loaded and bound once, and each pass prints to a new device on the same file.
// The text commands of the last pass are then collected for the text-layer check.
void BM_EnginePdf(benchmark::State& state)
{
    report::Report r;
    if (!r.loadFromBytes(templateText())) {
        state.SkipWithError(r.errorString().toStdString().c_str());
        return;
    }
    r.bindDataSet("ppDBPipeline", g_ds);
    const QString file = g_dir->filePath("engine.pdf");
    for (auto _ : state) {
        report::PdfDevice device(file, kResolution);
        if (!r.printTo(device)) {
            state.SkipWithError(r.errorString().toStdString().c_str());
            return;
        }
        // After the loop this is the page count of the last print.
        g_pages = int(r.pages().size());
    }
    g_engineDrawn.clear();
    for (const report::ReportPage& page : r.pages())
        for (const report::DrawCommand& c : page.commands)
            if (c.kind == report::DrawKind::Text) g_engineDrawn.append(c.text);
    state.counters["pages"] = g_pages;
}

// The same list drawn by hand: positions, page breaks, group bands and the page
// count worked out directly.
void drawDirect(const QString& file)
{
    // Sizes in the same micrometre units as the template; paperW is read only in the void cast at
    // the end.
    constexpr int paperW = 210079, paperH = 296863, margin = 6350, header = 15000, footer = 8000, detail = 5000,
                  groupBand = 8000;
    // Converts micrometres to device pixels at 600 dpi: the 6350 margin becomes 6350 × 600 / 25400
    // = 150 pixels.
    const double scale = kResolution / 25400.0;
    auto px = [&](int micron) { return micron * scale; };
    auto font = [](double size, bool bold) {
        report::ReportFont f;
        f.name = QStringLiteral("Tahoma");
        f.size = size;
        f.bold = bold;
        return report::ThaiFontMap::qfont(f);
    };
    const QFont titleFont = font(14, true), textFont = font(9, false), groupFont = font(11, true),
                sumFont = font(9, true), pageFont = font(8, false);
    // bottom is 296863 − 6350 − 8000 = 282513 and top is 6350 + 15000 = 21350.
    const int bottom = paperH - margin - footer;
    const int top = margin + header;

    // Dry run for the page count.
    auto layout = [&](auto&& onPage, auto&& onBand) {
        int y = top, page = 1;
        onPage(page);
        auto place = [&](int h, int kind, int row) {
            // A band that would cross bottom starts a new page. On page 1, the 8000 header plus 50
            // rows reaches 279350, and row 51 would end at 284350, so it moves to page 2.
            if (y + h > bottom) {
                onPage(++page);
                y = top;
                // Kinds are 0 for detail, 2 for group header and 3 for group footer. A header or
                // footer that does not fit only moves, without repeating anything.
                if (kind == 0)  // a detail row on a new page: the group header again
                    y += groupBand, onBand(2, row, y - groupBand);
            }
            onBand(kind, row, y);
            y += h;
        };
        for (int i = 0; i < kRows; ++i) {
            // A header comes before the first row of each ward, and a footer comes after its last
            // row (199, 399, and so on).
            if (i % kRowsPerWard == 0) place(groupBand, 2, i);
            place(detail, 0, i);
            if (i % kRowsPerWard == kRowsPerWard - 1) place(groupBand, 3, i);
        }
        return page;
    };
    // A first pass with empty callbacks finds the total page count, which each footer's "of y"
    // needs before page 1 is drawn.
    const int pages = layout([](int) {}, [](int, int, int) {});

    g_directDrawn.clear();
    // Records every text drawn, for the comparison with pdftotext's output.
    auto drawText = [&](QPainter& p, const QRectF& r, int flags, const QString& text) {
        p.drawText(r, flags, text);
        g_directDrawn.append(text);
    };
    QPdfWriter writer(file);
    writer.setResolution(kResolution);
    // With no page margins, coordinates are page positions and the 6350 margin is added by hand.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    double sum = 0;
    bool first = true;
    layout(
        [&](int page) {
            // The writer already has its first page open, so a new page is only started from the
            // second page on.
            if (!first) writer.newPage();
            first = false;
            p.setFont(titleFont);
            drawText(p, QRectF(px(margin), px(margin + 3000), px(150000), px(8000)), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("รายชื่อผู้ป่วยใน"));
            p.setFont(pageFont);
            // Placed like the footer band: 2000 below the band's top.
            drawText(p, QRectF(px(margin + 150000), px(paperH - margin - footer + 2000), px(40000), px(4000)),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        },
        [&](int kind, int row, int y) {
            // Records are numbered from 1. For a group footer, row is the ward's last row.
            g_ds->setRecNo(row + 1);
            if (kind == 2) {
                p.setFont(groupFont);
                drawText(p, QRectF(px(margin), px(y + 1000), px(80000), px(6000)), Qt::AlignLeft | Qt::AlignTop,
                         g_ds->value(0).toString());
                // The sum restarts at each ward header, so each footer shows that ward's amounts
                // only.
                sum = 0;
            } else if (kind == 3) {
                p.setFont(sumFont);
                drawText(p, QRectF(px(margin + 164000), px(y + 1000), px(30000), px(5000)),
                         Qt::AlignRight | Qt::AlignTop, report::formatFloat(QStringLiteral("#,0.00"), sum));
            } else {
                p.setFont(textFont);
                sum += g_ds->value(5).toDouble();
                for (const Column& c : kColumns) {
                    const QVariant v = g_ds->value(QString::fromLatin1(c.field));
                    const QString text =
                        c.right ? report::formatFloat(QStringLiteral("#,0.00"), v.toDouble()) : v.toString();
                    drawText(p, QRectF(px(margin + c.left), px(y + 500), px(c.width), px(4000)),
                             (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, text);
                }
            }
        });
    // Ends the painter, which finishes writing the PDF before the function returns.
    p.end();
    (void)paperW;
}

void BM_DirectQPainterPdf(benchmark::State& state)
{
    const QString file = g_dir->filePath("direct.pdf");
    // Each pass includes the page-count pass as well as the drawing.
    for (auto _ : state) drawDirect(file);
}

// The engine's page generation alone: where its time goes beside the PDF writer's.
void BM_EngineGenerate(benchmark::State& state)
{
    report::Report r;
    if (!r.loadFromBytes(templateText())) {
        state.SkipWithError(r.errorString().toStdString().c_str());
        return;
    }
    r.bindDataSet("ppDBPipeline", g_ds);
    // Builds the pages without writing a PDF; DoNotOptimize keeps the result from being discarded.
    for (auto _ : state) benchmark::DoNotOptimize(r.generate().size());
}

// Each repetition runs for at least two seconds.
BENCHMARK(BM_DirectQPainterPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EnginePdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineGenerate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The Unicode Thai block.
bool isThai(QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; }

// What the text layer of `file` gives back of the texts drawn into it: Thai characters
// (drawn, returned) and Thai texts (drawn, returned whole as a column of their line).
void printTextLayer(const char* what, const QString& file, const QStringList& drawn)
{
    QProcess p;
    // -layout keeps columns apart with runs of spaces, which the field split below relies on.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // Waits up to two minutes. A missing tool or a failed run only prints a note.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::printf("%s: pdftotext did not run\n", what);
        return;
    }
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Characters count as back as far as each one comes back as often as it was drawn (a
    // SARA AM read as two other characters is not back).
    QHash<char16_t, qint64> drawnCount, readCount;
    QHash<QString, int> wanted, got;
    for (const QString& s : drawn) {
        bool thai = false;
        for (QChar c : s)
            if (isThai(c)) ++drawnCount[c.unicode()], thai = true;
        // Only texts holding at least one Thai character count toward the whole-text figure.
        if (thai) ++wanted[s];
    }
    for (QChar c : text)
        if (isThai(c)) ++readCount[c.unicode()];
    qint64 drawnChars = 0, readChars = 0;
    for (auto it = drawnCount.cbegin(); it != drawnCount.cend(); ++it) {
        drawnChars += it.value();
        // Capped at the drawn count, so extra copies read back elsewhere add nothing: 10 drawn and
        // 12 read counts as 10.
        readChars += qMin(it.value(), readCount.value(it.key()));
    }
    // Two or more blanks end a field, so a name with single spaces stays one field.
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString& line : text.split(u'\n'))
        for (const QString& field : line.trimmed().split(gap, Qt::SkipEmptyParts)) ++got[field];
    qint64 strings = 0, whole = 0;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        strings += it.value();
        // A drawn text counts as whole only as often as it appears as a field of its own, and
        // never more often than it was drawn.
        whole += qMin(it.value(), got.value(it.key()));
    }
    std::printf("%s text layer: %lld of %lld Thai characters back (%.1f %%), %lld of %lld Thai texts whole\n", what,
                readChars, drawnChars, drawnChars ? 100.0 * readChars / drawnChars : 0.0, whole, strings);
}

// Keeps the best repetition of each benchmark: the machine's other load only ever adds time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Skips aggregate rows (mean, median) and errored runs, and keeps the minimum across
    // repetitions, which share the function name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!g_times.count(name) || t < g_times[name]) g_times[name] = t;
        }
        // The console output is still printed as usual.
        ConsoleReporter::ReportRuns(runs);
    }
};

// One run of each before anything is timed.
void warmUp()
{
    // Writes the same files that the benchmarks later overwrite. A template that fails to load
    // only skips the engine's warm-up.
    drawDirect(g_dir->filePath("direct.pdf"));
    report::Report r;
    if (!r.loadFromBytes(templateText())) return;
    r.bindDataSet("ppDBPipeline", g_ds);
    report::PdfDevice device(g_dir->filePath("engine.pdf"), kResolution);
    r.printTo(device);
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start with no display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    ClientDataSet ds;
    fill(ds);
    g_ds = &ds;
    // Five repetitions in random order unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    // Static writable arrays, because Initialize takes char pointers. They are added only when no
    // arguments were given.
    static char reps[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(reps);
        args.push_back(interleave);
    }
    int n = int(args.size());
    // Initialize takes the benchmark flags out of args and updates n.
    benchmark::Initialize(&n, args.data());
    warmUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio is printed only when neither benchmark errored or was filtered out.
    if (g_times.count("BM_EnginePdf") && g_times.count("BM_DirectQPainterPdf")) {
        const double engineMs = g_times["BM_EnginePdf"];
        std::printf("report PDF ratio (engine / direct QPainter): %.2f (goal <= 1.0)\n",
                    engineMs / g_times["BM_DirectQPainterPdf"]);
        // For example, 40 pages in 200 ms is 40 × 1000 / 200 = 200 pages a second.
        std::printf("engine: %d pages, %.1f pages per second\n", g_pages, g_pages * 1000.0 / engineMs);
        if (g_times.count("BM_EngineGenerate"))
            std::printf("engine: page generation %.0f ms of %.0f ms\n", g_times["BM_EngineGenerate"], engineMs);
    }
    // warmUp's drawDirect already fills g_directDrawn, so this check runs even when that benchmark
    // is filtered out; the engine list is filled only by BM_EnginePdf.
    if (!g_directDrawn.isEmpty()) printTextLayer("QPdfWriter", dir.filePath("direct.pdf"), g_directDrawn);
    if (!g_engineDrawn.isEmpty()) printTextLayer("engine", dir.filePath("engine.pdf"), g_engineDrawn);
    return 0;
}
