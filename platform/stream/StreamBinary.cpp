// The binary form: "TPF0", then the root object. An object is an optional flags prefix byte
// (0xF0 | flags, followed by the child position when that flag is set), the class name and
// the object name as short strings, its properties (name + typed value) up to a zero byte
// and its children up to a zero byte.
#include "platform/stream/StreamObject.h"
#include "platform/stream/StreamBinaryParts.h"

#include "platform/text/Cp874.h"

#include <cstring>

using T = StreamValue::Type;

// Reads the binary form from a byte view with a cursor in m_pos; every read goes through need, so
// running past the end throws StreamError.
class StreamBinaryReader {
public:
    explicit StreamBinaryReader(QByteArrayView d) : m_d(d) {}

    // Skips an optional resource header and keeps it in resourceHeader, so writeBinary can put it
    // back. It then checks the signature and reads one object tree. Bytes after the root's last
    // zero are not looked at.
    StreamObject readRoot()
    {
        StreamObject root;
        if (hasResourceHeader(m_d)) root.resourceHeader = readResourceHeader();
        need(4);
        if (std::memcmp(m_d.data() + m_pos, "TPF0", 4) != 0)
            throw StreamError(QStringLiteral("Invalid stream format: the signature \"TPF0\" is missing"));
        m_pos += 4;
        readObject(root, 0);
        return root;
    }

    // Type 0xFF + ordinal 10 (raw data), the name (0xFF + ordinal, or a NUL-terminated
    // string), two bytes of memory flags and the four-byte data size.
    static bool hasResourceHeader(QByteArrayView d)
    {
        // Only the first three bytes are tested: the 0xFF marker and the ordinal 10 as a two-byte
        // little-endian value.
        return d.size() >= 3 && quint8(d[0]) == 0xFF && d[1] == 10 && d[2] == 0;
    }

    qsizetype pos() const { return m_pos; }
    // seek does no bounds check of its own; a position past the end makes the next need call
    // throw.
    void seek(qsizetype pos) { m_pos = pos; }
    StreamValue value() { return readValue(0); }
    QString name() { return shortString(); }

private:
    QByteArray readResourceHeader()
    {
        // The marker and ordinal, already matched by hasResourceHeader, take the first three
        // bytes.
        m_pos = 3;
        // A 0xFF byte starts a numeric name: that byte plus a two-byte ordinal, skipped as three
        // bytes.
        if (peek() == 0xFF) {
            m_pos += 3;
        } else {
            const qsizetype at = m_pos;
            // Otherwise the name is NUL-terminated; scanning stops with an error once it runs past
            // 255 bytes.
            while (byte() != 0)
                if (m_pos - at > 255) fail(QStringLiteral("resource name too long"), at);
        }
        m_pos += 2;  // memory flags
        // The header kept stops before the size field; writeBinary writes a fresh size computed
        // from what it writes.
        const QByteArray header = m_d.first(qMin(m_pos, m_d.size())).toByteArray();
        const qsizetype at = m_pos;
        const quint64 size = le(4);
        // The size is only checked, not kept, and reading goes on right after it.
        if (size < 4 || size > quint64(m_d.size() - m_pos))
            fail(QStringLiteral("resource data size %1 does not fit the data").arg(size), at);
        return header;
    }

private:
    QByteArrayView m_d;
    qsizetype m_pos = 0;

    [[noreturn]] void fail(const QString& what, qsizetype at) const
    {
        throw StreamError(QStringLiteral("Invalid stream at offset %1: %2").arg(at).arg(what));
    }

    void need(qsizetype n) const
    {
        // Written as n > size - pos rather than pos + n > size, so a huge n cannot overflow the
        // sum.
        if (n < 0 || n > m_d.size() - m_pos)
            throw StreamError(
                QStringLiteral("Unexpected end of stream at offset %1 (%2 more bytes needed)").arg(m_pos).arg(n));
    }

    quint8 peek() const
    {
        need(1);
        return quint8(m_d[m_pos]);
    }

    quint8 byte()
    {
        need(1);
        return quint8(m_d[m_pos++]);
    }

    // Assembles n little-endian bytes into the low bits; callers cast to a signed type of the same
    // width to sign-extend. Example: bytes FE FF with n 2 give 0xFFFE, which qint16 reads as -2.
    quint64 le(int n)
    {
        need(n);
        quint64 v = 0;
        for (int i = 0; i < n; ++i) v |= quint64(quint8(m_d[m_pos + i])) << (8 * i);
        m_pos += n;
        return v;
    }

    // The slice points into the caller's data rather than copying it.
    QByteArrayView bytes(qsizetype n)
    {
        need(n);
        QByteArrayView r = m_d.sliced(m_pos, n);
        m_pos += n;
        return r;
    }

