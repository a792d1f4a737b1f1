// The text form, written and read the way the class library's converters do, so that a
// binary stream converted to text and back gives the same bytes:
//   - two blanks of indent per level, CR LF line ends;
//   - strings as quoted runs and #nnn codes; a run breaks after 64 characters with " +";
//     short strings keep their code page 874 bytes literally, wide strings quote only ASCII;
//   - floats with 18 decimals (or the fewest digits that read back to the same bits), suffix
//     s (single), c (currency, scaled by 10000), d (date), f (double); binary data as
//     hexadecimal, 32 bytes per line from 32 bytes on.
// A string reads back as the library reads it: with a code above 127 as a UTF-8 string,
// otherwise a short string up to 255 bytes and a long one beyond. Where the stored wire type
// differs from that, the writer names it by empty pieces added to the string, which any
// reader takes as the same text: one for a long string, two for a wide string, three for a
// UTF-8 string ('abc' + '' + ''). So binary -> text -> binary gives back the same bytes.
#include "platform/stream/StreamObject.h"

#include "platform/stream/StreamFloat.h"
#include "platform/text/Cp874.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using T = StreamValue::Type;

namespace {

// The number of quoted text units per output line before a string breaks with " +". Each #code
// counts as one unit.
constexpr int LineLength = 64;
// Bytes of binary data per line, which is 64 hex digits. Shorter data stays on the property's
// line.
constexpr int BytesPerLine = 32;

// Empty pieces after a string that name its wire type (see above).
int typeTag(T t)
{
    // These counts of '' pieces are what readStrings maps back: 1 for LString, 2 for WString and 3
    // for Utf8String. Every other type has no tag.
    switch (t) {
    case T::LString:
        return 1;
    case T::WString:
        return 2;
    case T::Utf8String:
        return 3;
    default:
        return 0;
    }
}

// The wire type a reader gives a string written without tags.
T inferredStringType(qsizetype narrowBytes, bool anyCodeAbove127)
{
    // Mirrors the fallback in readStrings. For example, 300 plain bytes give LString, "abc" gives
    // String, and any code above 127 gives Utf8String.
    if (anyCodeAbove127) return T::Utf8String;
    return narrowBytes <= 255 ? T::String : T::LString;
}

// Builds the text in `out`. object, property and value call one another and share `level`; each
// nesting raises it before writing its inner lines and lowers it afterwards.
class TextWriter {
public:
    QByteArray out;
    int level = 0;

    void indent() { out.append(QByteArray(level * 2, ' ')); }
    // Continuation lines of lists, strings, binary data and collections start here. They sit one
    // level deeper because the caller raised `level` first.
    void newLine()
    {
        out.append("\r\n");
        indent();
    }

    // Inherited wins over Inline when both bits are set, since only one keyword fits. An empty
    // name gives "object TClass", which the reader reads back with an empty name.
    void object(const StreamObject& o)
    {
        indent();
        if (o.flags & StreamObject::Inherited)
            out.append("inherited ");
        else if (o.flags & StreamObject::Inline)
            out.append("inline ");
        else
            out.append("object ");
        if (!o.name.isEmpty()) {
            out.append(Cp874::encode(o.name));
            out.append(": ");
        }
        out.append(Cp874::encode(o.className));
        // A ChildPos flag without a value still writes " [0]", and a value without the flag is
        // written too. The reader sets the flag whenever it reads a position.
        if ((o.flags & StreamObject::ChildPos) || o.childPos) {
            out.append(" [");
            out.append(QByteArray::number(o.childPos ? o.childPos->intValue() : 0));
            out.append("]");
        }
        out.append("\r\n");
        ++level;
        // Properties must come before children. The reader takes properties only until the first
        // object keyword and refuses any that follow a child.
        for (const StreamProperty& p : o.properties()) property(p);
        for (const StreamObject& c : o.children) object(c);
        --level;
        indent();
        out.append("end\r\n");
    }

    void property(const StreamProperty& p)
    {
        indent();
        out.append(Cp874::encode(p.name));
        out.append(" = ");
        value(p.value);
        out.append("\r\n");
    }

