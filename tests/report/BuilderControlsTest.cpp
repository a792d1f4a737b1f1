// The rotated label and the simple grid: geometry, drawing and registration.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/report/BuilderControls.h"
#include "platform/report/ComponentRegistry.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/Report.h"

using namespace report;

// Counts are clamped to at least 1 on every set. The default width of 26458 is 100 pixels at 96
// per inch in thousandths of a millimetre: 100 / 96 × 25.4 = 26.458 mm.
TEST(SimpleGrid, CountsBelowOneBecomeOne)
{
    TSimpleGrid g;
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.RowCount(), 1);
    for (int bad : {0, -3}) {
        g.setColCount(bad);
        g.setRowCount(bad);
        EXPECT_EQ(g.ColCount(), 1);
        EXPECT_EQ(g.RowCount(), 1);
    }
    g.setColCount(4);
    EXPECT_EQ(g.ColCount(), 4);
    // A new grid is 100 by 100 screen pixels.
    EXPECT_EQ(TSimpleGrid().width, 26458);
}

TEST(SimpleGrid, EdgesSnapToWholeCellsPerDevice)
{
    struct Case {
        int width;
        DeviceKind device;
        int drawnWidth;
        int step;
    };
    // The step is the width divided by the columns, rounded down; the screen first takes one pixel
    // off the width. For example, a 100-wide screen grid has 99 / 4 = 24 and draws 4 × 24 = 96.
    const Case cases[] = {
        {101, DeviceKind::Printer, 100, 25}, {101, DeviceKind::Screen, 100, 25},
        {100, DeviceKind::Printer, 100, 25}, {100, DeviceKind::Screen, 96, 24},  // the preview gives up a pixel first
        {3, DeviceKind::Printer, 0, 1},  // narrower than the columns: a step of 0 counts as 1
    };
    for (const Case& c : cases) {
        TDrawSimpleGrid g;
        g.ColCount = 4;
        g.RowCount = 2;
        g.Box = QRect(10, 20, c.width, 50);
        const auto geo = g.geometry(c.device);
        EXPECT_EQ(geo.right - geo.left, c.drawnWidth) << c.width << int(c.device);
        EXPECT_EQ(geo.colStep, c.step) << c.width << int(c.device);
        if (c.drawnWidth > 0) {
            // There is one x edge per column plus a closing one, so 4 columns give 5 edges, the
            // last at right.
            EXPECT_EQ(geo.xs.size(), 5);
            EXPECT_EQ(geo.xs.last(), geo.right);
        }
    }
    // Rows follow the same rule: 50 high, 2 rows: printer 50 (25), screen 48 (24).
    TDrawSimpleGrid g;
    g.RowCount = 2;
    g.Box = QRect(0, 0, 10, 50);
    EXPECT_EQ(g.geometry(DeviceKind::Printer).rowStep, 25);
    EXPECT_EQ(g.geometry(DeviceKind::Screen).rowStep, 24);
    // For the screen, 49 / 2 gives a row step of 24, so the row edges fall at 0, 24 and 48.
    EXPECT_EQ(g.geometry(DeviceKind::Screen).ys, (QList<int>{0, 24, 48}));
}

TEST(SimpleGrid, BoxStartsHalfAPenInside)
{
    // Pen 1: no inset, one pixel less than the component.
    EXPECT_EQ(TDrawSimpleGrid::boxFor(QRect(100, 200, 101, 51), 1), QRect(100, 200, 100, 50));
    // Pen 4: 2 pixels inside on the left and top, right edge at width + 2 - 4 - 1.
    EXPECT_EQ(TDrawSimpleGrid::boxFor(QRect(100, 200, 101, 51), 4), QRect(102, 202, 96, 46));
}

// The 40-wide box at x 10 with 2 columns has a step of 20, so its middle line is at x 30. The
// point (20, 20) lies inside a cell and shows whether the red brush was painted; (5, 5) lies
// outside the box.
TEST(SimpleGrid, TransparentGridDrawsOnlyItsLines)
{
    for (bool transparent : {false, true}) {
        QImage img(60, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TDrawSimpleGrid g;
        g.ColCount = 2;
        g.RowCount = 2;
        g.Brush.color = Qt::red;
        g.Transparent = transparent;
        g.Box = QRect(10, 10, 40, 40);
        g.draw(p, DeviceKind::Printer, 1);
        p.end();
        EXPECT_EQ(img.pixelColor(20, 20), transparent ? QColor(Qt::white) : QColor(Qt::red)) << transparent;
        EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::black)) << "middle line";
        EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
    }
}