    // A short string is one length byte followed by at most 255 bytes; shortString decodes them
    // with Cp874.
    QByteArray shortBytes() { return bytes(byte()).toByteArray(); }
    QString shortString() { return Cp874::decode(bytes(byte())); }

    // A length with the top bit set reads as negative and is refused before any slice is taken.
    qint32 length32()
    {
        const qsizetype at = m_pos;
        const qint32 n = qint32(le(4));
        if (n < 0) fail(QStringLiteral("negative length %1").arg(n), at);
        return n;
    }

    void checkDepth(int depth) const
    {
        // Objects and nested values share this limit, so deeply nested input throws StreamError
        // instead of recursing without bound.
        if (depth > ObjectStream::MaxDepth)
            fail(QStringLiteral("nesting deeper than %1 levels").arg(ObjectStream::MaxDepth), m_pos);
    }

    // Only the three small integer types are accepted for child positions and collection item
    // orders; integerOfType keeps the width that was read.
    StreamValue readInteger(const char* what)
    {
        const qsizetype at = m_pos;
        const T t = T(byte());
        switch (t) {
        case T::Int8:
            return StreamValue::integerOfType(t, qint8(le(1)));
        case T::Int16:
            return StreamValue::integerOfType(t, qint16(le(2)));
        case T::Int32:
            return StreamValue::integerOfType(t, qint32(le(4)));
        default:
            fail(
                QStringLiteral("integer expected for the %1, found value type %2").arg(QLatin1String(what)).arg(int(t)),
                at);
        }
    }

    void readProperties(StreamPropertyList& list, int depth)
    {
        // A zero byte where a name's length would be ends the list; it is consumed after the loop.
        while (peek() != 0) {
            StreamProperty p;
            p.name = shortString();
            p.value = readValue(depth);
            list.properties().push_back(std::move(p));
        }
        ++m_pos;
    }

    void readObject(StreamObject& o, int depth)
    {
        checkDepth(depth);
        // The prefix is told apart from the class name's length byte by its top four bits; the low
        // four bits are the flags.
        if ((peek() & 0xF0) == 0xF0) {
            o.flags = byte() & 0x0F;
            if (o.flags & StreamObject::ChildPos) o.childPos = readInteger("child position");
        }
        const qsizetype at = m_pos;
        o.className = shortString();
        // Every object must name a class; the writer refuses an empty one as well.
        if (o.className.isEmpty()) fail(QStringLiteral("empty class name"), at);
        o.name = shortString();
        readProperties(o, depth);
        // Children follow the properties, each one level deeper, until a zero byte.
        while (peek() != 0) {
            o.children.emplace_back();
            readObject(o.children.back(), depth + 1);
        }
        ++m_pos;
    }