    // One string as quoted runs and #codes. `units` holds bytes (short strings) or UTF-16
    // units (wide strings); `wide` quotes only ASCII.
    template <typename Units>
    void quoted(const Units& s, bool wide)
    {
        // An empty string still needs its quotes; otherwise the reader would find no value.
        const qsizetype len = s.size();
        if (len == 0) {
            out.append("''");
            return;
        }
        // Narrow bytes are read unsigned, so code page bytes above 127 give 128..255 rather than
        // negative numbers.
        auto code = [&](qsizetype i) -> unsigned {
            if constexpr (std::is_same_v<Units, QByteArray>)
                return quint8(s[i]);
            else
                return unsigned(s[i]);
        };
        // Control codes and the quote itself always go out as #nnn. In wide strings every
        // non-ASCII unit does too, because the reader takes quoted bytes as code page 874 text but
        // #nnn above 127 as UTF-16 units.
        auto plain = [&](qsizetype i) {
            const unsigned c = code(i);
            return c >= ' ' && c != '\'' && (!wide || c <= 127);
        };
        // level is raised so continuation lines sit one level below the property. A string longer
        // than 64 units starts on its own line at once.
        ++level;
        if (len > LineLength) newLine();
        // `i` is the next unit to write, and `k` is the first unit of the current output line.
        qsizetype i = 0, k = 0;
        do {
            bool lineBreak = false;
            if (plain(i)) {
                const qsizetype j = i;
                // A run stops at a non-plain unit or when the line holds 64 units. For example,
                // 150 plain units give runs of 64, 64 and 22 on three lines.
                do ++i;
                while (i < len && plain(i) && (i - k) < LineLength);
                if (i - k >= LineLength) lineBreak = true;
                out.append('\'');
                for (qsizetype x = j; x < i; ++x) out.append(char(code(x)));
                out.append('\'');
            } else {
                out.append('#');
                out.append(QByteArray::number(code(i)));
                ++i;
                if (i - k >= LineLength) lineBreak = true;
            }
            // No " +" is written after the last unit, so a string never ends with a dangling
            // continuation.
            if (lineBreak && i < len) {
                out.append(" +");
                newLine();
                k = i;
            }
        } while (i < len);
        --level;
    }

    // Tags are written only where the reader would otherwise infer a different type. For example,
    // the LString "abc" gets " + ''" and the Utf8String "abc" gets three pieces, while a
    // Utf8String with a code above 127 gets none.
    void tagString(T stored, T inferred)
    {
        if (stored == inferred) return;
        for (int i = typeTag(stored); i > 0; --i) out.append(" + ''");
    }

    void binary(const QByteArray& b)
    {
        out.append('{');
        ++level;
        // For example, 40 bytes give two lines of 64 and 16 hex digits below the property, with
        // '}' right after the last. 10 bytes stay inline as {20 hex digits}.
        const bool multiLine = b.size() >= BytesPerLine;
        for (qsizetype at = 0; at < b.size(); at += BytesPerLine) {
            if (multiLine) newLine();
            out.append(b.mid(at, BytesPerLine).toHex().toUpper());
        }
        --level;
        out.append('}');
    }

