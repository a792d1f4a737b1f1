/*
 * Checks the statements of a SQL dump before a restore and cuts the dump's bytes into statements.
 * The Splitter keeps its quote, comment, conditional-comment and DELIMITER state across the pieces
 * fed to it, and hands each finished statement to a sink. DumpSession.apply then reads any SET of
 * sql_mode, character set or time zone, so that later statements are lexed with the dump's own
 * quoting. Each check helper takes tokens from a SqlLexer and throws RestoreRefused or RefusedAt
 * at the first form it does not accept. viewBody and onlyOwnRow instead return whether the body is
 * plain.
 */
#include "dbtools/DumpRestoreParts.h"

#include <cstring>

// Reading a dump: its own reading rules (sql_mode, character set, time zone), its cutting into
// statements, and the checks of each form of statement the restore accepts. Nothing here
// talks to the server.

namespace DumpParts {

// Neither returns: every refusal leaves by exception, which lets a function with a result end on a
// call to no().
[[noreturn]] void no(const char* why) { throw RestoreRefused(why); }
[[noreturn]] void noAt(const char* why, qsizetype at) { throw RefusedAt(why, at); }

bool isKeyword(const QList<SqlToken>& tokens, qsizetype i)
{
    // A word right after a dot is a name, as in t.select, not a keyword.
    return tokens[i].kind == SqlToken::Word && !(i > 0 && tokens[i - 1].punct('.'));
}

namespace {
// The message shared by every nesting check that exceeds kMaxNesting.
const char kTooDeep[] = "brackets, blocks, IF, CASE or loops nested more than 100 deep";
}

// Only the ASCII blanks count.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Words a CREATE TABLE may follow with "(": column types, key parts, DEFAULT/AS/CHECK
// expressions and the pure functions the server itself writes into table definitions.
const QSet<QByteArray>& definitionCalls()
{
    // In a table definition, only a word in this set may come right before "(" (definitionGroup).
    // KEY, INDEX, UNIQUE, PRIMARY, FULLTEXT and SPATIAL make that bracket a list of key parts.
    static const QSet<QByteArray> words = {
        "TINYINT", "SMALLINT", "MEDIUMINT", "INT", "INTEGER", "BIGINT", "DECIMAL", "DEC", "NUMERIC", "FIXED",
        "FLOAT", "DOUBLE", "REAL", "PRECISION", "CHAR", "VARCHAR", "CHARACTER", "VARYING", "NCHAR", "NVARCHAR",
        "BINARY", "VARBINARY", "BIT", "ENUM", "SET", "YEAR", "TIME", "DATETIME", "TIMESTAMP", "TEXT", "BLOB",
        "TINYTEXT", "MEDIUMTEXT", "LONGTEXT", "TINYBLOB", "MEDIUMBLOB", "LONGBLOB", "INT1", "INT2", "INT3", "INT4",
        "INT8", "KEY", "INDEX", "UNIQUE", "PRIMARY", "FULLTEXT", "SPATIAL", "CHECK", "AS", "DEFAULT", "CONSTRAINT",
        "CURRENT_TIMESTAMP", "NOW", "LOCALTIME", "LOCALTIMESTAMP", "UTC_TIMESTAMP", "CURDATE", "CURRENT_DATE",
        "CURTIME", "CURRENT_TIME", "UTC_DATE", "UTC_TIME", "JSON_VALID", "CONCAT", "CONCAT_WS", "IFNULL", "COALESCE",
        "IF", "NULLIF", "LENGTH", "CHAR_LENGTH", "OCTET_LENGTH", "SUBSTR", "SUBSTRING", "LEFT", "RIGHT", "UPPER",
        "LOWER", "UCASE", "LCASE", "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE", "ABS", "ROUND", "FLOOR",
        "CEIL", "CEILING", "TRUNCATE", "MOD", "GREATEST", "LEAST", "DATE", "MONTH", "DAY", "DAYOFMONTH", "HOUR",
        "MINUTE", "SECOND", "DATE_FORMAT", "DATE_ADD", "DATE_SUB", "DATEDIFF", "TO_DAYS", "MD5", "SHA1", "SHA2",
        "HEX", "UNHEX", "CAST", "CONVERT", "IN", "JSON_EXTRACT", "JSON_UNQUOTE", "UUID", "UUID_SHORT",
        "FORMAT", "BIT_LENGTH", "CRC32", "REVERSE", "LOCATE", "INSTR", "FIELD", "ELT", "SIGN", "REGEXP_LIKE"};
    return words;
}

const QSet<QByteArray>& engines()
{
    // The engines accepted after ENGINE= or TYPE=. The value is uppercased before the lookup, so
    // InnoDB passes.
    static const QSet<QByteArray> e = {"INNODB", "MYISAM", "ARIA", "MEMORY", "HEAP", "ARCHIVE"};
    return e;
}

// Numeric or word options of the engines that only tune storage.
const QSet<QByteArray>& tuningOptions()
{
    // Each of these takes only a number or DEFAULT as its value (tableOptions).
    static const QSet<QByteArray> o = {"AUTO_INCREMENT", "AVG_ROW_LENGTH", "CHECKSUM", "TABLE_CHECKSUM", "PACK_KEYS",
                                       "DELAY_KEY_WRITE", "MAX_ROWS", "MIN_ROWS", "KEY_BLOCK_SIZE", "PAGE_CHECKSUM",
                                       "TRANSACTIONAL", "STATS_PERSISTENT", "STATS_AUTO_RECALC",
                                       "STATS_SAMPLE_PAGES", "PAGE_COMPRESSED", "PAGE_COMPRESSION_LEVEL"};
    return o;
}

// What a trigger body may never do: reach files, other databases, rights, the structure or
// the server, or wait.
const QSet<QByteArray>& forbiddenInTrigger()
{
    // viewBody checks its keywords against the same set. triggerBody also checks identifier
    // tokens, uppercased.
    static const QSet<QByteArray> w = {
        "LOAD_FILE", "SLEEP", "BENCHMARK", "GET_LOCK", "OUTFILE", "DUMPFILE", "LOAD", "GRANT", "REVOKE", "CREATE",
        "DROP", "ALTER", "RENAME", "TRUNCATE", "PREPARE", "EXECUTE", "DEALLOCATE", "KILL", "SHUTDOWN",
        "INSTALL", "UNINSTALL", "FLUSH", "LOCK", "UNLOCK", "DEFINER", "SECURITY", "PASSWORD", "HANDLER", "BINLOG",
        "SYSTEM", "SYS_EXEC", "SYS_EVAL", "MASTER_POS_WAIT", "MASTER_GTID_WAIT", "RELEASE_LOCK", "USE", "MYSQL",
        "INFORMATION_SCHEMA", "PERFORMANCE_SCHEMA", "SYS"};
    return w;
}

// True for a trigger body that only reads its row (NEW, OLD) and literals, calls only pure
// built-in functions and sets only NEW columns.
bool onlyOwnRow(const QByteArray& st, const DumpSession& session, qsizetype from)
{
    // Words allowed on their own anywhere in the body. The function names below are allowed only
    // when "(" comes next.
    static const QSet<QByteArray> words = {"SET", "BEGIN", "END", "IF", "THEN", "ELSE", "ELSEIF", "CASE", "WHEN",
                                           "AND", "OR", "NOT", "XOR", "NULL", "IS", "IN", "LIKE", "BETWEEN", "TRUE",
                                           "FALSE", "DIV", "MOD", "INTERVAL", "AS", "SIGNED", "UNSIGNED", "DAY",
                                           "WEEK", "MONTH", "QUARTER", "YEAR", "HOUR", "MINUTE", "SECOND",
                                           "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"};
    static const QSet<QByteArray> functions = {
        "CONCAT", "CONCAT_WS", "IFNULL", "COALESCE", "IF", "NULLIF", "LENGTH", "CHAR_LENGTH", "SUBSTR", "SUBSTRING",
        "LEFT", "RIGHT", "UPPER", "LOWER", "UCASE", "LCASE", "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE",
        "ABS", "ROUND", "FLOOR", "CEIL", "CEILING", "TRUNCATE", "MOD", "GREATEST", "LEAST", "DATE", "MONTH", "DAY",
        "YEAR", "HOUR", "MINUTE", "SECOND", "DATE_FORMAT", "DATE_ADD", "DATE_SUB", "DATEDIFF", "TO_DAYS", "NOW",
        "CURDATE", "CURTIME", "CURRENT_TIMESTAMP", "MD5", "SHA1", "SHA2", "HEX", "UNHEX", "CAST", "CONVERT", "UUID",
        "FORMAT", "REVERSE", "LOCATE", "INSTR", "FIELD", "ELT", "SIGN", "CHAR", "TIMESTAMPDIFF", "DAYOFWEEK"};
    SqlLexer lx(st, session.dialect());
    int rowRef = 0;        // 1 after NEW/OLD, 2 after "NEW."
    bool setTarget = false;  // after SET: only a NEW column may follow
    for (SqlToken t = lx.take(); t.kind != SqlToken::End; t = lx.take()) {
        // Tokens before `from`, the trigger's header, are skipped but still lexed, so quotes and
        // comments there are read correctly.
        if (t.begin < from) continue;
        if (rowRef == 2) {
            // After "NEW." or "OLD.", any word or identifier is taken as the column name, even a
            // reserved one.
            if (t.kind != SqlToken::Word && t.kind != SqlToken::Ident) return false;
            rowRef = 0;
            continue;
        }
        if (rowRef == 1) {
            if (!t.punct('.')) return false;
            rowRef = 2;
            continue;
        }
        if (setTarget) {
            // SET must be followed at once by NEW. SET NEW.a = 1 passes; SET @v = 1 and SET x = 1
            // return false.
            if (!t.word("NEW")) return false;
            setTarget = false;
            rowRef = 1;
            continue;
        }
        switch (t.kind) {
        case SqlToken::String:
        case SqlToken::Number:
        case SqlToken::Hex:
        case SqlToken::Bits:
        case SqlToken::Punct:
            break;
        case SqlToken::Word:
            if (t.text == "NEW" || t.text == "OLD") {
                rowRef = 1;
            } else if (t.text == "SET") {
                setTarget = true;
            } else if (t.text.startsWith('_') && lx.peek().kind == SqlToken::String) {
                // a text's character set
            } else if (!(functions.contains(t.text) && lx.peek().punct('(')) && !words.contains(t.text)) {
                return false;
            }
            break;
        default:
            // Variables, identifiers outside NEW./OLD. and every other token kind return false.
            return false;
        }
    }
    // A body that ends right after NEW, "NEW." or SET is not plain.
    return rowRef == 0 && !setTarget;
}

void expectEnd(SqlLexer& lx)
{
    // Used after a complete form, so trailing text such as a second statement is refused.
    if (lx.take().kind != SqlToken::End) no("more text follows the statement");
}

void expectWord(SqlLexer& lx, const char* w, const char* why)
{
    if (!lx.take().word(w)) no(why);
}

// A value as a dump writes it: a quoted string (with its character set), a number, a hex or
// bit literal, or NULL. Never a name, a call, a query or a variable.
void literal(SqlLexer& lx)
{
    SqlToken t = lx.take();
    // One sign may come before the value, as in -5. A leading _charset word is dropped before a
    // string or hex value, as in _utf8'x'. NULL returns at once.
    if (t.punct('-') || t.punct('+')) t = lx.take();
    else if (t.kind == SqlToken::Word && t.text.startsWith('_') &&
             (lx.peek().kind == SqlToken::String || lx.peek().kind == SqlToken::Hex))
        t = lx.take();
    else if (t.word("NULL"))
        return;
    switch (t.kind) {
    case SqlToken::Number:
    case SqlToken::String:
    case SqlToken::Hex:
    case SqlToken::Bits:
        return;
    default:
        no("a value that is not a literal (only texts, numbers, hex, bits and NULL are data)");
    }
}

// An identifier gives its text. A bare word gives its source bytes in lowercase, so Name and NAME
// are one column. A word starting with "_" is refused.
QByteArray columnName(SqlLexer& lx, const QByteArray& st)
{
    SqlToken t = lx.take();
    if (t.kind == SqlToken::Ident) return t.text;
    if (t.kind == SqlToken::Word && !t.text.startsWith('_')) return st.mid(t.begin, t.end - t.begin).toLower();
    no("a column name is missing");
}

// Consumes one bracketed group of a CREATE TABLE, up to and including its ")", recursing into
// inner brackets. Definition mode accepts expressions, but not queries, variables, sequences, dots
// or calls outside definitionCalls. Key mode accepts only column names, commas, words and prefix
// lengths. Prefix mode accepts only numbers, as in name(10).
void definitionGroup(SqlLexer& lx, Group mode, int depth)
{
    SqlToken prev;
    int cases = 0;  // CASE expressions open in this group
    for (;;) {
        SqlToken t = lx.take();
        // Open CASE expressions of this group count as levels on top of the brackets around it.
        if (depth + cases > kMaxNesting) noAt(kTooDeep, t.begin);
        if (mode == Group::Prefix) {
            if (t.punct(')')) return;
            // In Prefix mode only numbers may come before ")": name(10) passes and name(a) is
            // refused.
            if (t.kind != SqlToken::Number) no("a key part that is not a column");
            continue;
        }
        switch (t.kind) {
        case SqlToken::End:
            // Input ended inside a bracket. no() throws, so no case here falls through to the
            // next.
            no("the table definition is not closed");
        case SqlToken::Var:
        case SqlToken::SysVar:
            no("a variable in a table definition");
        case SqlToken::Word:
            if (t.text == "SELECT" || t.text == "WITH" || t.text == "VALUES" || t.text == "TABLE")
                no("a query in a table definition");
            // A default taken from a sequence would move a counter with every row loaded.
            if (t.text == "NEXT" || t.text == "PREVIOUS" || t.text == "NEXTVAL" || t.text == "LASTVAL" ||
                t.text == "SETVAL")
                no("a sequence in a table definition");
            if (t.text == "CASE") ++cases;
            // END closes only a CASE opened in this group; a stray END is just a word.
            if (t.text == "END" && cases > 0) --cases;
            break;
        case SqlToken::String:
        case SqlToken::Hex:
        case SqlToken::Bits:
            // A string, hex or bits value is data. It is allowed in a definition, as in DEFAULT
            // 'x', but not as a key part.
            if (mode == Group::Key) no("a key part that is not a column");
            break;
        case SqlToken::Punct:
            if (t.punct(')')) return;
            // Any dot is refused, so a name qualified by another database, such as REFERENCES
            // db.t, never passes.
            if (t.punct('.')) no("a name of another database");
            if (t.punct('(')) {
                if (mode == Group::Key) {
                    // In a key, "(" must follow a column name and opens its prefix length, as in
                    // KEY (name(10)).
                    if (prev.kind != SqlToken::Ident && prev.kind != SqlToken::Word)
                        no("a key part that is not a column");
                    definitionGroup(lx, Group::Prefix, depth + cases + 1);
                } else if (prev.kind == SqlToken::Ident) {
                    definitionGroup(lx, Group::Key, depth + cases + 1);  // the columns a foreign key references
                } else if (prev.kind == SqlToken::Word) {
                    // VARCHAR(50) and DEFAULT (NOW()) pass; a call of an unlisted word, such as
                    // f(1), is refused.
                    if (!definitionCalls().contains(prev.text)) no("a function call in a table definition");
                    const bool key = prev.text == "KEY" || prev.text == "INDEX" || prev.text == "UNIQUE" ||
                                     prev.text == "PRIMARY" || prev.text == "FULLTEXT" || prev.text == "SPATIAL";
                    definitionGroup(lx, key ? Group::Key : Group::Definition, depth + cases + 1);
                } else {
                    // A "(" after a number, a string or punctuation, as in (a + (b)), opens a
                    // plain definition group.
                    definitionGroup(lx, Group::Definition, depth + cases + 1);
                }
                // The inner group has consumed its ")". Recording ")" as prev stops a following
                // "(" from being read as a call on the word before the group; in a key, it refuses
                // a second prefix.
                t = SqlToken{};
                t.kind = SqlToken::Punct;
                t.text = ")";
            } else if (mode == Group::Key && !t.punct(',')) {
                no("a key part that is not a column");
            }
            break;
        default:
            // Identifiers and numbers pass in a definition. In a key only an identifier passes
            // here, so KEY (a, 5) is refused.
            if (mode == Group::Key && t.kind != SqlToken::Ident) no("a key part that is not a column");
            break;
        }
        prev = t;
    }
}

// Reads the options after the table's closing bracket up to the end of the statement, each as NAME
// [=] value.
void tableOptions(SqlLexer& lx)
{
    for (;;) {
        SqlToken t = lx.take();
        if (t.kind == SqlToken::End) return;
        if (t.punct(',')) continue;
        if (t.kind != SqlToken::Word) no("a table option that is not allowed");
        // DEFAULT before CHARSET or COLLATE is skipped, as in DEFAULT CHARSET=utf8.
        if (t.text == "DEFAULT") continue;
        QByteArray name = t.text;
        if (name == "CHARACTER") {
            expectWord(lx, "SET", "a table option that is not allowed");
            // CHARACTER SET is folded into CHARSET, so both spellings get the same check.
            name = "CHARSET";
        }
        if (lx.peek().punct('=')) lx.take();
        const SqlToken v = lx.take();
        if (name == "ENGINE" || name == "TYPE") {
            if (!(v.kind == SqlToken::Word || v.kind == SqlToken::Ident) || !engines().contains(v.text.toUpper()))
                no("a table engine that is not allowed");
        } else if (name == "CHARSET" || name == "COLLATE") {
            if (v.kind != SqlToken::Word && v.kind != SqlToken::Ident && v.kind != SqlToken::String)
                no("a bad character set");
        } else if (name == "COMMENT") {
            if (v.kind != SqlToken::String) no("a bad table comment");
        } else if (name == "ROW_FORMAT") {
            if (v.kind != SqlToken::Word) no("a bad row format");
        } else if (tuningOptions().contains(name)) {
            if (v.kind != SqlToken::Number && !v.word("DEFAULT")) no("a bad table option value");
        } else {
            // Any option not named above is refused by name, for example DATA DIRECTORY or UNION.
            throw RestoreRefused(("the table option " + name + " is not allowed").constData());
        }
    }
}

// A trigger body: never files, rights, structure, the server's variables or waits. What
// else it does is shown to the user before it is made (onlyOwnRow).
void triggerBody(SqlLexer& lx, qsizetype& end)
{
    bool any = false;
    int depth = 0;
    // afterDot makes the token after a dot a column name, so NEW.lock is not taken for the
    // forbidden LOCK.
    bool afterDot = false;
    for (;;) {
        SqlToken t = lx.take();
        if (t.kind == SqlToken::End) break;
        any = true;
        // end follows the last token, so the caller learns where the body stops.
        end = t.end;
        // Only round brackets count toward the nesting limit here; BEGIN and CASE do not.
        if (t.punct('(') && ++depth > kMaxNesting) noAt(kTooDeep, t.begin);
        if (t.punct(')')) --depth;
        // Server variables (@@...) are refused outright, whether read or set.
        if (t.kind == SqlToken::SysVar) no("a trigger reading or setting a server variable");
        const bool name = afterDot;
        afterDot = t.punct('.');
        if (name) continue;  // a column of NEW or OLD, whatever its name
        if (t.kind == SqlToken::Word && forbiddenInTrigger().contains(t.text))
            throw RestoreRefused(("a trigger using " + t.text + " is not allowed").constData());
        if (t.kind == SqlToken::Ident && forbiddenInTrigger().contains(t.text.toUpper()))
            throw RestoreRefused(("a trigger naming " + t.text + " is not allowed").constData());
    }
    // A body with no tokens is refused.
    if (!any) no("a trigger without a body");
}

// Splits a CREATE TABLE body, starting at the bracket at byte offset `open`, into its top-level
// items at commas of depth 1. Each item records its byte range and whether it declares a foreign
// key. out.close records where the closing bracket ends.
DefinitionItems definitionItems(const QByteArray& st, const DumpSession& session, qsizetype open)
{
    SqlLexer lx(st, session.dialect());
    DefinitionItems out;
    // Skips to the first token at or after `open`, meant to be the "(". The loop below starts
    // after it, so depth begins at 1 for that bracket.
    SqlToken t = lx.take();
    while (t.kind != SqlToken::End && t.begin < open) t = lx.take();
    int depth = 1;
    QList<SqlToken> item;
    auto finish = [&] {
        if (item.isEmpty()) return;
        DefinitionItems::Item i;
        i.begin = item.first().begin;
        i.end = item.last().end;
        // FOREIGN KEY, CONSTRAINT FOREIGN KEY and CONSTRAINT name FOREIGN KEY all mark the item as
        // a foreign key.
        i.foreign = item[0].word("FOREIGN") ||
                    (item[0].word("CONSTRAINT") && ((item.size() > 1 && item[1].word("FOREIGN")) ||
                                                    (item.size() > 2 && item[2].word("FOREIGN"))));
        out.items << i;
        item.clear();
    };
    for (t = lx.take(); t.kind != SqlToken::End; t = lx.take()) {
        if (t.punct('(')) ++depth;
        if (t.punct(')') && --depth == 0) {
            finish();
            out.close = t.end;
            return out;
        }
        // Commas inside inner brackets, as in DECIMAL(10,2), stay in their item.
        if (depth == 1 && t.punct(',')) {
            finish();
            continue;
        }
        item << t;
    }
    // Input ended before the matching ")".
    no("the table definition is not closed");
}

// A trigger body may set its own row's columns (NEW.x), user variables and the variables
// it declares; any other SET writes a variable of the server (GLOBAL, SESSION, @@...), for
// every user when global.
void triggerSets(const QByteArray& st, const DumpSession& session, qsizetype from)
{
    SqlLexer lx(st, session.dialect());
    QList<SqlToken> tokens;
    // Only the body's tokens, from `from` on, are kept, but the lexer still reads the header so
    // its quoting is right.
    for (SqlToken t = lx.take(); t.kind != SqlToken::End; t = lx.take())
        if (t.begin >= from) tokens << t;
    // Names compare in uppercase from their text, so a variable declared as total matches a SET of
    // TOTAL or of the identifier total.
    auto upper = [&](const SqlToken& t) {
        return t.kind == SqlToken::Ident ? t.text.toUpper() : st.mid(t.begin, t.end - t.begin).toUpper();
    };
    // What is open at each point: BEGIN blocks (with the variables declared in them), IF,
    // CASE, LOOP, WHILE, REPEAT and FOR statements and CASE expressions; each END closes the
    // innermost. A name declared in a block is no variable after its END, and a condition,
    // cursor or handler is none at all (a SET of that name writes the server's variable).
    struct Open {
        bool block = false;
        QSet<QByteArray> declared;
    };
    QList<Open> open;
    int brackets = 0;
    const auto declaredHere = [&](const QByteArray& name) {
        for (const Open& o : open)
            if (o.declared.contains(name)) return true;
        return false;
    };
    // Words that open a statement of their own only where a statement starts ("IF(" and
    // "REPEAT(" are functions elsewhere).
    static const QSet<QByteArray> statements = {"IF", "LOOP", "WHILE", "REPEAT", "FOR"};
    static const QSet<QByteArray> closes = {"IF", "CASE", "LOOP", "WHILE", "REPEAT", "FOR"};
    // Every SET is taken for a SET statement but the one of an UPDATE, INSERT or REPLACE
    // statement (its columns) and CHARACTER SET: a SET that ends a handler's declaration or
    // follows a label is checked too.
    static const QSet<QByteArray> starts = {"BEGIN", "THEN", "ELSE", "DO", "LOOP", "REPEAT"};
    static const QSet<QByteArray> withColumns = {"UPDATE", "INSERT", "REPLACE"};
    bool expectFirst = true, columnsSet = false;
    QByteArray first;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        const bool keyword = isKeyword(tokens, i);
        // Brackets and open blocks share one nesting limit. qMax keeps surplus ")" from lowering
        // the count below the blocks.
        if (t.punct('(') && open.size() + qMax(++brackets, 0) > kMaxNesting) noAt(kTooDeep, t.begin);
        if (t.punct(')')) --brackets;
        if (keyword && t.text == "END") {
            // Each END closes the innermost open entry, dropping the variables declared in it. An
            // END with nothing open is ignored.
            if (!open.isEmpty()) open.removeLast();
            // END IF, END CASE, END LOOP, ...: the word belongs to the END.
            if (i + 1 < tokens.size() && isKeyword(tokens, i + 1) && closes.contains(tokens[i + 1].text)) ++i;
            expectFirst = false;
            continue;
        }
        // IF, LOOP, WHILE, REPEAT and FOR open an entry only at the start of a statement. BEGIN
        // and every CASE open one anywhere, since a CASE expression also ends with END.
        if (keyword && (t.text == "BEGIN" || t.text == "CASE" || (expectFirst && statements.contains(t.text)))) {
            open.append(Open{t.text == "BEGIN", {}});
            if (open.size() + qMax(brackets, 0) > kMaxNesting) noAt(kTooDeep, t.begin);
        }
        if (keyword && t.text == "DECLARE") {
            QList<QByteArray> names;
            qsizetype j = i + 1;
            // Collects the comma-separated names after DECLARE: DECLARE a, b INT gives A and B.
            for (; j < tokens.size(); j += 2) {
                if (tokens[j].kind != SqlToken::Word && tokens[j].kind != SqlToken::Ident) break;
                names << upper(tokens[j]);
                if (j + 1 >= tokens.size() || !tokens[j + 1].punct(',')) break;
            }
            // The names are variables unless the word after them is CONDITION or CURSOR, or the
            // DECLARE is a handler (CONTINUE, EXIT or UNDO). DECLARE c CURSOR FOR ... declares no
            // variable.
            const bool variables = !names.isEmpty() && j + 1 < tokens.size() && !tokens[j + 1].word("CONDITION") &&
                                   !tokens[j + 1].word("CURSOR") && !tokens[i + 1].word("CONTINUE") &&
                                   !tokens[i + 1].word("EXIT") && !tokens[i + 1].word("UNDO");
            // Declared in the innermost block (a DECLARE outside any is refused by the server).
            qsizetype b = open.size() - 1;
            while (b >= 0 && !open[b].block) --b;
            // The names go to the innermost BEGIN block, passing over IF or LOOP entries. With no
            // block open, they are not recorded.
            if (variables && b >= 0)
                for (const QByteArray& n : names) open[b].declared.insert(n);
        }
        // A ";", a label's ":" or one of BEGIN, THEN, ELSE, DO, LOOP or REPEAT starts a statement,
        // so the next token is read as its first word.
        if (t.punct(';') || t.punct(':') || (keyword && starts.contains(t.text))) {
            expectFirst = true;
            continue;
        }
        if (expectFirst) {
            expectFirst = false;
            // first keeps the statement's opening keyword, which decides whether its first SET is
            // a column list.
            first = keyword ? t.text : QByteArray();
            columnsSet = false;
        }
        if (!keyword || t.text != "SET") continue;
        // The SET of CHARACTER SET is not an assignment.
        if (i > 0 && tokens[i - 1].word("CHARACTER")) continue;
        // Only the first SET of an UPDATE, INSERT or REPLACE is its column list. A later SET in
        // the same statement is checked as an assignment.
        if (withColumns.contains(first) && !columnsSet) {
            columnsSet = true;  // UPDATE t SET c = ..., INSERT t SET c = ...
            continue;
        }
        qsizetype j = i + 1;
        for (;;) {
            if (j >= tokens.size()) no("a bad SET in a trigger");
            const SqlToken& target = tokens[j];
            // Three targets pass: a user variable (@v), NEW.col or OLD.col, and a name declared in
            // an open block that is not followed by a dot. Anything else is refused, for example
            // SET autocommit = 0, SET GLOBAL x = 1 or a server variable token.
            if (target.kind == SqlToken::Var) {
                ++j;
            } else if ((target.word("NEW") || target.word("OLD")) && j + 2 < tokens.size() && tokens[j + 1].punct('.')) {
                j += 3;
            } else if ((target.kind == SqlToken::Word || target.kind == SqlToken::Ident) &&
                       declaredHere(upper(target)) && !(j + 1 < tokens.size() && tokens[j + 1].punct('.'))) {
                ++j;
            } else {
                throw RestoreRefused(("a trigger that sets a variable of the server (" + upper(target) +
                                      ") is not allowed")
                                         .constData());
            }
            // Each target must be followed by = or :=.
            if (j >= tokens.size() || !(tokens[j].punct('=') || tokens[j].text == ":="))
                no("a bad SET in a trigger");
            int depth = 0;
            // Skips the value up to the next "," or ";" at bracket depth 0, so the comma in
            // CONCAT(a, b) does not start a new target.
            for (++j; j < tokens.size(); ++j) {
                if (tokens[j].punct('(')) ++depth;
                if (tokens[j].punct(')')) --depth;
                if (depth == 0 && (tokens[j].punct(',') || tokens[j].punct(';'))) break;
            }
            // A ";" or the end of the body ends this SET. A "," moves on to the next target, as in
            // SET @a = 1, NEW.b = 2.
            if (j >= tokens.size() || tokens[j].punct(';')) break;
            ++j;  // the next target
        }
    }
}

