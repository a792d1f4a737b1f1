#include "dbtools/DumpRestoreParts.h"

#include "platform/text/Cp874.h"

#include <QRegularExpression>
#include <QStringDecoder>

// Writing what was checked: every statement the server receives is written here from the
// tokens the checks accepted, never copied from the dump.

namespace DumpParts {

// The character sets in which a quote or a backslash byte is always that character: in
// others (gbk, sjis, ...) it may end a multibyte character.
const QSet<QByteArray>& readableCharsets()
{
    static const QSet<QByteArray> safe = {"binary", "utf8", "utf8mb3", "utf8mb4", "latin1", "tis620", "ascii"};
    return safe;
}

// A time zone as the server names one: an offset, SYSTEM or a name of its zone tables.
bool validZone(const QByteArray& zone)
{
    static const QRegularExpression re(QStringLiteral("^(SYSTEM|[+-]?[0-9]{1,2}:[0-9]{2}|[A-Za-z][A-Za-z0-9_/+-]{0,63})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(zone)).hasMatch();
}

bool isAsciiWord(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(p[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
            return false;
    }
    return n > 0;
}

// A text of the dump (a name, a comment, a default) as UTF-8, the restore's character set.
QByteArray textAsUtf8(const QByteArray& bytes, const QByteArray& names)
{
    if (names == "latin1") return QString::fromLatin1(bytes).toUtf8();
    if (names == "tis620") return Cp874::decode(bytes).toUtf8();
    if (names == "ascii") {
        for (char c : bytes)
            if (uchar(c) >= 0x80) no("a text that is not ASCII in a dump that says it is");
        return bytes;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError()) no("a name or text of the table's definition that is not UTF-8");
    return bytes;
}

QByteArray quoteName(const QByteArray& utf8)
{
    QByteArray n = utf8;
    n.replace('`', "``");
    return '`' + n + '`';
}

// A text literal for the restore's session (backslash escapes, no ANSI quotes).
void appendText(QByteArray& out, const QByteArray& v)
{
    out.reserve(out.size() + v.size() + 2);
    out += '\'';
    const char* p = v.constData();
    const qsizetype n = v.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        const char* esc = nullptr;
        switch (c) {
        case '\0': esc = "\\0"; break;
        case '\'': esc = "\\'"; break;
        case '\\': esc = "\\\\"; break;
        case '\n': esc = "\\n"; break;
        case '\r': esc = "\\r"; break;
        case '\x1a': esc = "\\Z"; break;
        default: continue;
        }
        out.append(p + run, i - run);
        out += esc;
        run = i + 1;
    }
    out.append(p + run, n - run);
    out += '\'';
}


// A number as read, once it holds nothing but digits, a point, an exponent and signs.
void appendNumber(QByteArray& out, const char* raw, qsizetype rawSize)
{
    for (qsizetype i = 0; i < rawSize; ++i)
        if (!((raw[i] >= '0' && raw[i] <= '9') || raw[i] == '.' || raw[i] == 'e' || raw[i] == 'E' || raw[i] == '+' ||
              raw[i] == '-'))
            no("a bad number");
    out.append(raw, rawSize);
}

// A hex or bit literal (0x.. / 0b.. as read, X'..' / B'..' with its letter in capitals),
// behind its character-set introducer when it had one.
void appendBits(QByteArray& out, SqlToken::Kind kind, const char* raw, qsizetype rawSize, const QByteArray& introducer)
{
    if (!introducer.isEmpty()) out += '_' + introducer + ' ';
    if (raw[0] == '0') {
        out.append(raw, rawSize);
    } else {
        out += kind == SqlToken::Hex ? 'X' : 'B';
        out.append(raw + 1, rawSize - 1);
    }
}

// Writes the tokens of `st` that begin at or after `from` (and end by `to`, -1: the end)
// as a new statement text: names quoted, texts escaped, numbers and keywords as read, one
// blank between tokens (none between a function's name and its "(" or around a "." that
// had none), no comments. `compound`: ";" may separate the statements of a trigger body.
QByteArray writeTokens(const QByteArray& st, const DumpSession& session, qsizetype from, qsizetype to, Texts texts,
                       Body body)
{
    const bool compound = body == Body::Compound;
    const bool query = body != Body::Plain;
    static const QSet<QByteArray> operators = {"(", ")", ",", ".", "=", "<", ">", "!", "+", "-", "*", "/", "%",
                                               "&", "|", "^", "~", ":", ";", ":=", "<=", ">=", "<>", "!=", "||",
                                               "&&", "<<", ">>", "<=>"};
    const QByteArray& names = session.names;
    const bool pipes = session.pipesAsConcat();
    SqlLexer lx(st, session.dialect());
    QByteArray out;
    out.reserve(st.size() - from + 16);
    SqlToken prev;
    qsizetype prevEnd = -1;
    QByteArray introducer;
    for (SqlToken t = lx.take(); t.kind != SqlToken::End; t = lx.take()) {
        if (t.begin < from) continue;
        if (to >= 0 && t.end > to) break;
        const char* raw = st.constData() + t.begin;
        const qsizetype rawSize = t.end - t.begin;
        if (t.kind == SqlToken::Word && raw[0] == '_' && isAsciiWord(raw, rawSize) &&
            (lx.peek().kind == SqlToken::String || lx.peek().kind == SqlToken::Hex)) {
            introducer = QByteArray(raw + 1, rawSize - 1).toLower();
            continue;  // written with its literal
        }
        if (prevEnd >= 0) {
            const bool adjacent = t.begin == prevEnd && introducer.isEmpty();
            const bool glue = adjacent && ((t.punct('(') && (prev.kind == SqlToken::Word || prev.kind == SqlToken::Ident)) ||
                                           t.punct('.') || prev.punct('.'));
            if (!glue) out += ' ';
        }
        switch (t.kind) {
        case SqlToken::Word:
            // Nothing the restore runs reads a table (a trigger's body runs only later).
            if (!query && t.text == "SELECT") no("a query");
            if (isAsciiWord(raw, rawSize))
                out.append(raw, rawSize);
            else
                out += quoteName(textAsUtf8(QByteArray(raw, rawSize), names));
            break;
        case SqlToken::Ident:
            out += quoteName(textAsUtf8(t.text, names));
            break;
        case SqlToken::String: {
            const QByteArray v = lx.stringValue(t);
            if (!introducer.isEmpty()) {
                out += '_' + introducer;
                appendText(out, v);
            } else if (t.national) {
                out += 'N';
                appendText(out, v);
            } else if (texts == Texts::Data) {
                out += '_' + names;
                appendText(out, v);
            } else {
                appendText(out, textAsUtf8(v, names));
            }
            break;
        }
        case SqlToken::Hex:
        case SqlToken::Bits:
            appendBits(out, t.kind, raw, rawSize, introducer);
            break;
        case SqlToken::Number:
            appendNumber(out, raw, rawSize);
            break;
        case SqlToken::Var:
        case SqlToken::SysVar: {
            qsizetype at = t.kind == SqlToken::Var ? 1 : 2;
            for (qsizetype i = at; i < rawSize; ++i)
                if (raw[i] != '.' && !isAsciiWord(raw + i, 1)) no("a variable name the restore does not write");
            out.append(raw, rawSize);
            break;
        }
        case SqlToken::Punct:
            if (!operators.contains(t.text)) no("a character that has no place in the statement");
            if (t.punct(';') && !compound) no("a \";\" inside a statement");
            if (t.text == "||" && pipes) no("\"||\" read as a text join (PIPES_AS_CONCAT)");
            out += t.text;
            break;
        case SqlToken::End:
            break;
        }
        introducer.clear();
        prev = t;
        prevEnd = t.end;
    }
    return out;
}

static QByteArray hexBytes(const char* raw, qsizetype n)
{
    // 0xABCD or X'ABCD'
    const QByteArray digits = raw[0] == '0' ? QByteArray(raw + 2, n - 2) : QByteArray(raw + 2, n - 3);
    if (digits.size() % 2) return QByteArray::fromHex('0' + digits);
    return QByteArray::fromHex(digits);
}

// Writes checked literals (a row "(v,v,...)", or one value) for the restore's session, as
// writeTokens writes them; with `sessionNames`, for a session whose character set is the
// dump's (SET NAMES), its texts without their introducer. With `params`, texts and hex values of kLongValue bytes or more
// become parameters ("?"), their bytes appended to `params`.
QByteArray writeValues(const QByteArray& src, const DumpSession& session, QList<QByteArray>* params,
                       qsizetype longFrom, bool sessionNames)
{
    SqlLexer lx(src, session.dialect());
    QByteArray out;
    out.reserve(src.size() + 16);
    QByteArray introducer;
    auto param = [&](const QByteArray& bytes, const QByteArray& charset) {
        *params << bytes;
        out += charset == "binary" ? QByteArray("?") : "CONVERT(? USING " + charset + ')';
    };
    for (SqlToken t = lx.take(); t.kind != SqlToken::End; t = lx.take()) {
        const char* raw = src.constData() + t.begin;
        const qsizetype rawSize = t.end - t.begin;
        switch (t.kind) {
        case SqlToken::Punct:
            if (!(t.punct('(') || t.punct(')') || t.punct(',') || t.punct('-') || t.punct('+')))
                no("a value that is not a literal (only texts, numbers, hex, bits and NULL are data)");
            // "-" and "-" never meet: a value has one sign at most.
            out += t.text;
            break;
        case SqlToken::Word:
            if (t.text == "NULL") {
                out += "NULL";
                break;
            }
            if (raw[0] == '_' && isAsciiWord(raw, rawSize) &&
                (lx.peek().kind == SqlToken::String || lx.peek().kind == SqlToken::Hex)) {
                introducer = QByteArray(raw + 1, rawSize - 1).toLower();
                continue;
            }
            no("a value that is not a literal (only texts, numbers, hex, bits and NULL are data)");
        case SqlToken::Number:
            appendNumber(out, raw, rawSize);
            break;
        case SqlToken::String: {
            const QByteArray v = lx.stringValue(t);
            const QByteArray charset = !introducer.isEmpty() ? introducer : t.national ? QByteArray("utf8mb3") : session.names;
            if (params && v.size() >= longFrom) {
                param(v, charset);
            } else if (sessionNames && introducer.isEmpty() && !t.national) {
                // The connection reads texts in the dump's own character set: a text needs
                // no introducer to keep it.
                appendText(out, v);
            } else if (t.national && introducer.isEmpty()) {
                out += 'N';
                appendText(out, v);
            } else {
                out += '_' + charset;
                appendText(out, v);
            }
            break;
        }
        case SqlToken::Hex:
            if (params && rawSize / 2 >= longFrom) {
                param(hexBytes(raw, rawSize), introducer.isEmpty() ? QByteArray("binary") : introducer);
                break;
            }
            [[fallthrough]];
        case SqlToken::Bits:
            appendBits(out, t.kind, raw, rawSize, introducer);
            break;
        default:
            no("a value that is not a literal (only texts, numbers, hex, bits and NULL are data)");
        }
        introducer.clear();
    }
    return out;
}

}  // namespace DumpParts
