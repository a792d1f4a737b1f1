#include "platform/report/CodeModule.h"

#include "platform/stream/StreamBinaryParts.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace report {

namespace {

using T = StreamValue::Type;

bool isModuleClass(const QString& cls) { return cls.compare(u"TraCodeModule", Qt::CaseInsensitive) == 0; }

// A property's value as a name: an identifier (a component reference) or a string.
QString nameOf(const StreamPropertyList& o, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names) {
        const StreamValue& v = o.prop(QStringView(n));
        if (v.type() == T::Ident || v.isString()) return v.text();
    }
    return {};
}

QString joinLines(const StreamValue& v)
{
    QStringList lines;
    for (const StreamValue& line : v.values()) lines << line.toString();
    return lines.join(QStringLiteral("\r\n"));
}

StreamValue textValue(T wire, const QString& text)
{
    if (wire == T::WString || wire == T::Utf8String) return StreamValue::stringOfType(wire, text);
    return StreamValue::string(text);
}

const StreamObject* at(const StreamObject& root, const std::vector<int>& path)
{
    const StreamObject* o = &root;
    for (int i : path) {
        if (i < 0 || size_t(i) >= o->children.size()) return nullptr;
        o = &o->children[size_t(i)];
    }
    return o;
}

StreamObject* at(StreamObject& root, const std::vector<int>& path)
{
    return const_cast<StreamObject*>(at(static_cast<const StreamObject&>(root), path));
}

bool onlyDeclares(const QString& source) { return CodeModule::routineName(source).isEmpty(); }

// The classes of the module's declaration programs (TraVarProgram, TraVarProgramInfo,
// TraConstProgram ...).
bool isDeclarationClass(const QString& cls)
{
    return cls.startsWith(u"TraVar", Qt::CaseInsensitive) || cls.startsWith(u"TraConst", Qt::CaseInsensitive);
}

// The tokens of a source in the report language, as far as the declarations need them:
// words, and single characters for everything else; comments and blanks are skipped and a
// string is one token, so neither can pass for a word.
struct Token {
    qsizetype at = 0, end = 0;
    QString word;  // lower case; empty for anything else
    QChar symbol;  // the character of a one-character token
};

// False when a comment or a string is left open (the interpreter tells what is wrong).
bool tokenize(const QString& s, QList<Token>& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    const auto wordStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    const auto wordPart = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'{') {
            const qsizetype close = s.indexOf(u'}', i + 1);
            if (close < 0) return false;
            i = close + 1;
        } else if (c == u'(' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(QStringLiteral("*)"), i + 2);
            if (close < 0) return false;
            i = close + 2;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r') ++i;
        } else if (c == u'\'') {
            Token t;
            t.at = i++;
            for (;;) {
                if (i >= n || s[i] == u'\n' || s[i] == u'\r') return false;
                if (s[i++] != u'\'') continue;
                if (i < n && s[i] == u'\'') {
                    ++i;
                    continue;
                }
                break;
            }
            t.end = i;
            out << t;
        } else if (wordStart(c)) {
            Token t;
            t.at = i;
            while (i < n && wordPart(s[i])) ++i;
            t.end = i;
            t.word = s.mid(t.at, i - t.at).toLower();
            out << t;
        } else {
            Token t;
            t.at = i;
            t.end = ++i;
            t.symbol = c;
            out << t;
        }
    }
    return true;
}

// Only the line breaks of a piece of text, so that what follows stays on its line.
QString lineBreaksOf(QStringView text)
{
    QString out;
    for (QChar c : text)
        if (c == u'\r' || c == u'\n') out += c;
    return out;
}

}  // namespace

bool CodeModule::isVariablesProgram(const CodeProgram& p)
{
    if (p.declarations) return true;
    if (!p.objectName.isEmpty() || !p.eventName.isEmpty()) return false;
    return p.programName.compare(u"Variables", Qt::CaseInsensitive) == 0;
}

bool CodeModule::isDeclarations(const CodeProgram& p) { return isVariablesProgram(p) || onlyDeclares(p.source); }

