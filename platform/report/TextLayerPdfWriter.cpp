#include "platform/report/TextLayerPdfWriter.h"

// Qt's own PDF engine, subclassed: its header is private API, fixed for the Qt the build
// uses (Debian's Qt 6.4).
#include <QtGui/private/qpdf_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <QBuffer>
#include <QVarLengthArray>

#include <cstring>
#include <string_view>
#include <type_traits>

namespace report {

namespace pdftext {

namespace {
constexpr char kSpanHead[] = "/Span <</ActualText (\xFE\xFF";
constexpr char kSpanTail[] = ")>> BDC\n";

bool needsEscape(uchar b) { return b == '(' || b == ')' || b == '\\' || b == '\r' || b == '\n'; }

}  // namespace

qsizetype actualTextLength(const QChar* chars, int count)
{
    qsizetype n = qsizetype(sizeof kSpanHead - 1 + sizeof kSpanTail - 1) + 2 * qsizetype(count);
    for (int i = 0; i < count; ++i) {
        const char16_t u = chars[i].unicode();
        n += needsEscape(uchar(u >> 8)) + needsEscape(uchar(u & 0xFF));
    }
    return n;
}

qsizetype actualTextStart(const QChar* chars, int count, char* out, qsizetype capacity)
{
    // Each character takes at most four bytes; only where that bound does not fit is the
    // text measured.
    if (count < 0) return -1;
    const qsizetype bound = qsizetype(sizeof kSpanHead - 1 + sizeof kSpanTail - 1) + 4 * qsizetype(count);
    if (bound > capacity && actualTextLength(chars, count) > capacity) return -1;
    char* o = out;
    memcpy(o, kSpanHead, sizeof kSpanHead - 1);
    o += sizeof kSpanHead - 1;
    auto put = [&o](uchar b) {
        if (needsEscape(b)) {
            *o++ = '\\';
            *o++ = b == '\r' ? 'r' : b == '\n' ? 'n' : char(b);
        } else {
            *o++ = char(b);
        }
    };
    for (int i = 0; i < count; ++i) {
        const char16_t u = chars[i].unicode();
        put(uchar(u >> 8));
        put(uchar(u & 0xFF));
    }
    memcpy(o, kSpanTail, sizeof kSpanTail - 1);
    o += sizeof kSpanTail - 1;
    return o - out;
}

bool insertPieces(QByteArray& data, const Piece* pieces, int count)
{
    qsizetype extra = 0;
    for (int i = 0; i < count; ++i) {
        // Pieces in order, inside the bytes, of a size that can be: anything else is a
        // fault of the caller, and nothing is moved.
        const Piece& p = pieces[i];
        if (p.size < 0 || p.at < (i ? pieces[i - 1].at : 0) || p.at > data.size()) return false;
        extra += p.size;
    }
    const qsizetype oldSize = data.size();
    data.resize(oldSize + extra);
    char* d = data.data();
    qsizetype stretchEnd = oldSize;
    for (int i = count - 1; i >= 0; --i) {
        const Piece& p = pieces[i];
        memmove(d + p.at + extra, d + p.at, size_t(stretchEnd - p.at));
        extra -= p.size;
        memcpy(d + p.at + extra, p.bytes, size_t(p.size));
        stretchEnd = p.at;
    }
    return true;
}

char* putFixed(char* o, qreal v)
{
    if (!qIsFinite(v)) v = 0;
    qint64 m = qRound64(qBound(-1e12, v, 1e12) * 1000);
    if (m < 0) {
        *o++ = '-';
        m = -m;
    }
    char digits[24];
    int n = 0;
    for (qint64 whole = m / 1000; n == 0 || whole > 0; whole /= 10) digits[n++] = char('0' + whole % 10);
    while (n > 0) *o++ = digits[--n];
    const int frac = int(m % 1000);
    *o++ = '.';
    *o++ = char('0' + frac / 100);
    *o++ = char('0' + frac / 10 % 10);
    *o++ = char('0' + frac % 10);
    return o;
}

}  // namespace pdftext

using namespace pdftext;

class TextLayerPdfEngine : public QPdfEngine {
public:
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        const auto& ti = static_cast<const QTextItemInt&>(textItem);
        const bool hasText = ti.chars && ti.num_chars > 0;
        QIODevice* page = hasText || m_grouping ? pageDevice() : nullptr;
        const qint64 start = page ? page->pos() : 0;
        QPdfEngine::drawTextItem(p, textItem);
        if (!page) return;
        // The page may have moved to a temporary file meanwhile, with what it had at the same
        // places.
        page = pageDevice();
        if (!page) return;
        if (hasText) markText(page, start, ti);
        if (m_grouping && page->pos() > start) m_group.append({start, page->pos()});
    }