TEST(RotatedText, RotatedBoxRoundsOutward)
{
    // The outward rounding adds one to each side as well, so at 0° the 100 by 20 text gets a 101
    // by 21 box.
    auto box = TDrawRotatedText::rotatedBox(QSizeF(100, 20), 90);
    // About 20 by 100; the right and bottom edges round outward (cos 90° is not
    // exactly 0 in floating point, so the bottom edge moves out by one).
    EXPECT_EQ(box.rect.width(), 21);
    EXPECT_EQ(box.rect.height(), 101);
    EXPECT_EQ(box.origin, QPoint(0, 100));  // the text runs up from the bottom-left

    box = TDrawRotatedText::rotatedBox(QSizeF(100, 20), 0);
    EXPECT_EQ(box.rect, QRect(0, 0, 101, 21));
    EXPECT_EQ(box.origin, QPoint(0, 0));

    box = TDrawRotatedText::rotatedBox(QSizeF(100, 20), 180);
    // At 180° the text starts at the far corner, (100, 20), and runs back towards the origin.
    EXPECT_EQ(box.origin, QPoint(100, 20));

    // At 45° each side is (100 + 20) / √2, about 84.9, within 2.
    box = TDrawRotatedText::rotatedBox(QSizeF(100, 20), 45);
    EXPECT_NEAR(box.rect.width(), (100 + 20) / std::sqrt(2.0), 2);
    EXPECT_NEAR(box.rect.height(), (100 + 20) / std::sqrt(2.0), 2);
}

// The page is rendered at 96 per inch, and pixels with a gray below 128 are counted as ink. Tahoma
// must leave more than 20 of them; MS Sans Serif, not TrueType, must leave none.
TEST(RotatedText, OnlyOutlineFontsDraw)
{
    EXPECT_FALSE(TDrawRotatedText::isTrueType("MS Sans Serif"));
    EXPECT_TRUE(TDrawRotatedText::isTrueType("Tahoma"));
    for (const char* font : {"MS Sans Serif", "Tahoma"}) {
        ReportPage page;
        page.paperSize = QSize(50000, 50000);
        DrawCommand c;
        c.kind = DrawKind::RotatedText;
        c.rect = QRect(10000, 10000, 20000, 20000);
        c.text = "ทดสอบ Test";
        c.font.name = font;
        c.font.size = 14;
        c.angle = 90;
        page.commands.append(c);
        const QImage img = ImageDevice::renderPage(page, 96);
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) ++dark;
        if (QString(font) == "Tahoma") {
            EXPECT_GT(dark, 20);
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

TEST(BuilderControls, RegisteredOnThePaletteAndLoadedFromTemplates)
{
    // The lambda returns a pointer into the palette list, which is valid only while that list is
    // alive.
    const auto palette = ComponentRegistry::instance().palette("Standard Components");
    auto at = [&](const QString& cls) -> const ComponentClass* {
        for (const auto& c : palette)
            if (c.className == cls) return &c;
        return nullptr;
    };
    ASSERT_NE(at("TRotatedLabel"), nullptr);
    ASSERT_NE(at("TSimpleGrid"), nullptr);
    EXPECT_EQ(at("TRotatedLabel")->palettePosition, 11);
    EXPECT_EQ(at("TRotatedLabel")->hint, "RotatedLabel");
    EXPECT_EQ(at("TSimpleGrid")->palettePosition, 12);
    EXPECT_EQ(at("TSimpleGrid")->hint, "SimpleGrid");

    const char* text = R"(object ppReport1: TppReport
  object ppDetailBand1: TppDetailBand
    mmHeight = 30000
    object RotatedLabel1: TRotatedLabel
      UserName = 'RotatedLabel1'
      Caption = 'Vertical'
      mmLeft = 1000
      mmTop = 1000
      mmWidth = 20000
      mmHeight = 5000
    end
    object SimpleGrid1: TSimpleGrid
      UserName = 'SimpleGrid1'
      ColCount = 4
      RowCount = 0
      Transparent = True
      Pen.Width = 2
      mmLeft = 30000
      mmTop = 1000
      mmWidth = 26458
      mmHeight = 26458
    end
  end
end
)";
    Report report;
    ASSERT_TRUE(report.loadFromBytes(QByteArray(text))) << report.errorString().toStdString();
    auto* grid = dynamic_cast<TSimpleGrid*>(report.definition().findComponent("SimpleGrid1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 4);
    // The template's RowCount = 0 is read as 1, by the same clamp the first test checks.
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_TRUE(grid->Transparent);
    EXPECT_EQ(grid->Pen.width, 2);

    RecordingDevice device;
    ASSERT_TRUE(report.printTo(device));
    const DrawCommand* label = device.find("RotatedLabel1");
    ASSERT_NE(label, nullptr);
    // The rotated label is recorded as a plain Text command here, not as a RotatedText one.
    EXPECT_EQ(label->kind, DrawKind::Text);  // a label's ordinary text command
    EXPECT_EQ(label->text, "Vertical");
    const DrawCommand* g = device.find("SimpleGrid1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, DrawKind::SimpleGrid);
    EXPECT_EQ(g->colCount, 4);
    EXPECT_EQ(g->rowCount, 1);
    EXPECT_TRUE(g->transparent);
    // The recorded rectangle is the template's mmLeft and mmTop shifted by 6350 on each axis, with
    // the size unchanged.
    EXPECT_EQ(g->rect, QRect(6350 + 30000, 6350 + 1000, 26458, 26458));

    // Saved templates keep the grid's own properties.
    const QByteArray saved = report.saveToBytes(true);
    EXPECT_TRUE(saved.contains("ColCount = 4"));
    EXPECT_TRUE(saved.contains("RowCount = 0"));  // read as one, unchanged: written as stored
    grid->setColCount(6);
    EXPECT_TRUE(report.saveToBytes(true).contains("ColCount = 6"));
}
