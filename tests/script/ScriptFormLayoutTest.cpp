// Script forms laid out like the class library: aligned panels share out the parent in
// creation order, anchored controls follow the parent's right and bottom edges, and images
// show the picture stored in the form text.
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace script;

namespace {

// The class has no fields or handlers because layout needs none. The image test reuses this unit
// with form text of its own.
const char* kUnit = R"(
unit LayoutForm;
interface
type
  TForm1 = class(TForm)
  end;
implementation
end.
)";

// Top2 comes after Bottom1 in the text but is laid out with the top controls.
const char* kDfm = R"(object Form1: TForm1
  ClientWidth = 400
  ClientHeight = 300
  object Top1: TPanel
    Height = 40
    Align = alTop
  end
  object Bottom1: TPanel
    Height = 30
    Align = alBottom
  end
  object Top2: TPanel
    Height = 20
    Align = alTop
  end
  object Left1: TPanel
    Width = 50
    Align = alLeft
  end
  object Right1: TPanel
    Width = 60
    Align = alRight
  end
  object Client1: TPanel
    Left = 50
    Top = 60
    Width = 290
    Height = 210
    Align = alClient
    object Edit1: TEdit
      Left = 10
      Top = 10
      Width = 200
      Height = 21
      Anchors = [akLeft, akTop, akRight]
    end
    object Button1: TButton
      Left = 200
      Top = 170
      Width = 75
      Height = 25
      Anchors = [akRight, akBottom]
    end
    object Label1: TLabel
      Left = 10
      Top = 40
      Width = 50
      Height = 13
    end
  end
end
)";

// Runs several rounds so that events posted while earlier ones are handled also get processed
// before any geometry is read.
void settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Produces uppercase hex in lines of 64 characters (32 bytes), each indented six spaces and ended
// with a newline, as a binary property block expects. For example, 40 bytes give 80 hex
// characters: one line of 64 and one of 16.
QByteArray hexLines(const QByteArray& bytes)
{
    QByteArray out;
    const QByteArray hex = bytes.toHex().toUpper();
    for (qsizetype i = 0; i < hex.size(); i += 64) out += "      " + hex.mid(i, 64) + "\n";
    return out;
}

// One length byte followed by the characters; for "TBitmap" that is the byte 7 and then 7
// characters.
QByteArray shortString(const char* s) { return QByteArray(1, char(qstrlen(s))) + s; }

// Little-endian, lowest byte first: 0x01020304 becomes 04 03 02 01.
QByteArray le32(quint32 n)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i) b[i] = char((n >> (8 * i)) & 0xFF);
    return b;
}

}  // namespace

