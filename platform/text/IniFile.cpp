/*
 * Reads and edits INI files stored in code page 874 while keeping each line's own text. refresh
 * parses the file into lines_ as Section, Entry or Other lines, and parses again only when the
 * file's inode, size or modification time changes; every reader calls it first. Writers force a
 * fresh read, edit lines_, then call save. save writes the lines back through a temporary file and
 * marks the cache stale, so the next access reads what reached the disk. Section and key names
 * match case-insensitively, and the first match wins.
 */
#include "platform/text/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>

#include "platform/text/Cp874.h"

namespace {

// The identity refresh compares: a new inode catches a file replaced by rename, and size and
// nanosecond mtime catch edits in place.
struct FileStamp {
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
};

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    FileStamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

QString unquote(const QString& v)
{
    // Strips one pair of matching outer quotes: 'abc' gives abc, while "abc' and a lone quote stay
    // as they are.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::optional<int> parseInteger(const QString& raw)
{
    QStringView text = QStringView(raw).trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text = text.mid(1);
    } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    // At most 8 hex or 10 decimal digits, so the qint64 accumulation cannot overflow.
    if (text.isEmpty() || text.size() > (base == 16 ? 8 : 10)) return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        const int d = (c >= u'0' && c <= u'9')                                     ? c.unicode() - u'0'
                      : (base == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - u'A' + 10
                                                                                   : -1;
        if (d < 0 || d >= base) return std::nullopt;
        v = v * base + d;
    }
    // One past int's maximum is allowed when negative, so "-2147483648" parses.
    if (base == 10 && v > qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0)) return std::nullopt;
    // Eight hexadecimal digits wrap into the negative range, as 32-bit integers do.
    const qint64 value = base == 16 ? qint64(qint32(quint32(v))) : v;
    // E.g. "$FFFFFFFF" gives -1 and "-$10" gives -16; decimal values are already in range here.
    return int(qint32(quint32(negative ? -value : value)));
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

void IniFile::refresh() const
{
    const FileStamp now = stampOf(path_);
    // A missing file is recorded as size -1, so its cached empty state holds until the file
    // appears.
    const qint64 size = now.exists ? now.size : -1;
    if (loaded_ && size_ == size && inode_ == now.inode && mtimeNs_ == now.mtimeNs) return;
    loaded_ = true;
    size_ = size;
    inode_ = now.inode;
    mtimeNs_ = now.mtimeNs;
    lines_.clear();
    QFile f(path_);
    // An unopenable file leaves no lines but keeps its stamp, so it is not read again until the
    // stamp changes.
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString text = Cp874::decode(f.readAll());
    QStringList raw = text.split(u'\n');
    // A final newline leaves an empty last element; dropping it stops save from adding a blank
    // line on each round trip.
    if (!raw.isEmpty() && raw.back().isEmpty()) raw.pop_back();
    for (QString t : raw) {
        if (t.endsWith(u'\r')) t.chop(1);
        Line line;
        line.text = t;
        const QString trimmed = t.trimmed();
        // Text after the closing bracket is ignored, so "[Main] ; x" is section Main. Lines
        // starting with ; or # are comments even when they contain =.
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            line.kind = Line::Section;
            line.section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
        } else if (!trimmed.startsWith(u';') && !trimmed.startsWith(u'#') && trimmed.contains(u'=')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            line.kind = Line::Entry;
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
            if (line.key.isEmpty()) line.kind = Line::Other;
        }
        lines_.push_back(std::move(line));
    }
}

bool IniFile::save()
{
    QByteArray bytes;
    for (const Line& l : lines_) {
        bytes += Cp874::encode(l.text);
        bytes += "\r\n";
    }
    loaded_ = false;  // re-read on the next access: our own text on success, the disk's on failure
    QSaveFile f(path_);
    // QSaveFile writes to a temporary file and renames it on commit; the fallback writes in place
    // when no temporary file can be made beside the target.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (perms_) f.setPermissions(*perms_);
    f.write(bytes);
    if (!f.commit()) return false;
    if (perms_) QFile::setPermissions(path_, *perms_);
    return true;
}

int IniFile::findSection(const QString& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].section, section)) return int(i);
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    // A section runs to the next section header or the end of the file; the result is one past its
    // last line.
    size_t i = size_t(sectionLine) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section) ++i;
    return int(i);
}

int IniFile::findKey(int sectionLine, const QString& key) const
{
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Line::Entry && sameName(lines_[size_t(i)].key, key)) return i;
    return -1;
}

std::optional<QString> IniFile::lookup(const QString& section, const QString& key) const
{
    refresh();
    const int s = findSection(section);
    if (s < 0) return std::nullopt;
    const int k = findKey(s, key.trimmed());
    if (k < 0) return std::nullopt;
    return unquote(lines_[size_t(k)].value);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return lookup(section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const auto v = lookup(section, key);
    if (!v) return def;
    return parseInteger(*v).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any nonzero integer is true; a value that is not a number gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Clearing loaded_ makes refresh read the disk even when the stamp looks unchanged, so the
    // edit starts from the current file.
    loaded_ = false;
    refresh();
    const QString name = key.trimmed();
    Line entry;
    entry.kind = Line::Entry;
    entry.key = name;
    entry.value = value.trimmed();
    // The line holds the value as given, while entry.value is trimmed the way refresh would read
    // it back.
    entry.text = name + u'=' + value;
    int s = findSection(section);
    if (s < 0) {
        Line head;
        head.kind = Line::Section;
        head.section = section.trimmed();
        head.text = u'[' + head.section + u']';
        lines_.push_back(head);
        lines_.push_back(entry);
        return save();
    }
    const int k = findKey(s, name);
    if (k >= 0) {
        entry.key = lines_[size_t(k)].key;  // keep the spelling already in the file
        entry.text = entry.key + u'=' + value;
        lines_[size_t(k)] = entry;
        return save();
    }
    // After the section's last non-blank line, so blank separators stay before the next section.
    int at = sectionEnd(s);
    while (at > s + 1 && lines_[size_t(at - 1)].text.trimmed().isEmpty()) --at;
    // With [A], x=1, a blank line and [B], sectionEnd gives the [B] line, the loop steps back over
    // the blank, and the entry lands right after x=1.
    lines_.insert(lines_.begin() + at, entry);
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    refresh();
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const { return lookup(section, key).has_value(); }

QStringList IniFile::sections() const
{
    refresh();
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Line::Section && !out.contains(l.section, Qt::CaseInsensitive)) out << l.section;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    refresh();
    QStringList out;
    const int s = findSection(section);
    if (s < 0) return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const Line& l = lines_[size_t(i)];
        if (l.kind == Line::Entry && !out.contains(l.key, Qt::CaseInsensitive)) out << l.key;
    }
    return out;
}

bool IniFile::eraseSection(const QString& section)
{
    loaded_ = false;
    refresh();
    bool found = false;
    // Loops so duplicate sections, whatever their case, are all removed; each pass searches from
    // the top because erasing shifts the indices.
    for (int s = findSection(section); s >= 0; s = findSection(section)) {
        lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
        found = true;
    }
    return found ? save() : true;
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    loaded_ = false;
    refresh();
    const int s = findSection(section);
    // A missing section or key counts as success without writing. Only the first matching key in
    // the first matching section is removed.
    if (s < 0) return true;
    const int k = findKey(s, key.trimmed());
    if (k < 0) return true;
    lines_.erase(lines_.begin() + k);
    return save();
}