    void value(const StreamValue& v)
    {
        switch (v.type()) {
        // Each element goes on its own line one level deeper, with ')' right after the last; an
        // empty list is "()".
        case T::List:
            out.append('(');
            ++level;
            for (const StreamValue& e : v.values()) {
                newLine();
                value(e);
            }
            --level;
            out.append(')');
            break;
        case T::Int8:
        case T::Int16:
        case T::Int32:
        case T::Int64:
            out.append(QByteArray::number(v.intValue()));
            break;
        // No suffix is written, because the reader makes an unsuffixed float token an Extended.
        case T::Extended:
            out.append(StreamFloat::formatExact(v.toLongDouble(), StreamFloat::Kind::Extended));
            break;
        case T::Double:
            out.append(StreamFloat::formatExact(v.toLongDouble(), StreamFloat::Kind::Double) + 'f');
            break;
        case T::Single:
            out.append(StreamFloat::formatExact(v.toLongDouble(), StreamFloat::Kind::Single) + 's');
            break;
        // For example, an amount of 1.5 is held as 15000 and written "15000c". The reader passes
        // that number to currencyRaw without scaling it again.
        case T::Currency:
            // The scaled amount is a whole number: its digits are exact.
            out.append(QByteArray::number(v.intValue()) + 'c');
            break;
        case T::Date:
            // Dates are held as doubles, so Kind::Double decides whether the text is exact.
            out.append(StreamFloat::formatExact(v.toLongDouble(), StreamFloat::Kind::Double) + 'd');
            break;
        case T::String:
        case T::LString: {
            // Bytes above 127 are quoted literally here and stay narrow when read, so inference
            // sees no code above 127.
            const QByteArray bytes = Cp874::encode(v.text());
            quoted(bytes, false);
            tagString(v.type(), inferredStringType(bytes.size(), false));
            break;
        }
        case T::WString:
        case T::Utf8String: {
            const QString& s = v.text();
            // The quoted units are UTF-16, so a character outside the BMP goes out as two #nnn
            // surrogate codes. The reader appends them back as two units.
            std::vector<char16_t> units(s.utf16(), s.utf16() + s.size());
            quoted(units, true);
            // Every unit above 127 is written as #nnn. That makes the reader's string wide, and
            // inference then gives Utf8String.
            const bool above127 = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 127; });
            tagString(v.type(), inferredStringType(qsizetype(units.size()), above127));
            break;
        }
        case T::Ident:
            out.append(Cp874::encode(v.text()));
            break;
        case T::False:
        case T::True:
        case T::Nil:
        case T::Null:
            // These four are written by their names through toString. The ident factory maps the
            // names back to the same codes when read.
            out.append(v.toString().toLatin1());
            break;
        case T::Binary:
            binary(v.bytes());
            break;
        case T::Set: {
            // Members are written as stored. A character member kept as "#65" is written that way,
            // and readValue turns the string token it forms back into "#65".
            out.append('[');
            bool first = true;
            for (const QString& m : v.setMembers()) {
                if (!first) out.append(", ");
                first = false;
                out.append(Cp874::encode(m));
            }
            out.append(']');
            break;
        }
        case T::Collection:
            // Each item starts on a new line one level deeper and its properties go one level
            // below that. Its "end" returns to the item's level, and '>' follows the last "end"
            // directly.
            out.append('<');
            ++level;
            for (const StreamCollectionItem& item : v.items()) {
                newLine();
                out.append("item");
                if (item.order) {
                    out.append(" [");
                    value(*item.order);
                    out.append(']');
                }
                out.append("\r\n");
                ++level;
                for (const StreamProperty& p : item.properties()) property(p);
                --level;
                indent();
                out.append("end");
            }
            --level;
            out.append('>');
            break;
        }
    }
};

}  // namespace

// Each call uses a fresh writer, so `level` starts at 0 and the root line has no indent.
QByteArray ObjectStream::writeText(const StreamObject& root)
{
    TextWriter w;
    w.object(root);
    return w.out;
}

QString ObjectStream::writeTextString(const StreamObject& root) { return Cp874::decode(writeText(root)); }

// ---- reading the text form ------------------------------------------------------------------

class StreamTextReader {
public:
    // Keeps only a view of the text, so the caller's buffer must outlive readRoot.
    explicit StreamTextReader(QByteArrayView text) : m_s(text) {}

    StreamObject readRoot()
    {
        // Loads the first token before parsing. Anything after the root's "end" is never examined.
        next();
        StreamObject root;
        readObject(root, 0);
        return root;
    }

private:
    // Char covers punctuation and any other single byte, including bytes above 127 outside
    // strings.
    enum class Tok { End, Symbol, String, Integer, Float, Char };

    QByteArrayView m_s;
    qsizetype m_p = 0;
    // Current token.
    Tok m_tok = Tok::End;
    // The byte offset where the current token starts, used for error positions.
    qsizetype m_tokAt = 0;
    QByteArray m_tokText;  // symbol, number text
    // For numbers this is the lowercase suffix letter (c, d, s, f), or 0 when there is none. For
    // Char tokens it is the punctuation byte.
    char m_char = 0;       // punctuation; float suffix for numbers
    qint64 m_int = 0;
    // String token: narrow bytes, or wide units once a code above 127 appeared.
    bool m_wide = false;
    QByteArray m_narrow;
    QString m_wideText;

