/*
 * Implements the script's string list and exception objects and registers them as host classes.
 * Scripts reach a StringListObject through get() and set(). These call pull() first, match a
 * lowercase member name and act on m_items. add(), sort(), setText() and the comma-text helpers
 * honour the sorted and case-sensitive settings, and each item change made through get() or set()
 * ends with changed(). registerStandardClasses() puts TStringList, TStrings and the exception
 * classes into the engine's class table under lowercase names.
 */
#include "platform/script/ScriptStringList.h"

#include "platform/script/ScriptEngine.h"
#include "platform/text/Cp874.h"

#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptFileRoutines.h"
#include <algorithm>

namespace script {

namespace {
int checkIndex(long long i, qsizetype count)
{
    // Valid indexes run from 0 to count-1, so with 3 items index 3 raises "List index out of
    // bounds (3)".
    if (i < 0 || i >= count) raise(QStringLiteral("List index out of bounds (%1)").arg(i));
    return int(i);
}
}  // namespace

bool StringListObject::inheritsFrom(const QString& c) const
{
    return c == QLatin1String("tstringlist") || c == QLatin1String("tstrings") || c == QLatin1String("tobject") ||
           c == QLatin1String("tpersistent");
}

QString StringListObject::text()
{
    pull();
    qint64 length = 0;
    // Each line adds two characters for its CR LF, and the total is checked before anything is
    // reserved: ["a","bc"] makes 7 characters.
    for (const QString& s : m_items) length += s.size() + 2;
    checkStringLength(length);
    QString out;
    out.reserve(qsizetype(length));
    for (const QString& s : m_items) {
        out += s;
        out += QLatin1String("\r\n");
    }
    return out;
}

void StringListObject::setText(const QString& text)
{
    m_items.clear();
    if (!text.isEmpty()) {
        QString t = text;
        // CR LF and a lone CR both become LF, so every kind of line ending splits the same way.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_items = t.split(QLatin1Char('\n'));
        // A final line break ends the last line instead of starting an empty one: "a\r\nb\r\n"
        // gives ["a","b"], while "a\n\nb" keeps its empty middle line.
        if (t.endsWith(QLatin1Char('\n'))) m_items.removeLast();
    }
    if (m_sorted) sort();
    changed();
}

QString StringListObject::commaText(const QStringList& items, QChar delim)
{
    QStringList parts;
    for (const QString& s : items) {
        bool quote = s.isEmpty() && items.size() > 0 && false;
        for (QChar c : s)
            if (c.unicode() <= 32 || c == delim || c == QLatin1Char('"')) quote = true;
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << s;
        }
    }
    return parts.join(delim);
}

QStringList StringListObject::parseCommaText(const QString& text, QChar delim, bool strict)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Outside strict mode, any character up to code 32 separates items just as the delimiter does,
    // so "a b,c" gives three items; strict mode gives "a b" and "c".
    auto isSep = [&](QChar c) { return c == delim || (!strict && c.unicode() <= 32); };
    while (i < n && !strict && text[i].unicode() <= 32) ++i;
    // Empty text gives no items, and so does text of blanks only when not strict.
    if (i >= n) return out;
    for (;;) {
        QString item;
        // A quoted part runs to its closing quote, with "" read as one quote; characters after it,
        // up to a separator, join the same item.
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        while (i < n && !isSep(text[i])) item += text[i++];
        out << item;
        // Skip blanks, then one delimiter, then blanks.
        while (i < n && !strict && text[i].unicode() <= 32 && text[i] != delim) ++i;
        if (i >= n) break;
        if (text[i] == delim) ++i;
        while (i < n && !strict && text[i].unicode() <= 32) ++i;
        if (i >= n) {
            // A delimiter at the very end adds a final empty item: "a,b," gives ["a","b",""].
            if (text.endsWith(delim)) out << QString();
            break;
        }
    }
    return out;
}

int StringListObject::indexOf(const QString& s)
{
    // Linear search for the first equal item under the casesensitive rule; returns -1 when there
    // is none.
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (QString::compare(m_items[i], s, cs) == 0) return int(i);
    return -1;
}

