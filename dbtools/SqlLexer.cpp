/*
 * Splits one statement's bytes into tokens. next skips blanks and comments, picks the token kind
 * from the first byte, and records the token's byte range. Strings are only delimited there;
 * stringValue decodes them later from that range. peek holds one token, which take and next hand
 * out first. m_conditional counts open versioned comments, whose content is read as statement
 * text.
 */
#include "dbtools/SqlLexer.h"

#include <cstring>
#include <stdexcept>

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 upward count as name bytes, so every byte of a multibyte UTF-8 character stays
// inside a name.
bool isIdentChar(char c)
{
    const auto u = uchar(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || isDigit(c) || c == '_' || c == '$' || u >= 0x80;
}
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

void SqlLexer::skipSpaceAndComments()
{
    const qsizetype n = m_s.size();
    const char* s = m_s.constData();
    for (;;) {
        while (m_pos < n && isSpace(s[m_pos])) ++m_pos;
        if (m_pos >= n) return;
        const char c = s[m_pos];
        // Example: in "5--3" the byte after "--" is '3', not a blank, so no comment begins and the
        // text reads as 5, -, -, 3. A "--" as the last two bytes is a comment.
        if (c == '#' || (c == '-' && m_pos + 1 < n && s[m_pos + 1] == '-' &&
                         (m_pos + 2 >= n || dashComment(uchar(s[m_pos + 2]), m_d.highBlank)))) {
            const void* nl = std::memchr(s + m_pos, '\n', size_t(n - m_pos));
            // The comment takes its newline with it; with no newline it runs to the end of the
            // text.
            m_pos = nl ? static_cast<const char*>(nl) - s + 1 : n;
            m_hadComment = true;
            continue;
        }
        if (c == '/' && m_pos + 1 < n && s[m_pos + 1] == '*') {
            // The server does not nest comments: one inside a versioned comment would be read
            // differently there.
            if (m_conditional > 0) throw std::runtime_error("a comment inside a versioned comment");
            m_hadComment = true;
            qsizetype p = m_pos + 2;
            if (p < n && (s[p] == '!' || (s[p] == 'M' && p + 1 < n && s[p + 1] == '!'))) {
                p += s[p] == '!' ? 1 : 2;
                const qsizetype digits = p;
                while (p < n && isDigit(s[p])) ++p;
                if (p - digits == 6 && std::memcmp(s + digits, "999999", 6) == 0 && p + 1 < n && s[p] == '\\' &&
                    s[p + 1] == '-') {
                    // "/*M!999999\- ...*/": a note to the command-line client, never run.
                    const char* e = nullptr;
                    for (qsizetype q = p; q + 1 < n; ++q)
                        if (s[q] == '*' && s[q + 1] == '/') {
                            e = s + q;
                            break;
                        }
                    if (!e) throw std::runtime_error("a comment is left open");
                    m_pos = e - s + 2;
                    continue;
                }
                ++m_conditional;
                m_pos = p;
                continue;
            }
            const char* e = nullptr;
            for (qsizetype q = p; q + 1 < n; ++q)
                if (s[q] == '*' && s[q + 1] == '/') {
                    e = s + q;
                    break;
                }
            if (!e) throw std::runtime_error("a comment is left open");
            m_pos = e - s + 2;
            continue;
        }
        if (c == '*' && m_conditional > 0 && m_pos + 1 < n && s[m_pos + 1] == '/') {
            --m_conditional;
            m_pos += 2;
            continue;
        }
        return;
    }
}

const SqlToken& SqlLexer::peek()
{
    if (!m_peeked) {
        m_peek = next();
        m_peeked = true;
    }
    return m_peek;
}

SqlToken SqlLexer::take()
{
    if (m_peeked) {
        m_peeked = false;
        return std::move(m_peek);
    }
    return next();
}

SqlToken SqlLexer::next()
{
    // A token peeked earlier stays next in line, so mixing peek with next never drops one.
    if (m_peeked) {
        m_peeked = false;
        return std::move(m_peek);
    }
    skipSpaceAndComments();
    SqlToken t;
    const qsizetype n = m_s.size();
    const char* s = m_s.constData();
    t.begin = m_pos;
    if (m_pos >= n) {
        if (m_conditional > 0) throw std::runtime_error("a comment is left open");
        t.end = n;
        return t;
    }
    // Backslash escapes hold in texts unless NO_BACKSLASH_ESCAPES; never in names.
    auto quoted = [&](char q, qsizetype from, bool escapes) {
        // Returns the index just after the closing quote. With escapes, a backslash also skips the
        // byte after it, so \' does not end the text. A doubled quote continues the text: 'a''b'
        // ends after its last quote.
        qsizetype p = from;
        for (;;) {
            // The bulk of a dump is string bytes: jump to the next quote or backslash.
            while (p < n && s[p] != q && s[p] != '\\') ++p;
            if (p >= n) throw std::runtime_error("a quoted text is left open");
            if (s[p] == '\\' && escapes) {
                p += 2;
                continue;
            }
            if (s[p] == '\\') {
                ++p;
                continue;
            }
            if (p + 1 < n && s[p + 1] == q) {
                p += 2;
                continue;
            }
            return p + 1;
        }
    };
    const bool escapes = !m_d.noBackslashEscapes;
    const char c = s[m_pos];
    if (c == '\'' || (c == '"' && !m_d.ansiQuotes)) {
        t.kind = SqlToken::String;
        t.quote = c;
        m_pos = quoted(c, m_pos + 1, escapes);
    } else if (c == '`' || c == '"') {
        t.kind = SqlToken::Ident;
        t.quote = c;
        qsizetype p = m_pos + 1;
        for (;;) {
            if (p >= n) throw std::runtime_error("a quoted name is left open");
            if (s[p] == c) {
                if (p + 1 < n && s[p + 1] == c) {
                    // A doubled quote stands for one, so `a``b` gives the name a`b; backslashes
                    // are plain bytes in names.
                    t.text += c;
                    p += 2;
                    continue;
                }
                break;
            }
            t.text += s[p++];
        }
        m_pos = p + 1;
    } else if ((c == 'x' || c == 'X' || c == 'b' || c == 'B') && m_pos + 1 < n && s[m_pos + 1] == '\'') {
        // X'..' and B'..' may hold only hex or binary digits. Their value stays in the byte range,
        // and the token text is left empty.
        t.kind = (c == 'x' || c == 'X') ? SqlToken::Hex : SqlToken::Bits;
        qsizetype p = m_pos + 2;
        while (p < n && s[p] != '\'') {
            if (t.kind == SqlToken::Hex ? !isHex(s[p]) : (s[p] != '0' && s[p] != '1'))
                throw std::runtime_error("a bad hex or bit literal");
            ++p;
        }
        if (p >= n) throw std::runtime_error("a quoted text is left open");
        m_pos = p + 1;
    } else if ((c == 'n' || c == 'N') && m_pos + 1 < n && s[m_pos + 1] == '\'') {
        // N'..' is read as an ordinary single-quoted text; the flag makes stringValue skip two
        // bytes at its start.
        t.kind = SqlToken::String;
        t.quote = '\'';
        t.national = true;
        m_pos = quoted('\'', m_pos + 2, escapes);
    } else if (c == '0' && m_pos + 2 < n && (s[m_pos + 1] == 'x' || s[m_pos + 1] == 'b') &&
               (s[m_pos + 1] == 'x' ? isHex(s[m_pos + 2]) : (s[m_pos + 2] == '0' || s[m_pos + 2] == '1'))) {
        // Only a lower-case x or b with at least one digit after it makes a 0x or 0b literal.
        const bool hex = s[m_pos + 1] == 'x';
        qsizetype p = m_pos + 2;
        while (p < n && (hex ? isHex(s[p]) : (s[p] == '0' || s[p] == '1'))) ++p;
        // Example: "0x1fz" runs on into a name byte, so the whole of it becomes the Word 0X1FZ.
        if (p < n && isIdentChar(s[p])) {
            // "0xg1" is a name, not a literal
            while (p < n && isIdentChar(s[p])) ++p;
            t.kind = SqlToken::Word;
            t.text = m_s.mid(m_pos, p - m_pos).toUpper();
        } else {
            t.kind = hex ? SqlToken::Hex : SqlToken::Bits;
        }
        m_pos = p;
    } else if (isDigit(c) || (c == '.' && m_pos + 1 < n && isDigit(s[m_pos + 1]))) {
        qsizetype p = m_pos;
        while (p < n && isDigit(s[p])) ++p;
        if (p < n && s[p] == '.') {
            ++p;
            while (p < n && isDigit(s[p])) ++p;
        }
        // An exponent is taken only when digits follow. "1.5e3" is one Number; in "1e" the 'e' is
        // left, and the check below turns the whole into the Word 1E.
        if (p < n && (s[p] == 'e' || s[p] == 'E')) {
            qsizetype q = p + 1;
            if (q < n && (s[q] == '+' || s[q] == '-')) ++q;
            if (q < n && isDigit(s[q])) {
                while (q < n && isDigit(s[q])) ++q;
                p = q;
            }
        }
        if (p < n && isIdentChar(s[p])) {
            // A name may begin with digits ("1abc").
            while (p < n && isIdentChar(s[p])) ++p;
            t.kind = SqlToken::Word;
            t.text = m_s.mid(m_pos, p - m_pos).toUpper();
        } else {
            t.kind = SqlToken::Number;
        }
        m_pos = p;
    } else if (c == '@') {
        qsizetype p = m_pos + 1;
        t.kind = SqlToken::Var;
        if (p < n && s[p] == '@') {
            t.kind = SqlToken::SysVar;
            ++p;
        }
        if (p < n && (s[p] == '`' || s[p] == '\'' || s[p] == '"')) {
            p = quoted(s[p], p + 1, escapes && s[p] != '`');
        } else {
            while (p < n && (isIdentChar(s[p]) || s[p] == '.')) ++p;
        }
        // A dot was taken as a name byte above, so @@session.sql_mode is one token; its text keeps
        // the @ signs and is upper-cased.
        t.text = m_s.mid(m_pos, p - m_pos).toUpper();
        m_pos = p;
    } else if (isIdentChar(c)) {
        qsizetype p = m_pos;
        while (p < n && isIdentChar(s[p])) ++p;
        t.kind = SqlToken::Word;
        t.text = m_s.mid(m_pos, p - m_pos).toUpper();
        m_pos = p;
    } else {
        t.kind = SqlToken::Punct;
        static const char* const twoChar[] = {":=", "<=", ">=", "<>", "!=", "||", "&&", "<<", ">>", "->"};
        qsizetype len = 1;
        // "<=>" is tested first, so it is not read as "<=" followed by ">".
        if (m_pos + 2 < n + 0 && std::memcmp(s + m_pos, "<=>", 3) == 0)
            len = 3;
        else if (m_pos + 1 < n)
            for (const char* op : twoChar)
                if (s[m_pos] == op[0] && s[m_pos + 1] == op[1]) len = 2;
        // Most tokens of a dump are the commas and brackets between its values: their text
        // points at constant bytes rather than taking memory of its own.
        static const struct Bytes {
            char b[256];
            Bytes()
            {
                for (int i = 0; i < 256; ++i) b[i] = char(i);
            }
        } bytes;
        // A one-byte operator's text points into a static table of all 256 byte values, so it
        // takes no memory of its own; longer operators are copied.
        t.text = len == 1 ? QByteArray::fromRawData(bytes.b + uchar(c), 1) : m_s.mid(m_pos, len);
        m_pos += len;
    }
    t.end = m_pos;
    return t;
}

QByteArray SqlLexer::stringValue(const SqlToken& t) const
{
    QByteArray out;
    // Starts after the opening quote (two bytes for N'...') and stops before the closing quote.
    qsizetype b = t.begin + (t.national ? 2 : 1);
    const qsizetype e = t.end - 1;
    const char q = t.quote;
    out.reserve(e - b);
    const char* s = m_s.constData();
    while (b < e) {
        // Runs of plain bytes are copied at once.
        qsizetype r = b;
        while (r < e && s[r] != q && s[r] != '\\') ++r;
        out.append(s + b, r - b);
        b = r;
        if (b >= e) break;
        // Inside a token the lexer accepted, a bare quote byte can only begin a doubled pair;
        // quotes escaped with a backslash were taken by the branch below.
        if (s[b] == q) {  // a doubled quote
            out += q;
            b += 2;
            continue;
        }
        // Under NO_BACKSLASH_ESCAPES the backslash is kept as an ordinary byte.
        if (m_d.noBackslashEscapes) {
            out += '\\';
            ++b;
            continue;
        }
        const char x = b + 1 < e ? s[b + 1] : '\\';
        switch (x) {
        case '0': out += '\0'; break;
        case 'b': out += '\b'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'Z': out += '\x1a'; break;
        case '%':
        case '_':
            // Kept with their backslash, as the server keeps them (for LIKE).
            out += '\\';
            out += x;
            break;
        default: out += x;
        }
        b += 2;
    }
    return out;
}