    [[noreturn]] void failAt(qsizetype at, const QString& what) const
    {
        int line = 1, col = 1;
        for (qsizetype i = 0; i < at && i < m_s.size(); ++i) {
            if (m_s[i] == '\n') {
                ++line;
                col = 1;
            } else if (m_s[i] != '\r') {
                ++col;
            }
        }
        throw StreamError(QStringLiteral("Line %1, column %2: %3").arg(line).arg(col).arg(what));
    }
    [[noreturn]] void fail(const QString& what) const { failAt(m_tokAt, what); }

    QString describe() const
    {
        switch (m_tok) {
        case Tok::End:
            return QStringLiteral("end of text");
        case Tok::Symbol:
            return QStringLiteral("'%1'").arg(QString::fromLatin1(m_tokText));
        case Tok::String:
            return QStringLiteral("a string");
        case Tok::Integer:
        case Tok::Float:
            return QStringLiteral("'%1'").arg(QString::fromLatin1(m_tokText));
        case Tok::Char:
            return QStringLiteral("'%1'").arg(QLatin1Char(m_char));
        }
        return {};
    }

    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Returns NUL past the end, so scanning loops stop there without their own bounds checks.
    char at(qsizetype i) const { return i < m_s.size() ? m_s[i] : '\0'; }

    void next()
    {
        while (m_p < m_s.size() && quint8(m_s[m_p]) <= ' ') ++m_p;
        m_tokAt = m_p;
        if (m_p >= m_s.size()) {
            m_tok = Tok::End;
            return;
        }
        const char c = m_s[m_p];
        // Identifiers start with a letter or underscore and may continue with digits.
        if (isAlpha(c)) {
            const qsizetype b = m_p;
            while (isAlpha(at(m_p)) || isDigit(at(m_p))) ++m_p;
            m_tok = Tok::Symbol;
            m_tokText = m_s.sliced(b, m_p - b).toByteArray();
        } else if (c == '\'' || c == '#') {
            readString();
        } else if (c == '-' || isDigit(c)) {
            // A number is a sign or digits, followed by any mix of '.', 'e', 'E', signs and
            // digits, which makes it a Float. StreamFloat::parse checks the shape later, so "1-2"
            // is refused only there.
            const qsizetype b = m_p++;
            while (isDigit(at(m_p))) ++m_p;
            m_tok = Tok::Integer;
            while (at(m_p) == '.' || at(m_p) == 'e' || at(m_p) == 'E' || at(m_p) == '+' || at(m_p) == '-' ||
                   isDigit(at(m_p))) {
                ++m_p;
                m_tok = Tok::Float;
            }
            m_tokText = m_s.sliced(b, m_p - b).toByteArray();
            m_char = 0;
            const char s = at(m_p);
            // A suffix makes any number a Float. For example, "12" is an Integer, "12s" a single
            // and "15000c" a currency.
            if (s == 'c' || s == 'C' || s == 'd' || s == 'D' || s == 's' || s == 'S' || s == 'f' || s == 'F') {
                m_tok = Tok::Float;
                m_char = char(s | 0x20);
                ++m_p;
            }
            if (m_tok == Tok::Integer) {
                bool ok = false;
                // Integers beyond the 64-bit range fail here, at the token.
                m_int = m_tokText.toLongLong(&ok);
                if (!ok) fail(QStringLiteral("invalid integer %1").arg(QString::fromLatin1(m_tokText)));
            }
        } else if (c == '$') {
            // Hexadecimal of up to 16 digits is read unsigned and kept as qint64, so
            // $FFFFFFFFFFFFFFFF gives -1. A bare '$' fails.
            const qsizetype b = ++m_p;
            while (isxdigit(quint8(at(m_p)))) ++m_p;
            m_tokText = m_s.sliced(b, m_p - b).toByteArray();
            bool ok = false;
            m_int = qint64(m_tokText.toULongLong(&ok, 16));
            if (!ok || m_tokText.size() > 16) fail(QStringLiteral("invalid hexadecimal number"));
            m_tok = Tok::Integer;
        } else {
            m_tok = Tok::Char;
            m_char = c;
            ++m_p;
        }
    }

