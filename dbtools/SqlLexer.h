#pragma once
// A tokenizer of MySQL statement text as the server reads it: quoted strings with backslash
// escapes and doubled quotes, `quoted` names, numbers, hex and bit literals, variables and
// punctuation. Plain comments are skipped ("#", "/* */", and "--" followed by a blank or
// control byte, DEL included, or by the blanks of the text's character set); the server
// runs the text of a versioned comment ("/*!40101 ...*/", "/*M!...*/"), so its content is
// read as tokens of the statement. The quoting follows the sql_mode the text was written
// under (ANSI_QUOTES, NO_BACKSLASH_ESCAPES).
// The restore's statement check is built on it, but the restore never sends the text it
// read: it writes each statement anew from the tokens (DumpRebuild.cpp), so where
// this reading and the server's might differ, the server still gets only what was checked.
#include <QByteArray>

// How a text is to be read: the quoting rules of its sql_mode, and whether its character set
// counts 0xA0 as a blank (the single-byte sets).
struct DumpQuoting {
    bool ansiQuotes = false;
    bool noBackslashEscapes = false;
    bool highBlank = false;
    bool operator==(const DumpQuoting&) const = default;
};

struct SqlToken {
    enum Kind { End, Word, Ident, String, Number, Hex, Bits, Var, SysVar, Punct };
    Kind kind = End;
    qsizetype begin = 0, end = 0;  // bytes of the token in the statement
    QByteArray text;               // Word: upper case; Ident: the name unquoted; Punct: the operator
    char quote = 0;                // String: ' or "; Ident: ` or "
    bool national = false;         // String: N'...'
    bool is(Kind k, const char* t) const { return kind == k && text == t; }
    bool word(const char* t) const { return kind == Word && text == t; }
    bool punct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

class SqlLexer {
public:
    explicit SqlLexer(const QByteArray& statement, DumpQuoting dialect = {}) : m_s(statement), m_d(dialect) {}
    // The next token (End at the end). Throws std::runtime_error on a string, name or
    // comment left open.
    SqlToken next();
    // The token after the next one is not needed by the checks: one token of look-ahead.
    const SqlToken& peek();
    SqlToken take();
    bool hadComment() const { return m_hadComment; }
    qsizetype position() const { return m_pos; }
    // The value of a String token: quotes removed, escapes and doubled quotes resolved as the
    // dialect reads them.
    QByteArray stringValue(const SqlToken& t) const;
    // True when "--" followed by `next` starts a comment in this dialect.
    static bool dashComment(uchar next, bool highBlank)
    {
        return next <= 0x20 || next == 0x7F || (highBlank && next == 0xA0);
    }

private:
    void skipSpaceAndComments();
    const QByteArray& m_s;
    DumpQuoting m_d;
    qsizetype m_pos = 0;
    int m_conditional = 0;
    bool m_hadComment = false;
    bool m_peeked = false;
    SqlToken m_peek;
};