QString CodeModule::moduleDeclarations(const QString& source)
{
    QList<Token> t;
    if (!tokenize(source, t)) return source;
    // procedure Name ;
    if (t.size() < 5 || t[0].word != u"procedure" || t[1].word.isEmpty() || t[2].symbol != u';') return source;
    // Its declarations reach to its body's `begin`; a routine of its own among them is another
    // shape, left as it is.
    qsizetype begin = 3;
    for (; begin < t.size() && t[begin].word != u"begin"; ++begin)
        if (t[begin].word == u"procedure" || t[begin].word == u"function" || t[begin].word == u"constructor" ||
            t[begin].word == u"destructor")
            return source;
    if (begin >= t.size()) return source;
    // The body to its own `end` (statements that open a block close it with an `end` too).
    qsizetype end = begin;
    for (int depth = 0; end < t.size(); ++end) {
        const QString& w = t[end].word;
        if (w == u"begin" || w == u"case" || w == u"try" || w == u"asm") {
            ++depth;
        } else if (w == u"end" && --depth == 0) {
            break;
        }
    }
    if (end >= t.size()) return source;
    const bool statements = end > begin + 1;
    qsizetype bodyEnd = t[end].end;
    if (end + 1 < t.size() && t[end + 1].symbol == u';') bodyEnd = t[end + 1].end;
    const QString& s = source;
    QString out = s.left(t[0].at) + lineBreaksOf(s.mid(t[0].at, t[2].end - t[0].at)) +
                  s.mid(t[2].end, t[begin].at - t[2].end);
    if (statements)
        out += QStringLiteral("procedure ") + s.mid(t[1].at, t[1].end - t[1].at) + QStringLiteral("; ") +
               s.mid(t[begin].at, bodyEnd - t[begin].at);
    else
        out += lineBreaksOf(s.mid(t[begin].at, bodyEnd - t[begin].at));
    return out + s.mid(bodyEnd);
}