    void readString()
    {
        // Pieces written with no blank between them form one token, for example 'ab'#13#10'cd'. A
        // blank or a '+' ends the token.
        m_tok = Tok::String;
        m_wide = false;
        m_narrow.clear();
        m_wideText.clear();
        for (;;) {
            const char c = at(m_p);
            if (c == '#') {
                ++m_p;
                const qsizetype b = m_p;
                while (isDigit(at(m_p)) && m_p - b < 8) ++m_p;
                if (m_p == b) failAt(m_p, QStringLiteral("character code expected after '#'"));
                const qint64 code = m_s.sliced(b, m_p - b).toByteArray().toLongLong();
                if (code > 0xFFFF) failAt(b, QStringLiteral("character code %1 out of range").arg(code));
                // The first code above 127 switches the token to wide for good and converts what
                // was collected so far.
                if (code > 127) makeWide();
                if (m_wide)
                    m_wideText.append(QChar(char16_t(code)));
                else
                    m_narrow.append(char(code));
            } else if (c == '\'') {
                ++m_p;
                const qsizetype b = m_p;
                QByteArray run;
                for (;;) {
                    // A string may not cross a line end; the error points at its opening quote.
                    if (m_p >= m_s.size() || m_s[m_p] == '\r' || m_s[m_p] == '\n')
                        failAt(b - 1, QStringLiteral("unterminated string"));
                    if (m_s[m_p] == '\'') {
                        // A doubled quote stands for one quote inside the run.
                        if (at(m_p + 1) == '\'') {
                            run.append('\'');
                            m_p += 2;
                            continue;
                        }
                        ++m_p;
                        break;
                    }
                    run.append(m_s[m_p++]);
                }
                // Quoted bytes are code page 874. In a narrow token they stay raw bytes, so their
                // count decides between String and LString.
                if (m_wide)
                    m_wideText.append(Cp874::decode(run));
                else
                    m_narrow.append(run);
            } else {
                break;
            }
        }
    }

    void makeWide()
    {
        // Called for every code above 127, so it must do nothing once the token is wide.
        if (m_wide) return;
        m_wide = true;
        m_wideText = Cp874::decode(m_narrow);
        m_narrow.clear();
    }

    bool symbolIs(const char* s) const
    {
        // Keywords compare without regard to case, so "OBJECT" and "End" are accepted.
        return m_tok == Tok::Symbol && m_tokText.compare(QByteArrayView(s), Qt::CaseInsensitive) == 0;
    }
    bool charIs(char c) const { return m_tok == Tok::Char && m_char == c; }

    void expectChar(char c)
    {
        if (!charIs(c)) fail(QStringLiteral("'%1' expected but %2 found").arg(QLatin1Char(c)).arg(describe()));
    }
    QString expectSymbol(const char* what)
    {
        if (m_tok != Tok::Symbol) fail(QStringLiteral("%1 expected but %2 found").arg(QLatin1String(what), describe()));
        return QString::fromLatin1(m_tokText);
    }

    // Depth counts objects, plus each list and collection level within values.
    void checkDepth(int depth) const
    {
        if (depth > ObjectStream::MaxDepth)
            fail(QStringLiteral("nesting deeper than %1 levels").arg(ObjectStream::MaxDepth));
    }

    // "[" integer "]" or nothing.
    std::optional<StreamValue> orderModifier()
    {
        // The position is range-checked to 32 bits, then stored through the factory, which picks
        // the smallest integer type.
        if (!charIs('[')) return std::nullopt;
        next();
        if (m_tok != Tok::Integer) fail(QStringLiteral("integer expected but %1 found").arg(describe()));
        if (m_int < INT32_MIN || m_int > INT32_MAX) fail(QStringLiteral("position out of range"));
        StreamValue v = StreamValue::integer(m_int);
        next();
        expectChar(']');
        next();
        return v;
    }

    bool atObjectStart() const { return symbolIs("object") || symbolIs("inherited") || symbolIs("inline"); }

