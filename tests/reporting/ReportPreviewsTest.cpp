// Template previews: the bilinear down-scaling against the fixed-point rule computed here,
// the JPEG conversion (1300 px to 650 px, narrow and flat pictures, pictures that cannot be
// written), file names made from template names, and the previews stored into the template
// row and the "GenerateReport" packet file.
#include "core/KevraDMU.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/text/AppPaths.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/ReportPreviews.h"
#include "reporting/ReportPrintLogic.h"
#include "tests/support/DataModuleSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace {

// The rule as written: 16.16 fixed point, MulDiv rounding to nearest, every index clamped to
// the source (the last column and row reuse themselves).
int refMulDiv(long long a, long long b, long long c)
{
    // Computes a*b/c in double and rounds halves away from zero: 650*919/1300 = 459.5 gives 460,
    // and -1*1/2 = -0.5 gives -1.
    const double exact = double(a) * double(b) / double(c);
    return int(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5));
}

// Computed independently of ResampleBitmap, so the test compares against the rule rather than
// against the code under test.
QImage reference(const QImage& source, int dw, int dh)
{
    const QImage s = source.convertToFormat(QImage::Format_RGB888);
    QImage d(dw, dh, QImage::Format_RGB888);
    const int sw = s.width(), sh = s.height();
    // The step is the source span per target pixel in 16.16 fixed point. From 7 to 3 columns,
    // 6*65536/3 = 131072, which is two source columns per target column.
    const int xstep = refMulDiv(sw - 1, 65536, dw), ystep = refMulDiv(sh - 1, 65536, dh);
    for (int y = 0; y < dh; ++y) {
        const int sy = y * ystep;
        // The source row is clamped, and the next row is the same one on the last row.
        const int r = std::min(sy / 65536, sh - 1);
        const int r1 = r < sh - 1 ? r + 1 : r;
        // The two vertical weights sum to 65537, not 65536. A flat colour still comes out
        // unchanged: 200*65537>>16 is 200.
        const int wy1 = sy % 65536 + 1, wy0 = 65536 - sy % 65536;
        for (int x = 0; x < dw; ++x) {
            const int sx = x * xstep;
            const int c = std::min(sx / 65536, sw - 1), c1 = std::min(c + 1, sw - 1);
            const int fx = sx % 65536;
            // The horizontal split of each vertical weight is rounded with MulDiv. The left share
            // takes the remainder, so each pair sums exactly to its row weight.
            const int wTR = refMulDiv(fx, wy0, 65536), wTL = wy0 - wTR;
            const int wBR = refMulDiv(fx, wy1, 65536), wBL = wy1 - wBR;
            const QColor a = s.pixelColor(c, r), b = s.pixelColor(c1, r), e = s.pixelColor(c, r1),
                         f = s.pixelColor(c1, r1);
            auto mix = [&](int pa, int pb, int pe, int pf) {
                using W = long long;
                // The shift divides by 65536, dropping the fraction; the callers then cap each
                // channel at 255.
                return int((W(pa) * wTL + W(pb) * wTR + W(pe) * wBL + W(pf) * wBR) >> 16);
            };
            d.setPixelColor(x, y, QColor(std::min(255, mix(a.red(), b.red(), e.red(), f.red())),
                                         std::min(255, mix(a.green(), b.green(), e.green(), f.green())),
                                         std::min(255, mix(a.blue(), b.blue(), e.blue(), f.blue()))));
        }
    }
    return d;
}

// Red rises across x and green down y, while blue mixes both, so neighbouring pixels differ in
// every channel. max(1, …) keeps one-pixel sides from dividing by zero.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1),
                                           (x * 37 + y * 91) % 256));
    return img;
}

}  // namespace