// A view's query: never files, waits, variables or anything but a query. Returns whether it
// is plain: it reads no other database (no name with a dot among its tables, wherever they
// stand: after FROM or JOIN, in brackets, in a subquery), no name with three parts, no
// sequence and no stored function, and calls only built-in functions that compute a value.
// Outside a list of tables a name with one dot is a table's column.
bool viewBody(SqlLexer& lx, const QByteArray& st, qsizetype& end, const QSet<QString>& sequences)
{
    static const QSet<QByteArray> functions = {
        "CONCAT", "CONCAT_WS", "IFNULL", "COALESCE", "IF", "NULLIF", "LENGTH", "CHAR_LENGTH", "SUBSTR", "SUBSTRING",
        "LEFT", "RIGHT", "UPPER", "LOWER", "UCASE", "LCASE", "TRIM", "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE",
        "ABS", "ROUND", "FLOOR", "CEIL", "CEILING", "TRUNCATE", "MOD", "GREATEST", "LEAST", "DATE", "MONTH", "DAY",
        "YEAR", "HOUR", "MINUTE", "SECOND", "DATE_FORMAT", "DATE_ADD", "DATE_SUB", "DATEDIFF", "TO_DAYS", "NOW",
        "CURDATE", "CURTIME", "CURRENT_TIMESTAMP", "HEX", "CAST", "CONVERT", "FORMAT", "REVERSE", "LOCATE",
        "INSTR", "FIELD", "ELT", "SIGN", "CHAR", "TIMESTAMPDIFF", "DAYOFWEEK", "COUNT", "SUM", "AVG", "MIN", "MAX",
        "GROUP_CONCAT", "STD", "STDDEV", "VARIANCE", "BIT_AND", "BIT_OR", "WEEK", "QUARTER", "STR_TO_DATE",
        "TIMESTAMP", "TIME", "DAYOFYEAR", "LAST_DAY", "MAKEDATE", "ADDDATE", "SUBDATE", "EXTRACT", "POSITION"};
    static const QSet<QByteArray> keywords = {
        "IN", "EXISTS", "FROM", "JOIN", "ON", "USING", "AS", "AND", "OR", "NOT", "XOR", "WHERE", "SELECT", "UNION",
        "ALL", "ANY", "SOME", "BY", "HAVING", "WHEN", "THEN", "ELSE", "CASE", "DISTINCT", "LIKE", "IS", "BETWEEN",
        "OVER", "INTERVAL", "ROW", "WITH", "DIV", "MOD", "REGEXP", "RLIKE", "LIMIT"};
    static const QSet<QByteArray> systemDatabases = {"MYSQL", "INFORMATION_SCHEMA", "PERFORMANCE_SCHEMA", "SYS"};
    // The sequence functions, also as Oracle's "seq.nextval".
    static const QSet<QByteArray> sequenceCalls = {"NEXTVAL", "LASTVAL", "SETVAL", "CURRVAL"};
    QList<SqlToken> tokens;
    int depth = 0;  // brackets and CASE expressions open
    for (;;) {
        SqlToken t = lx.take();
        if (t.kind == SqlToken::End) break;
        end = t.end;
        // A word right after a dot is a name, so t.select is not SELECT.
        const bool keyword = t.kind == SqlToken::Word && !(!tokens.isEmpty() && tokens.last().punct('.'));
        // Brackets and CASE ... END count together toward the nesting limit.
        if ((t.punct('(') || (keyword && t.text == "CASE")) && ++depth > kMaxNesting) noAt(kTooDeep, t.begin);
        if (t.punct(')') || (keyword && t.text == "END")) --depth;
        // Both user and server variables are refused.
        if (t.kind == SqlToken::SysVar || t.kind == SqlToken::Var) no("a variable in a view");
        if (keyword && forbiddenInTrigger().contains(t.text))
            throw RestoreRefused(("a view using " + t.text + " is not allowed").constData());
        tokens << t;
    }
    // The body must begin with SELECT, WITH or "("; any other statement is refused.
    if (tokens.isEmpty() || !(tokens[0].word("SELECT") || tokens[0].word("WITH") || tokens[0].punct('(')))
        no("a view that is not a query");
    auto isName = [](const SqlToken& t) { return t.kind == SqlToken::Ident || t.kind == SqlToken::Word; };
    bool plain = true;
    // What each bracket level is in: a list of tables (after FROM or JOIN, or a "," after ON's
    // condition), the condition of a join (ON, USING), or anything else. In a list of tables
    // a.b names table b of database a, whatever alias or bracket it stands in; a bracket
    // there holds tables too, or a query whose SELECT says otherwise.
    enum Clause { Other, Tables, Join };
    static const QSet<QByteArray> others = {"SELECT", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION",
                                            "WINDOW", "EXCEPT", "INTERSECT", "INTO", "RETURNING", "WITH"};
    static const QSet<QByteArray> tables = {"FROM", "JOIN", "STRAIGHT_JOIN", "TABLE"};
    QList<Clause> clause = {Other};
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        const bool keyword = isKeyword(tokens, i);
        const bool afterDot = i > 0 && tokens[i - 1].punct('.');
        const bool beforeDot = i + 1 < tokens.size() && tokens[i + 1].punct('.');
        const bool call = i + 1 < tokens.size() && tokens[i + 1].punct('(');
        // A bracket inside a table list holds tables too, as a derived table or a join group; a
        // bracket anywhere else is Other. ")" restores the enclosing clause, and the outermost
        // entry is never removed.
        if (t.punct('(')) clause << (clause.last() == Tables ? Tables : Other);
        if (t.punct(')') && clause.size() > 1) clause.removeLast();
        // After a join's condition, a comma returns to the list of tables, as in FROM a JOIN b ON
        // x, c.
        if (t.punct(',') && clause.last() == Join) clause.last() = Tables;
        if (keyword && tables.contains(t.text)) clause.last() = Tables;
        // ON and USING switch to Join only inside a table list.
        if (keyword && (t.text == "ON" || t.text == "USING") && clause.last() != Other) clause.last() = Join;
        // A SELECT inside a derived table's bracket switches back to Other, so its select list is
        // not read as tables.
        if (keyword && others.contains(t.text)) clause.last() = Other;
        if (isName(t) && beforeDot && clause.last() == Tables) plain = false;  // another database's table
        // sequences holds lowercase names, so the token's text is lowercased to match.
        if (isName(t) && !beforeDot && !afterDot && clause.last() == Tables &&
            sequences.contains(QString::fromUtf8(t.kind == SqlToken::Ident ? t.text : st.mid(t.begin, t.end - t.begin))
                                   .toLower()))
            plain = false;  // a sequence read as a table
        if (isName(t) && beforeDot && afterDot) plain = false;                 // a.b.c
        if (isName(t) && afterDot && call) plain = false;                      // a stored function a.f()
        // NEXTVAL(s), s.nextval or an identifier such as `setval`, anywhere in the body, make the
        // view not plain. Identifiers are uppercased to compare.
        if (isName(t) && sequenceCalls.contains(t.kind == SqlToken::Ident ? t.text.toUpper() : t.text)) plain = false;
        if (keyword && (t.text == "NEXT" || t.text == "PREVIOUS") && i + 1 < tokens.size() &&
            tokens[i + 1].word("VALUE"))
            plain = false;
        // An identifier naming a system database, or an identifier called as a function, makes the
        // view not plain.
        if (t.kind == SqlToken::Ident && (systemDatabases.contains(t.text.toUpper()) || call)) plain = false;
        // A call of a keyword that is in neither list, such as RAND() or USER(), makes the view
        // not plain.
        if (keyword && call && !functions.contains(t.text) && !keywords.contains(t.text)) plain = false;
    }
    // A view that fails only these checks is returned as not plain rather than refused.
    return plain;
}

}  // namespace DumpParts