    // The first symbol is taken as the class. If a ':' follows, that symbol was the name and the
    // class comes next, so "object TClass" leaves the name empty.
    void readObject(StreamObject& o, int depth)
    {
        checkDepth(depth);
        if (symbolIs("inherited"))
            o.flags = StreamObject::Inherited;
        else if (symbolIs("inline"))
            o.flags = StreamObject::Inline;
        else if (!symbolIs("object"))
            fail(QStringLiteral("'object' expected but %1 found").arg(describe()));
        next();
        o.className = expectSymbol("class name");
        next();
        if (charIs(':')) {
            next();
            o.name = o.className;
            o.className = expectSymbol("class name");
            next();
        }
        o.childPos = orderModifier();
        // The flag follows the position, so text without "[n]" leaves ChildPos clear.
        if (o.childPos) o.flags |= StreamObject::ChildPos;
        while (!symbolIs("end") && !atObjectStart()) readProperty(o, depth);
        while (!symbolIs("end")) {
            if (!atObjectStart()) fail(QStringLiteral("'end' expected but %1 found").arg(describe()));
            o.children.emplace_back();
            readObject(o.children.back(), depth + 1);
        }
        // Consumes "end"; for the root, the token after it is loaded but never checked.
        next();
    }

    void readProperty(StreamPropertyList& list, int depth)
    {
        // Dotted names are joined piece by piece, for example "Font.Name". 255 is the most a
        // short-string name in the binary form can hold.
        QString name = expectSymbol("property name");
        next();
        while (charIs('.')) {
            next();
            name += u'.' + expectSymbol("property name");
            next();
        }
        if (name.size() > 255) fail(QStringLiteral("property name too long"));
        expectChar('=');
        next();
        // The object's depth is passed on, and only lists and collections inside the value add
        // levels.
        StreamValue v = readValue(depth);
        list.properties().push_back({name, std::move(v)});
    }

    StreamValue readValue(int depth)
    {
        checkDepth(depth);
        switch (m_tok) {
        case Tok::String:
            return readStrings();
        case Tok::Symbol: {
            // Dotted identifiers are joined too, and the factory turns True, False, nil and Null
            // into their own codes.
            QString ident = QString::fromLatin1(m_tokText);
            next();
            while (charIs('.')) {
                next();
                ident += u'.' + expectSymbol("identifier");
                next();
            }
            if (ident.size() > 255) fail(QStringLiteral("identifier too long"));
            return StreamValue::ident(ident);
        }
        case Tok::Integer: {
            const qint64 i = m_int;
            next();
            // The smallest fitting integer type is chosen from the value alone.
            return StreamValue::integer(i);
        }
        case Tok::Float: {
            // The token's text holds no suffix, so parse sees the number alone.
            const std::optional<long double> f = StreamFloat::parse(m_tokText);
            if (!f) fail(QStringLiteral("invalid number %1").arg(QString::fromLatin1(m_tokText)));
            const char kind = m_char;
            next();
            switch (kind) {
            case 's':
                return StreamValue::single(float(*f));
            case 'c': {
                // The text is the scaled amount. It is rounded to a whole number in the current
                // rounding mode and must fit 64 bits; NaN fails both comparisons. For example,
                // "15000c" gives 15000, an amount of 1.5.
                const long double r = std::nearbyint(*f);
                if (!(r >= -9223372036854775808.0L && r <= 9223372036854775807.0L))
                    fail(QStringLiteral("currency out of range"));
                return StreamValue::currencyRaw(qint64(r));
            }
            case 'd':
                return StreamValue::date(double(*f));
            case 'f':
                return StreamValue::doubleValue(double(*f));
            default:
                return StreamValue::extended(*f);
            }
        }
        case Tok::Char:
            break;
        case Tok::End:
            fail(QStringLiteral("value expected but end of text found"));
        }
        const char c = m_char;
        if (c == '[') {
            next();
            // Members are symbols, integers, or a string whose first character becomes "#" and its
            // code, so both 'A' and #65 give "#65". "[]" is an empty set, and a comma before ']'
            // fails.
            QStringList members;
            if (!charIs(']')) {
                for (;;) {
                    if (m_tok == Tok::Symbol || m_tok == Tok::Integer)
                        members << QString::fromLatin1(m_tokText);
                    else if (m_tok == Tok::String && (m_wide ? !m_wideText.isEmpty() : !m_narrow.isEmpty()))
                        // A character member is stored as "#" and its code, as the library does.
                        members << u'#' + QString::number(m_wide ? m_wideText[0].unicode() : quint8(m_narrow[0]));
                    else
                        fail(QStringLiteral("set member expected but %1 found").arg(describe()));
                    next();
                    if (charIs(']')) break;
                    expectChar(',');
                    next();
                }
            }
            next();
            return StreamValue::set(members);
        }
        if (c == '(') {
            next();
            std::vector<StreamValue> values;
            while (!charIs(')')) values.push_back(readValue(depth + 1));
            next();
            return StreamValue::list(std::move(values));
        }
        // next() has already stepped past '{', so readBinary scans raw bytes from there.
        if (c == '{') return readBinary();
        if (c == '<') {
            next();
            std::vector<StreamCollectionItem> items;
            while (!charIs('>')) {
                if (!symbolIs("item")) fail(QStringLiteral("'item' expected but %1 found").arg(describe()));
                next();
                StreamCollectionItem item;
                // Each item is "item", an optional "[n]", its properties and "end"; those
                // properties count one level deeper.
                item.order = orderModifier();
                checkDepth(depth + 1);
                while (!symbolIs("end")) readProperty(item, depth + 1);
                next();
                items.push_back(std::move(item));
            }
            next();
            return StreamValue::collection(std::move(items));
        }
        fail(QStringLiteral("invalid property value %1").arg(describe()));
    }

