// The PDF text layer: a page of random texts (any UTF-16 units, lone surrogates and the bytes
// a PDF string escapes included, of any length), fonts, sizes and boxes (wrapped or not, far
// off the page or of no size) drawn through the PDF device, whose writer puts the text spans
// and the boxes' clips into Qt's page stream by hand. Each input is one page.
//
// The input: a byte for the paper, then commands, each three bytes (font, size, flags), the
// box's left, top, width and height (signed 16-bit numbers, scaled by the flags), a length
// and that many UTF-16 units; the page ends where the bytes do.
#include "platform/report/ReportDevice.h"

#include <QGuiApplication>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QString outputPath()
{
    // An anonymous memory file, named through /proc: no run leaves files behind.
    static const int fd = memfd_create("fuzz-pdf", 0);
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool has(size_t n) const { return size_t(m_end - m_p) >= n; }
    quint8 u8() { return has(1) ? *m_p++ : 0; }
    qint16 i16()
    {
        if (!has(2)) return 0;
        const qint16 v = qFromLittleEndian<qint16>(m_p);
        m_p += 2;
        return v;
    }
    char16_t unit()
    {
        if (!has(2)) return 0;
        const char16_t v = qFromLittleEndian<quint16>(m_p);
        m_p += 2;
        return v;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const fonts[] = {"Tahoma", "Angsana New", "Cordia New", "TH SarabunPSK", "Courier New",
                                        "No Such Font"};
    Input in(data, size);
    report::ReportPage page;
    page.paperSize = QSize(210000, 297000);
    const quint8 paper = in.u8();
    if (paper & 1) page.paperSize = QSize(297000, 210000);
    if (paper & 2) page.paperSize = QSize(10000 + 1000 * (paper >> 2), 20000);
    while (in.has(8) && page.commands.size() < 64) {
        report::DrawCommand c;
        c.kind = report::DrawKind::Text;
        const quint8 font = in.u8(), sizeAndAngle = in.u8(), flags = in.u8();
        c.font.name = QString::fromLatin1(fonts[font % std::size(fonts)]);
        c.font.size = 1 + (sizeAndAngle & 0x3F);
        c.font.bold = font & 0x80;
        c.font.italic = font & 0x40;
        c.wordWrap = flags & 1;
        c.transparent = !(flags & 2);
        c.alignment = (flags & 4 ? Qt::AlignRight : flags & 8 ? Qt::AlignHCenter : Qt::AlignLeft) |
                      (flags & 16 ? Qt::AlignBottom : flags & 32 ? Qt::AlignVCenter : Qt::AlignTop);
        // Boxes in millimetres times 100: from far off the page to no size at all; now and
        // then a rotated text.
        const int scale = flags & 64 ? 1000 : 10;
        c.rect = QRect(in.i16() * scale, in.i16() * scale, in.i16() * scale, in.i16() * scale);
        if (flags & 128) {
            c.kind = report::DrawKind::RotatedText;
            c.angle = 90 * (sizeAndAngle >> 6);
        }
        // The text: a length (up to 2^16 - 1 units, most inputs far shorter) and its units.
        const int length = quint8(in.u8()) | (in.has(1) && (flags & 64) ? in.u8() << 8 : 0);
        for (int i = 0; i < length && in.has(2); ++i) c.text.append(QChar(in.unit()));
        page.commands.append(c);
    }
    report::PdfDevice device(outputPath(), 600);
    if (!device.print({page}, report::PrinterSetup())) __builtin_trap();
    return 0;
}