int StringListObject::add(const QString& s)
{
    checkListLength(qint64(m_items.size()) + 1, qint64(sizeof(QString)));
    if (m_sorted) {
        const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // upper_bound places a new item after any equal ones, so the list stays ordered with
        // earlier duplicates first; the returned index is where it landed.
        auto it = std::upper_bound(m_items.begin(), m_items.end(), s,
                                   [cs](const QString& a, const QString& b) { return QString::compare(a, b, cs) < 0; });
        const int k = int(it - m_items.begin());
        m_items.insert(k, s);
        return k;
    }
    m_items.append(s);
    return int(m_items.size() - 1);
}

void StringListObject::sort()
{
    if (m_caseSensitive) {
        // Case-sensitive order compares UTF-16 code units.
        std::stable_sort(m_items.begin(), m_items.end());
        return;
    }
    // Fold each text once, then sort by the folded keys.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(m_items.size()));
    // Each string is moved into its pair, so m_items holds empty strings until the loop below
    // moves them back in sorted order.
    for (QString& s : m_items) keyed.push_back({s.toCaseFolded(), std::move(s)});
    // The sort is stable, so items that are equal after folding keep their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) m_items[qsizetype(i)] = std::move(keyed[i].second);
}

QString StringListObject::nameOf(const QString& line) const
{
    const qsizetype k = line.indexOf(m_nameSeparator);
    // Text before the first separator; a line without a separator has an empty name.
    return k < 0 ? QString() : line.left(k);
}

