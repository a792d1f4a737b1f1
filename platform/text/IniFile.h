#pragma once
// Settings files in the classic INI form, read and written the way the Windows profile
// functions do it, so files moved from an old installation keep working:
//   - bytes on disk are code page 874, lines end in CR LF (LF alone is read too);
//   - section and key names compare case-insensitively; the first of duplicate keys wins;
//   - names and values are trimmed; a value wrapped in one pair of matching quotes loses them;
//   - a missing section or key gives the caller's default;
//   - every write rewrites the whole file at once (write-through), keeping comments, blank
//     lines and lines it does not understand where they were.
// Reads notice when another writer has changed the file since it was last read.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& fileName() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal or hexadecimal ("$1F", "0x1F") integers; anything else gives `def`.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // An integer that is not 0 is true; a missing or non-integer value gives `def`.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    // Each returns false when the file could not be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);

    // Permissions given to the file on every write (for files holding secrets: 0600).
    void setPermissions(std::optional<QFileDevice::Permissions> perms) { perms_ = perms; }

private:
    struct Line {
        QString text;     // the line as read (kept for comments and unknown lines)
        QString section;  // set for "[section]" lines
        QString key;      // set for "key=value" lines
        QString value;
        enum Kind { Other, Section, Entry } kind = Other;
    };

    void refresh() const;
    bool save();
    // Index of the "[section]" line, or -1.
    int findSection(const QString& section) const;
    // Index of the key's line inside the section starting at `sectionLine`, or -1.
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;
    std::optional<QString> lookup(const QString& section, const QString& key) const;

    QString path_;
    std::optional<QFileDevice::Permissions> perms_;
    mutable std::vector<Line> lines_;
    mutable bool loaded_ = false;
    // What the file looked like when last read: a write by anyone changes one of these.
    mutable quint64 inode_ = 0;
    mutable qint64 mtimeNs_ = 0;
    mutable qint64 size_ = -1;
};