using namespace DumpParts;

// ---------------------------------------------------------------------------------------
// The dump's own reading rules

namespace {

// Splits a sql_mode value on commas, uppercased and trimmed: "ansi_quotes, no_backslash_escapes"
// gives ANSI_QUOTES and NO_BACKSLASH_ESCAPES.
QList<QByteArray> modeWords(const QByteArray& mode)
{
    QList<QByteArray> out;
    for (const QByteArray& w : mode.toUpper().split(',')) out << w.trimmed();
    return out;
}

// Each caller lists, next to the flag itself, the combination modes that include it.
bool hasMode(const QByteArray& mode, std::initializer_list<const char*> words)
{
    for (const QByteArray& w : modeWords(mode))
        for (const char* x : words)
            if (w == x) return true;
    return false;
}

// "@@session.sql_mode" -> "SQL_MODE"; "" for a global one.
QByteArray sessionVariable(const SqlToken& t)
{
    QByteArray n = t.text;
    // Removes the @@ of a server-variable token before any scope prefix is handled.
    if (t.kind == SqlToken::SysVar) n = n.mid(2);
    if (n.startsWith("GLOBAL.")) return {};
    if (n.startsWith("SESSION.")) n = n.mid(8);
    if (n.startsWith("LOCAL.")) n = n.mid(6);
    return n;
}

// Names compare in lowercase: UTF8MB4 becomes utf8mb4.
QByteArray charsetName(const QByteArray& n) { return n.toLower(); }

}  // namespace