QString CodeModule::routineName(const QString& source)
{
    // Comments and strings may speak of a procedure ("{ kept by procedure ShowBalance }"):
    // they are blanked first, so that a program of declarations stays one.
    static const QRegularExpression quiet(QStringLiteral(R"(\{[^}]*\}?|\(\*.*?(?:\*\)|$)|//[^\r\n]*|'[^'\r\n]*'?)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString code = source;
    code.replace(quiet, QStringLiteral(" "));
    static const QRegularExpression routine(QStringLiteral(R"(\b(?:procedure|function)\s+([A-Za-z_][A-Za-z0-9_]*))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = routine.match(code);
    return m.hasMatch() ? m.captured(1) : QString();
}

void CodeModule::read(const StreamObject& root)
{
    m_programs.clear();
    m_places.clear();
    m_problems.clear();
    std::vector<int> path;
    readObject(root, path, false);
}

void CodeModule::add(CodeProgram p, Place place)
{
    if (p.programName.isEmpty()) p.programName = routineName(p.source);
    m_programs << std::move(p);
    m_places.push_back(std::move(place));
}

void CodeModule::readObject(const StreamObject& o, std::vector<int>& path, bool inModule)
{
    const bool module = inModule || isModuleClass(o.className);
    if (module) {
        for (const StreamProperty& prop : o.properties()) {
            const StreamValue& v = prop.value;
            const bool programInfo = prop.name.compare(u"raProgram.Source", Qt::CaseInsensitive) == 0;
            if (programInfo || prop.name.compare(u"SourceCode", Qt::CaseInsensitive) == 0) {
                if (!v.isString() && v.type() != T::List) continue;
                CodeProgram p;
                p.source = v.isString() ? v.text() : joinLines(v);
                Place place;
                place.path = path;
                place.property = prop.name;
                place.wire = v.type() == T::List ? T::String : v.type();
                place.lines = v.type() == T::List;
                if (programInfo) {
                    p.form = CodeProgram::Form::ProgramInfo;
                    p.programName = nameOf(o, {u"raProgram.ProgramName"});
                    p.objectName = nameOf(o, {u"raProgram.ComponentName"});
                    p.eventName = nameOf(o, {u"raProgram.EventName"});
                    p.declarations = isDeclarationClass(nameOf(o, {u"raClassName"}));
                }
                add(std::move(p), std::move(place));
            } else if (prop.name.compare(u"ProgramStream", Qt::CaseInsensitive) == 0 && v.type() == T::Binary) {
                readProgramStream(v.bytes(), path, o.name);
            }
        }
    }
    for (size_t i = 0; i < o.children.size(); ++i) {
        path.push_back(int(i));
        readObject(o.children[i], path, module);
        path.pop_back();
    }
}

void CodeModule::readProgramStream(const QByteArray& data, const std::vector<int>& path, const QString& owner)
{
    // A module that never held a program stores its list as a single zero byte.
    if (std::all_of(data.begin(), data.end(), [](char b) { return b == 0; })) return;
    // Programs are added only once the whole list has been read: a damaged list adds none.
    QList<CodeProgram> programs;
    std::vector<Place> places;
    try {
        qsizetype pos = 0;
        auto peek = [&]() -> quint8 {
            if (pos >= data.size()) throw StreamError(QStringLiteral("the program list has no end"));
            return quint8(data[pos]);
        };
        if (peek() != quint8(T::List)) throw StreamError(QStringLiteral("not a program list"));
        ++pos;
        while (peek() != 0) {
            // Each program may be a list of its own (the first one's start is the list's),
            // closed or not by a zero byte of its own.
            if (peek() == quint8(T::List)) ++pos;
            const StreamValue cls = streambinary::readValue(data, pos);
            if (!cls.isString()) throw StreamError(QStringLiteral("a program without its class name"));
            StreamPropertyList props;
            qsizetype sourceAt = -1, sourceEnd = -1;
            while (peek() != 0) {
                StreamProperty prop;
                prop.name = streambinary::readName(data, pos);
                const qsizetype valueAt = pos;
                prop.value = streambinary::readValue(data, pos);
                if (prop.name.compare(u"Source", Qt::CaseInsensitive) == 0 && prop.value.isString()) {
                    sourceAt = valueAt;
                    sourceEnd = pos;
                }
                props.properties().push_back(std::move(prop));
            }
            ++pos;
            if (pos + 1 < data.size() && data[pos] == 0 &&
                (data[pos + 1] == char(T::List) || data[pos + 1] == 0))
                ++pos;
            if (sourceAt < 0) continue;  // nothing to run
            CodeProgram p;
            p.form = CodeProgram::Form::ProgramStream;
            p.source = props.prop(u"Source").text();
            p.programName = nameOf(props, {u"ProgramName"});
            p.objectName = nameOf(props, {u"ComponentName", u"Component"});
            p.eventName = nameOf(props, {u"EventName"});
            p.declarations = isDeclarationClass(cls.text());
            Place place;
            place.path = path;
            place.property = QStringLiteral("ProgramStream");
            place.wire = props.prop(u"Source").type();
            place.valueAt = sourceAt;
            place.valueEnd = sourceEnd;
            programs << std::move(p);
            places.push_back(std::move(place));
        }
    } catch (const StreamError& e) {
        m_problems << QStringLiteral("The code of %1 cannot be read: %2").arg(owner, e.message());
        return;
    }
    for (qsizetype i = 0; i < programs.size(); ++i) add(programs[i], places[size_t(i)]);
}

void CodeModule::setSource(int index, const QString& source)
{
    if (index < 0 || index >= m_programs.size() || m_programs[index].source == source) return;
    m_programs[index].source = source;
    m_places[size_t(index)].modified = true;
}

bool CodeModule::isModified() const
{
    return std::any_of(m_places.begin(), m_places.end(), [](const Place& p) { return p.modified; });
}

void CodeModule::save(StreamObject& root)
{
    // Changed sources of one ProgramStream, by their place in it; written from the last so
    // that the earlier places stay where they were.
    std::map<std::pair<std::vector<int>, qsizetype>, int> streamEdits;
    for (size_t i = 0; i < m_places.size(); ++i) {
        const Place& place = m_places[i];
        if (!place.modified) continue;
        StreamObject* o = at(root, place.path);
        if (!o) continue;
        const QString& source = m_programs[qsizetype(i)].source;
        if (place.property.compare(u"ProgramStream", Qt::CaseInsensitive) == 0) {
            streamEdits[{place.path, place.valueAt}] = int(i);
        } else if (place.lines) {
            std::vector<StreamValue> lines;
            for (const QString& line : source.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
                lines.push_back(StreamValue::string(line));
            o->setProp(place.property, StreamValue::list(std::move(lines)));
        } else {
            o->setProp(place.property, textValue(place.wire, source));
        }
    }
    for (auto it = streamEdits.rbegin(); it != streamEdits.rend(); ++it) {
        const Place& place = m_places[size_t(it->second)];
        StreamObject* o = at(root, place.path);
        StreamValue* v = o ? o->find(u"ProgramStream") : nullptr;
        if (!v || v->type() != T::Binary || place.valueEnd > v->bytes().size()) continue;
        QByteArray data = v->bytes();
        data.replace(place.valueAt, place.valueEnd - place.valueAt,
                     streambinary::writeValue(textValue(place.wire, m_programs[it->second].source)));
        *v = StreamValue::binary(data);
    }
    // The places after an edit of a ProgramStream have moved: read them again.
    if (isModified()) read(root);
}

QString CodeModule::unitSource() const
{
    QStringList declarations, routines;
    for (const CodeProgram& p : m_programs) {
        if (p.source.trimmed().isEmpty()) continue;
        (isDeclarations(p) ? declarations : routines) << p.source;
    }
    return (declarations + routines).join(QStringLiteral("\r\n"));
}

QString CodeModule::runSource() const
{
    QStringList declarations, routines;
    for (const CodeProgram& p : m_programs) {
        if (p.source.trimmed().isEmpty()) continue;
        if (isVariablesProgram(p))
            declarations << moduleDeclarations(p.source);
        else
            (isDeclarations(p) ? declarations : routines) << p.source;
    }
    return (declarations + routines).join(QStringLiteral("\r\n"));
}

}  // namespace report
