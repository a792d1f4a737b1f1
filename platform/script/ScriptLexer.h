#pragma once
// Internal: tokens of the script language.
#include <QString>
#include <vector>

namespace script {

enum class Tk : unsigned char { End, Ident, Int, Float, Str, Sym };

struct Token {
    Tk kind = Tk::End;
    QString text;   // identifiers as written, symbols, string contents
    QString lower;  // identifiers lower-cased
    long long ival = 0;
    double fval = 0;
    int line = 0, col = 0;
    bool is(const char* sym) const { return kind == Tk::Sym && text == QLatin1String(sym); }
    bool isWord(const char* w) const { return kind == Tk::Ident && lower == QLatin1String(w); }
};

// Splits the source into tokens; throws Error with the place of a bad character or an
// unterminated string or comment.
std::vector<Token> tokenize(const QString& src, const QString& unitName);

}  // namespace script