bool StringListObject::get(const QString& name, Args& args, Value& out)
{
    pull();
    // count is taken once after pull(), and the index checks below use it.
    const qsizetype count = m_items.size();
    // An empty name is the default property, so List[i] reads Strings.
    if (name.isEmpty() || name == QLatin1String("strings")) {
        requireArgs(args, 1, QStringLiteral("Strings"));
        out = Value(m_items[checkIndex(args[0].toInt(), count)]);
        return true;
    }
    if (name == QLatin1String("count")) {
        out = Value((long long)count);
        return true;
    }
    if (name == QLatin1String("add") || name == QLatin1String("append")) {
        requireArgs(args, 1, QStringLiteral("Add"));
        const int k = add(args[0].toString());
        changed();
        // Add returns the new item's index, while Append returns nothing.
        out = name == QLatin1String("add") ? Value((long long)k) : Value();
        return true;
    }
    if (name == QLatin1String("delete")) {
        requireArgs(args, 1, QStringLiteral("Delete"));
        m_items.removeAt(checkIndex(args[0].toInt(), count));
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("insert")) {
        requireArgs(args, 2, QStringLiteral("Insert"));
        const long long i = args[0].toInt();
        // Insert also accepts count as the index, which puts the item at the end.
        if (i < 0 || i > count) raise(QStringLiteral("List index out of bounds (%1)").arg(i));
        checkListLength(qint64(m_items.size()) + 1, qint64(sizeof(QString)));
        m_items.insert(qsizetype(i), args[1].toString());
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("clear")) {
        m_items.clear();
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("text")) {
        out = Value(text());
        return true;
    }
    if (name == QLatin1String("commatext")) {
        out = Value(commaText(m_items));
        return true;
    }
    if (name == QLatin1String("delimitedtext")) {
        out = Value(commaText(m_items, m_delimiter));
        return true;
    }
    if (name == QLatin1String("delimiter")) {
        out = Value::character(m_delimiter.unicode());
        return true;
    }
    if (name == QLatin1String("strictdelimiter")) {
        out = Value(m_strictDelimiter);
        return true;
    }
    if (name == QLatin1String("sort")) {
        sort();
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("sorted")) {
        out = Value(m_sorted);
        return true;
    }
    if (name == QLatin1String("casesensitive")) {
        out = Value(m_caseSensitive);
        return true;
    }
    if (name == QLatin1String("indexof")) {
        requireArgs(args, 1, QStringLiteral("IndexOf"));
        out = Value((long long)indexOf(args[0].toString()));
        return true;
    }
    if (name == QLatin1String("indexofname")) {
        requireArgs(args, 1, QStringLiteral("IndexOfName"));
        const QString n = args[0].toString();
        long long k = -1;
        for (qsizetype i = 0; i < count; ++i)
            if (QString::compare(nameOf(m_items[i]), n, Qt::CaseInsensitive) == 0) {
                k = i;
                break;
            }
        out = Value(k);
        return true;
    }
    if (name == QLatin1String("values")) {
        requireArgs(args, 1, QStringLiteral("Values"));
        const QString n = args[0].toString();
        out = Value(QString());
        for (const QString& line : m_items)
            if (QString::compare(nameOf(line), n, Qt::CaseInsensitive) == 0) {
                // The value is everything after the first separator of the first line whose name
                // matches without regard to case; with no match the result is an empty string.
                out = Value(line.mid(line.indexOf(m_nameSeparator) + m_nameSeparator.size()));
                break;
            }
        return true;
    }
    if (name == QLatin1String("names")) {
        requireArgs(args, 1, QStringLiteral("Names"));
        out = Value(nameOf(m_items[checkIndex(args[0].toInt(), count)]));
        return true;
    }
    if (name == QLatin1String("valuefromindex")) {
        requireArgs(args, 1, QStringLiteral("ValueFromIndex"));
        const QString& line = m_items[checkIndex(args[0].toInt(), count)];
        const qsizetype k = line.indexOf(m_nameSeparator);
        out = Value(k < 0 ? QString() : line.mid(k + m_nameSeparator.size()));
        return true;
    }
    if (name == QLatin1String("exchange")) {
        requireArgs(args, 2, QStringLiteral("Exchange"));
        m_items.swapItemsAt(checkIndex(args[0].toInt(), count), checkIndex(args[1].toInt(), count));
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("addstrings") || name == QLatin1String("assign")) {
        requireArgs(args, 1, QStringLiteral("AddStrings"));
        auto other = std::dynamic_pointer_cast<StringListObject>(args[0].toObject());
        if (!other) raise(QStringLiteral("A string list is required"));
        // The source items are copied before Assign clears, so List.Assign(List) keeps its own
        // items.
        const QStringList src = other->items();
        if (name == QLatin1String("assign")) m_items.clear();
        // Items go through add(), so a sorted list puts each one at its ordered place.
        for (const QString& s : src) add(s);
        changed();
        out = Value();
        return true;
    }
    if (name == QLatin1String("loadfromfile")) {
        requireArgs(args, 1, QStringLiteral("LoadFromFile"));
        const QString name = args[0].toString();
        // The file's bytes are decoded from code page 874 and then split into lines as for Text.
        setText(Cp874::decode(fileGateFor(name).readFile(name)));
        out = Value();
        return true;
    }
    if (name == QLatin1String("savetofile")) {
        requireArgs(args, 1, QStringLiteral("SaveToFile"));
        const QString name = args[0].toString();
        fileGateFor(name).writeFile(name, Cp874::encode(text()));
        out = Value();
        return true;
    }
    // BeginUpdate and EndUpdate are accepted and do nothing.
    if (name == QLatin1String("beginupdate") || name == QLatin1String("endupdate")) {
        out = Value();
        return true;
    }
    if (name == QLatin1String("classname")) {
        out = Value(className());
        return true;
    }
    // false reports that the name is not a member of this object.
    return false;
}

