/*
 * Splits script source into tokens in one pass. Whitespace and the three comment forms are
 * skipped. It emits identifiers (with a lower-case copy), integers, floats, strings and symbols,
 * and finishes with an End token. Every token records the line and 1-based column where it starts.
 * The first malformed construct throws an Error carrying the unit and that position, so no partial
 * token list is returned.
 */
#include "platform/script/ScriptLexer.h"

#include "platform/script/ScriptValue.h"

namespace script {

namespace {
[[noreturn]] void lexError(const QString& unit, int line, int col, const QString& msg)
{
    Error e;
    e.message = msg;
    e.unit = unit;
    e.line = line;
    e.column = col;
    throw e;
}
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
}  // namespace

std::vector<Token> tokenize(const QString& src, const QString& unit)
{
    std::vector<Token> out;
    const qsizetype n = src.size();
    qsizetype i = 0;
    int line = 1;
    qsizetype lineStart = 0;
    // Columns count from the last newline and start at 1: with lineStart 10, the character at
    // index 12 is column 3.
    auto col = [&](qsizetype at) { return int(at - lineStart) + 1; };
    // Called at the index of each '\n', including those inside block comments, so tokens after a
    // multi-line comment keep their true line.
    auto newline = [&](qsizetype at) {
        ++line;
        lineStart = at + 1;
    };
    while (i < n) {
        const QChar c = src[i];
        if (c == QLatin1Char('\n')) {
            newline(i);
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments.
        if (c == QLatin1Char('{')) {
            // An unterminated comment is reported at its opening brace, not at the end of the
            // source.
            const int l = line, cc = col(i);
            ++i;
            while (i < n && src[i] != QLatin1Char('}')) {
                if (src[i] == QLatin1Char('\n')) newline(i);
                ++i;
            }
            if (i >= n) lexError(unit, l, cc, QStringLiteral("Unterminated comment"));
            ++i;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n && src[i + 1] == QLatin1Char('*')) {
            const int l = line, cc = col(i);
            i += 2;
            // The loop needs two characters left to look for "*)"; reaching i + 1 >= n means the
            // closer never came.
            while (i + 1 < n && !(src[i] == QLatin1Char('*') && src[i + 1] == QLatin1Char(')'))) {
                if (src[i] == QLatin1Char('\n')) newline(i);
                ++i;
            }
            if (i + 1 >= n) lexError(unit, l, cc, QStringLiteral("Unterminated comment"));
            i += 2;
            continue;
        }
        // The '\n' is left unconsumed so the top of the loop counts the line.
        if (c == QLatin1Char('/') && i + 1 < n && src[i + 1] == QLatin1Char('/')) {
            while (i < n && src[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        Token t;
        t.line = line;
        t.col = col(i);
        if (identStart(c)) {
            qsizetype j = i;
            while (j < n && identPart(src[j])) ++j;
            t.kind = Tk::Ident;
            t.text = src.mid(i, j - i);
            t.lower = t.text.toLower();
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('$') && i + 1 < n && QChar(src[i + 1]).isLetterOrNumber())) {
            qsizetype j = i;
            if (c == QLatin1Char('$')) {
                ++j;
                while (j < n && (src[j].isDigit() || QStringLiteral("abcdefABCDEF").contains(src[j]))) ++j;
                bool ok = false;
                t.kind = Tk::Int;
                t.ival = src.mid(i + 1, j - i - 1).toLongLong(&ok, 16);
                if (!ok) lexError(unit, t.line, t.col, QStringLiteral("Invalid hexadecimal number"));
            } else {
                while (j < n && src[j].isDigit()) ++j;
                bool isFloat = false;
                // A '.' joins the number only when a digit follows, so "1..5" lexes as Int 1, then
                // "..", then Int 5.
                if (j + 1 < n && src[j] == QLatin1Char('.') && src[j + 1].isDigit()) {
                    isFloat = true;
                    ++j;
                    while (j < n && src[j].isDigit()) ++j;
                }
                // An exponent is taken only when digits follow the optional sign, so "2e" stays
                // Int 2 followed by the identifier "e".
                if (j < n && (src[j] == QLatin1Char('e') || src[j] == QLatin1Char('E'))) {
                    qsizetype k = j + 1;
                    if (k < n && (src[k] == QLatin1Char('+') || src[k] == QLatin1Char('-'))) ++k;
                    if (k < n && src[k].isDigit()) {
                        isFloat = true;
                        j = k;
                        while (j < n && src[j].isDigit()) ++j;
                    }
                }
                const QString num = src.mid(i, j - i);
                bool ok = false;
                if (isFloat) {
                    t.kind = Tk::Float;
                    t.fval = num.toDouble(&ok);
                } else {
                    t.kind = Tk::Int;
                    t.ival = num.toLongLong(&ok);
                    // An integer too large for long long becomes a Float instead of an error, e.g.
                    // 99999999999999999999.
                    if (!ok) {
                        t.kind = Tk::Float;
                        t.fval = num.toDouble(&ok);
                    }
                }
                if (!ok) lexError(unit, t.line, t.col, QStringLiteral("Invalid number '%1'").arg(num));
            }
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            // 'abc'#13#10'def' is one string.
            t.kind = Tk::Str;
            while (i < n && (src[i] == QLatin1Char('\'') || src[i] == QLatin1Char('#'))) {
                // A doubled quote inside a quoted piece yields one quote: 'it''s' becomes it's.
                if (src[i] == QLatin1Char('\'')) {
                    ++i;
                    for (;;) {
                        // A quoted piece may not run past the end of its line.
                        if (i >= n || src[i] == QLatin1Char('\n'))
                            lexError(unit, t.line, t.col, QStringLiteral("Unterminated string"));
                        if (src[i] == QLatin1Char('\'')) {
                            if (i + 1 < n && src[i + 1] == QLatin1Char('\'')) {
                                t.text += QLatin1Char('\'');
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        t.text += src[i++];
                    }
                } else {
                    ++i;
                    qsizetype j = i;
                    bool ok = false;
                    int code = 0;
                    // "#$41" reads the code in hex, "#65" in decimal.
                    if (j < n && src[j] == QLatin1Char('$')) {
                        ++j;
                        while (j < n && (src[j].isDigit() || QStringLiteral("abcdefABCDEF").contains(src[j]))) ++j;
                        code = src.mid(i + 1, j - i - 1).toInt(&ok, 16);
                    } else {
                        while (j < n && src[j].isDigit()) ++j;
                        code = src.mid(i, j - i).toInt(&ok);
                    }
                    // A '#' with no digits parses an empty string and fails here. Codes above
                    // 0xFFFF are refused because each code becomes a single UTF-16 unit. The error
                    // points at the '#'.
                    if (!ok || code < 0 || code > 0xFFFF)
                        lexError(unit, line, col(i - 1), QStringLiteral("Invalid character code"));
                    t.text += QChar(char16_t(code));
                    i = j;
                }
            }
        } else {
            // Two-character symbols are tried first, so ":=" is not split into ':' and '='.
            static const char* two[] = {":=", "<=", ">=", "<>", "..", nullptr};
            t.kind = Tk::Sym;
            bool matched = false;
            if (i + 1 < n) {
                for (int k = 0; two[k]; ++k) {
                    if (src[i] == QLatin1Char(two[k][0]) && src[i + 1] == QLatin1Char(two[k][1])) {
                        t.text = QLatin1String(two[k]);
                        i += 2;
                        matched = true;
                        break;
                    }
                }
            }
            if (!matched && c == QLatin1Char(':')) {
                // ": =" written apart is an assignment: nothing else puts "=" right after ":".
                qsizetype j = i + 1;
                while (j < n && (src[j] == QLatin1Char(' ') || src[j] == QLatin1Char('\t'))) ++j;
                // Requiring j > i + 1 means at least one blank or tab separates ':' and '='; the
                // adjacent form was already matched above.
                if (j > i + 1 && j < n && src[j] == QLatin1Char('=')) {
                    t.text = QStringLiteral(":=");
                    i = j + 1;
                    matched = true;
                }
            }
            if (!matched) {
                // Any character outside this set, such as '!' or '"', stops tokenizing with an
                // error.
                if (!QStringLiteral("+-*/=<>()[],;:.^@").contains(c))
                    lexError(unit, t.line, t.col, QStringLiteral("Illegal character '%1' in input").arg(c));
                t.text = QString(c);
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
    // The End token sits just past the last character, giving the parser a position for errors at
    // the end of the input.
    Token end;
    end.kind = Tk::End;
    end.line = line;
    end.col = col(n);
    out.push_back(end);
    return out;
}

}  // namespace script
