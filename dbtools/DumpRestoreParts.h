#pragma once
// The parts behind DumpRestore. DumpCheck.cpp reads a dump: its reading rules, its cutting
// into statements and the checks of each form of statement; nothing there reaches the
// server. DumpRebuild.cpp writes what the checks accepted anew, for the restore's own
// session: the server only ever receives its output. DumpRestore.cpp runs the two and
// talks to the server.
#include "dbtools/DumpRestore.h"
#include "dbtools/SqlLexer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace DumpParts {

// Refuses the statement (the caller adds the file and the line).
[[noreturn]] void no(const char* why);
// A refusal about one place of the statement (a byte offset in it): the line named is that
// place's, not the statement's first.
struct RefusedAt : RestoreRefused {
    RefusedAt(const std::string& why, qsizetype at) : RestoreRefused(why), at(at) {}
    qsizetype at;
};
[[noreturn]] void noAt(const char* why, qsizetype at);
bool isSpace(char c);

// --- Checking ------------------------------------------------------------------------------

// Words a CREATE TABLE may follow with "(", the engines and the storage options it may name,
// and the words no trigger body or view may hold.
const QSet<QByteArray>& definitionCalls();
const QSet<QByteArray>& engines();
const QSet<QByteArray>& tuningOptions();
const QSet<QByteArray>& forbiddenInTrigger();

void expectEnd(SqlLexer& lx);
void expectWord(SqlLexer& lx, const char* w, const char* why);
// A value as a dump writes it: a quoted string (with its character set), a number, a hex or
// bit literal, or NULL. Never a name, a call, a query or a variable.
void literal(SqlLexer& lx);
QByteArray columnName(SqlLexer& lx, const QByteArray& st);

// Nothing nests deeper than this in anything the restore reads, every kind counted together:
// brackets, BEGIN ... END blocks, IF, CASE, LOOP, WHILE, REPEAT and FOR (a label names a block
// and adds none; a comment cannot hold another). A real definition or body nests a few
// levels; the checks must not run out of stack on a hostile one, and the server itself does
// not survive a trigger of some thousands of nested blocks.
constexpr int kMaxNesting = 100;
// A word right after a dot is a name ("NEW.begin", "t.from"), never a keyword.
bool isKeyword(const QList<SqlToken>& tokens, qsizetype i);
// The tokens of a parenthesised group of a table definition, the "(" taken: column
// definitions and expressions, the columns of a key, or a key part's prefix length.
enum class Group { Definition, Key, Prefix };
void definitionGroup(SqlLexer& lx, Group mode, int depth = 1);
void tableOptions(SqlLexer& lx);

// The items of a table definition (columns, keys, constraints) between its brackets, and
// which of them are foreign keys.
struct DefinitionItems {
    struct Item {
        qsizetype begin = 0, end = 0;
        bool foreign = false;
    };
    QList<Item> items;
    qsizetype close = 0;  // the end of the closing bracket
};
DefinitionItems definitionItems(const QByteArray& st, const DumpSession& session, qsizetype open);

// A trigger body: never files, rights, structure, the server's variables or waits.
void triggerBody(SqlLexer& lx, qsizetype& end);
// Refuses a trigger body that writes a variable of the server.
void triggerSets(const QByteArray& st, const DumpSession& session, qsizetype from);
// True for a trigger body that only reads its row and literals and sets its own columns.
bool onlyOwnRow(const QByteArray& st, const DumpSession& session, qsizetype from);
// A view's query, checked; true when it is plain: no other database, only columns and plain
// built-in functions (no sequence, no stored function).
// `sequences`: the database's sequences, lower case (a view reading one is not plain either).
bool viewBody(SqlLexer& lx, const QByteArray& st, qsizetype& end, const QSet<QString>& sequences);

// --- Writing -------------------------------------------------------------------------------

// The character sets in which a quote or a backslash byte is always that character.
const QSet<QByteArray>& readableCharsets();
// A time zone as the server names one: an offset, SYSTEM or a name of its zone tables.
bool validZone(const QByteArray& zone);
bool isAsciiWord(const char* p, qsizetype n);
// A text of the dump (a name, a comment, a default) as UTF-8, the restore's character set.
QByteArray textAsUtf8(const QByteArray& bytes, const QByteArray& names);
QByteArray quoteName(const QByteArray& utf8);
// A text literal for the restore's session (backslash escapes, no ANSI quotes).
void appendText(QByteArray& out, const QByteArray& v);

enum class Texts {
    Data,       // rows: a text keeps its bytes and says its character set
    Definition  // table and trigger definitions: texts in UTF-8
};
// What a written text may hold beyond one plain statement: a trigger's body (several
// statements, queries), a view's query.
enum class Body { Plain, Compound, Query };
// Writes the tokens of `st` that begin at or after `from` (and end by `to`, -1: the end)
// as a new statement text: names quoted, texts escaped, numbers and keywords as read, no
// comments.
QByteArray writeTokens(const QByteArray& st, const DumpSession& session, qsizetype from, qsizetype to, Texts texts,
                       Body body = Body::Plain);

// Values from this size on may be sent as parameters, in pieces, when their statement
// would not fit the server's packet as literals.
constexpr qsizetype kLongValue = 64 * 1024;
// Writes checked literals (a row "(v,v,...)", or one value); with `params`, texts and hex
// values of `longFrom` bytes or more become parameters ("?"), their bytes in `params`.
// With `sessionNames` the texts are written for a session whose character set is the dump's
// (SET NAMES of `session.names`, one of readableCharsets()): without their introducer.
QByteArray writeValues(const QByteArray& src, const DumpSession& session, QList<QByteArray>* params,
                       qsizetype longFrom = kLongValue, bool sessionNames = false);

}  // namespace DumpParts