bool StringListObject::set(const QString& name, Args& args, const Value& v)
{
    pull();
    if (name.isEmpty() || name == QLatin1String("strings")) {
        requireArgs(args, 1, QStringLiteral("Strings"));
        m_items[checkIndex(args[0].toInt(), m_items.size())] = v.toString();
        changed();
        return true;
    }
    if (name == QLatin1String("text")) {
        setText(v.toString());
        return true;
    }
    if (name == QLatin1String("commatext")) {
        // CommaText uses parseCommaText's default delimiter and mode; DelimitedText uses the
        // current Delimiter and StrictDelimiter.
        m_items = parseCommaText(v.toString());
        if (m_sorted) sort();
        changed();
        return true;
    }
    if (name == QLatin1String("delimitedtext")) {
        m_items = parseCommaText(v.toString(), m_delimiter, m_strictDelimiter);
        if (m_sorted) sort();
        changed();
        return true;
    }
    if (name == QLatin1String("delimiter")) {
        const QString s = v.toString();
        // Only the first character counts, and an empty text sets the delimiter back to ','.
        m_delimiter = s.isEmpty() ? QLatin1Char(',') : s[0];
        return true;
    }
    if (name == QLatin1String("strictdelimiter")) {
        m_strictDelimiter = v.toBool();
        return true;
    }
    if (name == QLatin1String("sorted")) {
        m_sorted = v.toBool();
        // Turning Sorted on sorts at once; turning it off keeps the current order.
        if (m_sorted) {
            sort();
            changed();
        }
        return true;
    }
    if (name == QLatin1String("casesensitive")) {
        // Changing the case rule does not reorder the items.
        m_caseSensitive = v.toBool();
        return true;
    }
    if (name == QLatin1String("values")) {
        requireArgs(args, 1, QStringLiteral("Values"));
        const QString n = args[0].toString();
        const QString val = v.toString();
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (QString::compare(nameOf(m_items[i]), n, Qt::CaseInsensitive) == 0) {
                // An empty value removes the first line with that name. Any other value rewrites
                // the line, using the name as the caller spelled it. With separator '=',
                // Values['Port'] := '80' turns "port=21" into "Port=80".
                if (val.isEmpty())
                    m_items.removeAt(i);
                else
                    m_items[i] = n + m_nameSeparator + val;
                changed();
                return true;
            }
        }
        // When no line has the name, a non-empty value is added as a new line, placed in order if
        // the list is sorted.
        if (!val.isEmpty()) add(n + m_nameSeparator + val);
        changed();
        return true;
    }
    // Duplicates is accepted and its value is ignored.
    if (name == QLatin1String("duplicates")) return true;
    return false;
}

bool ExceptionObject::inheritsFrom(const QString& c) const
{
    // Matched against lowercase names: an exception object answers to its own class, to Exception
    // and to TObject.
    return c == m_class.toLower() || c == QLatin1String("exception") || c == QLatin1String("tobject");
}

bool ExceptionObject::get(const QString& name, Args&, Value& out)
{
    if (name == QLatin1String("message")) {
        out = Value(m_message);
        return true;
    }
    if (name == QLatin1String("classname")) {
        out = Value(m_class);
        return true;
    }
    return false;
}

bool ExceptionObject::set(const QString& name, Args&, const Value& v)
{
    if (name == QLatin1String("message")) {
        m_message = v.toString();
        return true;
    }
    return false;
}

void registerStandardClasses(Engine& e)
{
    // Classes are keyed by their lowercase name, while HostClass keeps the name as written.
    auto addClass = [&](const char* name, const char* parent, std::function<std::shared_ptr<ScriptObject>(Args&)> fn) {
        HostClass c;
        c.name = QLatin1String(name);
        c.parent = QLatin1String(parent);
        c.create = std::move(fn);
        e.classes.insert(QString::fromLatin1(name).toLower(), std::move(c));
    };
    addClass("TStringList", "tstrings", [](Args&) { return std::make_shared<StringListObject>(); });
    // TStrings creates the same string list object as TStringList.
    addClass("TStrings", "tobject", [](Args&) { return std::make_shared<StringListObject>(); });
    for (const char* cls : {"Exception", "EConvertError", "EDivByZero", "EZeroDivide", "ERangeError", "EAbort",
                            "EInvalidCast", "EStackOverflow", "EDatabaseError", "EVariantError", "EInOutError",
                            "EListError", "EAccessViolation", "EOutOfMemory"}) {
        const QString name = QLatin1String(cls);
        addClass(cls, "exception", [name](Args& a) {
            // An optional first constructor argument becomes the message, so Exception.Create('x')
            // carries "x".
            return std::make_shared<ExceptionObject>(name, a.empty() ? QString() : a[0].toString());
        });
    }
}

}  // namespace script
