#pragma once
// A tokenizer of MySQL statement text as the server reads it: quoted strings with backslash
// escapes and doubled quotes, `quoted` names, numbers, hex and bit literals, variables and
// punctuation. Plain comments are skipped; the server runs the text of a versioned comment
// ("/*!40101 ...*/", "/*M!...*/"), so its content is read as tokens of the statement.
// The restore's statement check is built on it: it never looks at a statement's words
// without knowing where each quote and comment begins and ends.
#include <QByteArray>

struct SqlToken {
    enum Kind { End, Word, Ident, String, Number, Hex, Bits, Var, SysVar, Punct };
    Kind kind = End;
    qsizetype begin = 0, end = 0;  // bytes of the token in the statement
    QByteArray text;               // Word: upper case; Ident: the name unquoted; Punct: the operator
    char quote = 0;                // String: ' or "
    bool is(Kind k, const char* t) const { return kind == k && text == t; }
    bool word(const char* t) const { return kind == Word && text == t; }
    bool punct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
};

class SqlLexer {
public:
    explicit SqlLexer(const QByteArray& statement) : m_s(statement) {}
    // The next token (End at the end). Throws std::runtime_error on a string, name or
    // comment left open.
    SqlToken next();
    // The token after the next one is not needed by the checks: one token of look-ahead.
    const SqlToken& peek();
    SqlToken take();
    bool hadComment() const { return m_hadComment; }
    qsizetype position() const { return m_pos; }

private:
    void skipSpaceAndComments();
    const QByteArray& m_s;
    qsizetype m_pos = 0;
    int m_conditional = 0;
    bool m_hadComment = false;
    bool m_peeked = false;
    SqlToken m_peek;
};