DumpQuoting DumpSession::dialect() const
{
    DumpQuoting d;
    // Double quotes quote names under ANSI_QUOTES or any combination mode that includes it;
    // otherwise they quote strings.
    d.ansiQuotes = hasMode(sqlMode, {"ANSI_QUOTES", "ANSI", "DB2", "MAXDB", "MSSQL", "ORACLE", "POSTGRESQL"});
    d.noBackslashEscapes = hasMode(sqlMode, {"NO_BACKSLASH_ESCAPES"});
    // The single-byte sets count 0xA0 (no-break space) as a blank after "--".
    d.highBlank = names == "binary" || names == "latin1" || names == "tis620";
    return d;
}

bool DumpSession::pipesAsConcat() const
{
    return hasMode(sqlMode, {"PIPES_AS_CONCAT", "ANSI", "DB2", "MAXDB", "MSSQL", "ORACLE", "POSTGRESQL"});
}

// Only the ORACLE and MSSQL modes count as a foreign grammar.
bool DumpSession::foreignGrammar() const { return hasMode(sqlMode, {"ORACLE", "MSSQL"}); }

// Follows the dump's SET statements and tracks sql_mode, the client character set (including SET
// NAMES, CHARSET and CHARACTER SET), time_zone and user variables. Any other statement, and any
// GLOBAL assignment, leaves the session unchanged.
void DumpSession::apply(const QByteArray& statement)
{
    try {
        SqlLexer lx(statement, dialect());
        // Only statements that start with SET are read.
        if (!lx.take().word("SET")) return;
        SqlToken t = lx.take();
        auto plain = [&](const SqlToken& v) -> QByteArray {
            if (v.kind == SqlToken::String) return lx.stringValue(v);
            if (v.kind == SqlToken::Word || v.kind == SqlToken::Ident) return v.text;
            return {};
        };
        if (t.word("NAMES") || t.word("CHARSET") || t.word("CHARACTER")) {
            if (t.word("CHARACTER") && !lx.take().word("SET")) return;
            const SqlToken v = lx.take();
            // SET NAMES DEFAULT keeps the current names.
            if (!v.word("DEFAULT")) names = charsetName(plain(v));
            return;
        }
        for (;;) {
            bool global = false;
            if (t.word("SESSION") || t.word("LOCAL")) t = lx.take();
            if (t.word("GLOBAL")) {
                global = true;
                t = lx.take();
            }
            const SqlToken target = t;
            const SqlToken eq = lx.take();
            if (!eq.punct('=') && eq.text != ":=") return;
            const SqlToken v = lx.take();
            QByteArray value;
            if (v.kind == SqlToken::Var) {
                // A user variable copies the value an earlier SET stored. So SET
                // @OLD_MODE=@@SQL_MODE followed later by SET SQL_MODE=@OLD_MODE restores the mode
                // read earlier. An unknown variable gives an empty value.
                value = vars.value(v.text);
            } else if (v.kind == SqlToken::SysVar) {
                const QByteArray from = sessionVariable(v);
                // Only the three tracked session variables can be copied; any other source, or a
                // global one, gives an empty value.
                value = from == "SQL_MODE"               ? sqlMode
                        : from == "CHARACTER_SET_CLIENT" ? names
                        : from == "TIME_ZONE"            ? timeZone
                                                         : QByteArray();
            } else if (!v.word("DEFAULT")) {
                value = plain(v);
            }
            // A GLOBAL target changes nothing here, because it does not change how this session
            // reads.
            const QByteArray name = target.kind == SqlToken::Var ? QByteArray() : sessionVariable(target);
            if (target.kind == SqlToken::Var)
                vars.insert(target.text, value);
            else if (!global && name == "SQL_MODE")
                sqlMode = value;
            else if (!global && name == "CHARACTER_SET_CLIENT")
                names = charsetName(value);
            else if (!global && name == "TIME_ZONE")
                timeZone = value;
            // A comma continues with the next assignment, as in SET sql_mode='',
            // time_zone='+00:00'.
            if (!lx.take().punct(',')) return;
            t = lx.take();
        }
    } catch (const std::exception&) {
        // A statement the tokenizer cannot read is refused by the check itself.
    }
}