TEST(ResampleBitmap, MatchesTheFixedPointRuleExactly)
{
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{7, 5, 3, 2}, {10, 10, 4, 4}, {5, 4, 4, 3}, {9, 3, 8, 2}, {3, 3, 8, 8}, {1, 6, 1, 3},
                 {6, 1, 2, 1}, {2, 2, 5, 5}, {1300, 4, 650, 2}};
    for (const Case& c : cases) {
        const QImage src = gradient(c.sw, c.sh);
        // The target starts as RGB32, but the result must come back as RGB888 at the same size.
        QImage dest(c.dw, c.dh, QImage::Format_RGB32);
        ResampleBitmap(src, dest);
        ASSERT_EQ(dest.format(), QImage::Format_RGB888);
        ASSERT_EQ(dest.size(), QSize(c.dw, c.dh));
        EXPECT_EQ(dest, reference(src, c.dw, c.dh)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
    // A flat picture stays flat; the same size is a copy.
    QImage flat(40, 30, QImage::Format_RGB888);
    flat.fill(QColor(200, 100, 50));
    QImage small(13, 7, QImage::Format_RGB888);
    ResampleBitmap(flat, small);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) ASSERT_EQ(small.pixelColor(x, y), QColor(200, 100, 50));
    // At equal size every step is a whole pixel with no fraction, so the result equals the source.
    QImage same(7, 5, QImage::Format_RGB888);
    ResampleBitmap(gradient(7, 5), same);
    EXPECT_EQ(same, gradient(7, 5));
    // Empty pictures: nothing to draw, no division by zero.
    QImage none;
    ResampleBitmap(gradient(4, 4), none);
    EXPECT_TRUE(none.isNull());
    QImage target(3, 3, QImage::Format_RGB888);
    target.fill(Qt::black);
    ResampleBitmap(QImage(), target);
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::black));
}

TEST(ResampleBitmap, MulDivRoundsLikeWindows)
{
    EXPECT_EQ(MulDiv(650, 919, 1300), 460);  // 459.5 rounds up
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    // A zero divisor gives -1 instead of dividing.
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
    // 65535*65536/65536 is exactly 65535, so no rounding happens.
    EXPECT_EQ(MulDiv(65535, 65536, 65536), 65535);
}

TEST(ConvertBitmapToJpeg, ScalesWidePicturesAndKeepsNarrowOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = dir.filePath("jpg0001.bmp");
    // At a maximum width of 650, a 1300x920 picture halves to 650x460.
    ASSERT_TRUE(gradient(1300, 920).save(wide, "BMP"));
    QStringList warnings;
    ASSERT_TRUE(ConvertBitmapToJpeg(wide, 650, [&](const QString& w) { warnings << w; }));
    const QImage jpeg(dir.filePath("jpg0001.jpg"));
    EXPECT_EQ(jpeg.size(), QSize(650, 460));
    EXPECT_FALSE(QFile::exists(wide));  // the scaled-down bitmap is gone once the JPEG exists
    EXPECT_FALSE(QFile::exists(wide + ".$$$"));

    const QString narrow = dir.filePath("narrow.bmp");
    // A picture at or below the maximum width keeps its size, and its bitmap is kept.
    ASSERT_TRUE(gradient(600, 848).save(narrow, "BMP"));
    ASSERT_TRUE(ConvertBitmapToJpeg(narrow, 650));
    EXPECT_EQ(QImage(dir.filePath("narrow.jpg")).size(), QSize(600, 848));
    EXPECT_TRUE(QFile::exists(narrow));
    EXPECT_TRUE(warnings.isEmpty());

    // A JPEG that cannot be written: the bitmap is back under its name and the user is told.
    const QString blocked = dir.filePath("blocked.bmp");
    ASSERT_TRUE(gradient(900, 10).save(blocked, "BMP"));
    // A folder named like the JPEG makes the write fail. The bitmap must then be back under its
    // own name, with one warning.
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked.jpg"));  // a folder where the file should go
    EXPECT_FALSE(ConvertBitmapToJpeg(blocked, 650, [&](const QString& w) { warnings << w; }));
    EXPECT_TRUE(QFile::exists(blocked));
    EXPECT_EQ(warnings, QStringList{"Save jpeg fail"});
    // A missing source fails, with no warning callback given.
    EXPECT_FALSE(ConvertBitmapToJpeg(dir.filePath("missing.bmp"), 650));

    // The folder is created when missing.
    EXPECT_TRUE(SaveBitmapAsJpeg(gradient(4, 4), dir.filePath("a/b"), "x.jpg", 90));
    EXPECT_TRUE(QFile::exists(dir.filePath("a/b/x.jpg")));
}

