#include "platform/report/TextLayerPdfWriter.h"

// Qt's own PDF engine, subclassed: its header is private API, fixed for the Qt the build
// uses (Debian's Qt 6.4).
#include <QtGui/private/qpdf_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <type_traits>

namespace report {

class TextLayerPdfEngine : public QPdfEngine {
public:
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        const auto& ti = static_cast<const QTextItemInt&>(textItem);
        QIODevice* page = ti.chars && ti.num_chars > 0 ? pageDevice() : nullptr;
        const qint64 start = page ? page->pos() : 0;
        QPdfEngine::drawTextItem(p, textItem);
        if (page && pageDevice() == page) markText(page, start, ti);
    }

    QPdfEnginePrivate* pdfPrivate() const { return static_cast<QPdfEnginePrivate*>(d_ptr.data()); }

private:
    // The current page's content stream. Its writing functions are not exported; its device
    // is its first member, and may move to a temporary file as the page grows, so it is
    // looked up each time.
    QIODevice* pageDevice() const
    {
        static_assert(std::is_standard_layout_v<QPdf::ByteStream>, "the page stream's device is its first member");
        QPdfEnginePrivate* d = pdfPrivate();
        if (!d->currentPage) return nullptr;
        QPdf::ByteStream* stream = d->currentPage;
        QIODevice* device = *reinterpret_cast<QIODevice**>(stream);
        return device && device->isOpen() && !device->isSequential() ? device : nullptr;
    }

    // Qt writes a text item as "q ... BT ... ET Q". The span goes inside the text object,
    // so that readers take the text state of the glyphs for the characters as well.
    static void markText(QIODevice* page, qint64 start, const QTextItemInt& ti)
    {
        const qint64 end = page->pos();
        if (end <= start || !page->seek(start)) return;
        QByteArray written = page->read(end - start);
        const qsizetype bt = written.indexOf("BT\n");
        const qsizetype et = written.lastIndexOf("ET\n");
        if (bt < 0 || et < bt) {
            page->seek(end);
            return;
        }
        // Qt's own span (the second pass of a synthesized bold, marked as no text) stays
        // outside ours: ours ends before it.
        qsizetype spanEnd = et;
        if (const qsizetype inner = written.indexOf(" BDC", bt); inner >= 0 && inner < et)
            spanEnd = written.lastIndexOf('\n', inner) + 1;
        written.insert(spanEnd, "EMC\n");
        written.insert(bt + 3, actualTextStart(ti.chars, ti.num_chars));
        page->seek(start);
        page->write(written);
    }

    // "/Span <</ActualText (...)>> BDC": the characters as a UTF-16BE text string, written
    // as a literal string (two bytes a character rather than four hex digits: the page
    // stream is compressed, and its size is what the writing costs).
    static QByteArray actualTextStart(const QChar* chars, int count)
    {
        QByteArray out;
        out.reserve(40 + count * 3);
        out.append("/Span <</ActualText (\xFE\xFF");
        auto put = [&out](char b) {
            switch (b) {
            case '(':
            case ')':
            case '\\':
                out.append('\\').append(b);
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\n':
                out.append("\\n");
                break;
            default:
                out.append(b);
            }
        };
        for (int i = 0; i < count; ++i) {
            const char16_t u = chars[i].unicode();
            put(char(u >> 8));
            put(char(u & 0xFF));
        }
        out.append(")>> BDC\n");
        return out;
    }
};

TextLayerPdfWriter::TextLayerPdfWriter(const QString& fileName) : m_engine(std::make_unique<TextLayerPdfEngine>())
{
    m_engine->setOutputFilename(fileName);
}

TextLayerPdfWriter::~TextLayerPdfWriter()
{
    if (m_engine->isActive()) m_engine->end();
}

void TextLayerPdfWriter::setResolution(int dpi)
{
    if (dpi > 0) m_engine->setResolution(dpi);
}

int TextLayerPdfWriter::resolution() const { return m_engine->resolution(); }

void TextLayerPdfWriter::setTitle(const QString& title) { m_engine->pdfPrivate()->title = title; }

void TextLayerPdfWriter::setCreator(const QString& creator) { m_engine->pdfPrivate()->creator = creator; }

void TextLayerPdfWriter::setPageLayout(const QPageLayout& layout) { m_engine->setPageLayout(layout); }

bool TextLayerPdfWriter::newPage() { return m_engine->newPage(); }

QPaintEngine* TextLayerPdfWriter::paintEngine() const { return m_engine.get(); }

int TextLayerPdfWriter::metric(PaintDeviceMetric metric) const { return m_engine->metric(metric); }

}  // namespace report