// ---------------------------------------------------------------------------------------
// Splitting

template <class F>
void DumpRestore::Splitter::feed(const char* p, qint64 n, F&& sink)
{
    // Bytes held back from the previous piece (a DELIMITER line cut in two) are joined to this
    // piece and fed again as one piece, with carry now empty.
    if (!carry.isEmpty()) {
        const QByteArray joined = carry + QByteArray::fromRawData(p, n);
        carry.clear();
        feed(joined.constData(), joined.size(), sink);
        return;
    }
    qint64 seg = 0;  // start of the bytes not yet in `current`
    // A limit of 0 or less means no limit. Otherwise the statement so far, plus this piece's bytes
    // since seg, may not exceed the limit.
    auto overLimit = [&](qint64 upTo) { return limit > 0 && current.size() + (upTo - seg) > limit; };
    for (qint64 i = 0; i < n; ++i) {
        const char c = p[i];
        // line counts every newline, quoted or not, for the error messages.
        if (c == '\n') ++line;
        if (quote) {
            if (escape) {
                escape = false;
            } else if (c == '\\' && quote != '`' && !dialect.noBackslashEscapes &&
                       !(quote == '"' && dialect.ansiQuotes)) {
                escape = true;
            } else if (c == quote) {
                quote = 0;
            } else {
                // Most of a dump is quoted bytes: skip to the next byte that matters.
                qint64 j = i + 1;
                while (j < n && p[j] != quote && p[j] != '\\' && p[j] != '\n') ++j;
                // Stops before the next quote, backslash or newline, so the loop handles it and
                // the line count stays right.
                i = j - 1;
            }
            prev = c;
            continue;
        }
        if (lineComment) {
            if (c == '\n') lineComment = false;
            prev = c;
            continue;
        }
        if (blockComment) {
            if (c == '/' && prev == '*') {
                blockComment = false;
                prev = 0;
            } else {
                prev = c;
            }
            continue;
        }
        if (afterSlashStar) {
            afterSlashStar = false;
            if (c == '!' || c == 'M') {
                ++condDepth;
            } else {
                blockComment = true;
                prev = c;
                continue;
            }
        }
        if (dash) {
            dash = false;
            // The byte after "--" decides: a blank (or 0xA0 under highBlank) starts a line
            // comment. A newline right after the dashes ends that comment at once.
            if (SqlLexer::dashComment(uchar(c), dialect.highBlank)) {
                lineComment = c != '\n';
                prev = 0;
                continue;
            }
        }
        if (!started && !isSpace(c) && c != '-' && c != '#' && c != '/') {
            if ((c == 'D' || c == 'd') && condDepth == 0) {
                // "DELIMITER x" is a line of its own, as the command-line client reads it.
                static const char kw[] = "DELIMITER";
                qint64 j = i;
                int k = 0;
                while (j < n && k < 9 && char(p[j] & ~0x20) == kw[k]) ++j, ++k;
                const char* nl = k == 9 && j < n ? static_cast<const char*>(std::memchr(p + j, '\n', size_t(n - j)))
                                                 : nullptr;
                // When the piece ends inside the word, or after it with no newline within the last
                // 256 bytes, this line is kept in carry for the next piece. A longer line goes on
                // to the checks below.
                if ((k < 9 && j == n) || (k == 9 && !nl && n - i < 256)) {
                    // The line goes on in the next piece.
                    current.append(p + seg, i - seg);
                    carry = QByteArray(p + i, n - i);
                    return;
                }
                // DELIMITER must be followed by a space or a tab; a word such as DELIMITERS starts
                // an ordinary statement.
                if (k == 9 && (p[j] == ' ' || p[j] == '\t')) {
                    const QByteArray d = nl ? QByteArray(p + j, nl - (p + j)).trimmed() : QByteArray();
                    // The new delimiter may have at most 8 bytes and no quote, backslash, "#" or
                    // comment opener, so "DELIMITER ;;" gives ";;". An empty one after trimming is
                    // refused.
                    if (d.isEmpty() || d.size() > 8 || d.contains('\'') || d.contains('"') || d.contains('`') ||
                        d.contains('\\') || d.contains('#') || d.contains("--") || d.contains("/*"))
                        throw RestoreRefused(("a bad DELIMITER at line " + QByteArray::number(line)).constData());
                    delimiter = d;
                    // The DELIMITER line is not a statement. Reading resumes after its newline;
                    // the loop never sees that newline, so line is advanced here.
                    current.clear();
                    i = nl - p;
                    seg = i + 1;
                    ++line;
                    matched = 0;
                    prev = 0;
                    continue;
                }
            }
            started = true;
            statementLine = line;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '#') {
            lineComment = true;
        } else if (c == '-' && prev == '-') {
            dash = true;
        } else if (c == '*' && prev == '/') {
            afterSlashStar = true;
            prev = 0;
            matched = 0;
            continue;
        } else if (c == '/' && prev == '*' && condDepth > 0) {
            --condDepth;
            prev = 0;
            matched = 0;
            continue;
        }
        if (condDepth == 0 && c == delimiter[matched]) {
            if (++matched == delimiter.size()) {
                if (overLimit(i + 1)) {
                    current.clear();
                    throw RestoreRefused(("the statement at line " + QByteArray::number(statementLine) +
                                          " is longer than the restore reads for one statement (" +
                                          QByteArray::number(limit) + " bytes, twice the server's packet limit)")
                                             .constData());
                }
                current.append(p + seg, i + 1 - seg);
                // current ends with the delimiter's bytes, which are removed before the sink sees
                // the statement.
                current.chop(delimiter.size());
                seg = i + 1;
                matched = 0;
                prev = 0;
                started = false;
                const qint64 at = statementLine;
                sink(current, at);
                // A SET of the dump's sql_mode or character set changes how the rest is read.
                session.apply(current);
                // Recomputed so that bytes after this statement are quoted by the new modes.
                dialect = session.dialect();
                current.clear();
                continue;
            }
        } else {
            // A mismatching byte restarts the match, and counts as a first match when it equals
            // the delimiter's first byte.
            matched = (condDepth == 0 && c == delimiter[0]) ? 1 : 0;
        }
        prev = c;
    }
    // Catches a statement that grows past the limit with no delimiter in this piece; squeeze also
    // frees the buffer.
    if (overLimit(n)) {
        current.clear();
        current.squeeze();
        throw RestoreRefused(("the statement at line " + QByteArray::number(statementLine) +
                              " is longer than the restore reads for one statement (" + QByteArray::number(limit) +
                              " bytes, twice the server's packet limit)")
                                 .constData());
    }
    // Bytes after the last delimiter stay in current for the next piece.
    current.append(p + seg, n - seg);
}

