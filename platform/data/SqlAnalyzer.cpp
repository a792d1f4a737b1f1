/*
 * Scans SQL text one character at a time, skipping comments and quoted literals, to find the first
 * table after a top-level FROM and to split scripts at semicolons. Both scanners share skipComment
 * and skipQuoted, so they recognise quotes and comment markers the same way. tokensAfterFrom turns
 * the text after FROM into tokens with quoted names unwrapped, and firstTable reads a dotted name
 * of up to three parts from those tokens. Nothing here checks that the SQL is valid: an
 * unterminated quote or comment runs to the end of the text.
 */
#include "platform/data/SqlAnalyzer.h"

namespace {

// Skips a quoted literal or identifier starting at i (the quote); returns the index after it.
int skipQuoted(const QString& s, int i)
{
    const QChar q = s[i];
    const int n = int(s.size());
    ++i;
    while (i < n) {
        const QChar c = s[i];
        // A backslash skips the next character inside ' and " literals, so 'it\'s' stays one
        // literal; back-quoted identifiers keep backslashes as plain characters.
        if (c == QLatin1Char('\\') && q != QLatin1Char('`')) {
            i += 2;
            continue;
        }
        // 'a''b' carries on past the doubled quote and returns the index just after the final
        // quote.
        if (c == q) {
            if (i + 1 < n && s[i + 1] == q) {  // doubled quote
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unterminated quote takes up the rest of the text.
    return n;
}

// Skips a comment starting at i when there is one; returns i unchanged otherwise.
int skipComment(const QString& s, int i)
{
    const int n = int(s.size());
    // A line comment starts at '#', or at '--' followed by whitespace or the end of the text.
    // '--x' is not a comment, so an expression such as 1--1 is scanned as code.
    if (s[i] == QLatin1Char('#') ||
        (s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-') && (i + 2 >= n || s[i + 2].isSpace()))) {
        while (i < n && s[i] != QLatin1Char('\n')) ++i;
        // Returns the index of the newline (or n) and leaves the newline for the caller's
        // whitespace handling.
        return i;
    }
    if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
        const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
        return end < 0 ? n : end + 2;
    }
    return i;
}

// '$' counts as part of a word, so a$b is a single token.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// quoted marks text that came from a quoted or bracketed name, so a quoted "(" or "." is never
// taken for punctuation.
struct Token {
    QString text;
    bool quoted = false;
};

// Tokens at parenthesis depth 0 after the first FROM at depth 0.
QList<Token> tokensAfterFrom(const QString& s)
{
    QList<Token> out;
    const int n = int(s.size());
    int depth = 0;
    bool inFrom = false;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int afterComment = skipComment(s, i);
        if (afterComment != i) {
            i = afterComment;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A single-quoted literal becomes a bare "'" token so that firstTable can reject it. The
        // other quote styles and [brackets] give their content without the enclosing characters.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            int end;
            if (c == QLatin1Char('[')) {
                // A bracketed name ends at the first ']' and has no escaping; an unclosed bracket
                // runs to the end.
                end = int(s.indexOf(QLatin1Char(']'), i + 1));
                end = end < 0 ? n : end + 1;
            } else {
                end = skipQuoted(s, i);
            }
            if (inFrom && depth == 0 && c != QLatin1Char('\''))
                out.append({s.mid(i + 1, end - i - 2), true});
            else if (inFrom && depth == 0)
                out.append({QStringLiteral("'"), false});
            i = end;
            continue;
        }
        // Only a '(' at depth 0 is recorded, so firstTable can spot a derived table; the depth
        // count skips everything inside it.
        if (c == QLatin1Char('(')) {
            if (inFrom && depth == 0) out.append({QStringLiteral("("), false});
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // An unmatched ')' is ignored, so depth never goes negative.
            if (depth > 0) --depth;
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(s[j])) ++j;
            const QString word = s.mid(i, j - i);
            if (depth == 0) {
                // Only the first top-level FROM turns collection on, and a FROM inside parentheses
                // is ignored. After that every word is collected, including keywords such as
                // WHERE.
                if (!inFrom && word.compare(QLatin1String("from"), Qt::CaseInsensitive) == 0)
                    inFrom = true;
                else if (inFrom)
                    out.append({word, false});
            }
            i = j;
            continue;
        }
        // Any other character, such as '.' or ',', becomes a one-character token.
        if (inFrom && depth == 0) out.append({QString(c), false});
        ++i;
    }
    return out;
}

}  // namespace

QString TableName::qualified() const
{
    QString out;
    // Example: an empty catalog, schema "db" and table "t" give "db.t".
    if (!catalog.isEmpty()) out += catalog + QLatin1Char('.');
    if (!schema.isEmpty()) out += schema + QLatin1Char('.');
    return out + table;
}

TableName SqlAnalyzer::firstTable(const QString& sql)
{
    // For "select * from db.`my t` where x" the tokens start with db, ".", my t (quoted) and
    // where, which gives schema "db" and table "my t".
    const QList<Token> t = tokensAfterFrom(sql);
    TableName name;
    if (t.isEmpty()) return name;
    // A derived table "(select ...)" has no name to apply to.
    if (!t[0].quoted && (t[0].text == QLatin1String("(") || t[0].text == QLatin1String("'"))) return name;
    // A leading punctuation token such as ',' or '*' means there is no table name.
    if (!t[0].quoted && !isWordChar(t[0].text[0])) return name;
    QStringList parts{t[0].text};
    int k = 1;
    // Parts are joined only through unquoted "." tokens; a trailing "." with no token after it
    // ends the loop.
    while (k + 1 < t.size() && !t[k].quoted && t[k].text == QLatin1String(".")) {
        parts.append(t[k + 1].text);
        k += 2;
    }
    // The last part is the table. Up to two earlier parts fill schema and then catalog, and any
    // parts beyond three are dropped.
    name.table = parts.takeLast();
    if (!parts.isEmpty()) name.schema = parts.takeLast();
    if (!parts.isEmpty()) name.catalog = parts.takeLast();
    return name;
}

QStringList SqlAnalyzer::splitStatements(const QString& sql)
{
    QStringList out;
    const int n = int(sql.size());
    int start = 0, i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int afterComment = skipComment(sql, i);
        if (afterComment != i) {
            i = afterComment;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            i = skipQuoted(sql, i);
            continue;
        }
        // Example: "a; ;b" gives ["a", "b"], because the blank middle part trims to empty and is
        // dropped.
        if (c == QLatin1Char(';')) {
            const QString part = sql.mid(start, i - start).trimmed();
            if (!part.isEmpty()) out.append(part);
            start = i + 1;
        }
        ++i;
    }
    // The text after the last ';' is the final statement, so a script that ends in ';' adds
    // nothing here.
    const QString part = sql.mid(start).trimmed();
    if (!part.isEmpty()) out.append(part);
    return out;
}