    StreamValue readValue(int depth)
    {
        checkDepth(depth);
        const qsizetype at = m_pos;
        // The byte is cast to a type without a range check; values that match no case reach the
        // default branch and fail.
        const T t = T(byte());
        StreamValue v;
        v.m_type = t;
        switch (t) {
        case T::Null:
        case T::Nil:
        case T::True:
        case T::False:
            break;
        case T::Int8:
            v.m_int = qint8(le(1));
            break;
        case T::Int16:
            v.m_int = qint16(le(2));
            break;
        case T::Int32:
            v.m_int = qint32(le(4));
            break;
        case T::Int64:
            v.m_int = qint64(le(8));
            break;
        // Currency is kept as its raw 64-bit integer in m_int and written back the same way.
        case T::Currency:
            v.m_int = qint64(le(8));
            break;
        // The ten bytes are copied out and converted by StreamValue::extendedFromBytes, whose
        // result replaces v entirely.
        case T::Extended: {
            const QByteArrayView b = bytes(10);
            std::array<quint8, 10> raw;
            std::memcpy(raw.data(), b.data(), 10);
            v = StreamValue::extendedFromBytes(raw);
            break;
        }
        case T::Single: {
            // The bits are copied with memcpy to reinterpret the little-endian integer as a float,
            // and at 1007 as a double.
            const quint32 bits = quint32(le(4));
            float f;
            std::memcpy(&f, &bits, 4);
            v.m_float = f;
            break;
        }
        case T::Double:
        case T::Date: {
            const quint64 bits = le(8);
            double d;
            std::memcpy(&d, &bits, 8);
            v.m_float = d;
            break;
        }
        // Both are short strings; Ident keeps its own type, so the writer writes it back as an
        // identifier.
        case T::String:
        case T::Ident:
            v.m_text = shortString();
            break;
        case T::LString:
            // A long string: a 32-bit length, then bytes decoded with Cp874.
            v.m_text = Cp874::decode(bytes(length32()));
            break;
        case T::WString: {
            const qint32 n = length32();
            if (n > (m_d.size() - m_pos) / 2) need(qsizetype(n) * 2);
            const QByteArrayView b = bytes(qsizetype(n) * 2);
            v.m_text.resize(n);
            // Each UTF-16 code unit is two little-endian bytes. Example: 41 00 gives 'A'.
            for (qint32 i = 0; i < n; ++i)
                v.m_text[i] = QChar(char16_t(quint8(b[2 * i]) | (quint8(b[2 * i + 1]) << 8)));
            break;
        }
        case T::Utf8String:
            // The raw bytes are kept next to the decoded text, and the writer puts back those
            // bytes, not a re-encoding.
            v.m_bytes = bytes(length32()).toByteArray();
            v.m_text = QString::fromUtf8(v.m_bytes);
            break;
        case T::Binary:
            v.m_bytes = bytes(length32()).toByteArray();
            break;
        case T::Set:
            // Members are short strings up to an empty one, so a set cannot hold an empty name;
            // the writer refuses one.
            for (;;) {
                QString s = shortString();
                if (s.isEmpty()) break;
                v.m_set.push_back(s);
            }
            break;
        // Elements are full values one level deeper, ended by a zero byte.
        case T::List:
            while (peek() != 0) v.m_list.push_back(readValue(depth + 1));
            ++m_pos;
            break;
        case T::Collection:
            // Each item is an optional integer order, then a List type byte, then properties up to
            // a zero byte.
            while (peek() != 0) {
                StreamCollectionItem item;
                const T next = T(peek());
                if (next == T::Int8 || next == T::Int16 || next == T::Int32) item.order = readInteger("item order");
                const qsizetype listAt = m_pos;
                if (T(byte()) != T::List) fail(QStringLiteral("collection item does not start with a list"), listAt);
                // The item's properties count as one level deeper against the depth limit.
                checkDepth(depth + 1);
                readProperties(item, depth + 1);
                v.m_items.push_back(std::move(item));
            }
            ++m_pos;
            break;
        default:
            fail(QStringLiteral("unknown value type %1").arg(int(t)), at);
        }
        return v;
    }
};

bool ObjectStream::isBinary(QByteArrayView data)
{
    // Either the signature at offset 0 or a resource header counts as binary; nothing further is
    // checked here.
    return data.startsWith("TPF0") || StreamBinaryReader::hasResourceHeader(data);
}

StreamObject ObjectStream::readBinary(QByteArrayView data, qsizetype* consumed)
{
    StreamBinaryReader r(data);
    StreamObject o = r.readRoot();
    // consumed is the offset just past the root's final zero byte, so a caller can find data that
    // follows the stream.
    if (consumed) *consumed = r.pos();
    return o;
}

StreamValue streambinary::readValue(QByteArrayView data, qsizetype& pos)
{
    // Reads one value at pos and moves pos past it; if reading throws, pos is left as given.
    StreamBinaryReader r(data);
    r.seek(pos);
    StreamValue v = r.value();
    pos = r.pos();
    return v;
}

QString streambinary::readName(QByteArrayView data, qsizetype& pos)
{
    StreamBinaryReader r(data);
    r.seek(pos);
    QString s = r.name();
    pos = r.pos();
    return s;
}

namespace {

// Builds the binary form in out, in the same layout StreamBinaryReader reads.
class BinaryWriter {
public:
    QByteArray out;

    void byte(quint8 b) { out.append(char(b)); }
    // Writes the low n bytes of v, least significant first. Example: -2 cast to quint64 with n 2
    // writes FE FF.
    void le(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i) out.append(char(quint8(v >> (8 * i))));
    }
    void shortString(const QString& s, const char* what)
    {
        // The limit applies to the encoded byte count, since that is what the length byte holds.
        const QByteArray b = Cp874::encode(s);
        if (b.size() > 255)
            throw StreamError(QStringLiteral("%1 longer than 255 characters: %2").arg(QLatin1String(what), s.left(40)));
        byte(quint8(b.size()));
        out.append(b);
    }
    void length32(qsizetype n)
    {
        // The reader refuses lengths with the top bit set, so anything past INT32_MAX is refused
        // here.
        if (n > INT32_MAX) throw StreamError(QStringLiteral("Value too long for the stream"));
        le(quint64(n), 4);
    }