void DumpRestore::Splitter::feedTo(const char* p, qint64 n,
                                   const std::function<void(const QByteArray&, qint64)>& sink)
{
    // The same split as feed, with the sink passed as a std::function instead of a template
    // parameter.
    feed(p, n, sink);
}

// Splits a whole in-memory text with a fresh Splitter. It drops statements made only of blanks and
// comments, trims the rest, and adds the text after the last delimiter as a final statement.
QList<QByteArray> DumpRestore::splitStatements(const QByteArray& text)
{
    Splitter s;
    QList<QByteArray> out;
    auto sink = [&](const QByteArray& st, qint64) {
        SqlLexer lx(st);
        if (lx.next().kind == SqlToken::End) return;  // only blanks and comments
        out << st.trimmed();
    };
    s.feed(text.constData(), text.size(), sink);
    // The tail after the last delimiter, together with any held-back DELIMITER text, goes through
    // the same filter, so "a; b" gives "a" and "b".
    sink(s.current + s.carry, 0);
    return out;
}

void DumpRestore::Splitter::finish(const QString& file)
{
    current += carry;
    carry.clear();
    SqlLexer rest(current);
    bool open = quote || condDepth || blockComment;
    try {
        open = open || rest.next().kind != SqlToken::End;
    } catch (const std::exception&) {
        // A tail the lexer cannot read also counts as an unfinished statement.
        open = true;
    }
    if (open) throw RestoreRefused(("Refused " + file + ": the dump ends inside a statement").toStdString());
}