TEST(ScriptFormLayout, AlignedAndAnchoredControlsFollowTheParent)
{
    Interpreter in;
    std::shared_ptr<ScriptForm> form = in.createForm(QString::fromUtf8(kUnit), QString::fromUtf8(kDfm), "LayoutForm");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    EXPECT_TRUE(form->warnings().isEmpty()) << form->warnings().join("; ").toStdString();

    struct Case {
        const char* name;
        QRect before, after;  // 400x300, then 600x500
    };
    // At 400x300, Top1 takes y 0..40 and Top2 takes 40..60, even though Top2 follows Bottom1 in
    // the text. Bottom1 sits at 300-30=270, Left1 and Right1 fill 60..270 with height 210, Right1
    // is at x=400-60=340, and Client1 gets 50..340, a width of 290. At 600x500, Bottom1 moves to
    // 470, the side height becomes 410 and Client1's width becomes 600-50-60=490. Edit1 grows by
    // the same 200 and Button1 moves by 200 each way.
    const Case cases[] = {
        {"Top1", {0, 0, 400, 40}, {0, 0, 600, 40}},
        {"Top2", {0, 40, 400, 20}, {0, 40, 600, 20}},
        {"Bottom1", {0, 270, 400, 30}, {0, 470, 600, 30}},
        {"Left1", {0, 60, 50, 210}, {0, 60, 50, 410}},
        {"Right1", {340, 60, 60, 210}, {540, 60, 60, 410}},
        {"Client1", {50, 60, 290, 210}, {50, 60, 490, 410}},
        // Left and right anchored: stretches; right and bottom only: moves.
        {"Edit1", {10, 10, 200, 21}, {10, 10, 400, 21}},
        {"Button1", {200, 170, 75, 25}, {400, 370, 75, 25}},
        {"Label1", {10, 40, 50, 13}, {10, 40, 50, 13}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(form->widget(c.name)) << c.name;
        EXPECT_EQ(form->widget(c.name)->geometry(), c.before) << c.name;
    }

    // Shown first and settled after each resize, so the layout has run before the geometry checks.
    form->window()->show();
    settle();
    form->window()->resize(600, 500);
    settle();
    for (const Case& c : cases) EXPECT_EQ(form->widget(c.name)->geometry(), c.after) << c.name;

    // Back to the first size: the distances kept, not accumulated.
    form->window()->resize(400, 300);
    // Comparing against `before` shows the offsets are kept from the form text rather than added
    // up over resizes.
    settle();
    for (const Case& c : cases) EXPECT_EQ(form->widget(c.name)->geometry(), c.before) << c.name;

    // A hidden aligned control gives its room to the others.
    form->widget("Top1")->hide();
    // Top2 moves up to y=0, and Client1 starts at 20 with height 300-20-30=250. These are checked
    // without settle, so the relayout has to happen during hide itself.
    EXPECT_EQ(form->widget("Top2")->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(form->widget("Client1")->geometry(), QRect(50, 20, 290, 250));
    form->widget("Top1")->show();
    EXPECT_EQ(form->widget("Client1")->geometry(), QRect(50, 60, 290, 210));
    // Hiding the window ends the test with no visible window left behind.
    form->window()->hide();
}

TEST(ScriptFormLayout, ImagePictureDataIsShownWhenReadable)
{
    // A single-colour 3x2 image lets the decoded result be checked by both its size and one pixel.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(200, 10, 10));
    // Saves the image into an in-memory buffer. An empty result means the format could not be
    // written, which the asserts below catch.
    auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    const QByteArray bmp = encoded("BMP"), png = encoded("PNG");
    ASSERT_FALSE(bmp.isEmpty());
    ASSERT_FALSE(png.isEmpty());

    struct Case {
        const char* label;
        QByteArray data;
        bool shown;
    };
    // Each block starts with the class name as a short string. The bitmap has a length prefix, and
    // PNG is tried both with and without one, so the reader must find the image either way. The
    // last case holds six bytes the decoder cannot read.
    const Case cases[] = {
        {"bitmap with its length", shortString("TBitmap") + le32(quint32(bmp.size())) + bmp, true},
        {"png after the class name", shortString("TPngImage") + png, true},
        {"png with a length", shortString("TPngImage") + le32(quint32(png.size())) + png, true},
        {"unreadable jpeg", shortString("TJPEGImage") + le32(6) + QByteArray("\xFF\xD8junk", 6), false},
    };
    for (const Case& c : cases) {
        // Each case gets its own form text, with the hex inside the Picture.Data braces.
        const QString dfm =
            QStringLiteral("object Form1: TForm1\n  object Image1: TImage\n    Width = 10\n    Height = 10\n"
                           "    Picture.Data = {\n") +
            QString::fromLatin1(hexLines(c.data)) + QStringLiteral("      }\n  end\nend\n");
        Interpreter in;
        std::shared_ptr<ScriptForm> form = in.createForm(QString::fromUtf8(kUnit), dfm, "LayoutForm");
        ASSERT_TRUE(form) << c.label << ": " << in.errorText().toStdString();
        auto* image = qobject_cast<QLabel*>(form->widget("Image1"));
        ASSERT_TRUE(image) << c.label;
        // A null pixmap means the image shows nothing.
        const QPixmap pm = image->pixmap();
        EXPECT_EQ(!pm.isNull(), c.shown) << c.label;
        if (c.shown) {
            EXPECT_EQ(pm.size(), QSize(3, 2)) << c.label;
            // The pixel (1, 1) lies inside the 3x2 image and must keep the fill colour.
            EXPECT_EQ(pm.toImage().pixelColor(1, 1), QColor(200, 10, 10)) << c.label;
        } else {
            // Unreadable data still yields a form, with exactly one warning.
            EXPECT_EQ(form->warnings().size(), 1) << c.label;
        }
    }
}