    void beginTextGroup()
    {
        m_group.clear();
        m_grouping = true;
    }

    void endTextGroup(const QRectF* clip)
    {
        m_grouping = false;
        QIODevice* page = clip && !m_group.isEmpty() ? pageDevice() : nullptr;
        if (!page) return;
        // Each item is "q ... Q" of its own: the clip goes around each, so that no state the
        // writer keeps track of is lost by the clip's "Q".
        // "q", four numbers of at most 18 bytes with a space before each, the tail.
        char head[1 + 4 * (1 + kFixedMax) + 8];
        char* o = head;
        *o++ = 'q';
        for (qreal v : {clip->x(), clip->y(), clip->width(), clip->height()}) {
            *o++ = ' ';
            o = putFixed(o, v);
        }
        static constexpr char kClipTail[] = " re W n\n";
        memcpy(o, kClipTail, sizeof kClipTail - 1);
        o += sizeof kClipTail - 1;
        const qint64 from = m_group.first().first;
        editPage(page, from, [&](QByteArray& data, qsizetype base) {
            QVarLengthArray<Piece, 16> pieces;
            for (const auto& [start, end] : m_group) {
                pieces.append({base + qsizetype(start - from), head, o - head});
                pieces.append({base + qsizetype(end - from), "Q\n", 2});
            }
            return insertPieces(data, pieces.data(), int(pieces.size()));
        });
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
        editPage(page, start, [&ti](QByteArray& data, qsizetype base) { return insertSpan(data, base, ti); });
    }

    // Lets `edit` change the page from `from` to its end. The page kept in memory (the usual
    // case) is changed where it lies; a page moved to a temporary file is read back and
    // rewritten. `edit` gets the bytes and where `from` is in them, and says whether it
    // changed them.
    template <typename Edit>
    static void editPage(QIODevice* page, qint64 from, Edit&& edit)
    {
        const qint64 end = page->pos();
        if (end <= from) return;
        if (auto* buffer = qobject_cast<QBuffer*>(page); buffer && buffer->buffer().size() == end) {
            QByteArray& data = buffer->buffer();
            if (edit(data, qsizetype(from))) buffer->seek(data.size());
            return;
        }
        if (!page->seek(from)) return;
        QByteArray tail = page->read(end - from);
        const bool changed = edit(tail, 0);
        page->seek(changed ? from : end);
        if (changed) page->write(tail);
    }

    // Puts the span around the glyphs of the text item that starts at `start` of `data` and
    // runs to its end. False where the item has no text object.
    static bool insertSpan(QByteArray& data, qsizetype start, const QTextItemInt& ti)
    {
        const std::string_view item(data.constData() + start, size_t(data.size() - start));
        const size_t bt = item.find("BT\n");
        const size_t et = item.rfind("ET\n");
        if (bt == std::string_view::npos || et == std::string_view::npos || et < bt) return false;
        // Qt's own span (the second pass of a synthesized bold, marked as no text) stays
        // outside ours: ours ends before it.
        size_t spanEnd = et;
        if (const size_t inner = item.substr(0, et).find("BDC\n", bt + 3); inner != std::string_view::npos)
            spanEnd = item.rfind('\n', inner) + 1;
        // The span is measured first and written into room of exactly that size: on the
        // stack for the usual short item, on the heap for a long one.
        const qsizetype length = actualTextLength(ti.chars, ti.num_chars);
        char buffer[512];
        QByteArray large;
        char* span = buffer;
        qsizetype capacity = sizeof buffer;
        if (length > capacity) {
            large.resize(length);
            span = large.data();
            capacity = large.size();
        }
        const qsizetype n = actualTextStart(ti.chars, ti.num_chars, span, capacity);
        // Where the writer and the measure disagree (a fault of ours) the item stays as Qt
        // wrote it: nothing of another size goes into the page.
        if (n != length) return false;
        Piece pieces[] = {{start + qsizetype(bt) + 3, span, n}, {start + qsizetype(spanEnd), "EMC\n", 4}};
        return insertPieces(data, pieces, 2);
    }

    // The text items drawn since beginTextGroup(): where each starts and ends in the page.
    QVarLengthArray<std::pair<qint64, qint64>, 8> m_group;
    bool m_grouping = false;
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

void TextLayerPdfWriter::beginTextGroup() { m_engine->beginTextGroup(); }

void TextLayerPdfWriter::endTextGroup(const QRectF* clip) { m_engine->endTextGroup(clip); }

QPaintEngine* TextLayerPdfWriter::paintEngine() const { return m_engine.get(); }

int TextLayerPdfWriter::metric(PaintDeviceMetric metric) const { return m_engine->metric(metric); }

}  // namespace report