TEST(ReportFileBaseName, RemovesPathCharacters)
{
    // Path separators and reserved characters are removed, and leading dots are dropped. A name
    // left with nothing usable becomes "report".
    const std::pair<QString, QString> cases[] = {{"รายงาน OPD", "รายงาน OPD"},
                                                 {"../../etc/passwd", "etcpasswd"},
                                                 {"a\\b:c*d?e\"f<g>h|i", "abcdefghi"},
                                                 {"..", "report"},
                                                 {" /", "report"},
                                                 {".hidden", "hidden"}};
    for (const auto& [name, file] : cases) EXPECT_EQ(ReportFileBaseName(name), file) << name.toStdString();
}

class ReportPreviewsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // The shell module is only created once the test server is known to be there.
        shell = std::make_unique<ShellModule>();
    }
    DataFolderScope folder;
    ScriptedDialogService dialogs;
    std::unique_ptr<ShellModule> shell;
};

TEST_F(ReportPreviewsDb, StoresEachPreviewOnItsOwnAndWritesThePacketFile)
{
    // The template starts with an old JPEG, so the test can show that a missing new JPEG leaves it
    // untouched.
    shell->db.exec("INSERT INTO reporttemplate (name, sqltext, preview_jpg) VALUES ('ผู้ป่วย/นอก', 'select 1', 'OLDJPG')");
    QTemporaryDir dir;
    const QString archive = dir.filePath("Archive1000.rtm"), pdf = dir.filePath("pdf.pdf");
    for (const auto& [path, bytes] : {std::pair{archive, QByteArray("RVPA-archive")}, std::pair{pdf, QByteArray("%PDF-1.4")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The JPEG path does not exist, so preview_jpg keeps OLDJPG while the other two previews are
    // replaced.
    ReportPreviewFiles files{archive, pdf, dir.filePath("jpg0001.jpg")};  // no JPEG was made
    const QString cds = StoreTemplatePreviews("ผู้ป่วย/นอก", files);
    EXPECT_EQ(QString::fromUtf8(shell->db.scalar("select template_preview from reporttemplate")), "RVPA-archive");
    EXPECT_EQ(QString::fromUtf8(shell->db.scalar("select preview_pdf from reporttemplate")), "%PDF-1.4");
    EXPECT_EQ(QString::fromUtf8(shell->db.scalar("select preview_jpg from reporttemplate")), "OLDJPG");
    // The packet file sits in the data folder under GenerateReport, named from the template with
    // its '/' removed.
    EXPECT_EQ(cds, QDir(AppPaths::dataDir()).filePath("GenerateReport/ผู้ป่วยนอก.cds"));
    {
        QFile file(cds);  // a binary client-dataset file
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file starts with the four magic bytes of a binary packet file.
        EXPECT_TRUE(file.readAll().startsWith(QByteArray(BinaryPacketFile::kMagic, 4)));
    }
    // Reading the file back must give the stored row with the new PDF bytes.
    const DataPacket saved = PacketFile::load(cds);
    ASSERT_EQ(saved.rowCount(), 1);
    EXPECT_EQ(saved.value(0, QStringLiteral("preview_pdf")).toByteArray(), QByteArray("%PDF-1.4"));
    // No template of that name: nothing stored, the (empty) row set is still written.
    EXPECT_TRUE(QFile::exists(StoreTemplatePreviews("missing", files)));
}