    void integer(const StreamValue& v)
    {
        // The type byte comes from the value itself, so an integer keeps the width it was read
        // with.
        byte(quint8(v.type()));
        switch (v.type()) {
        case T::Int8:
            le(quint64(v.intValue()), 1);
            break;
        case T::Int16:
            le(quint64(v.intValue()), 2);
            break;
        case T::Int32:
            le(quint64(v.intValue()), 4);
            break;
        case T::Int64:
            le(quint64(v.intValue()), 8);
            break;
        default:
            throw StreamError(QStringLiteral("Integer value expected"));
        }
    }

    void properties(const StreamPropertyList& list)
    {
        for (const StreamProperty& p : list.properties()) {
            if (p.name.isEmpty()) throw StreamError(QStringLiteral("Property without a name"));
            shortString(p.name, "Property name");
            value(p.value);
        }
        byte(0);
    }

    void object(const StreamObject& o)
    {
        if (o.className.isEmpty()) throw StreamError(QStringLiteral("Object without a class name"));
        // Only the low four bits are kept; ChildPos is added whenever a child position exists,
        // even if o.flags lacked it.
        quint8 flags = o.flags & 0x0F;
        if (o.childPos) flags |= StreamObject::ChildPos;
        // Objects without flags start directly with the class name, with no prefix byte.
        if (flags) {
            byte(0xF0 | flags);
            // The fallback 0 is written only when ChildPos came from o.flags with no position
            // stored.
            if (flags & StreamObject::ChildPos) integer(o.childPos ? *o.childPos : StreamValue::integer(0));
        }
        shortString(o.className, "Class name");
        shortString(o.name, "Object name");
        properties(o);
        for (const StreamObject& c : o.children) object(c);
        byte(0);
    }

    void value(const StreamValue& v)
    {
        const T t = v.type();
        switch (t) {
        // Integers go through integer, which writes their own type byte; every other type gets its
        // type byte just below.
        case T::Int8:
        case T::Int16:
        case T::Int32:
        case T::Int64:
            integer(v);
            return;
        default:
            break;
        }
        byte(quint8(t));
        switch (t) {
        case T::Null:
        case T::Nil:
        case T::True:
        case T::False:
            break;
        case T::Currency:
            le(quint64(v.intValue()), 8);
            break;
        case T::Extended:
            // The ten stored bytes are copied as they are, with no conversion.
            out.append(reinterpret_cast<const char*>(v.extendedBytes().data()), 10);
            break;
        case T::Single: {
            const float f = float(v.toDouble());
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            le(bits, 4);
            break;
        }
        case T::Double:
        case T::Date: {
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            le(bits, 8);
            break;
        }
        case T::String:
        case T::Ident:
            shortString(v.text(), t == T::Ident ? "Identifier" : "Short string");
            break;
        case T::LString: {
            const QByteArray b = Cp874::encode(v.text());
            length32(b.size());
            out.append(b);
            break;
        }
        case T::WString:
            // The length counts UTF-16 code units, which the reader takes as two bytes each.
            length32(v.text().size());
            for (QChar c : v.text()) le(c.unicode(), 2);
            break;
        case T::Utf8String:
            length32(v.bytes().size());
            out.append(v.bytes());
            break;
        case T::Binary:
            length32(v.bytes().size());
            out.append(v.bytes());
            break;
        case T::Set:
            for (const QString& m : v.setMembers()) {
                if (m.isEmpty()) throw StreamError(QStringLiteral("Empty set member"));
                shortString(m, "Set member");
            }
            byte(0);
            break;
        case T::List:
            for (const StreamValue& e : v.values()) value(e);
            byte(0);
            break;
        case T::Collection:
            for (const StreamCollectionItem& item : v.items()) {
                // The order is written only when present; the reader tells by whether the next
                // byte is an integer type or List.
                if (item.order) integer(*item.order);
                byte(quint8(T::List));
                properties(item);
            }
            byte(0);
            break;
        default:
            break;
        }
    }
};

}  // namespace

QByteArray streambinary::writeValue(const StreamValue& v)
{
    BinaryWriter w;
    w.value(v);
    return w.out;
}

QByteArray ObjectStream::writeBinary(const StreamObject& root)
{
    BinaryWriter w;
    // The stream always starts with the signature; a kept resource header goes in front of it.
    w.out = "TPF0";
    w.object(root);
    // Without a kept header the plain stream is returned.
    if (root.resourceHeader.isEmpty()) return w.out;
    QByteArray framed = root.resourceHeader;
    const quint32 size = quint32(w.out.size());
    // The size field is the length of the stream just written, four bytes little-endian, placed
    // between the kept header and the stream so reading it again finds a size that fits.
    for (int i = 0; i < 4; ++i) framed.append(char(quint8(size >> (8 * i))));
    return framed + w.out;
}