    StreamValue readStrings()
    {
        // The first piece is copied before next() overwrites the token state.
        bool wide = m_wide;
        QByteArray narrow = m_narrow;
        QString wideText = m_wideText;
        int emptyPieces = 0;  // trailing empty pieces: the wire type's tag
        next();
        while (charIs('+')) {
            next();
            if (m_tok != Tok::String) fail(QStringLiteral("string expected but %1 found").arg(describe()));
            const bool empty = m_wide ? m_wideText.isEmpty() : m_narrow.isEmpty();
            // Only trailing empty pieces count, because a non-empty piece resets the count. For
            // example, 'a' + '' + 'b' + '' gives 1.
            emptyPieces = empty ? emptyPieces + 1 : 0;
            // Once any piece is wide the whole string becomes wide, and earlier narrow pieces are
            // converted through code page 874.
            if (m_wide && !wide) {
                wide = true;
                wideText = Cp874::decode(narrow);
            }
            if (wide)
                wideText += m_wide ? m_wideText : Cp874::decode(m_narrow);
            else
                narrow += m_narrow;
            next();
        }
        const QString text = wide ? wideText : Cp874::decode(narrow);
        // One empty piece names LString only for narrow text; wide text falls back to inference.
        // More than three empty pieces, or a lone first piece, also fall back.
        switch (emptyPieces) {
        case 1:
            if (!wide) return StreamValue::stringOfType(T::LString, text);
            break;
        case 2:
            return StreamValue::wideString(text);
        case 3:
            return StreamValue::utf8String(text);
        default:
            break;
        }
        // Without a tag the type is Utf8String when wide, otherwise String up to 255 bytes and
        // LString beyond.
        return StreamValue::stringOfType(inferredStringType(narrow.size(), wide), text);
    }

    StreamValue readBinary()
    {
        // The current token is '{'; the data is read straight from the text.
        QByteArray data;
        // Holds the high nibble until its partner arrives, or -1 when none is pending.
        int half = -1;
        for (;;) {
            if (m_p >= m_s.size()) failAt(m_tokAt, QStringLiteral("unterminated binary data"));
            const char c = m_s[m_p];
            if (c == '}') break;
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (quint8(c) > ' ')
                failAt(m_p, QStringLiteral("invalid character in binary data"));
            if (d >= 0) {
                if (half < 0) {
                    half = d;
                } else {
                    // The high nibble comes first, so "4A" gives 0x4A.
                    data.append(char(half << 4 | d));
                    half = -1;
                }
            }
            ++m_p;
        }
        // An unpaired digit left at '}' fails.
        if (half >= 0) failAt(m_p, QStringLiteral("odd number of hexadecimal digits in binary data"));
        ++m_p;
        // Steps past '}' and loads the token after the data.
        next();
        return StreamValue::binary(data);
    }
};

// Each call uses its own reader, so no token state carries over between calls.
StreamObject ObjectStream::readText(QByteArrayView text) { return StreamTextReader(text).readRoot(); }
